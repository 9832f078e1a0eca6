#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyxdsp
{
// Whether any of the samples is NaN or infinite; cheap enough to run on every block.
bool containsNonFinite (const float* samples, int numSamples) noexcept;

// Replaces NaN and infinite samples of channels 0..numChannels-1 by silence; returns whether
// there were any. Finite samples are left exactly as they are.
bool silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
} // namespace vyxdsp
