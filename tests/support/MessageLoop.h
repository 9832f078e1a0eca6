#pragma once

#include "core/MillisecondDeadline.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vyxtest
{
// Runs the message loop of the test process (its main thread is JUCE's message thread).
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// How long a wait for a condition may last before the test counts it as failed. A passing test
// never waits this long, so it is sized for a sanitizer build on a saturated machine, where a
// single repaint of the editor can take seconds.
constexpr int conditionTimeoutMs = 60000;

// Runs the message loop until the condition holds or the time is up; returns the condition.
// A condition that takes long to look at (a picture of the window, under a sanitizer on a busy
// machine) would leave the window only moments to answer between two looks: the loop runs at
// least as long as the last look took.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = conditionTimeoutMs)
{
    const auto end = MillisecondDeadline::after (juce::Time::getMillisecondCounter(), timeoutMs);
    for (;;)
    {
        const auto lookStarted = juce::Time::getMillisecondCounter();
        if (condition())
            return true;
        const auto now = juce::Time::getMillisecondCounter();
        if (! MillisecondDeadline::isAhead (now, end))
            return condition();
        runMessageLoopFor (juce::jmax (5, (int) (now - lookStarted)));
    }
}

// Runs the message loop until every message posted before the call has been delivered: the
// queue hands messages out in the order they were posted, so a marker posted now comes last.
inline bool drainPostedMessages()
{
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return runMessageLoopUntil ([&delivered] { return delivered->load(); });
}
} // namespace vyxtest
