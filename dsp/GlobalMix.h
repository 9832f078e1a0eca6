#pragma once

#include <juce_dsp/juce_dsp.h>

// The global dry/wet mix: a 20 ms wet proportion ramp feeding JUCE's dry/wet mixer (linear
// rule), which ramps its own dry and wet volumes over a further 50 ms. The block may skip the
// wet chain only once both ramps have come to rest at fully dry; the mixer's ramp is followed
// here because the mixer does not expose it.
class GlobalMix
{
public:
    // Sizes the mixer for the process spec and settles both ramps at the proportion (allocates).
    void prepare (const juce::dsp::ProcessSpec& spec, float proportion);

    void setTarget (float proportion) noexcept { mixSmoother.setTargetValue (proportion); }

    // False only when the output would be the dry input exactly, so the wet chain can be skipped.
    bool needsWetChain() const noexcept;

    // A block that skipped the wet chain.
    void skip (int numSamples) noexcept { mixSmoother.skip (numSamples); }

    // The dry signal of the block, before anything in the wet chain touches it.
    void pushDry (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // Blends the pushed dry signal into the processed buffer, updating the mixer every 64 samples.
    void mixWet (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    static constexpr int updateInterval = 64;

    juce::SmoothedValue<float> mixSmoother;

private:
    juce::dsp::DryWetMixer<float> dryWetMixer;
    juce::SmoothedValue<float> mixerWetVolume;
};
