/*
 * Tests for the output-chain DSP stages: transformer saturation, drift modulation, crossfeed, cut
 * filters, DC blocker and limiter. Each test builds a fresh stage and feeds it sines or seeded
 * random noise. It then checks the result against closed-form expectations: gain in dB from
 * measureGainDb, bit-exact equality for bypass, or statistics of a table. Several tests depend on
 * state that carries between process calls. Fades must run out before a pass-through is exact,
 * phase accumulators advance per sample, and limiter gains release over later blocks.
 */
#include "dsp/CrossFeed.h"
#include "dsp/DcBlocker.h"
#include "dsp/DriftStage.h"
#include "dsp/OutputCutFilters.h"
#include "dsp/OutputLimiter.h"
#include "dsp/SaturationCurves.h"
#include "dsp/TrafoStage.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using vyxtest::measureGainDb;

// Shared sample rate for the tests that do not loop over rates; the sample counts in the fade
// tests, such as 480 for 10 ms, are worked out from it.
constexpr double fs = 48000.0;

// Compares with exact equality, so even a residual gain far below float tolerance fails. ASSERT
// stops at the first mismatch. The loop takes its length from a, so b must hold at least as many
// samples.
void expectUnchanged (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

//==============================================================================
TEST (TrafoStage, SmallSignalGainFollowsDriveAndTheBump)
{
    // Reference peak filter at 90 Hz, Q 0.5, with a linear gain of 10^0.075, which is a 1.5 dB
    // boost; its magnitude is the frequency-dependent part of the expected gain.
    const auto bump = juce::dsp::IIR::Coefficients<float>::makePeakFilter (fs, 90.0f, 0.5f, std::pow (10.0f, 0.075f));
    struct Case { float drive; float o; };
    // Each expected factor is drive × 0.0185, for example 100 → 1.85 and 150 → 2.775.
    const Case cases[] = { { 50.0f, 0.925f }, { 90.0f, 1.665f }, { 100.0f, 1.85f }, { 150.0f, 2.775f } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (TrafoStage::driveFactor (c.drive), c.o, 1.0e-6f);
        for (const auto hz : { 30.0, 90.0, 1000.0 })
            for (const auto tanh27 : { true, false })
            {
                // A fresh stage for every measurement, so filter state from one frequency cannot
                // leak into the next.
                TrafoStage trafo;
                trafo.prepare (fs, true);
                // At -60 dB the saturation stays in its near-linear region, so the measured gain
                // is that of the linear chain alone; both tanh27 settings must therefore agree.
                const auto measured = measureGainDb (hz, fs, -60.0, 2, [&] (juce::AudioBuffer<float>& b, int n) {
                    trafo.process (b, 2, n, c.drive, tanh27);
                });
                // For drive 100 the flat part is 0.966051 × √1.85 × 0.831764 ≈ 1.093, about +0.77
                // dB, and the bump's magnitude at the test frequency is multiplied on top.
                const auto expected = 20.0 * std::log10 (0.966051 * std::sqrt (c.o) * 0.831764 * bump->getMagnitudeForFrequency (hz, fs));
                EXPECT_NEAR (measured, expected, 0.05) << "drive " << c.drive << " at " << hz;
            }
    }
    // Outside 50..150 the drive is clamped again.
    EXPECT_FLOAT_EQ (TrafoStage::driveFactor (10.0f), 0.925f);
    // Values below 50 give the factor of 50 and values above 150 give the factor of 150.
    EXPECT_FLOAT_EQ (TrafoStage::driveFactor (400.0f), 2.775f);
}

TEST (TrafoStage, LeavesTheSignalAloneOnceFadedOut)
{
    TrafoStage trafo;
    trafo.prepare (fs, true);
    // Switching off starts a fade rather than an instant bypass, so one fade's worth of samples is
    // processed first.
    trafo.setOn (false);
    auto fade = vyxtest::makeSine (2, 480, 100.0, fs, -6.0); // the 10 ms fade
    trafo.process (fade, 2, 480, 100.0f, true);

    auto buffer = vyxtest::makeSine (2, 2048, 100.0, fs, -6.0);
    const auto original = buffer;
    // Drive 150 is the strongest setting, so an exact pass-through here shows that drive is
    // ignored once the stage is off.
    trafo.process (buffer, 2, 2048, 150.0f, true);
    expectUnchanged (buffer, original, 2);
}

//==============================================================================
TEST (DriftStage, DepthZeroChangesNothingButThePhasesMove)
{
    DriftStage drift;
    // The two channels start from fixed, different phases, so a fresh stage always behaves the
    // same.
    EXPECT_EQ (drift.getPhase (0), 0x10203040u);
    EXPECT_EQ (drift.getPhase (1), 0x55667788u);

    auto buffer = vyxtest::makeSine (2, 1000, 440.0, fs, 0.0);
    const auto original = buffer;
    drift.process (buffer, 2, 1000, 0.0f, true);
    expectUnchanged (buffer, original, 2);
    // The phases keep advancing at depth zero, by 709 per sample on the left and 858 on the right,
    // so the modulation stays continuous when depth is raised again.
    EXPECT_EQ (drift.getPhase (0), 0x10203040u + 709u * 1000u);
    EXPECT_EQ (drift.getPhase (1), 0x55667788u + 858u * 1000u);

    // Mono: the right phase stays where it was.
    drift.process (buffer, 1, 1000, 5.0f, true);
    // With one channel only phase 0 moves; after 2000 samples in total it has gained 709 × 2000 =
    // 1,418,000.
    EXPECT_EQ (drift.getPhase (0), 0x10203040u + 709u * 2000u);
    EXPECT_EQ (drift.getPhase (1), 0x55667788u + 858u * 1000u);
}

TEST (DriftStage, FullDepthKeepsSmallSignalsAtUnityAndBendsLoudOnes)
{
    for (const auto tanh27 : { true, false })
    {
        DriftStage drift;
        // At -60 dB the shaping curve is close to its unit slope, so even full depth must stay
        // within 0.05 dB of unity.
        const auto gain = measureGainDb (1000.0, fs, -60.0, 2, [&] (juce::AudioBuffer<float>& b, int n) {
            drift.process (b, 2, n, 5.0f, tanh27);
        });
        EXPECT_NEAR (gain, 0.0, 0.05);

        // A 0 dB, 100 Hz sine drives the curve hard enough for the blend to show.
        auto loud = vyxtest::makeSine (2, 4800, 100.0, fs, 0.0);
        const auto original = loud;
        drift.process (loud, 2, 4800, 5.0f, tanh27);
        double largest = 0.0;
        for (int i = 0; i < 4800; ++i)
            largest = std::max (largest, (double) std::abs (loud.getSample (0, i) - original.getSample (0, i)));
        EXPECT_GT (largest, 1.0e-3);
        EXPECT_LT (largest, 0.07); // the blend is 0.014 x depth
    }

    // The blend: x + (shaped - x) x 0.07 at depth 5.
    const auto x = 0.8f;
    // Blend 1.0 gives the fully shaped value. For x = 0.8: tanh(0.8096) ≈ 0.6694, then divided by
    // 1.012 gives ≈ 0.6615, and the 0.07 blend gives ≈ 0.8 + (0.6615 − 0.8) × 0.07 ≈ 0.7903.
    const auto shaped = vyxdsp::driftSaturate (x, 1.012f, 0.0f, 1.0f, false);
    EXPECT_NEAR (vyxdsp::driftSaturate (x, 1.012f, 0.0f, 0.07f, false), x + (shaped - x) * 0.07f, 1.0e-6f);
    // Dividing by the same 1.012 that scales the input keeps the curve's slope at zero equal to 1,
    // which is why quiet signals pass at unity gain.
    EXPECT_NEAR (shaped, std::tanh (0.8f * 1.012f) / 1.012f, 1.0e-6f);
}

// Each table must peak at exactly 1, dip asymmetrically to between -0.88 and -0.79, and have zero
// mean and an RMS near 0.43. No step may exceed 0.05, the wrap included, and the energy must sit
// in the low harmonics.
TEST (DriftStage, WavetablesAreSmoothPeriodicLowHarmonicRandomWaves)
{
    constexpr int n = DriftStage::tableSize;
    for (int table = 0; table < DriftStage::numTables; ++table)
    {
        const auto* t = DriftStage::getWavetable (table);
        double sum = 0.0, squares = 0.0, largestStep = 0.0;
        float top = -2.0f, bottom = 2.0f;
        for (int i = 0; i < n; ++i)
        {
            sum += t[i];
            squares += (double) t[i] * t[i];
            top = std::max (top, t[i]);
            bottom = std::min (bottom, t[i]);
            largestStep = std::max (largestStep, (double) std::abs (t[(i + 1) % n] - t[i])); // the wrap too
        }
        EXPECT_EQ (top, 1.0f) << table;
        EXPECT_GT (bottom, -0.88f) << table;
        EXPECT_LT (bottom, -0.79f) << table;
        EXPECT_NEAR (sum / n, 0.0, 1.0e-4) << table;
        EXPECT_NEAR (std::sqrt (squares / n), 0.43, 0.025) << table;
        EXPECT_LE (largestStep, 0.05) << table;

        // A direct O(n²) DFT over bins 1 to n/2−1. Bin 0 is skipped and left at zero, so the DC
        // term adds nothing to the total.
        std::vector<double> energy (n / 2, 0.0);
        for (int k = 1; k < n / 2; ++k)
        {
            std::complex<double> bin;
            for (int i = 0; i < n; ++i)
                bin += (double) t[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * i / n);
            energy[(size_t) k] = std::norm (bin);
        }
        double total = 0.0;
        for (auto e : energy)
            total += e;
        // At least half the energy must lie in the first two harmonics, and at least 90 % in the
        // first ten.
        EXPECT_GE ((energy[1] + energy[2]) / total, 0.5) << table;
        double firstTen = 0.0;
        for (int k = 1; k <= 10; ++k)
            firstTen += energy[(size_t) k];
        EXPECT_GE (firstTen / total, 0.9) << table;
    }
}

TEST (DriftStage, ReadsTheTableWithLinearInterpolation)
{
    DriftStage drift;
    const auto* t = DriftStage::getWavetable (1);
    uint32_t phase = 0;
    // The table has 2048 entries, so the top 11 bits of the 32-bit phase select the entry and an
    // increment of 1 << 21 moves exactly one entry. The phase is advanced before the read, so
    // starting from 0 the call returns t[1].
    EXPECT_EQ (drift.readDriftWavetable (phase, 1 << 21, 1), t[1]);
    EXPECT_EQ (phase, 1u << 21);
    // The phase moves to 1.5 entries (3 << 20), so the read is the midpoint between t[1] and t[2].
    EXPECT_FLOAT_EQ (drift.readDriftWavetable (phase, 1 << 20, 1), t[1] + (t[2] - t[1]) * 0.5f);

    // The last index interpolates toward the first.
    phase = 0xFFE00000u;
    // 0xFFE00000 + 0x00100000 = 0xFFF00000, which is entry 2047.5. The next index wraps to 0, so
    // the read is the midpoint of t[2047] and t[0].
    EXPECT_FLOAT_EQ (drift.readDriftWavetable (phase, 1 << 20, 2), DriftStage::getWavetable (2)[2047] * 0.5f + DriftStage::getWavetable (2)[0] * 0.5f);
}

//==============================================================================
TEST (CrossFeed, AddsEachChannelToTheOtherAtMinusSixtyDecibels)
{
    auto buffer = vyxtest::makeSine (2, 4800, 1000.0, fs, -6.0);
    // Only the left channel carries signal, so anything measured on the right came from the
    // crossfeed.
    buffer.clear (1, 0, 4800);
    vyxdsp::applyCrossFeed (buffer, 4800);
    const auto left = vyxtest::amplitudeAt (buffer.getReadPointer (0), 0, 4800, 1000.0, fs);
    const auto right = vyxtest::amplitudeAt (buffer.getReadPointer (1), 0, 4800, 1000.0, fs);
    // A ratio of -60 dB is a crossfeed gain of 0.001. The left channel receives nothing back
    // because the right one was silent.
    EXPECT_NEAR (20.0 * std::log10 (right / left), -60.0, 0.01);
}

//==============================================================================
TEST (OutputCutFilters, ThreeDecibelsDownAtTheirCutoffs)
{
    struct Case { double rate; float hpf; float lpf; double hz; };
    // A high-pass of 0 and a low-pass of 20001 are the settings the pass-through test uses for
    // off; 20000 is still a real low-pass cutoff.
    const Case cases[] = {
        { 48000.0, 100.0f, 20001.0f, 100.0 },  { 48000.0, 1000.0f, 20001.0f, 1000.0 },
        { 44100.0, 0.0f, 1000.0f, 1000.0 },    { 48000.0, 0.0f, 10000.0f, 10000.0 },
        { 96000.0, 5000.0f, 20001.0f, 5000.0 }, { 96000.0, 0.0f, 20000.0f, 20000.0 },
    };
    for (const auto& c : cases)
    {
        OutputCutFilters filters;
        filters.prepare ({ c.rate, 32768, 2 }, c.hpf, c.lpf);
        const auto run = [&] (juce::AudioBuffer<float>& b, int n) {
            // Targets are set before every block, in the same way a host would push parameters.
            filters.setTargets (c.hpf, c.lpf, (float) c.rate);
            filters.process (b, 2, n, (float) c.rate);
        };
        // -3.01 dB is the half-power point each filter should reach exactly at its cutoff.
        EXPECT_NEAR (measureGainDb (c.hz, c.rate, -60.0, 2, run), -3.01, 0.05) << c.rate << " " << c.hpf << " " << c.lpf;
    }
}

TEST (OutputCutFilters, SwitchedOffFiltersFadeOutToAnExactPassThrough)
{
    OutputCutFilters filters;
    filters.prepare ({ fs, 32768, 2 }, 200.0f, 5000.0f);
    auto fade = vyxtest::makeSine (2, 2048, 300.0, fs, -6.0);
    filters.setTargets (0.0f, 20001.0f, (float) fs);
    filters.process (fade, 2, 2048, (float) fs); // 40 ms of fade fit in 2048 samples

    auto buffer = vyxtest::makeSine (2, 2048, 300.0, fs, -6.0);
    const auto original = buffer;
    filters.setTargets (0.0f, 20001.0f, (float) fs);
    // The targets are sent again to show that repeated off settings leave the output bit-exact.
    filters.process (buffer, 2, 2048, (float) fs);
    expectUnchanged (buffer, original, 2);

    // Back on at 200 Hz: faded in and 3 dB down there once settled.
    const auto gain = measureGainDb (200.0, fs, -60.0, 2, [&] (juce::AudioBuffer<float>& b, int n) {
        filters.setTargets (200.0f, 20001.0f, (float) fs);
        filters.process (b, 2, n, (float) fs);
    });
    EXPECT_NEAR (gain, -3.01, 0.05);
}

// A high-pass set near 20 kHz at a 32 kHz rate once drove the filter past Nyquist, even while
// switched off, and its output went non-finite within a few hundred samples.
TEST (OutputCutFilters, HighPassNearTwentyKilohertzStaysFiniteAtLowRates)
{
    // The high-pass setting is held below Nyquist: 20000 at 32 kHz becomes 0.49 × 32000 = 15680,
    // while 1000 is left as it is.
    EXPECT_FLOAT_EQ (OutputCutFilters::highPassCutoff (20000.0f, 32000.0f), 15680.0f);
    EXPECT_FLOAT_EQ (OutputCutFilters::highPassCutoff (1000.0f, 32000.0f), 1000.0f);

    for (const auto rate : { 16000.0, 22050.0, 32000.0 })
        for (const auto setting : { 17000.0f, 19000.0f, 20000.0f })
            for (const auto thenOff : { false, true })
            {
                OutputCutFilters filters;
                filters.prepare ({ rate, 32768, 2 }, setting, 20001.0f);
                // A fixed seed keeps the noise, and so any failure, reproducible.
                juce::Random random (7);
                juce::AudioBuffer<float> buffer (2, 512);
                for (int block = 0; block < 40; ++block)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 512; ++i)
                            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                    // With thenOff the filter is switched off after block 2, which checks the
                    // fade-out of an already clamped filter.
                    filters.setTargets (thenOff && block > 2 ? 0.0f : setting, 20001.0f, (float) rate);
                    filters.process (buffer, 2, 512, (float) rate);
                    ASSERT_TRUE (vyxtest::allFinite (buffer)) << rate << " " << setting << " block " << block;
                    // The loose bound of 4 catches runaway growth before it turns into non-finite
                    // values.
                    ASSERT_LT (buffer.getMagnitude (0, 512), 4.0f);
                }
            }
}

//==============================================================================
TEST (DcBlocker, RemovesDcAtEveryRateAndPassesTheBand)
{
    // At 192 kHz the single-precision design fails the stability test and the double one runs.
    for (const auto rate : { 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        DcBlocker blocker;
        blocker.prepare (rate);
        const auto single = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 10.0f, 0.707f);
        // The blocker falls back to double precision exactly when the float design of a 10 Hz, Q
        // 0.707 high-pass fails isStable.
        EXPECT_EQ (blocker.usesDoublePrecision(), ! DcBlocker::isStable (*single)) << rate;
        if (rate <= 48000.0)
        {
            EXPECT_FALSE (blocker.usesDoublePrecision()) << rate;
        }

        // Two seconds of a -20 dB, 1000 Hz sine with 0.5 of DC added.
        const auto total = (int) (2.0 * rate);
        auto buffer = vyxtest::makeSine (2, total, 1000.0, rate, -20.0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                buffer.setSample (c, i, buffer.getSample (c, i) + 0.5f);
        vyxtest::forEachBlock (buffer, 512, [&] (juce::AudioBuffer<float>& b, int n) { blocker.process (b, 2, n); });

        double mean = 0.0;
        // Only the second half of channel 1 is averaged, after the 10 Hz high-pass has settled.
        for (int i = total / 2; i < total; ++i)
            mean += buffer.getSample (1, i);
        mean /= total / 2;
        EXPECT_LT (std::abs (mean), 0.005) << rate; // within 1 % of the DC put in
        const auto band = vyxtest::amplitudeAt (buffer.getReadPointer (0), total / 2, total / 2, 1000.0, rate);
        // Channel 0 checks that the 1000 Hz tone passes within 0.01 dB.
        EXPECT_NEAR (20.0 * std::log10 (band), -20.0, 0.01) << rate;
    }
}

//==============================================================================
TEST (OutputLimiter, ConstantsAreReadyFromConstruction)
{
    // Threshold, ceiling and gains are set in the constructor, so they can be used before prepare.
    const OutputLimiter limiter;
    EXPECT_FLOAT_EQ (limiter.getThreshold(), 0.99884939f);
    EXPECT_FLOAT_EQ (limiter.getCeiling(), 0.99965465f);
    EXPECT_EQ (limiter.getGain (0), 1.0f);
}

TEST (OutputLimiter, ReleaseCoefficientFollowsTheMode)
{
    struct Case { int mode; float seconds; };
    for (const auto& c : { Case { 0, 0.15f }, Case { 1, 0.15f }, Case { 2, 0.01f } })
        for (const auto rate : { 44100.0f, 48000.0f, 192000.0f })
            EXPECT_FLOAT_EQ (limiterReleaseCoefficient (c.mode, rate), std::exp (-1.0f / (rate * c.seconds)));
    // A rate of 0 is raised to 1, which gives exp(-1/0.15) ≈ 0.00127 instead of a division by
    // zero.
    EXPECT_FLOAT_EQ (limiterReleaseCoefficient (1, 0.0f), std::exp (-1.0f / 0.15f)); // rate floored at 1
}

TEST (OutputLimiter, HoldsPeaksAtTheThresholdAndReleasesWithTheModesTime)
{
    struct Case { int mode; double releaseSeconds; };
    for (const auto& c : { Case { 1, 0.15 }, Case { 2, 0.01 } })
    {
        OutputLimiter limiter;
        limiter.prepare (fs, c.mode);
        const auto thr = limiter.getThreshold();

        // A held input of 2.0 comes out at the threshold.
        juce::AudioBuffer<float> held (2, 512);
        held.clear();
        for (int i = 0; i < 512; ++i)
            held.setSample (0, i, 2.0f);
        limiter.process (held, 2, 512);
        // Each sample equals the threshold, so gain reduction applies on the very sample that
        // exceeds it, with no attack ramp.
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (held.getSample (0, i), thr);
        EXPECT_FLOAT_EQ (limiter.getGain (1), 1.0f); // the channels are not linked

        // A single 2.0 after silence too; then the gain recovers with the mode's release.
        OutputLimiter fresh;
        fresh.prepare (fs, c.mode);
        const auto releaseSamples = (int) std::lround (c.releaseSeconds * fs);
        juce::AudioBuffer<float> spike (1, releaseSamples + 1);
        spike.clear();
        spike.setSample (0, 0, 2.0f);
        // Only the first sample is processed, so the gain can be read right after the spike.
        fresh.process (spike, 1, 1);
        EXPECT_FLOAT_EQ (spike.getSample (0, 0), thr);
        const auto g0 = fresh.getGain (0);
        EXPECT_FLOAT_EQ (g0, thr / 2.0f);
        juce::AudioBuffer<float> rest (1, releaseSamples);
        rest.clear();
        fresh.process (rest, 1, releaseSamples);
        // After one release time constant (7200 samples at 0.15 s, or 480 at 0.01 s) the gain has
        // covered 1 − 1/e of the way back. From g0 ≈ 0.4994 that is about 0.8158.
        EXPECT_NEAR (fresh.getGain (0), 1.0 - (1.0 - g0) / std::exp (1.0), 2.0e-3) << c.mode;
    }
}

TEST (OutputLimiter, NothingPassesAboveTheCeilingAndOffPassesEverything)
{
    for (const auto mode : { 1, 2 })
    {
        OutputLimiter limiter;
        limiter.prepare (fs, mode);
        juce::Random random (3);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 50; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 4.0f);
            limiter.process (buffer, 2, 512);
            ASSERT_LE (buffer.getMagnitude (0, 512), limiter.getCeiling()) << mode;
        }

        // Switched to OFF: it fades out over 23 ms, then unity gain and an exact pass-through.
        limiter.setClipMode (0, (float) fs, false);
        for (int block = 0; block < 3; ++block) // 1104 steps
            limiter.process (buffer, 2, 512);
        // A +12 dB sine would be limited if any gain reduction remained, so an exact pass-through
        // with both gains at 1 shows the fade has finished.
        auto loud = vyxtest::makeSine (2, 2048, 100.0, fs, 12.0);
        const auto original = loud;
        limiter.process (loud, 2, 2048);
        expectUnchanged (loud, original, 2);
        EXPECT_EQ (limiter.getGain (0), 1.0f);
        EXPECT_EQ (limiter.getGain (1), 1.0f);
    }
}
} // namespace
