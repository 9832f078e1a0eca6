#include "core/CindervaleVYXAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Reports the realtime factor: seconds of audio processed per CPU second.
void processDefaults (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (processDefaults);
} // namespace

BENCHMARK_MAIN();
