#pragma once

#include "tests/support/ChainDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace vyxbench
{
constexpr double sampleRate = 48000.0;

// Called before each block with the block's number and size; it may change parameters the way
// automation does (it writes the raw values the audio thread reads).
using BlockHook = std::function<void (CindervaleVYXAudioProcessor&, int64_t block, int blockSize)>;

// Runs stereo blocks of a two-tone signal at 48 kHz and reports the realtime factor: seconds of
// audio processed per CPU second.
inline void runBlocks (benchmark::State& state, int blockSize,
                       const std::function<void (CindervaleVYXAudioProcessor&)>& setUp, const BlockHook& beforeBlock = {})
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    setUp (processor);
    vyxtest::prepare (processor, sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, 0.3f * std::sin (0.0131f * (float) i) + 0.1f * std::sin (0.71f * (float) (i + 7 * ch)));
    juce::MidiBuffer midi;

    int64_t block = 0;
    for (auto _ : state)
    {
        if (beforeBlock)
            beforeBlock (processor, block, blockSize);
        ++block;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace vyxbench
