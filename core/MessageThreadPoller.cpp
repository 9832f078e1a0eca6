/*
 * raise() sets an atomic flag from any thread; each message-thread tick clears it and runs the
 * task under tickMutex, and stop() sets stopped under that mutex so no later tick runs the task.
 */
#include "core/MessageThreadPoller.h"

namespace Morvane::rt
{
MessageThreadPoller::MessageThreadPoller (std::function<void()> taskToRun)
    : task (std::move (taskToRun))
{
}

MessageThreadPoller::~MessageThreadPoller()
{
    stop();
    task = nullptr;
}

void MessageThreadPoller::stop()
{
    stopTimer();

    const auto onMessageThread = juce::MessageManager::getInstanceWithoutCreating() != nullptr
                              && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread();
    if (onMessageThread)
    {
        stopped = true;
    }
    else
    {
        // Blocks until a tick already inside the lock has returned from its task.
        const std::lock_guard<std::mutex> waitForRunningTick (tickMutex);
        stopped = true;
    }

    pending.store (false);
}

void MessageThreadPoller::timerCallback()
{
    if (auto* hook = tickEntryHook.load (std::memory_order_relaxed))
        hook (this);

    const std::lock_guard<std::mutex> tick (tickMutex);

    if (stopped)
        return;

    if (! pending.exchange (false))
        return;

    task();
}
} // namespace Morvane::rt
