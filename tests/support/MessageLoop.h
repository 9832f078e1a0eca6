#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vyxtest
{
// Runs the message loop of the test process (its main thread is JUCE's message thread).
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or the time is up; returns the condition.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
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
} // namespace vyxtest
