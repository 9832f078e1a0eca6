/*
 * Limits peaks one channel at a time. Each channel's gain drops at once to threshold / level and
 * recovers through a one-pole release toward unity. The limited sample is then crossfaded with the
 * input by limiterOnSmoother, so turning the clip mode on or off fades over 23 ms. The release
 * pole is smoothed too, and setClipMode retargets it only when the mode or the rate changes.
 */
#include "dsp/OutputLimiter.h"

#include <algorithm>
#include <cmath>

float limiterReleaseCoefficient (int clipMode, float sampleRate) noexcept
{
    // At 48 kHz in mode 2 the result is exp(-1 / 480), about 0.99792 per sample. The max with 1
    // keeps a zero rate from dividing by zero.
    return std::exp (-1.0f / (std::max (1.0f, sampleRate) * (clipMode == 2 ? 0.01f : 0.15f)));
}

OutputLimiter::OutputLimiter()
    : threshold (std::pow (10.0f, -0.01f / 20.0f)),
      ceiling (std::pow (10.0f, -0.003f / 20.0f))
{
}

void OutputLimiter::prepare (double sampleRate, int clipMode)
{
    limiterGain[0] = limiterGain[1] = 1.0f;
    limiterReleaseCoef = limiterReleaseCoefficient (clipMode, (float) sampleRate);
    lastClipMode = clipMode;
    limiterOnSmoother.reset (sampleRate, (double) 0.023f);
    limiterOnSmoother.setCurrentAndTargetValue (clipMode != 0 ? 1.0f : 0.0f);
    limiterReleaseSmoother.reset (sampleRate, (double) 0.023f);
    limiterReleaseSmoother.setCurrentAndTargetValue (limiterReleaseCoef);
}

void OutputLimiter::setClipMode (int clipMode, float sampleRate, bool rateChanged) noexcept
{
    limiterOnSmoother.setTargetValue (clipMode != 0 ? 1.0f : 0.0f);
    if (clipMode != lastClipMode || rateChanged)
    {
        limiterReleaseCoef = limiterReleaseCoefficient (clipMode, sampleRate);
        limiterReleaseSmoother.setTargetValue (limiterReleaseCoef);
        lastClipMode = clipMode;
    }
}

void OutputLimiter::skip (int numSamples) noexcept
{
    limiterOnSmoother.skip (numSamples);
    if (limiterOnSmoother.getCurrentValue() <= 0.0f && limiterOnSmoother.getTargetValue() <= 0.0f)
        limiterGain[0] = limiterGain[1] = 1.0f;
}

void OutputLimiter::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // While the limiter is off and staying off, the gains are held at unity, so switching it on
    // again starts without any leftover reduction.
    if (limiterOnSmoother.getCurrentValue() <= 0.0f && limiterOnSmoother.getTargetValue() <= 0.0f)
    {
        limiterGain[0] = limiterGain[1] = 1.0f;
        limiterOnSmoother.skip (numSamples);
        limiterReleaseSmoother.skip (numSamples);
        return;
    }

    const auto releaseMoving = limiterReleaseSmoother.isSmoothing();
    const auto e0 = limiterReleaseSmoother.getCurrentValue();
    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto a = limiterOnSmoother.getNextValue();
        const auto e = releaseMoving ? limiterReleaseSmoother.getNextValue() : e0;

        // Unlinked channels: each has its own gain.
        for (int c = 0; c < numChannels; ++c)
        {
            auto& x = channels[c][i];
            auto& g = limiterGain[c];
            const auto level = std::abs (x);
            const auto target = level > threshold ? threshold / level : 1.0f;
            // If the gain is above the target, it drops to the target in one sample. Otherwise it
            // moves toward the target by the factor e: with e = 0.998, g = 0.5 and a target of 1,
            // the new gain is 0.501.
            g = g > target ? target : (1.0f - e) * target + e * g;
            const auto y = std::clamp (x * g, -ceiling, ceiling);
            x = x + (y - x) * a;
        }
    }

    if (! releaseMoving)
        limiterReleaseSmoother.skip (numSamples);
}
