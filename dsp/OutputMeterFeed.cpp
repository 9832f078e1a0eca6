/*
 * Measures each block's output peak in dBFS and publishes it for a lock-free meter reader.
 */
#include "dsp/OutputMeterFeed.h"

#include <cmath>

float OutputMeterFeed::peakLevelDb (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        if (magnitude > peak)
            peak = magnitude;
    }
    // A peak of 0.5 gives 20 * log10(0.5), about -6.02 dB. A peak at or below 1e-12 reports
    // silenceDb instead of a huge negative value. A NaN never passes the greater-than test, so it
    // cannot raise the peak.
    return peak <= 1.0e-12f ? silenceDb : 20.0f * std::log10 (peak);
}

void OutputMeterFeed::publish (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < juce::jmin (numChannels, 2); ++c)
        levelDb[c].store (peakLevelDb (buffer.getReadPointer (c), numSamples), std::memory_order_release);
    // The counter is bumped after the level stores, so a reader that acquires the new count also
    // sees those levels.
    blockCounter.fetch_add (1, std::memory_order_acq_rel);
}
