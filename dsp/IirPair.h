#pragma once

#include <juce_dsp/juce_dsp.h>

// Two biquads sharing one coefficient object: element 0 filters the left channel, element 1
// the right. The transposed direct form II of JUCE's IIR filter, written out for second order
// so that the per-sample stages can inline it.
struct IirPair
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    Coefficients::Ptr coefficients;
    float state[2][2] {};

    // Gives both elements the object (a second-order design) and clears their state.
    void setCoefficients (const Coefficients::Ptr& newCoefficients) noexcept;

    // Clears both states.
    void reset() noexcept;

    // Filters channels 0..numChannels-1 in place, then flushes state values of magnitude 1e-8
    // or less to zero.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        process (buffer, numChannels, 0, numSamples);
    }

    // The same over samples startSample..startSample+numSamples-1.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;

    float processSample (int channel, float x) noexcept
    {
        const auto* c = coefficients->getRawCoefficients(); // b0 b1 b2 a1 a2
        auto& s = state[channel];
        const auto out = c[0] * x + s[0];
        s[0] = c[1] * x - c[3] * out + s[1];
        s[1] = c[2] * x - c[4] * out;
        return out;
    }
};
