/*
 * Checks VoicingFilters, the object that designs every biquad of the tone, tube, tape and rate
 * groups and shares them with two stage sets and an output low-pass. Each test builds a Rig, whose
 * construction calls prepare, then drives update() or the in-block sequence beginBlock,
 * designWithinBlock and update. The tests cover which groups update() reports as redesigned, that
 * coefficient objects are rewritten in place rather than replaced, stability across rates and
 * extremes, the output low-pass cutoff, and that slice-by-slice designs land exactly on what one
 * update() from the block's end values gives.
 */
#include "dsp/VoicingFilters.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Both poles strictly inside the unit circle (the triangle test on a1, a2).
bool isStable (const Coefficients& c)
{
    // Indices 3 and 4 are a1 and a2 of the five normalised second-order coefficients b0, b1, b2,
    // a1, a2 (a0 is divided out).
    const auto* raw = c.getRawCoefficients();
    const auto a1 = (double) raw[3], a2 = (double) raw[4];
    // A double pole at 0.9 (a1 = -1.8, a2 = 0.81) passes: 1 - 1.8 + 0.81 = 0.01 > 0, 1 + 1.8 +
    // 0.81 > 0 and 0.81 < 1.
    return 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0 && std::abs (a2) < 1.0;
}

// Owns the filters prepare() connects to VoicingFilters, so each test can compare their
// coefficient pointers with the designer's.
struct Rig
{
    explicit Rig (double fs) { voicing.prepare (fs, live, crossfade, outputLowPass); }

    VoicingFilters voicing;
    StageStateSet live, crossfade;
    IirPair outputLowPass;
};

TEST (VoicingFilters, RedesignsOnlyWhatMovedBeyondItsThreshold)
{
    Rig rig (48000.0);
    auto& v = rig.voicing;
    const auto all = VoicingFilters::toneGroup | VoicingFilters::tubeGroup | VoicingFilters::rateGroup
                     | VoicingFilters::tapeGroup;

    // With every group due after prepare, the first update must report the OR of all four group
    // bits.
    EXPECT_EQ (v.update (48000.0f, 50.0f, 0.48f, 0.5f, 0.3f), all); // first update after preparation
    EXPECT_EQ (v.getLastDesignSampleRate(), 48000.0f);

    // The rows carry forward: each one repeats the previous inputs and moves one more, so each
    // expected mask shows what that single move triggers.
    struct Case { const char* what; float fs, tone, drive, tape, tube; int expected; };
    const Case cases[] = {
        { "nothing moved", 48000.0f, 50.0f, 0.48f, 0.5f, 0.3f, VoicingFilters::noGroup },
        { "tone by 0.01", 48000.0f, 50.01f, 0.48f, 0.5f, 0.3f, VoicingFilters::noGroup },
        { "tone by 0.03", 48000.0f, 50.03f, 0.48f, 0.5f, 0.3f, VoicingFilters::toneGroup },
        { "tube by 0.001", 48000.0f, 50.03f, 0.48f, 0.5f, 0.301f, VoicingFilters::tubeGroup },
        { "tape by 0.0002", 48000.0f, 50.03f, 0.48f, 0.5002f, 0.301f, VoicingFilters::tapeGroup },
        { "drive by 0.0003", 48000.0f, 50.03f, 0.4803f, 0.5002f, 0.301f, VoicingFilters::tapeGroup },
        { "rate by 0.4 Hz", 48000.4f, 50.03f, 0.4803f, 0.5002f, 0.301f, VoicingFilters::noGroup },
        { "rate by 1 Hz", 48001.0f, 50.03f, 0.4803f, 0.5002f, 0.301f, all },
        { "NaN tone", 48001.0f, std::nanf (""), 0.4803f, 0.5002f, 0.301f, VoicingFilters::toneGroup },
    };
    for (const auto& c : cases)
        EXPECT_EQ (v.update (c.fs, c.tone, c.drive, c.tape, c.tube), c.expected) << c.what;
}

TEST (VoicingFilters, BothSetsShareTheRedesignedObjects)
{
    Rig rig (44100.0);
    EXPECT_EQ (rig.live.toneLowShelf.coefficients, rig.voicing.toneLowShelfCoefficients);
    EXPECT_EQ (rig.crossfade.toneLowShelf.coefficients, rig.voicing.toneLowShelfCoefficients);
    EXPECT_EQ (rig.crossfade.tapeHeadBump.coefficients, rig.voicing.headBumpCoefficients);
    EXPECT_EQ (rig.outputLowPass.coefficients, rig.voicing.outputLowPassCoefficients);

    // The raw pointer is kept so that after update the test can tell whether the object was
    // rewritten or swapped for a new one.
    const auto* before = rig.voicing.toneLowShelfCoefficients.get();
    rig.voicing.update (44100.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (rig.voicing.toneLowShelfCoefficients.get(), before); // written in place
    // Tone 0 is expected to give a 24 dB low-shelf boost at 10 Hz, a linear gain of 10^(24/20) ≈
    // 15.85.
    EXPECT_NEAR (rig.voicing.toneLowShelfCoefficients->getMagnitudeForFrequency (10.0, 44100.0), std::pow (10.0, 24.0 / 20.0), 0.05);
}

// Every design stays stable at every rate and voicing extreme, including the 9.5 kHz tape
// emphasis shelves at rates whose Nyquist lies below them.
TEST (VoicingFilters, EveryDesignStaysStableBelowNyquist)
{
    // 16 and 19 kHz put Nyquist at 8 and 9.5 kHz, at or below the 9.5 kHz emphasis shelves.
    for (const auto fs : { 16000.0, 19000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Rig rig (fs);
        for (const auto tone : { 0.0f, 50.0f, 100.0f })
            for (const auto amount : { 0.0f, 1.0f })
            {
                // One amount drives drive, tape and tube together, so each rate is checked at 3
                // tones × 2 amounts = 6 settings.
                rig.voicing.update ((float) fs, tone, amount, amount, amount);
                auto& v = rig.voicing;
                for (auto* c : { &v.toneLowShelfCoefficients, &v.toneHighShelfCoefficients, &v.tonePresenceCoefficients,
                                 &v.tubePreCoefficients, &v.tubePostCoefficients, &v.tapeLowPeakCoefficients,
                                 &v.tapePreEmphasisCoefficients, &v.tapeDeEmphasisCoefficients,
                                 &v.tapeHighPassCoefficients, &v.tapeHighShelf4kCoefficients,
                                 &v.tapeHighShelf10kCoefficients, &v.tapeMidPeakCoefficients,
                                 &v.tapePresenceDipCoefficients, &v.headBumpCoefficients, &v.outputLowPassCoefficients })
                    EXPECT_TRUE (isStable (**c)) << "rate " << fs << " tone " << tone << " amount " << amount;
            }
    }
}

// The fixed output low-pass is 3 dB down at min(20 kHz, 0.49 x rate).
TEST (VoicingFilters, OutputLowPassCutoffFollowsTheRate)
{
    struct Case { double fs; double cutoff; };
    // 0.49 × 16000 = 7840 and 0.49 × 32000 = 15680; 0.49 × 44100 = 21609 exceeds 20 kHz, so 20000
    // holds from 44.1 kHz upwards.
    const Case cases[] = { { 16000.0, 7840.0 }, { 32000.0, 15680.0 }, { 44100.0, 20000.0 },
                           { 48000.0, 20000.0 }, { 96000.0, 20000.0 } };
    for (const auto& c : cases)
    {
        Rig rig (c.fs);
        rig.voicing.update ((float) c.fs, 50.0f, 0.0f, 0.0f, 0.0f);
        const auto run = [&] (juce::AudioBuffer<float>& block, int n) { rig.outputLowPass.process (block, 2, n); };
        // Half power at the cutoff is -3.01 dB; a decade below it the pass band must be flat
        // within 0.05 dB.
        EXPECT_NEAR (vyxtest::measureGainDb (c.cutoff, c.fs, -60.0, 2, run), -3.01, 0.05) << c.fs;
        EXPECT_NEAR (vyxtest::measureGainDb (c.cutoff / 10.0, c.fs, -60.0, 2, run), 0.0, 0.05) << c.fs;
    }
}
// A move designed slice by slice inside a block ends on exactly the designs update() makes from
// the block's end values, so nothing is left to redesign afterwards; groups whose inputs rest
// keep their designs.
TEST (VoicingFilters, DesignsWithinTheBlockEndOnTheBlockEndValues)
{
    constexpr float fs = 48000.0f;
    // A length that is not a multiple of the interval leaves a short last slice.
    constexpr int blockLength = 1000; // not a multiple of either interval
    Rig moving (fs), reference (fs);
    // update takes tone, drive, tape, tube in that order, matching the settled smoother values
    // below (tapeDrive 0.3, tape 0.4, tube 0.5).
    moving.voicing.update (fs, 20.0f, 0.3f, 0.4f, 0.5f);

    juce::SmoothedValue<float> tone, tube, tape, tapeDrive;
    const std::pair<juce::SmoothedValue<float>*, float> settled[] = { { &tone, 20.0f }, { &tube, 0.5f }, { &tape, 0.4f }, { &tapeDrive, 0.3f } };
    for (const auto& [smoother, value] : settled)
    {
        // A 0.09 s ramp is 4320 samples at 48 kHz, so the 1000-sample block ends part way through
        // the tone and tube moves.
        smoother->reset ((double) fs, (double) 0.09f);
        smoother->setCurrentAndTargetValue (value);
    }

    moving.voicing.beginBlock (tone, tube, tape, tapeDrive);
    EXPECT_EQ (moving.voicing.groupsMovingWithinBlock(), VoicingFilters::noGroup);

    tone.setTargetValue (90.0f);
    tube.setTargetValue (0.9f);
    moving.voicing.beginBlock (tone, tube, tape, tapeDrive);
    EXPECT_EQ (moving.voicing.groupsMovingWithinBlock(), VoicingFilters::toneGroup | VoicingFilters::tubeGroup);

    // The tape group's inputs stay put, so its mid-peak coefficients are copied now to prove later
    // that they stayed unchanged.
    const auto* tapeBefore = moving.voicing.tapeMidPeakCoefficients->getRawCoefficients();
    const auto tapeMidPeak = std::vector<float> (tapeBefore, tapeBefore + 5);
    for (int start = 0; start < blockLength; start += VoicingFilters::toneRedesignInterval)
        moving.voicing.designWithinBlock (fs, start, blockLength);

    // Advancing the smoothers by the block length gives the end values the reference design is
    // made from.
    tone.skip (blockLength);
    tube.skip (blockLength);
    reference.voicing.update (fs, tone.getCurrentValue(), 0.3f, 0.4f, tube.getCurrentValue());

    auto& m = moving.voicing;
    auto& r = reference.voicing;
    const std::pair<Coefficients*, Coefficients*> designs[] = {
        { m.toneLowShelfCoefficients.get(), r.toneLowShelfCoefficients.get() },
        { m.toneHighShelfCoefficients.get(), r.toneHighShelfCoefficients.get() },
        { m.tonePresenceCoefficients.get(), r.tonePresenceCoefficients.get() },
        { m.tubePreCoefficients.get(), r.tubePreCoefficients.get() },
        { m.tubePostCoefficients.get(), r.tubePostCoefficients.get() },
        { m.tapeMidPeakCoefficients.get(), r.tapeMidPeakCoefficients.get() },
    };
    // Exact float equality: the last slice must compute the same numbers, not merely close ones.
    for (const auto& [designed, expected] : designs)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (designed->getRawCoefficients()[k], expected->getRawCoefficients()[k]) << k;

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (m.tapeMidPeakCoefficients->getRawCoefficients()[k], tapeMidPeak[(size_t) k]);
    // Since the slices already hold the end-value designs, update with those values finds nothing
    // beyond its thresholds.
    EXPECT_EQ (m.update (fs, tone.getCurrentValue(), 0.3f, 0.4f, tube.getCurrentValue()), VoicingFilters::noGroup);
}
} // namespace
