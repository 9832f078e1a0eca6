#include "dsp/TubeTapeStage.h"

#include "dsp/DspMath.h"
#include "dsp/SaturationCurves.h"

#include <cmath>

using vyxdsp::decibelsToGain;

void TubeTapeStage::prepare (double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    activityCoef = std::exp (-1.0f / (fs * 0.01f));
    driftSmoothingCoef = std::exp (-1.0f / fs);
    compressor.prepare (fs);
    tapeModel.prepare (fs);
}

void TubeTapeStage::applyTone (juce::AudioBuffer<float>& buffer, StageStateSet& s, const StageBlockValues& b) noexcept
{
    s.toneLowShelf.process (buffer, b.numChannels, b.numSamples);
    s.toneHighShelf.process (buffer, b.numChannels, b.numSamples);
    s.tonePresence.process (buffer, b.numChannels, b.numSamples);
}

void TubeTapeStage::process (juce::AudioBuffer<float>& buffer, bool tonePost, StageStateSet& s,
                             const StageBlockValues& b, juce::SmoothedValue<float>& tubeSmoother,
                             juce::SmoothedValue<float>& tapeSmoother, float& activityEnvelope) noexcept
{
    const auto numSamples = b.numSamples;
    const auto stereo = b.numChannels == 2;
    const auto toneRuns = b.toneActive || b.toneHoldSamples > 0;

    if (! tonePost && toneRuns)
        applyTone (buffer, s, b);

    // The drift moves once per block, so it wanders faster with smaller host blocks.
    if (b.tapePath)
    {
        s.driftWalk = std::clamp (s.driftWalk + b.driftNoise, -1.0f, 1.0f);
        s.driftValue = (1.0f - driftSmoothingCoef) * s.driftWalk + driftSmoothingCoef * s.driftValue;
    }
    else
    {
        s.clearScalars(); // the tape model restarts from rest
    }

    if (! b.tubeActive && ! b.tapePath && activityEnvelope <= 1.0e-4f)
    {
        activityEnvelope = 0.0f;
    }
    else
    {
        const auto v = b.tubeActive ? tubeSmoother.getCurrentValue() : 0.0f;
        const auto w = b.tapePath ? tapeSmoother.getCurrentValue() : 0.0f;
        const auto tubeMoving = b.tubeActive && tubeSmoother.isSmoothing();
        const auto tapeMoving = b.tapePath && tapeSmoother.isSmoothing();

        const auto drive0 = b.tubeActive ? vyxdsp::tubeDriveCurve (v) : 0.0f;
        const auto gain0 = b.tubeActive ? decibelsToGain (-10.0f * v) : 1.0f;
        const auto tapeDrive0 = b.tapePath ? vyxdsp::tapeDriveCurve (w) : 0.0f;
        const auto drive15Block = tapeDrive0 * std::sqrt (tapeDrive0);
        const auto gainComp0 = b.tapePath ? decibelsToGain (-8.5f * w) : 1.0f;

        auto* left = buffer.getWritePointer (0);
        auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

        tapeModel.begin (s, b.tapePath, b.tanh27, b.sampleRate);

        for (int i = 0; i < numSamples; ++i)
        {
            auto x0 = left[i];
            auto x1 = stereo ? right[i] : 0.0f;

            const auto t = tubeMoving ? tubeSmoother.getNextValue() : v;
            const auto d = tapeMoving ? tapeSmoother.getNextValue() : w;

            const auto j = tapeMoving ? vyxdsp::tapeDriveCurve (d) : tapeDrive0;
            const auto drive15 = tapeMoving ? j * std::sqrt (j) : drive15Block;
            const auto gainComp = b.tapePath ? (tapeMoving ? decibelsToGain (-8.5f * d) : gainComp0) : 1.0f;

            auto e = 0.0f;
            if (b.tapePath)
            {
                activityEnvelope = (1.0f - activityCoef) * b.holdLevel + activityCoef * activityEnvelope;
                e = activityEnvelope;
            }

            if (b.tubeActive)
            {
                const auto f = tubeMoving ? vyxdsp::tubeDriveCurve (t) : drive0;
                const auto g = tubeMoving ? decibelsToGain (-10.0f * t) : gain0;
                const auto pre0 = s.tubePre.processSample (0, x0) * (10.0f * f + 1.0f);
                x0 = s.tubePost.processSample (0, (1.0f - f) * x0 + f * vyxdsp::saturate (pre0, b.tanh27)) * g;
                if (stereo)
                {
                    const auto pre1 = s.tubePre.processSample (1, x1) * (10.0f * f + 1.0f);
                    x1 = s.tubePost.processSample (1, (1.0f - f) * x1 + f * vyxdsp::saturate (pre1, b.tanh27)) * g;
                }
            }

            TapeCompressor::Result comp;
            if (e > 1.0e-4f)
                comp = compressor.process (stereo ? (x0 + x1) / 2.0f : x0, d, j, s);

            left[i] = tapeModel.processSample (0, x0, d, j, drive15, gainComp, e, comp.gain, comp.cubic);
            if (stereo)
                right[i] = tapeModel.processSample (1, x1, d, j, drive15, gainComp, e, comp.gain, comp.cubic);
        }
    }

    if (! b.tubeActive)
        tubeSmoother.skip (numSamples);
    if (! b.tapePath)
        tapeSmoother.skip (numSamples);

    if (tonePost && toneRuns)
        applyTone (buffer, s, b);
}
