#pragma once

#include "dsp/StageStateSet.h"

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

private:
    float tapeEnvAttackCoef = 0.0f;
    float tapeEnvReleaseCoef = 0.0f;

    StageStateSet* run = nullptr;
    bool runTapePath = false;
    bool runTanh27 = true;
    float runSampleRate = 48000.0f;
};
