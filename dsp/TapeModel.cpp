#include "dsp/TapeModel.h"

#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <cmath>

void TapeModel::prepare (float fs) noexcept
{
    tapeEnvAttackCoef = std::exp (-1.0f / (fs * 0.0005f));
    tapeEnvReleaseCoef = std::exp (-1.0f / (fs * 0.01f));
}

void TapeModel::begin (StageStateSet& state, bool tapePath, bool tanh27, float sampleRate) noexcept
{
    run = &state;
    runTapePath = tapePath;
    runTanh27 = tanh27;
    runSampleRate = sampleRate;
}

float TapeModel::processSample (int ch, float x, float tape, float drive, float drive15, float gainComp,
                                float activity, float compGain, float compCubic) noexcept
{
    auto& s = *run;

    if (activity > 1.0e-4f)
    {
        const auto m = x * compGain;
        x = x + (m - compCubic * m * m * m - x) * activity / 2.0f;
    }

    auto out = x;

    if (runTapePath)
    {
        const auto t = s.tapePreEmphasis.processSample (ch, x);

        auto u = (4.0f * drive + 1.0f) * (std::abs (t) > 0.25f ? t - 0.006f * t * t * t : t) + 0.0005f * s.driftValue;
        if (! (u > 0.0f))
            u *= 0.8f; // the negative half is driven less
        const auto v = vyxdsp::saturate (u, runTanh27);

        const auto hb = s.tapeHighPass.processSample (ch, v);
        const auto b = std::clamp (0.1f * drive * (1.0f + 0.002f * s.driftValue), 0.0f, 0.15f);
        const auto wv = v - 0.04f * b * hb * hb * hb;

        auto& env = s.tapeEnvelope[ch];
        const auto a = std::abs (wv);
        env += (a - env) * (1.0f - (a > env ? tapeEnvAttackCoef : tapeEnvReleaseCoef));

        const auto loss = env > 0.3f ? std::clamp (0.3f * (env - 0.3f) * drive15, 0.0f, 0.08f) : 0.0f;

        const auto y = ((1.0f - drive) * t + drive * wv) * gainComp;

        auto i1 = s.tapeDeEmphasis.processSample (ch, y);
        i1 = s.tapeHighShelf4k.processSample (ch, i1);
        i1 = s.tapeMidPeak.processSample (ch, i1);
        i1 = s.tapeHighShelf10k.processSample (ch, i1);
        i1 = s.tapePresenceDip.processSample (ch, i1);
        i1 = s.tapeLowPeak.processSample (ch, i1);

        const auto j = i1 + (s.tapeHeadBump.processSample (ch, i1) - i1) * tape;

        // One-pole whose pole is the [4/4] Pade form of e^g: it stays inside the unit circle
        // for every negative g, so no rate can make it unstable.
        const auto fc = 18000.0f - 6000.0f * loss / 0.08f;
        const auto g = -2.0f * juce::MathConstants<float>::pi * fc / runSampleRate;
        const auto p = ((((g + 20.0f) * g + 180.0f) * g + 840.0f) * g + 1680.0f)
                       / ((((g - 20.0f) * g + 180.0f) * g - 840.0f) * g + 1680.0f);
        auto& lossState = s.hfLossState[ch];
        lossState += (1.0f - p) * (j - lossState);

        out = (1.0f - loss) * j + loss * lossState;
    }

    // The model fades with the activity envelope; the compression above carries its own share.
    return x + (out - x) * activity;
}
