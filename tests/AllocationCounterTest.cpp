/*
 * Checks that the test support's allocation and lock counters count only on the calling thread,
 * and only while a scope is open.
 */
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
TEST (AllocationCounter, CountsHeapAllocationsOfThisThreadOnly)
{
    vyxtest::ScopedAllocationCount none;
    EXPECT_EQ (none.count(), 0);

    {
        vyxtest::ScopedAllocationCount scope;
        auto p = std::make_unique<int> (3);
        std::vector<float> v (100);
        // make_unique and the vector of 100 floats make one allocation each, so the count is two.
        EXPECT_EQ (scope.count(), 2);

        // HeapBlock allocates through malloc, which is counted only where countsMalloc says so.
        if (vyxtest::countsMalloc())
        {
            juce::HeapBlock<float> block (64);
            volatile float* data = block.get(); // keeps the pair from being optimised away
            data[0] = 1.0f;
            EXPECT_EQ (scope.count(), 3);
        }

        std::thread other ([] { auto q = std::make_unique<double> (1.0); });
        const auto beforeJoin = scope.count();
        other.join();
        EXPECT_LE (scope.count() - beforeJoin, 0);
    }

    // The outer counter was open through the inner scope and saw the same allocations. It is
    // checked with GE because the malloc case and starting the thread may add more.
    EXPECT_GE (none.count(), 2);
}

TEST (AllocationCounter, CountsMutexLocksOfThisThreadOnly)
{
    if (! vyxtest::countsMutexLocks())
        GTEST_SKIP() << "ThreadSanitizer intercepts the mutex functions itself";

    juce::CriticalSection section;
    std::mutex mutex;
    std::atomic<int> step { 0 };
    std::thread other ([&] {
        while (step.load() != 1) std::this_thread::yield();
        const juce::ScopedLock lock (section);
        step = 2;
    });

    vyxtest::ScopedLockCount scope;
    EXPECT_EQ (scope.count(), 0);
    {
        const juce::ScopedLock lock (section);
        const std::lock_guard<std::mutex> guard (mutex);
    }
    EXPECT_TRUE (section.tryEnter());
    section.exit();
    // Three locks: the critical section, the mutex, and the tryEnter that succeeded.
    EXPECT_EQ (scope.count(), 3);

    step = 1;
    while (step.load() != 2)
        std::this_thread::yield();
    // The other thread's lock, taken between steps 1 and 2, leaves this thread's count at 3.
    EXPECT_EQ (scope.count(), 3);
    other.join();
}
} // namespace
