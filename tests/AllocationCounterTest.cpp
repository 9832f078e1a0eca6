#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <memory>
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
        EXPECT_EQ (scope.count(), 2);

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

    EXPECT_GE (none.count(), 2);
}
} // namespace
