/*
 * Lets a thread other than the message thread block the message thread until it is done. acquire
 * posts a ParkingMessage and waits; when the message thread runs that message, it marks the shared
 * Parking as parked and then sleeps on its condition variable until release moves it to released.
 * If the wait times out, the waiter marks the Parking as abandoned, and a late message returns at
 * once. Parking is reference counted so that whichever side finishes last frees it.
 */
#include "core/MessageThreadHold.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Morvane::rt
{
// Static and shared by every hold: the number of threads currently inside acquire's timed wait.
std::atomic<int> MessageThreadHold::waiting { 0 };

// Shared by the waiting thread and the message: either may be the last to let go of it.
struct MessageThreadHold::Parking : juce::ReferenceCountedObject
{
    enum class Phase
    {
        posted,
        parked,
        released,
        abandoned
    };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::posted;

    // The phase changes under the mutex, and waiters are notified only after it is unlocked.
    void moveTo (Phase next)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            phase = next;
        }
        changed.notify_all();
    }
};

struct MessageThreadHold::ParkingMessage : juce::MessageManager::MessageBase
{
    explicit ParkingMessage (juce::ReferenceCountedObjectPtr<Parking> p) : parking (std::move (p)) {}

    void messageCallback() override
    {
        // The phase check and the park happen under the same mutex the waiter uses to abandon, so
        // the two can never interleave.
        std::unique_lock<std::mutex> lock (parking->mutex);

        // The waiter gave up on a message thread that was too long elsewhere: nothing to hold.
        if (parking->phase == Parking::Phase::abandoned)
            return;

        parking->phase = Parking::Phase::parked;
        parking->changed.notify_all();
        // The message thread stays blocked here until release; the predicate guards against
        // spurious wakeups.
        parking->changed.wait (lock, [this] { return parking->phase == Parking::Phase::released; });
    }

    const juce::ReferenceCountedObjectPtr<Parking> parking;
};

MessageThreadHold::MessageThreadHold() = default;

MessageThreadHold::~MessageThreadHold()
{
    // Destroying the hold frees a parked message thread.
    release();
}

bool MessageThreadHold::acquire (int timeoutMs)
{
    // A second acquire while already holding returns true without posting another message.
    if (held != nullptr)
        return true;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Returns true without holding anything when there is no message manager, when the caller is
    // the message thread (it would wait on itself), or when the caller has locked the message
    // manager.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return true;

    juce::ReferenceCountedObjectPtr<Parking> parking (new Parking());
    if (! (new ParkingMessage (parking))->post())
        return false; // the message manager is shutting down and dispatches nothing more

    ++waiting;
    bool parked = false;
    {
        std::unique_lock<std::mutex> lock (parking->mutex);
        // A negative timeout is treated as 0; wait_for returns the predicate's final value, so it
        // is true only if the message actually parked.
        parked = parking->changed.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                            [&] { return parking->phase == Parking::Phase::parked; });
        // Marked abandoned under the lock, so a message that runs later returns immediately
        // instead of blocking forever.
        if (! parked)
            parking->phase = Parking::Phase::abandoned;
    }
    --waiting;

    if (parked)
        held = parking;
    return parked;
}

void MessageThreadHold::release()
{
    if (held == nullptr)
        return;

    // Wakes the parked message thread; dropping the pointer lets the next acquire post again.
    held->moveTo (Parking::Phase::released);
    held = nullptr;
}
} // namespace Morvane::rt
