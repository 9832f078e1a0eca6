#include "tests/support/ChainDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Runs 512-sample stereo blocks of a two-tone signal at 48 kHz and reports the realtime factor:
// seconds of audio processed per CPU second. `beforeBlock` may change parameters between blocks
// the way automation does (it writes the raw values the audio thread reads).
void runBlocks (benchmark::State& state, const std::function<void (CindervaleVYXAudioProcessor&)>& setUp,
                const std::function<void (CindervaleVYXAudioProcessor&, int64_t)>& beforeBlock = {})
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
            beforeBlock (processor, block);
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

void processDefaults (benchmark::State& state)
{
    runBlocks (state, [] (auto&) {});
}

void processEverythingOn (benchmark::State& state)
{
    runBlocks (state, [] (auto& p) { vyxtest::switchEverythingOn (p); });
}

void processBypassed (benchmark::State& state)
{
    runBlocks (state, [] (auto& p) { vyxtest::setPlainValue (p, ParamIDs::bypassOn, 1.0f); });
}

// Every block starts or turns a tone-order crossfade (the stage runs twice) and moves the tone,
// tube, tape and output-filter settings far enough to redesign every voicing filter and glide
// both output filters.
void processWorstBlock (benchmark::State& state)
{
    runBlocks (state, [] (auto& p) { vyxtest::switchEverythingOn (p); },
               [] (auto& p, int64_t block) {
                   const bool odd = (block & 1) != 0;
                   p.tonePostValue->store (odd ? 1.0f : 0.0f);
                   p.toneTiltValue->store (odd ? 20.0f : 80.0f);
                   p.tubeMixValue->store (odd ? 30.0f : 70.0f);
                   p.tapeMixValue->store (odd ? 35.0f : 65.0f);
                   p.outLowCutFreqValue->store (odd ? 40.0f : 400.0f);
                   p.outHighCutFreqValue->store (odd ? 12000.0f : 3000.0f);
               });
}

BENCHMARK (processDefaults);
BENCHMARK (processEverythingOn);
BENCHMARK (processBypassed);
BENCHMARK (processWorstBlock);
} // namespace

