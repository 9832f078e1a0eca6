#include "core/CindervaleVYXAudioProcessor.h"
#include "dsp/CrossFeed.h"
#include "dsp/DspMath.h"
#include "dsp/NonFiniteSamples.h"
#include "dsp/SaturationCurves.h"

#include <cmath>

namespace
{
float readParameter (const std::atomic<float>* value, float fallback = 0.0f) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

bool readSwitch (const std::atomic<float>* value) noexcept
{
    return readParameter (value) > 0.5f;
}

void resetRamp (juce::SmoothedValue<float>& smoother, double sampleRate, float seconds, float settledAt) noexcept
{
    // Ramp lengths are single-precision constants; widening them keeps the step counts the
    // sound was tuned with (0.02 s at 48 kHz is 959 steps, not 960).
    smoother.reset (sampleRate, (double) seconds);
    smoother.setCurrentAndTargetValue (settledAt);
}

// The tape path stays on this long after the tape amount reached zero.
int tapeHoldLength (float sampleRate) noexcept
{
    return juce::jmax (1, (int) std::round (sampleRate * 0.03f));
}

// The tone filters keep running this long after the tone became flat.
int toneHoldLength (float sampleRate) noexcept
{
    return juce::jmax (1, (int) std::round ((double) sampleRate * 0.023));
}

constexpr float tapeHoldOnAbove = 0.0015f;
constexpr float tapeHoldOffBelow = 0.0007f;
} // namespace

//==============================================================================
float CindervaleVYXAudioProcessor::getOutputLevelDb (int channel) const noexcept
{
    return meterFeed.levelDb[juce::jlimit (0, 1, channel)].load (std::memory_order_acquire);
}

int32_t CindervaleVYXAudioProcessor::getMeterBlockCount() const noexcept
{
    return meterFeed.blockCounter.load (std::memory_order_acquire);
}

//==============================================================================
// The first preparation gives the parked A/B slot a snapshot of the current parameters, so that
// switching to it before anything was stored there restores something sensible. A state restore
// before it marks the slot as seeded already. Runs under stateLock, taken by prepareToPlay.
void CindervaleVYXAudioProcessor::seedInactiveSlotIfNeeded()
{
    if (inactiveSlotSeeded)
        return;

    const auto parked = isStateA.load() ? 1 : 0;
    bool parkedIsEmpty = false;
    {
        const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
        parkedIsEmpty = slotSnapshot[parked].isEmpty();
    }

    if (parkedIsEmpty)
    {
        ParameterSnapshot live;
        captureLiveState (live);
        const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
        copySnapshot (live, slotSnapshot[parked]);
    }

    inactiveSlotSeeded = true;
}

void CindervaleVYXAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock lock (stateLock);

    seedInactiveSlotIfNeeded();

    preparedSampleRate = sampleRate;
    maxBlockSize = juce::jmax (samplesPerBlock, minimumMaxBlockSize);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 2 };
    const auto fs = (float) sampleRate;

    const auto bypass = readSwitch (bypassOnValue);
    const auto tube = readParameter (tubeMixValue) / 100.0f;
    const auto tape = readParameter (tapeMixValue) / 100.0f;
    const auto hpfValue = readParameter (outLowCutFreqValue, hpfOffValue);
    const auto lpfValue = readParameter (outHighCutFreqValue, lpfOffValue);
    const auto clip = (int) readParameter (clipModeValue, 1.0f);

    toneOrder.prepare (sampleRate, maxBlockSize, readSwitch (tonePostValue));
    voicingFilters.prepare (sampleRate, toneOrder.liveSet(), toneOrder.crossfadeSet(), outputLowPass);
    for (auto* set : { &toneOrder.liveSet(), &toneOrder.crossfadeSet() })
        set->clearScalars();

    outputCutFilters.prepare (spec, hpfValue, lpfValue);
    dcBlocker.prepare (sampleRate);
    trafoStage.prepare (sampleRate, readSwitch (trafoOnValue));
    tubeTapeStage.prepare (sampleRate);
    outputLimiter.prepare (sampleRate, clip);
    globalMix.prepare (spec, bypass ? 0.0f : readParameter (globalMixValue, 100.0f) / 100.0f);

    resetRamp (inputGainSmoother, sampleRate, 0.02f, vyxdsp::decibelsToGain (readParameter (inputGainValue)));
    resetRamp (outputGainSmoother, sampleRate, 0.02f, vyxdsp::decibelsToGain (readParameter (outputGainValue)));
    resetRamp (toneSmoother, sampleRate, 0.09f, readParameter (toneTiltValue, 50.0f));
    resetRamp (tubeSmoother, sampleRate, 0.02f, tube);
    resetRamp (tapeSmoother, sampleRate, 0.02f, tape);
    resetRamp (voicingTubeSmoother, sampleRate, 0.09f, tube);
    resetRamp (voicingTapeSmoother, sampleRate, 0.09f, tape);
    resetRamp (voicingTapeDriveSmoother, sampleRate, 0.09f, vyxdsp::tapeDriveCurve (tape));

    tapeHoldActive = tape >= tapeHoldOnAbove;
    tapeHoldSamples = tapeHoldActive ? tapeHoldLength (fs) : 0;
    activityEnvelope = tapeHoldActive ? 1.0f : 0.0f;
}

//==============================================================================
void CindervaleVYXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (maxBlockSize <= 0 || numSamples <= 0 || numChannels <= 0)
        return;

    // Blocks longer than the prepared buffers are processed as consecutive pieces that refer to
    // the host's memory; each piece is a complete block with its own parameter read, smoothing
    // and meter update.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = juce::jmin (maxBlockSize, numSamples - start);
        if (start == 0 && length == numSamples)
        {
            processPiece (buffer);
            return;
        }
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processPiece (piece);
    }
}

void CindervaleVYXAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer) noexcept
{
    const int N = buffer.getNumSamples();
    const int nch = juce::jmin (buffer.getNumChannels(), 2);
    const bool stereo = nch == 2;
    // The rate of the last preparation, which every filter and ramp was made for.
    const auto fs = (float) preparedSampleRate;

    const bool tanh27 = isTanh27Enabled();
    const bool v3On = isV3Enabled();
    const float v3Depth = v3On ? juce::jlimit (0.0f, 5.0f, getV3Amount()) : 0.0f;

    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, N);

    // A NaN or infinite input sample would poison every filter it reaches; it counts as silence.
    vyxdsp::silenceNonFinite (buffer, nch, N);

    const bool bypass = readSwitch (bypassOnValue);
    const bool trafo = readSwitch (trafoOnValue);
    const int clip = (int) readParameter (clipModeValue, 1.0f);
    const float inDb = readParameter (inputGainValue);
    const float outDb = readParameter (outputGainValue);
    const float tone = readParameter (toneTiltValue, 50.0f);
    const float hpfValue = readParameter (outLowCutFreqValue, hpfOffValue);
    const float lpfValue = readParameter (outHighCutFreqValue, lpfOffValue);
    const bool post = readSwitch (tonePostValue);
    const float tube = readParameter (tubeMixValue) / 100.0f;
    const float tape = readParameter (tapeMixValue) / 100.0f;

    const bool crossfading = toneOrder.beginBlock (post);

    inputGainSmoother.setTargetValue (vyxdsp::decibelsToGain (inDb));
    outputGainSmoother.setTargetValue (vyxdsp::decibelsToGain (outDb));
    outputCutFilters.setTargets (hpfValue, lpfValue, fs);
    toneSmoother.setTargetValue (tone);
    tubeSmoother.setTargetValue (tube);
    tapeSmoother.setTargetValue (tape);
    voicingTubeSmoother.setTargetValue (tube);
    voicingTapeSmoother.setTargetValue (tape);
    voicingTapeDriveSmoother.setTargetValue (vyxdsp::tapeDriveCurve (tape));

    // The tape path stays on for a while after the amount reached zero, with hysteresis, so the
    // tape model and compressor fade out rather than stop.
    if (tape >= tapeHoldOnAbove)
    {
        tapeHoldActive = true;
        tapeHoldSamples = tapeHoldLength (fs);
    }
    else if (tape <= tapeHoldOffBelow)
    {
        if (tapeHoldSamples > 0)
            tapeHoldSamples = juce::jmax (0, tapeHoldSamples - N);
        else
            tapeHoldActive = false;
    }
    else if (tapeHoldActive)
    {
        tapeHoldSamples = tapeHoldLength (fs);
    }
    const float holdLevel = tapeHoldActive ? 1.0f : 0.0f;

    trafoStage.setOn (trafo);
    globalMix.setTarget (bypass ? 0.0f : readParameter (globalMixValue, 100.0f) / 100.0f);
    outputLimiter.setClipMode (clip, fs, std::abs (fs - voicingFilters.getLastDesignSampleRate()) > 0.5f);

    const bool wet = globalMix.needsWetChain();

    voicingFilters.beginBlock (toneSmoother, voicingTubeSmoother, voicingTapeSmoother, voicingTapeDriveSmoother);
    toneSmoother.skip (N);
    voicingTubeSmoother.skip (N);
    voicingTapeSmoother.skip (N);
    voicingTapeDriveSmoother.skip (N);
    const float inGainStart = inputGainSmoother.getCurrentValue();
    inputGainSmoother.skip (N);
    const float inGainEnd = inputGainSmoother.getCurrentValue();

    if (! wet)
    {
        // Fully dry: the block stays exactly as it came in; only the bookkeeping moves on.
        tubeSmoother.skip (N);
        tapeSmoother.skip (N);
        trafoStage.skip (N);
        outputCutFilters.skip (N);
        outputGainSmoother.skip (N);
        globalMix.skip (N);
        outputLimiter.skip (N);
        toneOrder.settleWithoutFade (post, N);
        const float decay = std::pow (tubeTapeStage.getActivityCoef(), (float) N);
        activityEnvelope = (1.0f - decay) * holdLevel + decay * activityEnvelope;
        meterFeed.publish (buffer, nch, N);
        return;
    }

    globalMix.pushDry (buffer, nch, N);

    for (int c = 0; c < nch; ++c)
        buffer.applyGainRamp (c, 0, N, inGainStart, inGainEnd);

    trafoStage.process (buffer, nch, N, trafoDrive.load (std::memory_order_relaxed), tanh27);

    const bool toneActive = toneSmoother.isSmoothing() || std::abs (toneSmoother.getCurrentValue() - 50.0f) > 1.0e-4f
                         || std::abs (toneSmoother.getTargetValue() - 50.0f) > 1.0e-4f;
    if (toneActive)
        toneHoldSamples = toneHoldLength (fs);
    else if (toneHoldSamples > 0)
        toneHoldSamples = juce::jmax (0, toneHoldSamples - N);

    voicingFilters.update (fs, toneSmoother.getCurrentValue(), voicingTapeDriveSmoother.getCurrentValue(),
                           voicingTapeSmoother.getCurrentValue(), voicingTubeSmoother.getCurrentValue());

    StageBlockValues values;
    values.numChannels = nch;
    values.numSamples = N;
    values.sampleRate = fs;
    values.tanh27 = tanh27;
    values.toneActive = toneActive;
    values.toneHoldSamples = toneHoldSamples;
    values.tubeActive = tube > 0.0f || tubeSmoother.getCurrentValue() > 0.0f;
    values.tapePath = tape > 0.0f || tapeSmoother.getCurrentValue() > 0.0f || activityEnvelope > 1.0e-4f || tapeHoldActive;
    values.driftNoise = driftNoise.nextStep (values.tapePath);
    values.holdLevel = holdLevel;
    if (voicingFilters.groupsMovingWithinBlock() != VoicingFilters::noGroup)
        values.movingVoicing = &voicingFilters;

    if (crossfading)
        toneOrder.copyBlock (buffer, nch, N);

    // Both runs of a crossfade see the same smoothing and activity; the block keeps what the
    // heard run left.
    const auto tubeBefore = tubeSmoother;
    const auto tapeBefore = tapeSmoother;
    const auto activityBefore = activityEnvelope;
    tubeTapeStage.process (buffer, toneOrder.currentOrder(), toneOrder.liveSet(), values, tubeSmoother, tapeSmoother,
                           activityEnvelope);

    if (crossfading)
    {
        const auto tubeAfter = tubeSmoother;
        const auto tapeAfter = tapeSmoother;
        const auto activityAfter = activityEnvelope;
        tubeSmoother = tubeBefore;
        tapeSmoother = tapeBefore;
        activityEnvelope = activityBefore;
        tubeTapeStage.process (toneOrder.copyOfBlock(), toneOrder.targetOrder(), toneOrder.crossfadeSet(), values,
                               tubeSmoother, tapeSmoother, activityEnvelope);
        tubeSmoother = tubeAfter;
        tapeSmoother = tapeAfter;
        activityEnvelope = activityAfter;
        toneOrder.blend (buffer, nch, N);
    }
    else
    {
        toneOrder.skip (N);
    }

    const float outGainStart = outputGainSmoother.getCurrentValue();
    outputGainSmoother.skip (N);
    for (int c = 0; c < nch; ++c)
        buffer.applyGainRamp (c, 0, N, outGainStart, outputGainSmoother.getCurrentValue());

    if (v3On)
        driftStage.process (buffer, nch, N, v3Depth, tanh27);
    if (stereo)
        vyxdsp::applyCrossFeed (buffer, N);
    outputCutFilters.process (buffer, nch, N, fs);
    outputLowPass.process (buffer, nch, N);
    dcBlocker.process (buffer, nch, N);
    outputLimiter.process (buffer, nch, N);

    // Finite input can still overflow somewhere in the chain; such a block is silenced where it
    // went wrong and the chain starts again from rest, rather than staying poisoned.
    if (vyxdsp::silenceNonFinite (buffer, nch, N))
        resetChainAfterNonFiniteOutput();

    globalMix.mixWet (buffer, nch, N);

    meterFeed.publish (buffer, nch, N);
}

void CindervaleVYXAudioProcessor::resetChainAfterNonFiniteOutput() noexcept
{
    for (auto* set : { &toneOrder.liveSet(), &toneOrder.crossfadeSet() })
    {
        set->resetFilters();
        set->clearScalars();
    }
    outputLowPass.reset();
    trafoStage.clearState();
    outputCutFilters.clearState();
    dcBlocker.clearState();
    outputLimiter.clearState();
    activityEnvelope = 0.0f;
}
