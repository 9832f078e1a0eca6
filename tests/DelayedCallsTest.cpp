#include "ui/DelayedCalls.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Calls run once each, after their delay; those still pending go with their owner unrun (a
// delayed call that outlived its owner could reach freed memory, and one still pending at the
// end of the program is a leak), or run at once when the owner asks.
TEST (DelayedCalls, RunOnceAfterTheirDelayAndGoWithTheirOwner)
{
    std::vector<int> ran;
    auto calls = std::make_unique<DelayedCalls>();
    calls->after (1, [&] { ran.push_back (1); });
    calls->after (1, [&] {
        ran.push_back (2);
        calls->after (1, [&] { ran.push_back (3); }); // a call may ask for another
    });
    EXPECT_EQ (calls->pendingCount(), 2);
    EXPECT_TRUE (ran.empty()) << "nothing runs before the message loop does";
    ASSERT_TRUE (vyxtest::runMessageLoopUntil ([&] { return ran.size() == 3; }));
    EXPECT_EQ (calls->pendingCount(), 0);

    calls->after (1, [&] { ran.push_back (4); });
    calls->after (1, [&] { ran.push_back (5); });
    calls->runPendingNow();
    EXPECT_EQ (ran, (std::vector<int> { 1, 2, 3, 4, 5 })) << "run at once, in the order asked for";
    EXPECT_EQ (calls->pendingCount(), 0);

    calls->after (1, [&] { ran.push_back (6); });
    calls.reset();
    // Long enough for a 1 ms timer to have fired many times over, had it survived its owner.
    bool ticked = false;
    DelayedCalls probe;
    probe.after (50, [&] { ticked = true; });
    ASSERT_TRUE (vyxtest::runMessageLoopUntil ([&] { return ticked; }));
    EXPECT_EQ (ran.size(), 5u) << "a call ran after its owner had gone";
}
} // namespace
