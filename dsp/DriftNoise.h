#pragma once

#include <juce_core/juce_core.h>

// The random step that moves the tape drift walk once per block. Production instances seed
// from the clock; tests pass a seed for repeatable output.
class DriftNoise
{
public:
    DriftNoise() = default;
    explicit DriftNoise (juce::int64 seed) : noiseRandom (seed) {}

    void setSeed (juce::int64 seed) noexcept { noiseRandom.setSeed (seed); }

    // This block's step, in [-0.0025, 0.0025); draws only while the tape path runs.
    float nextStep (bool tapePath) noexcept
    {
        return tapePath ? (noiseRandom.nextFloat() * 2.0f - 1.0f) * 0.0025f : 0.0f;
    }

private:
    juce::Random noiseRandom;
};
