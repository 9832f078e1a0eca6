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

    // Stops the timer, waits for a tick whose task is already running on the message thread
    // to finish (a plain stopTimer from another thread does not), and clears the flag. A tick
    // that JUCE has picked but not yet entered can still follow, so an owner destroyed off the
    // message thread holds that thread first (MessageThreadHold). Called on the message
    // thread it cannot meet a running tick, so it does not wait.
    void stop();

    void timerCallback() override;

    // Called first in every tick, before the tick touches the poller, with the poller that
    // ticks. Tests use it to hold the message thread at the entry of a tick while an owner is
    // destroyed on another thread; the product never sets it.
    static inline std::atomic<void (*) (const MessageThreadPoller*)> tickEntryHook { nullptr };

private:
    std::function<void()> task;
    std::atomic<bool> pending { false };

    // Held by a running tick; stop() takes it to wait for that tick to end.
    std::mutex tickMutex;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadPoller)
};
} // namespace Morvane::rt
