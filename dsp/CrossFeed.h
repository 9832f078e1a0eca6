#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyxdsp
{
// A touch of each channel in the other (-60 dB), stereo blocks only.
inline void applyCrossFeed (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = left[i];
        const auto r = right[i];
        left[i] = l + 0.001f * r;
        right[i] = r + 0.001f * l;
    }
}
} // namespace vyxdsp
