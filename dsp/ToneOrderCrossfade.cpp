/*
 * Runs a 15 ms crossfade between the two tone orders over a pair of stage-state sets. beginBlock
 * starts a fade, reverses one, or does nothing. While a fade runs, blend mixes the second run's
 * output into the buffer along a smoothstep of the smoothed position. At rest on 1, the sets swap
 * roles and the target order becomes current. At rest on 0, the fade is dropped.
 */
#include "dsp/ToneOrderCrossfade.h"

void ToneOrderCrossfade::prepare (double sampleRate, int maxBlockSize, bool post)
{
    crossfadeBuffer.setSize (2, maxBlockSize, false, false, true);
    // Written once here, so a later fade never maps fresh pages on the audio thread.
    for (int c = 0; c < crossfadeBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (crossfadeBuffer.getWritePointer (c), crossfadeBuffer.getNumSamples());
    crossfadeSmoother.reset (sampleRate, (double) 0.015f);
    // The fade starts with no fade running: both orders match, and settle parks the position.
    currentOrderPost = targetOrderPost = post;
    settle();
}

void ToneOrderCrossfade::settle() noexcept
{
    // While idle, the position rests at 1. beginBlock resets it to 0 before a fade, so the parked
    // value only reaches skip().
    crossfadeActive = 0;
    crossfadeSmoother.setCurrentAndTargetValue (1.0f);
}

bool ToneOrderCrossfade::beginBlock (bool post) noexcept
{
    if (crossfadeActive == 1)
    {
        // A running fade turns around. It heads back to 0 when the request returns to the current
        // order, or on to 1 otherwise. The second set keeps its state either way.
        crossfadeSmoother.setTargetValue (post == currentOrderPost ? 0.0f : 1.0f);
    }
    else if (post != currentOrderPost)
    {
        targetOrderPost = post;
        // The second set starts from cleared filters and the live set's scalars, so the new order
        // starts from rest.
        resetCrossfadeSet();
        crossfadeActive = 1;
        crossfadeSmoother.setCurrentAndTargetValue (0.0f);
        crossfadeSmoother.setTargetValue (1.0f);
    }
    return crossfadeActive == 1;
}

void ToneOrderCrossfade::settleWithoutFade (bool post, int numSamples) noexcept
{
    // A fade toward `post` that has already run has kept the second set in that order, so that
    // set carries on; a fade that only started in this block has nothing to hand over.
    if (crossfadeActive == 1 && targetOrderPost == post && post != currentOrderPost
        && crossfadeSmoother.getCurrentValue() > 0.0f)
        liveIndex = 1 - liveIndex;

    crossfadeSmoother.skip (numSamples);

    currentOrderPost = targetOrderPost = post;
    settle();
    // This runs after any swap, so the set that is now idle is clean for the next fade.
    resetCrossfadeSet();
}

void ToneOrderCrossfade::resetCrossfadeSet() noexcept
{
    auto& second = crossfadeSet();
    second.resetFilters();
    second.copyScalarsFrom (liveSet());
}

void ToneOrderCrossfade::copyBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        // A buffer flagged as cleared need not hold zeros in memory, so the copy is zeroed rather
        // than copied.
        if (buffer.hasBeenCleared())
            crossfadeBuffer.clear (c, 0, numSamples);
        else
            crossfadeBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
    }
}

void ToneOrderCrossfade::blend (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    float* out[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    const float* copy[2] = { crossfadeBuffer.getReadPointer (0), crossfadeBuffer.getReadPointer (1) };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = juce::jlimit (0.0f, 1.0f, crossfadeSmoother.getNextValue());
        // Smoothstep of the clamped position. s = 0.25 gives w = 2.5 × 0.0625 = 0.15625, and s =
        // 0.5 gives 0.5. At w = 1 the output is all second run.
        const auto w = (3.0f - 2.0f * s) * s * s;
        for (int c = 0; c < numChannels; ++c)
            out[c][i] = out[c][i] + (copy[c][i] - out[c][i]) * w;
    }

    // Completing or cancelling waits until the smoother has stopped, so a fade reversed mid-way
    // keeps running.
    if (crossfadeSmoother.isSmoothing())
        return;

    const auto position = crossfadeSmoother.getCurrentValue();
    if (position >= 0.9999f)
    {
        // The fade is complete: the set that ran the new order becomes the live one, with its
        // filter state kept.
        liveIndex = 1 - liveIndex;
        currentOrderPost = targetOrderPost;
        settle();
    }
    else if (position <= 1.0e-4f)
    {
        // The fade is cancelled: the target falls back to the current order, and the live set
        // never changed.
        targetOrderPost = currentOrderPost;
        settle();
    }
}
