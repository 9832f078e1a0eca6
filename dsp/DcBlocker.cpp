/*
 * Removes DC with a 10 Hz, Q 0.707 high-pass that runs either as an IirPair in float or as two
 * double-precision JUCE filters. prepare must run first: it designs both and uses the triangle
 * test on the float design to pick which one process uses.
 */
#include "dsp/DcBlocker.h"

void DcBlocker::prepare (double sampleRate)
{
    auto single = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 10.0f, 0.707f);
    // The choice is made once per rate, and process branches on this flag for each block.
    useDoubleDcBlocker = ! isStable (*single);
    dcBlocker.setCoefficients (single);

    auto twin = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 10.0, 0.707);
    for (auto& f : dcBlockerDouble)
    {
        f.coefficients = twin;
        f.reset();
    }
}

void DcBlocker::clearState() noexcept
{
    dcBlocker.reset();
    for (auto& f : dcBlockerDouble)
        f.reset();
}

bool DcBlocker::isStable (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    // The triangle test on the normalised feedback coefficients.
    const auto* raw = coefficients.getRawCoefficients();
    const auto a1 = (double) raw[3];
    const auto a2 = (double) raw[4];
    return 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0 && std::abs (a2) < 1.0;
}

void DcBlocker::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (! useDoubleDcBlocker)
    {
        dcBlocker.process (buffer, numChannels, numSamples);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& f = dcBlockerDouble[(size_t) c];
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            x[i] = (float) f.processSample ((double) x[i]);
        // Flushes tiny state values once per block rather than once per sample.
        f.snapToZero();
    }
}
