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

    //==============================================================================
    // A filter redesigned once per block keeps the state its previous design left, so a large
    // move lands as a step in the output. While a voicing input moves, the filters it feeds are
    // therefore redesigned at short fixed intervals inside the block instead. The tone shelves
    // and presence peak move by up to 12 dB and need the shorter interval; the tube and tape
    // designs move by a few dB at most.
    static constexpr int toneRedesignInterval = 16;
    static constexpr int tubeTapeRedesignInterval = 32; // a multiple of toneRedesignInterval

    // Takes the voicing smoothers as they stand at the start of the block, targets already set
    // and before they are advanced over it, and notes which groups move within the block.
    void beginBlock (const juce::SmoothedValue<float>& tone, const juce::SmoothedValue<float>& tube,
                     const juce::SmoothedValue<float>& tape, const juce::SmoothedValue<float>& tapeDrive) noexcept;

    // The groups whose inputs move within the block begun last; noGroup when nothing moves, and
    // the block then runs over the one design of update().
    int groupsMovingWithinBlock() const noexcept { return movingGroups; }

    // Designs the moving groups for the slice of toneRedesignInterval samples that starts
    // `start` samples into a block of `blockLength`: the tone for the slice's end, the tube and
    // tape, at the start of each of their longer spans, for that span's end. Values come from
    // the smoothers as they move over the block, and the block's last designs are those of its
    // end values. Every run over the block designs alike, so both runs of a tone-order crossfade
    // hear the same filters.
    void designWithinBlock (float sampleRate, int start, int blockLength) noexcept;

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
    void designTone (float fs, float tone) noexcept;
    void designTube (float fs, float tube) noexcept;
    void designTape (float fs, float tapeDrive, float tape) noexcept;

    juce::SmoothedValue<float> toneAtBlockStart, tubeAtBlockStart, tapeAtBlockStart, tapeDriveAtBlockStart;
    int movingGroups = noGroup;
    float toneInBlock = 0.0f, tubeInBlock = 0.0f, tapeInBlock = 0.0f, tapeDriveInBlock = 0.0f;

    float lastDesignSampleRate = 0.0f;
    float lastDesignTone = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTapeDrive = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTape = std::numeric_limits<float>::quiet_NaN();
    float lastDesignTube = std::numeric_limits<float>::quiet_NaN();
};
