#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vyxdsp
{
// x blended toward a biased, scaled saturation whose slope at zero is normalised to about 1.
float driftSaturate (float x, float scale, float bias, float amount, bool tanh27) noexcept;
} // namespace vyxdsp

// A slowly wandering, slightly asymmetric saturation after the output gain. Each channel reads
// its own smooth random wavetable at a rate that takes about two minutes per pass.
class DriftStage
{
public:
    static constexpr int tableSize = 2048;
    static constexpr int numTables = 4;

    DriftStage();

    // depth: 0..5; the blend is 0.014 x depth. The phases advance even at depth 0.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float depth,
                  bool tanh27) noexcept;

    // Advances the phase by the increment and reads the table with linear interpolation.
    float readDriftWavetable (uint32_t& phase, int increment, int table) const noexcept;

    uint32_t getPhase (int channel) const noexcept { return driftPhase[channel]; }

    // One period of table 0..3; the left channel reads table 1, the right table 2.
    static const float* getWavetable (int table) noexcept;

private:
    uint32_t driftPhase[2] { 0x10203040u, 0x55667788u };
    const float* driftWavetable;
};
