#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace Morvane::rt
{
// Parks JUCE's message thread inside a message of its own, so that it dispatches no timer
// while objects that own timers are stopped and destroyed on another thread. JUCE's timer
// thread picks a timer under its lock but calls it after releasing that lock, so a stopTimer
// from another thread can return while the callback is about to start; only a stop on the
// message thread, or one made while the message thread is busy elsewhere, is final.
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

    // Returns true once no timer callback can be running or about to run: at once on the
    // message thread, on a thread that holds JUCE's message-manager lock or when there is no
    // message manager; otherwise when the message thread has reached the hold. A message
    // thread that dispatches nothing for timeoutMs (blocked, perhaps waiting for this very
    // thread, or with no loop running) calls no timer either: the wait then ends with false
    // and nothing is held, so a teardown can never deadlock on it.
    bool acquire (int timeoutMs);

    // Lets the message thread go on; does nothing when nothing is held.
    void release();

    // The number of threads that are waiting for the message thread to reach a hold.
    static int threadsWaiting() noexcept { return waiting.load(); }

private:
    struct Parking;
    struct ParkingMessage;

    juce::ReferenceCountedObjectPtr<Parking> held;

    static std::atomic<int> waiting;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
} // namespace Morvane::rt
