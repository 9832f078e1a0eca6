#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// One-shot calls on the message thread, each after its own delay, owned by the object they
// serve: whatever is still pending when the owner goes is dropped with it (or run at once, if
// the owner asks), so no call outlives its owner or is left pending when the program ends.
// Message thread only.
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();

    void after (int milliseconds, std::function<void()> call);

    // Runs every pending call now, in the order they were asked for.
    void runPendingNow();
    // Drops every pending call unrun.
    void cancelAll();

    int pendingCount() const noexcept { return (int) calls.size(); }

    DelayedCalls (const DelayedCalls&) = delete;
    DelayedCalls& operator= (const DelayedCalls&) = delete;

private:
    struct Call;
    std::unique_ptr<Call> take (Call&);

    std::vector<std::unique_ptr<Call>> calls;
};
