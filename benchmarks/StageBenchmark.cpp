#include "tests/support/StageRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// The stages between input gain and dry/wet mix, driven directly: 48 kHz stereo in 512-sample
// blocks. Counters: realtime_factor (seconds of audio per CPU second) and worst_block_ratio
// (slowest block over the mean block).
namespace
{
using vyxtest::StageRig;
using vyxtest::StageSettings;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

StageSettings everythingOn (bool tanh27)
{
    StageSettings s;
    s.sampleRate = sampleRate;
    s.trafoOn = true;
    s.trafoDrive = 100.0f;
    s.tanh27 = tanh27;
    s.tone = 70.0f;
    s.tube = 0.6f;
    s.tape = 0.6f;
    s.v3 = true;
    s.v3Depth = 2.0f;
    s.hpfValue = 40.0f;
    s.lpfValue = 16000.0f;
    s.clipMode = 1;
    return s;
}

void run (benchmark::State& state, const StageSettings& settings)
{
    StageRig rig (settings);
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, 0.5f * std::sin (0.05f * (float) i + (float) c));

    for (int i = 0; i < 50; ++i) // past the first designs and any settling
    {
        buffer.makeCopyOf (input, true);
        rig.process (buffer);
    }

    double worst = 0.0, total = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        const auto start = std::chrono::steady_clock::now();
        rig.process (buffer);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        worst = std::max (worst, seconds);
        total += seconds;
        ++blocks;
    }

    state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
    if (blocks > 0 && total > 0.0)
        state.counters["worst_block_ratio"] = worst / (total / (double) blocks);
}

void stagesEverythingOn (benchmark::State& state)
{
    run (state, everythingOn (state.range (0) != 0));
}
BENCHMARK (stagesEverythingOn)->ArgName ("rational")->Arg (1)->Arg (0);

// Tube and tape at full amount, one curve at a time.
void stagesTubeAndTapeCurve (benchmark::State& state)
{
    StageSettings s;
    s.sampleRate = sampleRate;
    s.tanh27 = state.range (0) != 0;
    s.tube = 1.0f;
    s.tape = 1.0f;
    run (state, s);
}
BENCHMARK (stagesTubeAndTapeCurve)->ArgName ("rational")->Arg (1)->Arg (0);

// The limiter alone in OFF, SAFE and AGGRO (the output filters idle).
void stagesLimiterMode (benchmark::State& state)
{
    StageSettings s;
    s.sampleRate = sampleRate;
    s.clipMode = (int) state.range (0);
    run (state, s);
}
BENCHMARK (stagesLimiterMode)->ArgName ("clipMode")->Arg (0)->Arg (1)->Arg (2);
} // namespace
