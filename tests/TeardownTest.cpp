#include "core/CindervaleVYXAudioProcessor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// A host may destroy an instance on any thread. JUCE's timer thread picks a timer under its lock
// and calls it after releasing the lock, so a timer stopped on another thread may still be
// about to run. These tests hold the message thread inside such a callback, destroy the
// processor on a worker, and only then let the callback go on.

namespace
{
using Morvane::rt::MessageThreadHold;
using Morvane::rt::MessageThreadPoller;

class HeldTeardown
{
public:
    HeldTeardown()
    {
        worker = std::thread ([this] {
            while (! held.load())
                std::this_thread::yield();
            processor.reset();
            destroyed = true;
        });
    }

    ~HeldTeardown()
    {
        if (worker.joinable())
            worker.join();
    }

    // On the message thread, inside the timer callback: waits until the teardown on the worker
    // has either finished or is waiting for this thread, and records which.
    void holdHere()
    {
        held = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! destroyed.load() && MessageThreadHold::threadsWaiting() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        destroyedWhileHeld = destroyed.load();
    }

    // Lets the message loop run until the worker has destroyed the processor.
    bool finish()
    {
        const auto done = vyxtest::runMessageLoopUntil ([this] { return destroyed.load(); });
        if (! done)
        {
            held = true; // never held: let the worker go on, so it can be joined
            vyxtest::runMessageLoopUntil ([this] { return destroyed.load(); });
        }
        worker.join();
        return done;
    }

    std::unique_ptr<CindervaleVYXAudioProcessor> processor = std::make_unique<CindervaleVYXAudioProcessor>();
    std::atomic<bool> held { false }, destroyed { false };
    bool destroyedWhileHeld = false;

private:
    std::thread worker;
};

TEST (Teardown, OffTheMessageThreadWaitsForAPollerTickAboutToStart)
{
    HeldTeardown teardown;
    static std::atomic<HeldTeardown*> current { nullptr };
    static std::atomic<const MessageThreadPoller*> target { nullptr };
    current = &teardown;
    target = &teardown.processor->poller;

    // Held at the entry of the tick: JUCE has picked the timer and released its lock.
    MessageThreadPoller::tickEntryHook = +[] (const MessageThreadPoller* poller) {
        if (poller == target.load())
            if (auto* t = current.exchange (nullptr))
                t->holdHere();
    };

    EXPECT_TRUE (teardown.finish());
    MessageThreadPoller::tickEntryHook = nullptr;

    EXPECT_TRUE (teardown.held.load());
    EXPECT_FALSE (teardown.destroyedWhileHeld) << "the processor was freed while its poller's tick was about to run";
}

TEST (Teardown, OffTheMessageThreadWaitsForTheValueTreeStatesTimer)
{
    // The parameter state copies parameter values into its tree from its own timer on the
    // message thread; a listener of that tree is called from inside that timer's callback.
    struct HoldOnFlush : juce::ValueTree::Listener
    {
        explicit HoldOnFlush (HeldTeardown& t) : teardown (t) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread() && ! fired.exchange (true))
                teardown.holdHere();
        }

        HeldTeardown& teardown;
        std::atomic<bool> fired { false };
    };

    HeldTeardown teardown;
    HoldOnFlush listener (teardown);
    auto& state = teardown.processor->valueTreeState;
    auto paramTree = state.state.getChildWithProperty ("id", ParamIDs::inputGain);
    ASSERT_TRUE (paramTree.isValid());
    paramTree.addListener (&listener);

    auto* gain = state.getParameter (ParamIDs::inputGain);
    gain->setValueNotifyingHost (gain->getValue() > 0.5f ? 0.25f : 0.75f);

    EXPECT_TRUE (teardown.finish());
    paramTree.removeListener (&listener);

    EXPECT_TRUE (teardown.held.load());
    EXPECT_FALSE (teardown.destroyedWhileHeld) << "the processor was freed inside its parameter state's timer";
}

// A message thread that dispatches nothing, here because it waits for the destroying thread,
// calls no timer either: the teardown must end rather than wait for it.
TEST (Teardown, OffTheMessageThreadEndsWhenTheMessageThreadDispatchesNothing)
{
    auto processor = std::make_unique<CindervaleVYXAudioProcessor>();
    vyxtest::runMessageLoopFor (50); // both timers have ticked

    std::thread ([&] { processor.reset(); }).join();
    EXPECT_EQ (processor, nullptr);

    // The hold's message, given up by the teardown, is dispatched and does nothing.
    vyxtest::runMessageLoopFor (50);
}
} // namespace
