/*
 * Returns the test clock's time when one is set in the function-local static, otherwise JUCE's
 * millisecond counter.
 */
#include "ui/UiClock.h"

namespace MorUI
{
namespace
{
MillisecondClock& testClock()
{
    static MillisecondClock clock;
    return clock;
}
} // namespace

juce::uint32 nowMs()
{
    // An empty function tests false, so clearing it restores the real counter.
    if (auto& clock = testClock())
        return clock();
    return juce::Time::getMillisecondCounter();
}

void setClockForTesting (MillisecondClock clock)
{
    testClock() = std::move (clock);
}
} // namespace MorUI
