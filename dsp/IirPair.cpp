/*
 * Keeps the running state of two biquads that share one coefficient object. setCoefficients must
 * have been called before process, which reads the five raw coefficients on each call. State
 * persists between calls, so consecutive blocks continue one recursion.
 */
#include "dsp/IirPair.h"

void IirPair::setCoefficients (const Coefficients::Ptr& newCoefficients) noexcept
{
    jassert (newCoefficients != nullptr && newCoefficients->getFilterOrder() == 2);
    coefficients = newCoefficients;
    // State left over from another design would otherwise be fed into the new recursion.
    reset();
}

void IirPair::reset() noexcept
{
    for (auto& s : state)
        s[0] = s[1] = 0.0f;
}

void IirPair::process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    // The layout is b0 b1 b2 a1 a2, normalised by JUCE so that a0 is 1.
    const auto* c = coefficients->getRawCoefficients();
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];

    // Any other channel count runs channel by channel with the same recursion.
    if (numChannels == 2)
    {
        // Both channels in one loop: two independent recursions keep the pipeline busy.
        auto* x = buffer.getWritePointer (0, startSample);
        auto* y = buffer.getWritePointer (1, startSample);
        // Working on locals keeps the loop out of memory; the results are stored back after it.
        auto s0 = state[0][0], s1 = state[0][1], t0 = state[1][0], t1 = state[1][1];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto inX = x[i], inY = y[i];
            // From cleared state, an input of 1 gives out = b0, then s0 = b1 - a1*b0 and s1 = b2 -
            // a2*b0.
            const auto outX = b0 * inX + s0;
            const auto outY = b0 * inY + t0;
            s0 = b1 * inX - a1 * outX + s1;
            t0 = b1 * inY - a1 * outY + t1;
            s1 = b2 * inX - a2 * outX;
            t1 = b2 * inY - a2 * outY;
            x[i] = outX;
            y[i] = outY;
        }
        state[0][0] = s0;
        state[0][1] = s1;
        state[1][0] = t0;
        state[1][1] = t1;
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch, startSample);
            auto s0 = state[ch][0], s1 = state[ch][1];
            for (int i = 0; i < numSamples; ++i)
            {
                const auto in = x[i];
                const auto out = b0 * in + s0;
                s0 = b1 * in - a1 * out + s1;
                s1 = b2 * in - a2 * out;
                x[i] = out;
            }
            state[ch][0] = s0;
            state[ch][1] = s1;
        }
    }

    // Tiny states would otherwise decay through the denormal range.
    for (int ch = 0; ch < numChannels; ++ch)
        for (auto& v : state[ch])
            v = std::abs (v) > 1.0e-8f ? v : 0.0f;
}
