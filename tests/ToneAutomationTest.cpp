#include "core/CindervaleVYXAudioProcessor.h"
#include "support/ChainDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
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

} // namespace
