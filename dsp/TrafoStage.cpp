/*
 * Adds transformer colour in place. Each sample is trimmed and driven into the shared saturator,
 * scaled back by the inverse square root of the drive, passed through a fixed 90 Hz peak and
 * trimmed again. It is then mixed with the dry sample by a 10 ms on/off blend. prepare must run
 * first, and setOn and skip only move the blend.
 */
#include "dsp/TrafoStage.h"

#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float inputTrim = 0.966051f;  // -0.3 dB into the saturator
constexpr float outputTrim = 0.831764f; // -1.6 dB after the bump
} // namespace

void TrafoStage::prepare (double sampleRate, bool on)
{
    const auto fs = (float) sampleRate;
    // 10^0.075 is a +1.5 dB peak. The centre is capped at 0.45 of the rate.
    trafoPeak.setCoefficients (new juce::dsp::IIR::Coefficients<float> (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, std::min (90.0f, 0.45f * fs), 0.5f, std::pow (10.0f, 0.075f))));
    trafoSmoother.reset (sampleRate, (double) 0.01f);
    trafoSmoother.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
}

float TrafoStage::driveFactor (float trafoDrive) noexcept
{
    // The percent setting is clamped to 50..150 before scaling. 100 % gives 1.85, 200 % gives
    // 2.775, and 20 % gives 0.925.
    return std::clamp (trafoDrive / 100.0f, 0.5f, 1.5f) * 1.85f;
}

void TrafoStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float trafoDrive,
                          bool tanh27) noexcept
{
    // When the blend is off and staying off, only the ramp clock moves, and the filter state is
    // left as it is.
    if (trafoSmoother.getCurrentValue() <= 0.0f && trafoSmoother.getTargetValue() <= 0.0f)
    {
        trafoSmoother.skip (numSamples);
        return;
    }

    // Driving harder raises the saturator input and lowers its output by the square root.
    const auto drive = driveFactor (trafoDrive);
    // At a drive factor of 1.85 the make-up is about 0.735.
    const auto makeUp = 1.0f / std::sqrt (drive);

    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = trafoSmoother.getNextValue();
        for (int c = 0; c < numChannels; ++c)
        {
            auto& x = channels[c][i];
            const auto y = trafoPeak.processSample (c, vyxdsp::saturate (inputTrim * drive * x, tanh27) * makeUp) * outputTrim;
            // m = 0 leaves the sample dry, and m = 1 leaves it fully processed.
            x = x + (y - x) * m;
        }
    }
}
