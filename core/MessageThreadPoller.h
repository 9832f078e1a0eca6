#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace Morvane::rt
{
// The one way in which the audio thread and parameter callbacks hand work to the message
// thread: any thread raises a flag with one atomic store, and a 16 ms timer on the message
// thread clears it and runs the owner's task. Raises between two ticks run the task once.
class MessageThreadPoller : public juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> taskToRun);
    ~MessageThreadPoller() override;

    // Safe on any thread, the audio thread included: no lock, no allocation, no message.
    void raise() noexcept { pending.store (true, std::memory_order_release); }

    // Stops the timer, waits for a tick that is already running on the message thread to
    // finish (a plain stopTimer from another thread does not), and clears the flag. After it
    // returns the task never runs again. Called on the message thread it cannot meet a
    // running tick, so it does not wait.
    void stop();

    void timerCallback() override;

private:
    std::function<void()> task;
    std::atomic<bool> pending { false };

    // Held by a running tick; stop() takes it to wait for that tick to end.
    std::mutex tickMutex;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadPoller)
};
} // namespace Morvane::rt
