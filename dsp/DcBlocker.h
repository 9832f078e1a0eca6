#pragma once

#include "dsp/IirPair.h"

// A 10 Hz high-pass at the end of the chain. Where the single-precision design is not stable
// at the rate, a double-precision one runs instead.
class DcBlocker
{
public:
    // Designs both versions and picks one (allocates: preparation only).
    void prepare (double sampleRate);

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // Clears both versions' state, keeping the designs (no allocation).
    void clearState() noexcept;

    bool usesDoublePrecision() const noexcept { return useDoubleDcBlocker; }

    // The stability test applied to the single-precision design.
    static bool isStable (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;

private:
    IirPair dcBlocker;
    std::array<juce::dsp::IIR::Filter<double>, 2> dcBlockerDouble;
    bool useDoubleDcBlocker = false;
};
