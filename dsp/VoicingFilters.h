#pragma once

#include "dsp/IirPair.h"
#include "dsp/StageStateSet.h"

#include <limits>

// The coefficient objects that both stage-state sets share (tone, tube and tape voicing, the
// fixed output low-pass) and their redesign when the voicing inputs move. Designs are written
// into the existing objects, so a redesign reaches both sets at once and never allocates.
class VoicingFilters
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // What a redesign touched.
    enum Group : int
    {
        noGroup = 0,
        toneGroup = 1 << 0,
        tubeGroup = 1 << 1,
        rateGroup = 1 << 2, // the output low-pass and the tape high-pass
        tapeGroup = 1 << 3
    };

    // Creates every coefficient object (allocates), hands them to the filter pairs of both
    // sets and to the output low-pass, clears those filters and forgets the last design, so
    // the next update redesigns everything.
    void prepare (double sampleRate, StageStateSet& live, StageStateSet& crossfade, IirPair& outputLowPass);

    // Redesigns the groups whose inputs moved beyond their thresholds; returns those groups.
    int update (float sampleRate, float tone, float tapeDrive, float tape, float tube) noexcept;

    // The rate of the last design; 0 until the first update after preparation.
    float getLastDesignSampleRate() const noexcept { return lastDesignSampleRate; }

    Coefficients::Ptr toneLowShelfCoefficients, toneHighShelfCoefficients, tonePresenceCoefficients;
    Coefficients::Ptr tubePreCoefficients, tubePostCoefficients;
    Coefficients::Ptr tapeLowPeakCoefficients, tapePreEmphasisCoefficients, tapeDeEmphasisCoefficients;
    Coefficients::Ptr tapeHighPassCoefficients, tapeHighShelf4kCoefficients, tapeHighShelf10kCoefficients;
    Coefficients::Ptr tapeMidPeakCoefficients, tapePresenceDipCoefficients;
    Coefficients::Ptr headBumpCoefficients;
    Coefficients::Ptr outputLowPassCoefficients;

private:
    float lastDesignSampleRate = 0.0f;
    float lastDesignTone = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTapeDrive = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTape = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTube = std::numeric_limits<float>::quiet_NaN();
};
