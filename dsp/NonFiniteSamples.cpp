#include "dsp/NonFiniteSamples.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vyxdsp
{
bool containsNonFinite (const float* samples, int numSamples) noexcept
{
    // An all-ones exponent marks both NaN and infinity; testing the bits keeps the loop free of
    // branches, so it vectorises.
    uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        found |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}

bool silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    bool found = false;
    for (int c = 0; c < numChannels; ++c)
    {
        if (! containsNonFinite (buffer.getReadPointer (c), numSamples))
            continue;

        found = true;
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
    return found;
}
} // namespace vyxdsp
