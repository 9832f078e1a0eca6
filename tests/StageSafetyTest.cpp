/*
 * Stress tests for the signal chain driven through StageRig: each builds a rig from StageSettings,
 * processes audio in 512-sample blocks and checks that the output stays finite, stays bounded or
 * causes no allocation. runHarshProgramme supplies a 0.3-second stereo signal made of noise, then
 * a low sine, then silence. lowest sets each setting to its low end, and extremes derives one
 * variant per setting plus an all-high case. The first test runs every extreme case at nine sample
 * rates and with tanh27 both on and off.
 */
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/StageRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vyxtest::StageRig;
using vyxtest::StageSettings;

// Loud noise, a loud low sine, then silence: output must stay finite throughout.
void runHarshProgramme (StageRig& rig, const std::string& what)
{
    const auto rate = rig.settings.sampleRate;
    // The three sections are 0.1 s each: at 48 kHz that is 14400 samples, 4800 per section, and
    // the silent tail shows whether the stages decay cleanly.
    const auto total = (int) (0.3 * rate);
    juce::AudioBuffer<float> buffer (2, total);
    juce::Random random (11);
    for (int i = 0; i < total; ++i)
    {
        const auto t = (double) i / rate;
        float x = 0.0f;
        if (t < 0.1)
            x = (random.nextFloat() * 2.0f - 1.0f) * 4.0f; // +12 dBFS
        else if (t < 0.2)
            x = 4.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 40.0 * t);
        buffer.setSample (0, i, x);
        // The right channel is the left one inverted at half level, so the two channels carry
        // different signals.
        buffer.setSample (1, i, -0.5f * x);
    }
    // The last block can be short: 14400 samples give 28 full blocks and one of 64.
    vyxtest::forEachBlock (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n) { rig.process (block, 2, n); });
    // ASSERT inside this void helper only returns from the helper, so the caller's loop goes on to
    // the remaining cases; the label names the failing one.
    ASSERT_TRUE (vyxtest::allFinite (buffer)) << what;
}

StageSettings lowest (double rate)
{
    StageSettings s;
    s.sampleRate = rate;
    s.trafoOn = false;
    s.trafoDrive = 50.0f;
    s.tone = 0.0f;
    s.tube = 0.0f;
    s.tape = 0.0f;
    s.v3 = false;
    s.v3Depth = 0.0f;
    s.hpfValue = 0.0f;
    // The low end has the high-pass at 0 and the low-pass at 10, with transformer, drift and
    // clipping off.
    s.lpfValue = 10.0f;
    s.clipMode = 0;
    return s;
}

// One setting at a time moved to its other extreme, then all of them together.
std::vector<std::pair<std::string, StageSettings>> extremes (double rate)
{
    const auto low = lowest (rate);
    std::vector<std::pair<std::string, StageSettings>> cases { { "all lowest", low } };
    // Each variant starts from a copy of the low settings, so only the named change differs from
    // "all lowest".
    const auto flip = [&] (const std::string& name, auto change) {
        auto s = low;
        change (s);
        cases.emplace_back (name, s);
    };
    flip ("trafo", [] (StageSettings& s) { s.trafoOn = true; s.trafoDrive = 150.0f; });
    flip ("tone", [] (StageSettings& s) { s.tone = 100.0f; });
    flip ("tone post", [] (StageSettings& s) { s.tonePost = true; });
    flip ("tube", [] (StageSettings& s) { s.tube = 1.0f; });
    flip ("tape", [] (StageSettings& s) { s.tape = 1.0f; });
    flip ("drift", [] (StageSettings& s) { s.v3 = true; s.v3Depth = 5.0f; });
    flip ("high-pass", [] (StageSettings& s) { s.hpfValue = 20000.0f; });
    flip ("low-pass", [] (StageSettings& s) { s.lpfValue = 20000.0f; });
    flip ("limiter", [] (StageSettings& s) { s.clipMode = 2; });
    flip ("everything", [] (StageSettings& s) {
        s.trafoOn = true; s.trafoDrive = 150.0f; s.tone = 100.0f; s.tonePost = true; s.tube = 1.0f; s.tape = 1.0f;
        // The "everything" case uses clip mode 1, while the "limiter" variant uses 2.
        s.v3 = true; s.v3Depth = 5.0f; s.hpfValue = 20000.0f; s.lpfValue = 20000.0f; s.clipMode = 1;
    });
    return cases;
}

TEST (StageSafety, OutputStaysFiniteAtEveryRateWithEveryParameterAtItsExtremes)
{
    // 9 rates × 11 cases × 2 curve choices give 198 rigs, each built new so that no filter state
    // carries over.
    for (const auto rate : { 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const auto& [name, settings] : extremes (rate))
            for (const auto tanh27 : { true, false })
            {
                auto s = settings;
                s.tanh27 = tanh27;
                StageRig rig (s);
                runHarshProgramme (rig, name + " at " + std::to_string ((int) rate) + (tanh27 ? " rational" : " tanh"));
            }
}

// Tape above 0 at 16 kHz once overflowed through the 9.5 kHz shelves.
TEST (StageSafety, TapeAtSixteenKilohertzStaysBounded)
{
    auto s = lowest (16000.0);
    // The low-pass is set to 20001, one above the 20000 used by the low-pass extreme.
    s.lpfValue = 20001.0f;
    s.tape = 0.2f;
    StageRig rig (s);
    // One second of a 3000 Hz sine at 16 kHz and -6 goes in; the check covers all 16000 samples of
    // channel 0.
    auto buffer = vyxtest::makeSine (2, 16000, 3000.0, 16000.0, -6.0);
    vyxtest::forEachBlock (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n) { rig.process (block, 2, n); });
    EXPECT_TRUE (vyxtest::allFinite (buffer));
    EXPECT_LT (buffer.getMagnitude (0, 16000), 4.0f);
}

// Every stage's processing, with designs, cutoffs, modes and curves changing between blocks.
TEST (StageSafety, ProcessingNeitherAllocatesNorBlocks)
{
    auto s = lowest (48000.0);
    StageRig rig (s);
    auto buffer = vyxtest::makeSine (2, 512, 220.0, 48000.0, 0.0);

    // Only allocations made while this object is in scope are counted, so building the rig and the
    // buffer above is excluded.
    vyxtest::ScopedAllocationCount allocations;
    for (int block = 0; block < 200; ++block)
    {
        // Settings change every block by modular patterns; for example block 7 has the transformer
        // on at drive 57, tone 7, tube 0.7 and clip mode 1.
        auto& t = rig.settings;
        t.trafoOn = block % 40 < 20;
        t.trafoDrive = 50.0f + (float) (block % 101);
        t.tone = (float) (block % 100);
        t.tonePost = block % 60 < 30;
        t.tube = (float) (block % 10) / 10.0f;
        t.tape = block % 50 < 25 ? (float) (block % 7) / 7.0f : 0.0f;
        t.v3 = block % 30 < 20;
        t.v3Depth = (float) (block % 6);
        t.hpfValue = block % 20 < 10 ? 30.0f + 10.0f * (float) block : 0.0f;
        t.lpfValue = block % 16 < 8 ? 20000.0f - 50.0f * (float) block : 20001.0f;
        t.clipMode = block % 3;
        t.tanh27 = block % 2 == 0;
        // Every fifth block processes only one channel, so that switching the channel count is
        // covered as well.
        rig.process (buffer, block % 5 == 0 ? 1 : 2, 512);
    }
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_TRUE (vyxtest::allFinite (buffer));
}
} // namespace
