#pragma once

#include "dsp/StageStateSet.h"

// The program-dependent compressor in front of the tape model: a 90 Hz high-passed mono
// detector, a 4:1 ratio above a threshold that falls with the tape amount, and a release that
// slows as the reduction grows. Its state lives in the stage-state set of the run.
class TapeCompressor
{
public:
    struct Result
    {
        float gain = 1.0f;  // gain reduction with make-up, as a factor
        float cubic = 0.0f; // strength of the cubic term the tape model applies with it
    };

    void prepare (float sampleRate) noexcept;

    // One detector sample d (after the tube), tape amount D and tape drive J.
    Result process (float d, float tapeAmount, float tapeDrive, StageStateSet& state) const noexcept;

    float attackCoef() const noexcept { return compAttackCoef; }

private:
    float compAttackCoef = 0.0f;
    float compFastReleaseCoef = 0.0f;
    float compSlowReleaseCoef = 0.0f;
    float compDcCoef = 0.0f;
};
