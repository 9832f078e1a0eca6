#pragma once

#include "dsp/StageStateSet.h"

// Blends between the two tone orders (tone filters before or after the tube and tape stage)
// when tonePost changes: for 15 ms the stage runs twice, once per order on a state set of its
// own, and the two outputs are crossfaded along a smoothstep curve.
//
// When a fade completes, the set that ran the new order becomes the heard one as it is: its
// filters carry on from their own state instead of being cleared, so the switch is seamless.
class ToneOrderCrossfade
{
public:
    // Sizes the crossfade buffer (allocates) and settles on the order: no fade runs.
    void prepare (double sampleRate, int maxBlockSize, bool post);

    // Block start: starts a fade toward `post`, turns a running fade around, or does nothing.
    // Returns whether this block crossfades (runs the stage twice).
    bool beginBlock (bool post) noexcept;

    // A block that skips the wet chain settles on `post` at once, without a fade.
    void settleWithoutFade (bool post, int numSamples) noexcept;

    // The heard set and the set of the second run.
    StageStateSet& liveSet() noexcept { return stageStates[liveIndex]; }
    StageStateSet& crossfadeSet() noexcept { return stageStates[1 - liveIndex]; }

    bool isActive() const noexcept { return crossfadeActive != 0; }
    bool currentOrder() const noexcept { return currentOrderPost; }
    bool targetOrder() const noexcept { return targetOrderPost; }

    // The copy of the block that the second run processes.
    juce::AudioBuffer<float>& copyOfBlock() noexcept { return crossfadeBuffer; }
    void copyBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // After both runs: blends the second run's output into the buffer, then completes or
    // cancels the fade once the position has come to rest at either end.
    void blend (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // A wet block without a fade keeps the position's timing.
    void skip (int numSamples) noexcept { crossfadeSmoother.skip (numSamples); }

    // Clears the second set's filters and gives it the heard set's scalars.
    void resetCrossfadeSet() noexcept;

    juce::SmoothedValue<float> crossfadeSmoother;

private:
    void settle() noexcept;

    StageStateSet stageStates[2];
    int liveIndex = 0;
    juce::AudioBuffer<float> crossfadeBuffer;
    int crossfadeActive = 0;
    bool currentOrderPost = false;
    bool targetOrderPost = false;
};
