#include "dsp/TapeCompressor.h"

#include <algorithm>
#include <cmath>

void TapeCompressor::prepare (float fs) noexcept
{
    compAttackCoef = std::exp (-1.0f / (fs * 0.004f));
    compFastReleaseCoef = std::exp (-1.0f / (fs * 0.05f));
    compSlowReleaseCoef = std::exp (-1.0f / (fs * 0.2f));
    compDcCoef = std::exp (-2.0f * juce::MathConstants<float>::pi * 90.0f / fs);
}

TapeCompressor::Result TapeCompressor::process (float d, float tapeAmount, float tapeDrive,
                                                StageStateSet& s) const noexcept
{
    // The detector ignores the lows that the head bump and the low peak add later.
    const auto hp = compDcCoef * (s.compDcPrevOut + d - s.compDcPrevIn);
    s.compDcPrevIn = d;
    s.compDcPrevOut = hp;
    const auto r = std::abs (hp);

    // The release slows from 50 ms toward 200 ms as the previous reduction grows from 1 to 6 dB.
    const auto p = std::clamp ((s.compGainReductionDb - 1.0f) / 5.0f, 0.0f, 1.0f);
    const auto coef = r > s.compEnvelope
                          ? compAttackCoef
                          : compFastReleaseCoef + (compSlowReleaseCoef - compFastReleaseCoef) * p * p * (3.0f - 2.0f * p);
    s.compEnvelope = (1.0f - coef) * r + coef * s.compEnvelope;

    // 20 log10 and 10^(x/20) through the natural logarithm and exponent, which cost less.
    constexpr float decibelsPerNeper = 8.685889638f; // 20 / ln 10
    const auto level = s.compEnvelope > 0.0f ? std::max (decibelsPerNeper * std::log (s.compEnvelope), -160.0f) : -160.0f;
    const auto threshold = -12.0f - 28.0f * tapeAmount;
    const auto reduction = level > threshold ? 0.75f * (level - threshold) : 0.0f;
    s.compGainReductionDb = reduction;

    // Make-up of at most 2J dB and at most half the reduction, folded into one power: the
    // make-up is never negative, so only the reduction can reach the -100 dB floor.
    const auto makeUp = std::min (2.0f * tapeDrive, reduction / 2.0f);
    const auto gain = -reduction > -100.0f ? std::exp ((makeUp - reduction) / decibelsPerNeper) : 0.0f;

    return { gain, 0.07f * tapeDrive };
}
