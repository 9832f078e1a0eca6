#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Millisecond deadlines on JUCE's 32-bit counter, which wraps after 49.7 days: a deadline is
// compared through the signed difference, and 0 stands for "no deadline".
namespace MillisecondDeadline
{
// True while now lies before the deadline (and the deadline is set).
inline bool isAhead (juce::uint32 now, juce::uint32 deadline) noexcept
{
    return deadline != 0 && static_cast<juce::int32> (deadline - now) > 0;
}

// The deadline now + ms, never 0 (which means none) and at least now + 1.
inline juce::uint32 after (juce::uint32 now, int ms) noexcept
{
    const auto target = now + static_cast<juce::uint32> (juce::jmax (1, ms));
    return target != 0 ? target : 1u;
}

// Clears a deadline that has passed, and tells whether one is still ahead. A deadline compares
// only within 2^31 ms: one left standing comes back as ahead 24.8 days after it passed, so its
// owner clears it soon after it passes, while the comparison still holds.
inline bool forgetIfPassed (std::atomic<juce::uint32>& deadline, juce::uint32 now) noexcept
{
    auto current = deadline.load();
    if (isAhead (now, current))
        return true;
    if (current != 0)
        deadline.compare_exchange_strong (current, 0);
    return false;
}

// Raises the stored deadline to target; a later deadline still ahead stays, a passed one is
// replaced. Lock-free: it retries only while another thread moves the same deadline.
inline void raise (std::atomic<juce::uint32>& deadline, juce::uint32 now, juce::uint32 target) noexcept
{
    auto current = deadline.load();
    while (! (isAhead (now, current) && static_cast<juce::int32> (current - target) >= 0))
        if (deadline.compare_exchange_weak (current, target))
            return;
}
} // namespace MillisecondDeadline
