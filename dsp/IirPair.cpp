#include "dsp/IirPair.h"

void IirPair::setCoefficients (const Coefficients::Ptr& newCoefficients) noexcept
{
    jassert (newCoefficients != nullptr && newCoefficients->getFilterOrder() == 2);
    coefficients = newCoefficients;
    reset();
}

void IirPair::reset() noexcept
{
    for (auto& s : state)
        s[0] = s[1] = 0.0f;
}

void IirPair::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto* c = coefficients->getRawCoefficients();
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        auto s0 = state[ch][0], s1 = state[ch][1];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto in = x[i];
            const auto out = b0 * in + s0;
            s0 = b1 * in - a1 * out + s1;
            s1 = b2 * in - a2 * out;
            x[i] = out;
        }
        // Tiny states would otherwise decay through the denormal range.
        state[ch][0] = std::abs (s0) > 1.0e-8f ? s0 : 0.0f;
        state[ch][1] = std::abs (s1) > 1.0e-8f ? s1 : 0.0f;
    }
}
