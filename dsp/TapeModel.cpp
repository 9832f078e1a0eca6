#include "dsp/TapeModel.h"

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
    losslessPole = lossPole (0.0f, sampleRate);
}

float TapeModel::lossPole (float loss, float sampleRate) noexcept
{
    // The [4/4] Pade form of e^g: it stays inside the unit circle for every negative g, so no
    // rate can make the one-pole unstable. 18 kHz without loss, 12 kHz at full loss.
    const auto fc = 18000.0f - 6000.0f * loss / 0.08f;
    const auto g = -2.0f * juce::MathConstants<float>::pi * fc / sampleRate;
    return ((((g + 20.0f) * g + 180.0f) * g + 840.0f) * g + 1680.0f)
           / ((((g - 20.0f) * g + 180.0f) * g - 840.0f) * g + 1680.0f);
}


