#include "core/CindervaleVYXAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ChainDriver.h"
#include "support/Signals.h"
#include "support/StageRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using vyxtest::setPlainValue;

constexpr double rate = 48000.0;

//==============================================================================
// Output of the whole chain for settings that never move the voicing, as a hash of every
// sample's bits. The hashes were taken from the chain as it stood before the voicing filters
// were redesigned inside the block; any change to the output of such a run is a regression.
uint64_t hashBlock (uint64_t hash, const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits;
            const auto x = buffer.getSample (c, i);
            std::memcpy (&bits, &x, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 0x100000001b3ull; // FNV-1a
            }
        }
    return hash;
}

// A fixed stereo programme: two sines per channel and a little seeded noise.
void fillProgramme (juce::AudioBuffer<float>& buffer, int64_t start, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (start + i) / rate;
            const auto x = 0.3 * std::sin (juce::MathConstants<double>::twoPi * (70.0 + 40.0 * c) * t)
                         + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 2300.0 * t)
                         + 0.05 * (2.0 * random.nextDouble() - 1.0);
            buffer.setSample (c, i, (float) x);
        }
}

struct StaticRun
{
    const char* what;
    std::function<void (CindervaleVYXAudioProcessor&)> setUp;
    // Called before each block with the block's index: automation of controls that do not
    // feed the voicing designs.
    std::function<void (CindervaleVYXAudioProcessor&, int)> beforeBlock;
};

uint64_t runStatic (const StaticRun& run, int blockSize)
{
    CindervaleVYXAudioProcessor processor;
    run.setUp (processor);
    vyxtest::prepare (processor, rate, blockSize);
    processor.driftNoise.setSeed (1234);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (99);
    uint64_t hash = 0xcbf29ce484222325ull;
    const int blocks = (int) (0.75 * rate) / blockSize;
    for (int b = 0; b < blocks; ++b)
    {
        if (run.beforeBlock)
            run.beforeBlock (processor, b);
        fillProgramme (buffer, (int64_t) b * blockSize, random);
        processor.processBlock (buffer, midi);
        hash = hashBlock (hash, buffer);
    }
    return hash;
}

TEST (ToneAutomation, OutputIsUnchangedWhereTheVoicingDoesNotMove)
{
    const StaticRun runs[] = {
        { "defaults", [] (auto&) {}, {} },
        { "tone 0", [] (auto& p) { setPlainValue (p, ParamIDs::toneTilt, 0.0f); }, {} },
        { "tone 100 after the stage",
          [] (auto& p) {
              setPlainValue (p, ParamIDs::toneTilt, 100.0f);
              setPlainValue (p, ParamIDs::tonePost, 1.0f);
          },
          {} },
        { "tone 35 with tube",
          [] (auto& p) {
              setPlainValue (p, ParamIDs::toneTilt, 35.0f);
              setPlainValue (p, ParamIDs::tubeMix, 80.0f);
          },
          {} },
        { "everything on", [] (auto& p) { vyxtest::switchEverythingOn (p); }, {} },
        { "gains, filters and mix automated around a fixed voicing",
          [] (auto& p) { vyxtest::switchEverythingOn (p); },
          [] (auto& p, int block) {
              const auto odd = (block & 1) != 0;
              p.inputGainValue->store (odd ? 3.0f : -2.0f);
              p.outputGainValue->store (odd ? -4.0f : 1.0f);
              p.outLowCutFreqValue->store (odd ? 120.0f : 60.0f);
              p.outHighCutFreqValue->store (odd ? 6000.0f : 14000.0f);
              p.globalMixValue->store (odd ? 70.0f : 40.0f);
          } },
    };

    struct Expected { int blockSize; uint64_t hash[std::size (runs)]; };
    const Expected expected[] = {
        { 128,
          { 17835410610116700696ull, 6170496501749374164ull, 5604568670736937417ull,
            13052537388682416605ull, 14809154805805454245ull, 10292080313918848905ull } },
        { 512,
          { 16237390016388694264ull, 5102772445171991788ull, 1916949340887269549ull,
            913199122376519347ull, 11297417227365216234ull, 6820459353613568678ull } },
        { 2048,
          { 10926473447581383341ull, 1331891354647334884ull, 788343605099894394ull,
            17600801243934741383ull, 6124566478397433635ull, 7420657891745911939ull } },
    };

    for (const auto& e : expected)
        for (size_t r = 0; r < std::size (runs); ++r)
            EXPECT_EQ (runStatic (runs[r], e.blockSize), e.hash[r]) << runs[r].what << ", blocks of " << e.blockSize;
}

//==============================================================================
// A sine at -12 dBFS with every other control at rest; the tone jumps within one block. The
// largest sample-to-sample step while the tone moves must stay near the steady-state steps on
// either side: a filter redesigned over stale state shows up as a step far above them.
struct JumpResult
{
    float steadyBefore = 0.0f, during = 0.0f, steadyAfter = 0.0f;
};

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (auto i = std::max<size_t> (from, 1); i < to; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// flipOrder: the tone order changes in the same block as the tone, so the stage runs twice
// over the moving designs while the two orders are crossfaded.
std::vector<JumpResult> measureJumps (int blockSize, double hz, float from, float to, bool flipOrder = false)
{
    CindervaleVYXAudioProcessor processor;
    setPlainValue (processor, ParamIDs::toneTilt, from);
    vyxtest::prepare (processor, rate, blockSize);

    std::vector<float> output;
    int64_t position = 0;
    const auto settle = (int64_t) (0.5 * rate);
    const auto steadyWindow = (size_t) (0.1 * rate);
    const auto amplitude = vyxtest::dbToGain (-12.0);
    const auto record = [&] (const juce::AudioBuffer<float>& block, int64_t) {
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    };

    vyxtest::runSine (processor, position, settle, blockSize, hz, { amplitude, amplitude }, record);
    std::vector<JumpResult> results;
    for (const auto target : { to, from })
    {
        const auto jumpAt = output.size();
        setPlainValue (processor, ParamIDs::toneTilt, target);
        if (flipOrder)
            setPlainValue (processor, ParamIDs::tonePost, target == to ? 1.0f : 0.0f);
        vyxtest::runSine (processor, position, settle, blockSize, hz, { amplitude, amplitude }, record);
        JumpResult r;
        r.steadyBefore = largestStep (output, jumpAt - steadyWindow, jumpAt);
        r.during = largestStep (output, jumpAt - 1, jumpAt + (size_t) (0.25 * rate));
        r.steadyAfter = largestStep (output, output.size() - steadyWindow, output.size());
        results.push_back (r);
    }
    return results;
}

void expectNoStep (const std::vector<JumpResult>& results, float from, float to, const std::string& what)
{
    for (size_t k = 0; k < results.size(); ++k)
    {
        const auto& r = results[k];
        const auto steady = std::max (r.steadyBefore, r.steadyAfter);
        EXPECT_LE (r.during, 1.5f * steady) << what << ", tone " << (k == 0 ? from : to) << " to " << (k == 0 ? to : from)
                                            << ": step " << r.during / steady << "x the steady step";
    }
}

TEST (ToneAutomation, ToneJumpWithinOneBlockMovesWithoutAStep)
{
    struct Jump { float from, to; };
    for (const auto blockSize : { 128, 512, 2048 })
        for (const auto hz : { 50.0, 100.0 })
            for (const auto jump : { Jump { 0.0f, 100.0f }, Jump { 40.0f, 60.0f } })
                expectNoStep (measureJumps (blockSize, hz, jump.from, jump.to), jump.from, jump.to,
                              "blocks of " + std::to_string (blockSize) + ", " + std::to_string ((int) hz) + " Hz");
}

// Both runs of the crossfade must hear the same designs: a second run over other filters would
// blend a different signal in and out.
TEST (ToneAutomation, ToneJumpDuringAToneOrderCrossfadeMovesWithoutAStep)
{
    for (const auto blockSize : { 128, 2048 })
        expectNoStep (measureJumps (blockSize, 100.0, 0.0f, 100.0f, true), 0.0f, 100.0f,
                      "order flipped, blocks of " + std::to_string (blockSize));
}

//==============================================================================
// Small-signal gains at -60 dBFS once the tone is at rest: on the stage alone, and through the
// chain (transformer off) both when the tone was set before preparation and when automation
// moved it there, so the designs a move ends on are those of the target.
TEST (ToneAutomation, SmallSignalToneGainsAtRestAreUnchanged)
{
    struct Case { float tone; double hz, stageDb, chainDb; };
    const Case cases[] = { { 0.0f, 100.0, 12.00, 12.01 }, { 100.0f, 10000.0, 12.20, 12.20 } };

    for (const auto& c : cases)
    {
        vyxtest::StageSettings settings;
        settings.tone = c.tone;
        vyxtest::StageRig rig (settings);
        EXPECT_NEAR (vyxtest::measureGainDb (c.hz, rate, -60.0, 2,
                                             [&] (juce::AudioBuffer<float>& b, int n) { rig.processCharacter (b, 2, n); }),
                     c.stageDb, 0.005)
            << "stage, tone " << c.tone;

        for (const auto startTone : { c.tone, 50.0f })
        {
            CindervaleVYXAudioProcessor processor;
            setPlainValue (processor, ParamIDs::trafoOn, 0.0f);
            setPlainValue (processor, ParamIDs::toneTilt, startTone);
            vyxtest::prepare (processor, rate, 512);
            setPlainValue (processor, ParamIDs::toneTilt, c.tone);
            juce::MidiBuffer midi;
            EXPECT_NEAR (vyxtest::measureGainDb (c.hz, rate, -60.0, 2,
                                                 [&] (juce::AudioBuffer<float>& b, int) { processor.processBlock (b, midi); }),
                         c.chainDb, 0.005)
                << "chain, tone " << c.tone << " from " << startTone;
        }
    }
}

//==============================================================================
// The redesigns inside the block run on the audio thread: tone automated on every block, with
// the tone order flipping and the tube and tape voicing moving too, at every block size.
TEST (ToneAutomation, MovingDesignsNeitherAllocateNorLock)
{
    for (const auto blockSize : { 37, 128, 2048, 40000 })
    {
        CindervaleVYXAudioProcessor processor;
        vyxtest::switchEverythingOn (processor);
        vyxtest::prepare (processor, rate, 512);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t allocations = 0, locks = 0;
        for (int block = 0; block < 24; ++block)
        {
            processor.toneTiltValue->store ((float) ((block * 37) % 101));
            processor.tonePostValue->store (block % 5 == 0 ? 1.0f : 0.0f);
            processor.tubeMixValue->store (block % 2 == 0 ? 20.0f : 80.0f);
            processor.tapeMixValue->store (block % 3 == 0 ? 10.0f : 70.0f);
            vyxtest::fillSine (buffer, 100.0, rate, (int64_t) block * blockSize, { 0.25f, 0.2f });

            const vyxtest::ScopedAllocationCount allocationCount;
            const vyxtest::ScopedLockCount lockCount;
            processor.processBlock (buffer, midi);
            allocations += allocationCount.count();
            locks += lockCount.count();
        }
        EXPECT_EQ (allocations, 0) << "blocks of " << blockSize;
        if (vyxtest::countsMutexLocks())
        {
            EXPECT_EQ (locks, 0) << "blocks of " << blockSize;
        }
        EXPECT_TRUE (vyxtest::allFinite (buffer));
    }
}
} // namespace
