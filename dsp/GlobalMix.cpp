#include "dsp/GlobalMix.h"

namespace
{
// JUCE's dry/wet mixer ramps its volumes over this time.
constexpr double mixerRampSeconds = 0.05;
} // namespace

void GlobalMix::prepare (const juce::dsp::ProcessSpec& spec, float proportion)
{
    proportion = juce::jlimit (0.0f, 1.0f, proportion);

    mixSmoother.reset (spec.sampleRate, (double) 0.02f);
    mixSmoother.setCurrentAndTargetValue (proportion);

    // The mixer starts at rest on the current mix, not on its own default of fully wet, so the
    // first blocks neither fade from wet nor disagree with the skip decision.
    dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dryWetMixer.setWetLatency (0.0f);
    dryWetMixer.setWetMixProportion (proportion);
    dryWetMixer.prepare (spec);

    // The mixer's dry buffer is fresh memory that the system maps on first write. The mixer
    // rounds it up to a power of two and writes it as a ring, so the audio thread reaches all of
    // it, not only the first block's worth: silence pushed through the whole ring here takes
    // those page faults before the audio thread could.
    const auto ringLength = (int) juce::nextPowerOfTwo ((int) spec.maximumBlockSize);
    juce::AudioBuffer<float> silence ((int) spec.numChannels, (int) spec.maximumBlockSize);
    silence.clear();
    for (int written = 0; written < ringLength; written += silence.getNumSamples())
    {
        pushDry (silence, silence.getNumChannels(), silence.getNumSamples());
        juce::dsp::AudioBlock<float> block (silence);
        dryWetMixer.mixWetSamples (block);
    }
    dryWetMixer.reset();

    mixerWetVolume.reset (spec.sampleRate, mixerRampSeconds);
    mixerWetVolume.setCurrentAndTargetValue (proportion);
}

bool GlobalMix::needsWetChain() const noexcept
{
    return mixSmoother.getCurrentValue() > 0.0f || mixSmoother.getTargetValue() > 0.0f
        || mixerWetVolume.getCurrentValue() > 0.0f || mixerWetVolume.isSmoothing();
}

void GlobalMix::pushDry (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<const float> block (buffer.getArrayOfReadPointers(), (size_t) numChannels,
                                                    (size_t) numSamples);
    dryWetMixer.pushDrySamples (block);
}

void GlobalMix::mixWet (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                              (size_t) numSamples);
    for (int pos = 0; pos < numSamples;)
    {
        const int len = juce::jmin (updateInterval, numSamples - pos);
        const auto m0 = mixSmoother.getCurrentValue();
        mixSmoother.skip (len);
        const auto proportion = juce::jlimit (0.0f, 1.0f, (m0 + mixSmoother.getCurrentValue()) / 2.0f);

        dryWetMixer.setWetMixProportion (proportion);
        mixerWetVolume.setTargetValue (proportion);
        dryWetMixer.mixWetSamples (block.getSubBlock ((size_t) pos, (size_t) len));
        mixerWetVolume.skip (len);
        pos += len;
    }
}
