#include "core/MessageThreadPoller.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Morvane::rt::MessageThreadPoller;

TEST (MessageThreadPoller, RunsOnceForManyRaisesAndNeverWithoutOne)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { ++runs; });
    poller.startTimer (16);

    vyxtest::runMessageLoopFor (100);
    EXPECT_EQ (runs.load(), 0);

    // Many raises from several threads inside one period collapse into one run.
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back ([&] { for (int i = 0; i < 1000; ++i) poller.raise(); });
    for (auto& t : raisers)
        t.join();

    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return runs.load() == 1; }));
    vyxtest::runMessageLoopFor (100);
    EXPECT_EQ (runs.load(), 1);
}

TEST (MessageThreadPoller, RaiseFromTheTaskRunsItAgainAndEarlyRaiseRunsAfterStart)
{
    int runs = 0;
    MessageThreadPoller* self = nullptr;
    MessageThreadPoller poller ([&] {
        if (++runs == 1)
            self->raise();
    });
    self = &poller;

    poller.raise(); // before the timer starts: recorded, runs at the first tick
    vyxtest::runMessageLoopFor (50);
    EXPECT_EQ (runs, 0);

    poller.startTimer (16);
    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return runs == 2; }));
    vyxtest::runMessageLoopFor (100);
    EXPECT_EQ (runs, 2);
}

TEST (MessageThreadPoller, LateRaiseAfterStopNeverRuns)
{
    std::atomic<int> runs { 0 };
    MessageThreadPoller poller ([&] { ++runs; });
    poller.startTimer (16);
    poller.stop();
    std::thread ([&] { poller.raise(); }).join();
    vyxtest::runMessageLoopFor (100);
    EXPECT_EQ (runs.load(), 0);
}

// A host may destroy an instance on a thread other than the message thread while the
// poller's tick is running there. Stopping must wait for that tick, so no task touches an
// owner that is being torn down.
TEST (MessageThreadPoller, StopOffTheMessageThreadWaitsForARunningTick)
{
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> ownerAlive { true };
        std::atomic<bool> taskSawDeadOwner { false };
        std::atomic<int> runs { 0 };

        auto poller = std::make_unique<MessageThreadPoller> ([&] {
            if (! ownerAlive)
                taskSawDeadOwner = true;
            ++runs;
            juce::Thread::sleep (3); // long enough that the destroying thread meets a running tick
            if (! ownerAlive)
                taskSawDeadOwner = true;
        });
        poller->startTimer (1);

        std::atomic<bool> destroyed { false };
        std::thread raiser ([&] {
            while (! destroyed)
            {
                if (poller != nullptr)
                    poller->raise();
                std::this_thread::yield();
            }
        });

        std::thread destroyer ([&] {
            while (runs.load() < 2)
                std::this_thread::yield();
            auto* p = poller.get();
            p->stop();            // what an owner's destructor does first
            ownerAlive = false;   // from here the owner's members are gone
        });

        vyxtest::runMessageLoopUntil ([&] { return ! ownerAlive.load(); });
        destroyer.join();
        vyxtest::runMessageLoopFor (30);
        destroyed = true;
        raiser.join();
        poller.reset();

        EXPECT_FALSE (taskSawDeadOwner.load()) << "round " << round;
    }
}
} // namespace
