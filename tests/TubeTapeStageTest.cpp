/*
 * Checks the tube and tape character stage against the filter designs it should follow: a fresh
 * StageRig is driven with a -60 dBFS sine and its measured gain is compared with the product of
 * JUCE IIR magnitudes built at the same rate. Because magnitudes of filters in series multiply,
 * each expected curve is a product of gainOf terms converted once to decibels. Further tests check
 * that an all-off stage leaves every sample bit-identical, that mono processing leaves the second
 * channel alone, and that tape scalars clear once tape has settled off. The compressor's folded
 * gain and the seeded drift noise are tested on their own.
 */
#include "dsp/DspMath.h"
#include "support/Signals.h"
#include "support/StageRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using vyxtest::StageRig;
using vyxtest::StageSettings;

// One rate serves both the designs and the measurement, so each expected magnitude is read on the
// same frequency axis the rig runs at.
constexpr double fs = 48000.0;

double gainOf (const Coefficients::Ptr& c, double hz) { return c->getMagnitudeForFrequency (hz, fs); }
double db (double gain) { return 20.0 * std::log10 (gain); }
float factor (float decibels) { return vyxdsp::decibelsToGain (decibels); }

// Peaks take their Q; both shelves use a fixed Q of 0.707, so callers give only corner and gain.
Coefficients::Ptr peak (float hz, float q, float decibels) { return Coefficients::makePeakFilter (fs, hz, q, factor (decibels)); }
Coefficients::Ptr highShelf (float hz, float decibels) { return Coefficients::makeHighShelf (fs, hz, 0.707f, factor (decibels)); }
Coefficients::Ptr lowShelf (float hz, float decibels) { return Coefficients::makeLowShelf (fs, hz, 0.707f, factor (decibels)); }

// A new rig per call keeps filter and envelope state from one frequency out of the next
// measurement.
double measureCharacterGainDb (const StageSettings& settings, double hz)
{
    StageRig rig (settings);
    return vyxtest::measureGainDb (hz, fs, -60.0, 2, [&] (juce::AudioBuffer<float>& block, int n) {
        rig.processCharacter (block, 2, n);
    });
}

// Small-signal gains at -60 dBFS, where both curves have unit slope, against the gains that
// the voicing designs give on paper.
TEST (TubeTapeStage, ToneTiltGainsFollowTheShelfAndPresenceDesigns)
{
    struct Case { float tone; double lowDb, highDb, presenceDb; };
    // Tone 0 is a 24 dB low shelf at 100 Hz, tone 50 is flat, and tone 100 is a 12 dB high shelf
    // at 3 kHz plus a 7.5 dB presence peak at 1500 Hz; each is run in both orders, which at small
    // signal must give the same gain.
    const Case cases[] = { { 0.0f, 24.0, 0.0, 0.0 }, { 50.0f, 0.0, 0.0, 0.0 }, { 100.0f, 0.0, 12.0, 7.5 } };

    for (const auto& c : cases)
        for (const auto hz : { 60.0, 1000.0, 1500.0, 6000.0 })
            for (const auto post : { false, true })
            {
                StageSettings s;
                s.tone = c.tone;
                s.tonePost = post;
                const auto expected = db (gainOf (lowShelf (100.0f, (float) c.lowDb), hz)
                                          * gainOf (highShelf (3000.0f, (float) c.highDb), hz)
                                          * gainOf (peak (1500.0f, 0.707f, (float) c.presenceDb), hz));
                EXPECT_NEAR (measureCharacterGainDb (s, hz), expected, 0.05) << "tone " << c.tone << " at " << hz;
            }
}

TEST (TubeTapeStage, FullTubeDrivesElevenTimesIntoTheSaturatorAndTrimsTenDecibels)
{
    for (const auto tanh27 : { true, false })
        for (const auto hz : { 200.0, 1500.0, 5500.0 })
        {
            StageSettings s;
            s.tube = 1.0f;
            s.tanh27 = tanh27;
            // At 200 Hz both peaks are near unity, so the expected gain is about 20.83 dB from the
            // factor 11 less the 10 dB trim, roughly 10.8 dB; both saturator variants must agree
            // at this level.
            const auto expected = db (11.0 * gainOf (peak (1500.0f, 0.707f, 4.0f), hz) * gainOf (peak (5500.0f, 3.0f, -2.0f), hz)) - 10.0;
            EXPECT_NEAR (measureCharacterGainDb (s, hz), expected, 0.05) << hz << (tanh27 ? " rational" : " tanh");
        }
}

TEST (TubeTapeStage, FullTapeGainFollowsTheTapeVoicing)
{
    // Full drive J = 1: the saturator input is 5x the emphasised signal on the positive half
    // and 4x on the negative, so the fundamental sees 4.5x; the wet share is all saturated.
    for (const auto hz : { 50.0, 80.0, 752.0, 4000.0, 9500.0 })
    {
        StageSettings s;
        s.tape = 1.0f;
        // The 4.5 factor is about 13.06 dB, so after the 8.5 dB trim a band where all eight
        // designs are near unity expects roughly 4.56 dB.
        const auto expected = db (4.5 * gainOf (highShelf (9500.0f, 3.5f), hz) * gainOf (highShelf (9500.0f, -3.0f), hz)
                                  * gainOf (highShelf (4000.0f, 4.0f), hz) * gainOf (peak (752.0f, 0.5f, 2.0f), hz)
                                  * gainOf (highShelf (10000.0f, -4.0f), hz) * gainOf (peak (5500.0f, 3.0f, -2.0f), hz)
                                  * gainOf (peak (50.0f, 1.0f, 4.0f), hz) * gainOf (peak (80.0f, 0.3f, 6.0f), hz))
                              - 8.5;
        EXPECT_NEAR (measureCharacterGainDb (s, hz), expected, 0.05) << hz;
    }
}

TEST (TubeTapeStage, LeavesTheSignalAloneWhenEverythingIsOff)
{
    StageRig rig (StageSettings {});
    auto buffer = vyxtest::makeSine (2, 4096, 440.0, fs, -6.0);
    const auto original = buffer;
    // Exact equality over blocks of 512 asks for no processing at all, not merely unity gain.
    vyxtest::forEachBlock (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n) { rig.processCharacter (block, 2, n); });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    EXPECT_EQ (rig.activityEnvelope, 0.0f);
}

TEST (TubeTapeStage, MonoNeverTouchesTheSecondChannel)
{
    StageSettings s;
    s.tube = 1.0f;
    s.tape = 1.0f;
    s.tone = 0.0f;
    StageRig rig (s);
    auto buffer = vyxtest::makeSine (2, 4096, 440.0, fs, -6.0);
    // Channel 1 is halved, and only one channel is passed to the stage, so any write to channel 1
    // would break the exact comparison below.
    buffer.applyGain (1, 0, buffer.getNumSamples(), 0.5f);
    const auto original = buffer;
    vyxtest::forEachBlock (buffer, 512, [&] (juce::AudioBuffer<float>& block, int n) { rig.processCharacter (block, 1, n); });

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i));
    EXPECT_GT (std::abs (buffer.getSample (0, 1000) - original.getSample (0, 1000)), 1.0e-3f);
    EXPECT_TRUE (vyxtest::allFinite (buffer));
}

TEST (TubeTapeStage, TapeScalarsRestFromTheFirstBlockWithoutTapePath)
{
    StageSettings s;
    s.tape = 1.0f;
    StageRig rig (s);
    auto buffer = vyxtest::makeSine (2, 2048, 440.0, fs, -3.0);
    rig.processCharacter (buffer, 2, 2048);
    EXPECT_GT (rig.live.compEnvelope, 0.0f);
    EXPECT_GT (rig.live.tapeEnvelope[0], 0.0f);

    // Tape off, smoother and activity settled at 0: the next block clears the scalars.
    rig.settings.tape = 0.0f;
    // Setting the smoother and activity straight to zero puts the stage in the settled state the
    // clearing needs; the 512-sample block reuses the start of the already processed buffer.
    rig.tapeSmoother.setCurrentAndTargetValue (0.0f);
    rig.activityEnvelope = 0.0f;
    rig.processCharacter (buffer, 2, 512);
    EXPECT_EQ (rig.live.compEnvelope, 0.0f);
    EXPECT_EQ (rig.live.tapeEnvelope[0], 0.0f);
    EXPECT_EQ (rig.live.driftWalk, 0.0f);
    EXPECT_EQ (rig.live.hfLossState[1], 0.0f);
}

// The compressor folds its reduction and make-up into one power of ten; it must stay within
// 0.01 dB of the product of the two factors.
TEST (TapeCompressor, FoldedGainMatchesTheTwoFactorsAndTheRatio)
{
    TapeCompressor compressor;
    compressor.prepare ((float) fs);
    StageStateSet state;

    for (const auto tape : { 0.0f, 0.5f, 1.0f })
    {
        // Each tape value sweeps from a cleared envelope, so gain reduction from the previous
        // sweep cannot carry over.
        state.clearScalars();
        const auto drive = vyxdsp::tapeDriveCurve (tape);
        // The threshold falls from -12 dB at tape 0 to -40 dB at tape 1; with 0.75 dB of reduction
        // per dB above it, an envelope at -20 dB with tape 0.5 (threshold -26) gives 4.5 dB.
        const auto threshold = -12.0f - 28.0f * tape;
        auto sawReduction = false;
        for (int i = 0; i < (int) fs; ++i)
        {
            // A level sweep from -70 to +6 dBFS at 1 kHz.
            const auto level = (float) std::pow (10.0, (-70.0 + 76.0 * i / fs) / 20.0);
            const auto d = level * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / fs);
            const auto r = compressor.process (d, tape, drive, state);

            const auto gr = state.compGainReductionDb;
            // Make-up is half the reduction, capped at twice the drive, so the expected decibel
            // gain is -gr plus min(2 drive, gr/2).
            const auto expected = factor (-gr) * factor (std::min (2.0f * drive, gr / 2.0f));
            ASSERT_NEAR (db (r.gain), db (expected), 0.01) << "tape " << tape << " sample " << i;
            EXPECT_FLOAT_EQ (r.cubic, 0.07f * drive);

            const auto envDb = 20.0f * std::log10 (state.compEnvelope);
            const auto expectedReduction = envDb > threshold ? 0.75f * (envDb - threshold) : 0.0f;
            ASSERT_NEAR (gr, expectedReduction, 1.0e-3f);
            sawReduction = sawReduction || gr > 6.0f;
        }
        EXPECT_TRUE (sawReduction) << tape;
    }
}

TEST (DriftNoise, SeededStepsRepeatAndStayInRange)
{
    // a and b share a seed and must match step for step; c has another seed and must differ
    // somewhere.
    DriftNoise a (1234), b (1234), c (99);
    auto differs = false;
    for (int i = 0; i < 1000; ++i)
    {
        const auto step = a.nextStep (true);
        EXPECT_EQ (step, b.nextStep (true));
        // Each step lies in the half-open range from -0.0025 up to, but not including, 0.0025.
        EXPECT_GE (step, -0.0025f);
        EXPECT_LT (step, 0.0025f);
        differs = differs || step != c.nextStep (true);
    }
    EXPECT_TRUE (differs);

    // No draw while the tape path is off: the sequence resumes where it was.
    EXPECT_EQ (a.nextStep (false), 0.0f);
    EXPECT_EQ (a.nextStep (true), b.nextStep (true));
}
} // namespace
