#include "benchmarks/BlockRunner.h"

namespace
{
constexpr int blockSize = 512;

void runBlocks (benchmark::State& state, const std::function<void (CindervaleVYXAudioProcessor&)>& setUp,
                const vyxbench::BlockHook& beforeBlock = {})
{
    vyxbench::runBlocks (state, blockSize, setUp, beforeBlock);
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
               [] (auto& p, int64_t block, int) {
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

