#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The output peak levels of the last processed block, written by the audio thread and read
// by the meter without a lock. A reader that sees blockCounter move sees levels of that block
// or a later one.
struct OutputMeterFeed
{
    static constexpr float silenceDb = -100.0f;

    std::atomic<float> levelDb[2] { silenceDb, silenceDb };
    std::atomic<int32_t> blockCounter { 0 };

    // Measures channels 0..numChannels-1 of the block; channels not processed keep their level.
    void publish (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // Peak level of a block of samples in dBFS; NaN samples do not raise the peak.
    static float peakLevelDb (const float* samples, int numSamples) noexcept;
};
