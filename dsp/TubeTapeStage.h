#pragma once

#include "dsp/StageStateSet.h"
#include "dsp/TapeCompressor.h"
#include "dsp/TapeModel.h"

class VoicingFilters;

// What one block hands to the character stage; none of it outlives the block.
struct StageBlockValues
{
    int numChannels = 2;   // 1 or 2 processed channels
    int numSamples = 0;
    float sampleRate = 48000.0f;
    bool tanh27 = true;    // rational curve instead of tanh
    bool toneActive = false;
    int toneHoldSamples = 0;
    bool tubeActive = false;
    bool tapePath = false;
    float driftNoise = 0.0f;
    float holdLevel = 0.0f; // where the activity envelope heads: 1 while the tape is held on
    // Set while a voicing input moves within the block: the stage then runs in slices of
    // VoicingFilters::toneRedesignInterval samples and has the moving designs redone before each.
    VoicingFilters* movingVoicing = nullptr;
};

// The character stage: tone tilt filters before or after the tube saturator, the tape
// compressor and the tape model, over one buffer and one stage-state set.
class TubeTapeStage
{
public:
    // Computes the envelope, drift and compressor coefficients for the rate.
    void prepare (double sampleRate) noexcept;

    // Processes channels 0..numChannels-1 in place. The tube and tape smoothers and the activity
    // envelope are shared by both runs of a crossfade; the caller saves and restores them.
    void process (juce::AudioBuffer<float>& buffer, bool tonePost, StageStateSet& state, const StageBlockValues& block,
                  juce::SmoothedValue<float>& tubeSmoother, juce::SmoothedValue<float>& tapeSmoother,
                  float& activityEnvelope) noexcept;

    // Per-sample pole of the activity envelope (10 ms); fully dry blocks apply it in closed form.
    float getActivityCoef() const noexcept { return activityCoef; }

private:
    // What the per-sample work takes once per block.
    struct BlockStart
    {
        float tube, tape;              // the amounts while their smoothers rest
        bool tubeMoving, tapeMoving;
        float tubeDrive, tubeGain;     // tube drive curve and trim at `tube`
        float tapeDrive, tapeDrive15, tapeGainComp;
    };

    void applyTone (juce::AudioBuffer<float>& buffer, StageStateSet& state, const StageBlockValues& block,
                    int startSample, int numSamples) noexcept;
    void runSamples (juce::AudioBuffer<float>& buffer, StageStateSet& state, const StageBlockValues& block,
                     const BlockStart& start, int from, int to, juce::SmoothedValue<float>& tubeSmoother,
                     juce::SmoothedValue<float>& tapeSmoother, float& activityEnvelope) noexcept;

    TapeCompressor compressor;
    TapeModel tapeModel;
    float activityCoef = 0.0f;
    float driftSmoothingCoef = 0.0f;
};
