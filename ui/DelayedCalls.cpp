/*
 * Each pending call is a Call timer owned by the calls vector. When its timer fires, or
 * runPendingNow reaches it, take moves it out of the vector and stops it before its function runs.
 * The function may therefore add or cancel calls, and the Call is destroyed after it returns.
 */
#include "ui/DelayedCalls.h"

#include <algorithm>

struct DelayedCalls::Call final : juce::Timer
{
    Call (DelayedCalls& ownerIn, std::function<void()> callIn) : owner (ownerIn), call (std::move (callIn)) {}
    ~Call() override { stopTimer(); }

    void timerCallback() override
    {
        // Out of the list before it runs: the call may ask for new calls or drop them all.
        const auto self = owner.take (*this);
        // self keeps this Call alive while its function runs, even if that function calls
        // cancelAll.
        if (self->call)
            self->call();
    }

    DelayedCalls& owner;
    std::function<void()> call;
};

DelayedCalls::DelayedCalls() = default;

DelayedCalls::~DelayedCalls()
{
    cancelAll();
}

void DelayedCalls::after (int milliseconds, std::function<void()> call)
{
    calls.push_back (std::make_unique<Call> (*this, std::move (call)));
    // Zero or negative delays are raised to 1 ms.
    calls.back()->startTimer (juce::jmax (1, milliseconds));
}

std::unique_ptr<DelayedCalls::Call> DelayedCalls::take (Call& call)
{
    const auto found = std::find_if (calls.begin(), calls.end(), [&call] (const auto& c) { return c.get() == &call; });
    jassert (found != calls.end());
    auto taken = std::move (*found);
    calls.erase (found);
    taken->stopTimer();
    return taken;
}

void DelayedCalls::runPendingNow()
{
    while (! calls.empty())
    {
        const auto next = take (*calls.front());
        if (next->call)
            next->call();
    }
}

void DelayedCalls::cancelAll()
{
    // Destroying each Call stops its timer in the Call's destructor, so none of them runs.
    calls.clear();
}
