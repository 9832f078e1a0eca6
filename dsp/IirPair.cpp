#include "dsp/IirPair.h"

void IirPair::setCoefficients (const Coefficients::Ptr& coefficients)
{
    for (auto& f : filter)
    {
        f.coefficients = coefficients;
        f.reset();
    }
}

void IirPair::reset()
{
    for (auto& f : filter)
        f.reset();
}

void IirPair::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer);
    for (int c = 0; c < numChannels; ++c)
    {
        auto channel = block.getSingleChannelBlock ((size_t) c).getSubBlock (0, (size_t) numSamples);
        auto& f = filter[(size_t) c];
        f.process (juce::dsp::ProcessContextReplacing<float> (channel));
        f.snapToZero();
    }
}
