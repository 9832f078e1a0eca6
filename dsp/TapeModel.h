#pragma once

#include "dsp/SaturationCurves.h"
#include "dsp/StageStateSet.h"

#include <algorithm>
#include <cmath>

// The per-sample tape model: emphasis around an asymmetric saturator, a high-band cubic term,
// an envelope-driven high-frequency loss, the voicing filters and the head bump, all faded in
// and out by the activity envelope.
class TapeModel
{
public:
    void prepare (float sampleRate) noexcept;

    // Binds the model to the state set and the block values of one run.
    void begin (StageStateSet& state, bool tapePath, bool tanh27, float sampleRate) noexcept;

    // tape: amount D; drive: J; drive15: J^1.5; gainComp: level compensation; activity: E.
    float processSample (int channel, float x, float tape, float drive, float drive15, float gainComp,
                         float activity, float compGain, float compCubic) noexcept;

    // Pole of the high-frequency loss one-pole for a loss amount 0..0.08.
    static float lossPole (float loss, float sampleRate) noexcept;

private:
    float tapeEnvAttackCoef = 0.0f;
    float tapeEnvReleaseCoef = 0.0f;

    StageStateSet* run = nullptr;
    bool runTapePath = false;
    bool runTanh27 = true;
    float runSampleRate = 48000.0f;
    float losslessPole = 0.0f;
};

// Inline: the stage calls it twice per sample.
inline float TapeModel::processSample (int ch, float x, float tape, float drive, float drive15, float gainComp,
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

        const auto p = loss == 0.0f ? losslessPole : lossPole (loss, runSampleRate);
        auto& lossState = s.hfLossState[ch];
        lossState += (1.0f - p) * (j - lossState);

        out = (1.0f - loss) * j + loss * lossState;
    }

    // The model fades with the activity envelope; the compression above carries its own share.
    return x + (out - x) * activity;
}

