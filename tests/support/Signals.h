#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace vyxtest
{
inline float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

// A sine of the given level on every channel.
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double hz, double sampleRate, double levelDb)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate)));
    return buffer;
}

// Amplitude of the component at hz, from a Hann-windowed correlation over samples
// start..start+count-1; harmonics and a DC offset barely leak into it.
inline double amplitudeAt (const float* x, int start, int count, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (count - 1));
        const auto phase = juce::MathConstants<double>::twoPi * hz * (start + i) / sampleRate;
        re += w * x[start + i] * std::cos (phase);
        im += w * x[start + i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Runs a processing step over the buffer in blocks, each block a view of the buffer's memory.
inline void forEachBlock (juce::AudioBuffer<float>& buffer, int blockSize,
                          const std::function<void (juce::AudioBuffer<float>&, int numSamples)>& step)
{
    for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        step (view, n);
    }
}

// Gain in dB at hz of a step applied in blocks to a sine at levelDb, measured on channel 0
// over the last half of two seconds.
inline double measureGainDb (double hz, double sampleRate, double levelDb, int numChannels,
                             const std::function<void (juce::AudioBuffer<float>&, int numSamples)>& step)
{
    const auto total = (int) (2.0 * sampleRate);
    auto buffer = makeSine (numChannels, total, hz, sampleRate, levelDb);
    forEachBlock (buffer, 512, step);
    const auto amplitude = amplitudeAt (buffer.getReadPointer (0), total / 2, total / 2, hz, sampleRate);
    return 20.0 * std::log10 (amplitude) - levelDb;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace vyxtest
