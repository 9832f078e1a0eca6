/*
 * Runs the character stage over one block and one stage-state set. Tone filters come before or
 * after, and per sample the tube saturator, tape compressor and tape model run in that order.
 * process decides once per block which parts run and their starting amounts. runSamples advances
 * the tube and tape smoothers only while they ramp, and inactive paths skip theirs afterwards to
 * keep time. When a voicing input moves, the block is cut into slices, each redesigned through
 * VoicingFilters before its tone and stage passes.
 */
#include "dsp/TubeTapeStage.h"

#include "dsp/DspMath.h"
#include "dsp/SaturationCurves.h"
#include "dsp/VoicingFilters.h"

#include <cmath>

using vyxdsp::decibelsToGain;

void TubeTapeStage::prepare (double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    // activityCoef is a 10 ms per-sample pole. The drift pole e^(-1/fs) is applied once per block,
    // so at 48 kHz each block moves the drift value about 2.1e-5 of the way to the walk.
    activityCoef = std::exp (-1.0f / (fs * 0.01f));
    driftSmoothingCoef = std::exp (-1.0f / fs);
    compressor.prepare (fs);
    tapeModel.prepare (fs);
}

void TubeTapeStage::applyTone (juce::AudioBuffer<float>& buffer, StageStateSet& s, const StageBlockValues& b,
                               int startSample, int numSamples) noexcept
{
    s.toneLowShelf.process (buffer, b.numChannels, startSample, numSamples);
    s.toneHighShelf.process (buffer, b.numChannels, startSample, numSamples);
    s.tonePresence.process (buffer, b.numChannels, startSample, numSamples);
}

void TubeTapeStage::process (juce::AudioBuffer<float>& buffer, bool tonePost, StageStateSet& s,
                             const StageBlockValues& b, juce::SmoothedValue<float>& tubeSmoother,
                             juce::SmoothedValue<float>& tapeSmoother, float& activityEnvelope) noexcept
{
    const auto numSamples = b.numSamples;
    // The tone filters also run while toneHoldSamples is positive, even when toneActive is false.
    const auto toneRuns = b.toneActive || b.toneHoldSamples > 0;
    const auto voicingMoves = b.movingVoicing != nullptr;

    // In the pre order with a fixed voicing, the whole block goes through the tone filters first.
    if (! voicingMoves && ! tonePost && toneRuns)
        applyTone (buffer, s, b, 0, numSamples);

    // The drift moves once per block, so it wanders faster with smaller host blocks.
    if (b.tapePath)
    {
        // A random walk bounded to ±1, then smoothed into the value the tape model reads.
        s.driftWalk = std::clamp (s.driftWalk + b.driftNoise, -1.0f, 1.0f);
        s.driftValue = (1.0f - driftSmoothingCoef) * s.driftWalk + driftSmoothingCoef * s.driftValue;
    }
    else
    {
        s.clearScalars(); // the tape model restarts from rest
    }

    // The stage keeps running after tube and tape are off, until the activity envelope falls to
    // 1e-4. It is then set to exactly 0.
    const auto stageRuns = b.tubeActive || b.tapePath || activityEnvelope > 1.0e-4f;
    if (! stageRuns)
        activityEnvelope = 0.0f;

    BlockStart start {};
    if (stageRuns)
    {
        // These values are taken at the smoothers' current positions. A resting smoother keeps
        // them for the whole block. Tube 1 trims by -10 dB (about 0.316), and tape 1 compensates
        // by -8.5 dB (about 0.376).
        start.tube = b.tubeActive ? tubeSmoother.getCurrentValue() : 0.0f;
        start.tape = b.tapePath ? tapeSmoother.getCurrentValue() : 0.0f;
        start.tubeMoving = b.tubeActive && tubeSmoother.isSmoothing();
        start.tapeMoving = b.tapePath && tapeSmoother.isSmoothing();
        start.tubeDrive = b.tubeActive ? vyxdsp::tubeDriveCurve (start.tube) : 0.0f;
        start.tubeGain = b.tubeActive ? decibelsToGain (-10.0f * start.tube) : 1.0f;
        start.tapeDrive = b.tapePath ? vyxdsp::tapeDriveCurve (start.tape) : 0.0f;
        start.tapeDrive15 = start.tapeDrive * std::sqrt (start.tapeDrive);
        start.tapeGainComp = b.tapePath ? decibelsToGain (-8.5f * start.tape) : 1.0f;
        // Binds the tape model to this state set and block before any sample, since processSample
        // reads it through that binding.
        tapeModel.begin (s, b.tapePath, b.tanh27, b.sampleRate);
    }

    if (! voicingMoves)
    {
        if (stageRuns)
            runSamples (buffer, s, b, start, 0, numSamples, tubeSmoother, tapeSmoother, activityEnvelope);
    }
    else
    {
        // Each slice runs the whole stage, tone filters included, over designs made for where
        // the voicing is at the slice's end, so a move reaches the output in small steps.
        for (int from = 0; from < numSamples; from += VoicingFilters::toneRedesignInterval)
        {
            const auto to = std::min (numSamples, from + VoicingFilters::toneRedesignInterval);
            // Gets the slice start and the full block length, so each design is taken for the
            // slice's end and never beyond the block.
            b.movingVoicing->designWithinBlock (b.sampleRate, from, numSamples);
            if (! tonePost && toneRuns)
                applyTone (buffer, s, b, from, to - from);
            if (stageRuns)
                runSamples (buffer, s, b, start, from, to, tubeSmoother, tapeSmoother, activityEnvelope);
            if (tonePost && toneRuns)
                applyTone (buffer, s, b, from, to - from);
        }
    }

    // runSamples advances a smoother only on an active path, so an inactive one is skipped here to
    // keep its ramp in time.
    if (! b.tubeActive)
        tubeSmoother.skip (numSamples);
    if (! b.tapePath)
        tapeSmoother.skip (numSamples);

    if (! voicingMoves && tonePost && toneRuns)
        applyTone (buffer, s, b, 0, numSamples);
}

void TubeTapeStage::runSamples (juce::AudioBuffer<float>& buffer, StageStateSet& s, const StageBlockValues& b,
                                const BlockStart& start, int from, int to, juce::SmoothedValue<float>& tubeSmoother,
                                juce::SmoothedValue<float>& tapeSmoother, float& activityEnvelope) noexcept
{
    // Only exactly two channels count as stereo. Otherwise the right pointer stays null and is
    // never touched.
    const auto stereo = b.numChannels == 2;
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    for (int i = from; i < to; ++i)
    {
        auto x0 = left[i];
        auto x1 = stereo ? right[i] : 0.0f;

        // Resting smoothers are not advanced, so their block-start values and derived curves are
        // reused.
        const auto t = start.tubeMoving ? tubeSmoother.getNextValue() : start.tube;
        const auto d = start.tapeMoving ? tapeSmoother.getNextValue() : start.tape;

        const auto j = start.tapeMoving ? vyxdsp::tapeDriveCurve (d) : start.tapeDrive;
        const auto drive15 = start.tapeMoving ? j * std::sqrt (j) : start.tapeDrive15;
        const auto gainComp = b.tapePath ? (start.tapeMoving ? decibelsToGain (-8.5f * d) : start.tapeGainComp) : 1.0f;

        auto e = 0.0f;
        if (b.tapePath)
        {
            // The envelope moves toward holdLevel only on the tape path. Elsewhere e stays 0, so
            // the compressor is skipped and the tape model returns its input.
            activityEnvelope = (1.0f - activityCoef) * b.holdLevel + activityCoef * activityEnvelope;
            e = activityEnvelope;
        }

        if (b.tubeActive)
        {
            const auto f = start.tubeMoving ? vyxdsp::tubeDriveCurve (t) : start.tubeDrive;
            const auto g = start.tubeMoving ? decibelsToGain (-10.0f * t) : start.tubeGain;
            // The pre-filtered sample is driven by 10f + 1 into the saturator (f = 0.5 gives 6).
            // It is then blended with the dry sample by f, post-filtered and trimmed by g.
            const auto pre0 = s.tubePre.processSample (0, x0) * (10.0f * f + 1.0f);
            x0 = s.tubePost.processSample (0, (1.0f - f) * x0 + f * vyxdsp::saturate (pre0, b.tanh27)) * g;
            if (stereo)
            {
                const auto pre1 = s.tubePre.processSample (1, x1) * (10.0f * f + 1.0f);
                x1 = s.tubePost.processSample (1, (1.0f - f) * x1 + f * vyxdsp::saturate (pre1, b.tanh27)) * g;
            }
        }

        // With e at or below 1e-4, the default result (gain 1, no cubic term) passes through.
        TapeCompressor::Result comp;
        if (e > 1.0e-4f)
            comp = compressor.process (stereo ? (x0 + x1) / 2.0f : x0, d, j, s);

        // Both channels use the same tape amount d, drive j and compressor result.
        left[i] = tapeModel.processSample (0, x0, d, j, drive15, gainComp, e, comp.gain, comp.cubic);
        if (stereo)
            right[i] = tapeModel.processSample (1, x1, d, j, drive15, gainComp, e, comp.gain, comp.cubic);
    }
}
