#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace MorUI
{
// The millisecond clock that the widgets' timed behaviour reads (hover fades, the knob's
// value-text hold and fade). It is JUCE's millisecond counter unless a test replaces it.
using MillisecondClock = std::function<juce::uint32()>;

juce::uint32 nowMs();

// Replaces the clock for the whole process; an empty function restores the real one.
// Message thread only.
void setClockForTesting (MillisecondClock clock);

// Sets a test clock for its lifetime and puts the real one back afterwards.
class ScopedTestClock
{
public:
    explicit ScopedTestClock (MillisecondClock clock) { setClockForTesting (std::move (clock)); }
    ~ScopedTestClock() { setClockForTesting ({}); }

    ScopedTestClock (const ScopedTestClock&) = delete;
    ScopedTestClock& operator= (const ScopedTestClock&) = delete;
};
} // namespace MorUI
