#pragma once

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
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = conditionTimeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();
        runMessageLoopFor (5);
    }
    return true;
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
