/*
 * Wires the DSP stages into one chain that tests and benchmarks drive block by block, with every
 * setting read from the public settings field at the start of each block. The constructor prepares
 * each stage at the settings' sample rate and starts the tube and tape smoothers at their targets,
 * so the first block begins settled instead of ramping up from zero. process runs trafo, the
 * character stage, optional drift, cross-feed, the cut filters, the output low-pass, the DC
 * blocker and the limiter, in that order. Editing settings between calls moves the targets the
 * stages glide to; processCharacter exercises the voicing and tube and tape path alone.
 */
#pragma once

#include "dsp/CrossFeed.h"
#include "dsp/DcBlocker.h"
#include "dsp/DriftNoise.h"
#include "dsp/DriftStage.h"
#include "dsp/OutputCutFilters.h"
#include "dsp/OutputLimiter.h"
#include "dsp/SaturationCurves.h"
#include "dsp/TrafoStage.h"
#include "dsp/TubeTapeStage.h"
#include "dsp/VoicingFilters.h"

#include <cmath>

namespace vyxtest
{
// Settled settings for the stages, in the units of the parameters and settings.
struct StageSettings
{
    double sampleRate = 48000.0;
    bool trafoOn = false;
    float trafoDrive = 100.0f;
    bool tanh27 = true;
    float tone = 50.0f;
    bool tonePost = false;
    float tube = 0.0f; // 0..1
    float tape = 0.0f; // 0..1
    bool v3 = false;
    float v3Depth = 1.0f;
    float hpfValue = 0.0f;     // outLowCutFreq; 0 is Off
    float lpfValue = 20001.0f; // outHighCutFreq; 20001 is Off
    int clipMode = 0;
};

// The stages wired in the order the processor runs them (without gains, tone-order crossfade
// and dry/wet mix), with settings applied as block targets the way the processor applies them.
// Tests and benchmarks drive the stage classes through it.
class StageRig
{
public:
    // The seed is handed to noise as it stands; the rest of the chain has no seed of its own.
    explicit StageRig (const StageSettings& initial, juce::int64 noiseSeed = 1) : settings (initial), noise (noiseSeed)
    {
        const auto fs = settings.sampleRate;
        // voicing.prepare is given the live and crossfade state sets and the output low-pass, so
        // it runs before anything else touches them; live's scalars are cleared only after it.
        voicing.prepare (fs, live, crossfade, outputLowPass);
        live.clearScalars();
        stage.prepare (fs);
        trafo.prepare (fs, settings.trafoOn);
        cutFilters.prepare ({ fs, 32768, 2 }, settings.hpfValue, settings.lpfValue);
        dcBlocker.prepare (fs);
        limiter.prepare (fs, settings.clipMode);
        // A ramp of 0.02 seconds, which at 48000 Hz is 960 samples for a change of tube or tape to
        // reach its new value.
        for (auto* s : { &tubeSmoother, &tapeSmoother })
            s->reset (fs, (double) 0.02f);
        tubeSmoother.setCurrentAndTargetValue (settings.tube);
        tapeSmoother.setCurrentAndTargetValue (settings.tape);
        // Starts the envelope as the block hold level would set it (1 for tape at 0.0015 or above,
        // else 0), so a rig built with tape on behaves as if the tape path had already been
        // running.
        activityEnvelope = settings.tape >= 0.0015f ? 1.0f : 0.0f;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        process (buffer, buffer.getNumChannels(), buffer.getNumSamples());
    }

    // One block of numSamples on channels 0..numChannels-1.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        const auto fs = (float) settings.sampleRate;

        trafo.setOn (settings.trafoOn);
        cutFilters.setTargets (settings.hpfValue, settings.lpfValue, fs);
        // The voicing's design rate is read before processCharacter updates it for this block, so
        // the flag is true only when fs differs from the rate of the previous design by more than
        // 0.5 Hz.
        limiter.setClipMode (settings.clipMode, fs, std::abs (fs - voicing.getLastDesignSampleRate()) > 0.5f);

        trafo.process (buffer, numChannels, numSamples, settings.trafoDrive, settings.tanh27);

        processCharacter (buffer, numChannels, numSamples);

        // The depth is clamped to 0..5 here, so a test may set any value without driving drift
        // beyond that range.
        if (settings.v3)
            drift.process (buffer, numChannels, numSamples, juce::jlimit (0.0f, 5.0f, settings.v3Depth), settings.tanh27);
        // Cross-feed needs a channel pair: mono and blocks with more than two channels skip it.
        if (numChannels == 2)
            vyxdsp::applyCrossFeed (buffer, numSamples);
        cutFilters.process (buffer, numChannels, numSamples, fs);
        outputLowPass.process (buffer, numChannels, numSamples);
        dcBlocker.process (buffer, numChannels, numSamples);
        limiter.process (buffer, numChannels, numSamples);
    }

    // The voicing update and the tube and tape stage alone.
    void processCharacter (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        const auto fs = (float) settings.sampleRate;
        tubeSmoother.setTargetValue (settings.tube);
        tapeSmoother.setTargetValue (settings.tape);

        StageBlockValues block;
        block.numChannels = numChannels;
        block.numSamples = numSamples;
        block.sampleRate = fs;
        block.tanh27 = settings.tanh27;
        // 50 is the neutral tone: 50.00005 counts as inactive, 50.001 as active.
        block.toneActive = std::abs (settings.tone - 50.0f) > 1.0e-4f;
        voicing.update (fs, settings.tone, vyxdsp::tapeDriveCurve (settings.tape), settings.tape, settings.tube);
        // The tube stays active while its smoother is still above 0 after tube is set to 0, so the
        // tail ramps out instead of stopping at the block edge.
        block.tubeActive = settings.tube > 0.0f || tubeSmoother.getCurrentValue() > 0.0f;
        block.holdLevel = settings.tape >= 0.0015f ? 1.0f : 0.0f;
        // The tape path also stays on while the activity envelope is above 1.0e-4, after both the
        // setting and its smoother have reached 0.
        block.tapePath = settings.tape > 0.0f || tapeSmoother.getCurrentValue() > 0.0f || activityEnvelope > 1.0e-4f;
        // The noise steps once per block, told whether the tape path runs in it.
        block.driftNoise = noise.nextStep (block.tapePath);
        stage.process (buffer, settings.tonePost, live, block, tubeSmoother, tapeSmoother, activityEnvelope);
    }

    StageSettings settings;
    VoicingFilters voicing;
    StageStateSet live, crossfade;
    IirPair outputLowPass;
    TubeTapeStage stage;
    TrafoStage trafo;
    DriftStage drift;
    OutputCutFilters cutFilters;
    DcBlocker dcBlocker;
    OutputLimiter limiter;
    DriftNoise noise;
    juce::SmoothedValue<float> tubeSmoother, tapeSmoother;
    // Carried from block to block and handed to the stage with the smoothers each block.
    float activityEnvelope = 0.0f;
};
} // namespace vyxtest
