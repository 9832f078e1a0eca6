#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vyxdsp
{
// A level in dB as a factor, with everything at or below -100 dB silent.
inline float decibelsToGain (float db) noexcept
{
    return juce::Decibels::decibelsToGain (db);
}

// Every filter frequency is kept below Nyquist: a design above it turns unstable.
inline constexpr float maxDesignFraction = 0.45f;

inline float capBelowNyquist (float hz, float sampleRate, float fraction = maxDesignFraction) noexcept
{
    return std::min (hz, fraction * sampleRate);
}
} // namespace vyxdsp
