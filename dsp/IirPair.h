#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// Two biquads sharing one coefficient object: element 0 filters the left channel, element 1
// the right.
struct IirPair
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    std::array<juce::dsp::IIR::Filter<float>, 2> filter;

    // Gives both elements the object and clears their state (allocates: preparation only).
    void setCoefficients (const Coefficients::Ptr& coefficients);

    // Clears both states; sizes them to the order of the coefficients.
    void reset();

    // Filters channels 0..numChannels-1 in place, then flushes tiny state values to zero.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    float processSample (int channel, float x) noexcept { return filter[(size_t) channel].processSample (x); }
};
