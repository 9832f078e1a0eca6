#include "benchmarks/BlockRunner.h"

// The cost of moving the tone (and the other voicing inputs) while audio runs, against blocks in
// which nothing moves, at the block sizes hosts use live and in mixdown. Each figure is the
// realtime factor: seconds of audio processed per CPU second.
namespace
{
using vyxbench::sampleRate;

void runBlocks (benchmark::State& state, const std::function<void (CindervaleVYXAudioProcessor&)>& setUp,
                const vyxbench::BlockHook& beforeBlock)
{
    vyxbench::runBlocks (state, (int) state.range (0), setUp, beforeBlock);
}

void everythingOn (CindervaleVYXAudioProcessor& p) { vyxtest::switchEverythingOn (p); }

// The reference: every stage on, nothing moves.
void toneAtRest (benchmark::State& state)
{
    runBlocks (state, everythingOn, {});
}

// Tone written by automation on every block along a slow sweep from 0 to 100 and back, so the
// tone smoother never comes to rest; everything else stays put.
void toneAutomatedContinuously (benchmark::State& state)
{
    runBlocks (state, everythingOn, [] (auto& p, int64_t block, int blockSize) {
        const auto seconds = (double) block * blockSize / sampleRate;
        p.toneTiltValue->store ((float) (50.0 - 50.0 * std::cos (juce::MathConstants<double>::twoPi * 0.25 * seconds)));
    });
}

// The worst block in which the tone moves: the tone jumps end to end, the tube and tape voicing
// move with it and the tone order flips, so the stage runs twice over designs that move.
void worstToneMovingBlock (benchmark::State& state)
{
    runBlocks (state, everythingOn, [] (auto& p, int64_t block, int) {
        const bool odd = (block & 1) != 0;
        p.toneTiltValue->store (odd ? 0.0f : 100.0f);
        p.tonePostValue->store (odd ? 1.0f : 0.0f);
        p.tubeMixValue->store (odd ? 30.0f : 70.0f);
        p.tapeMixValue->store (odd ? 35.0f : 65.0f);
    });
}

BENCHMARK (toneAtRest)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (toneAutomatedContinuously)->Arg (128)->Arg (512)->Arg (2048);
BENCHMARK (worstToneMovingBlock)->Arg (128)->Arg (512)->Arg (2048);
} // namespace
