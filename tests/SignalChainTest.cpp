/*
 * Drives CindervaleVYXAudioProcessor through prepare and processBlock and checks the chain as a
 * whole. This covers ramp lengths and the block limit set at preparation, state settled on current
 * parameters, bit-exact pass-through when bypassed or dry, and click-free switching. It also
 * covers splitting of overlong blocks, per-channel peak metering, channel separation, and recovery
 * from non-finite input and internal overflow. Tests read the processor's smoothers and state
 * directly and use the vyxtest helpers to set parameters and run sine blocks. Where two processors
 * are compared they get the same settings and drift seed, so outputs can be matched sample for
 * sample.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "support/ChainDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vyxtest::prepare;
using vyxtest::allFinite;
using vyxtest::setPlainValue;

// Most tests run at this rate, where 48 samples make 1 ms.
constexpr double rate = 48000.0;

// Takes the smoother by value so counting does not advance the processor's own. Raising the target
// by 1 from wherever it sits and stepping until isSmoothing turns false gives the ramp length in
// samples.
int rampSteps (juce::SmoothedValue<float> smoother)
{
    smoother.setTargetValue (smoother.getCurrentValue() + 1.0f);
    int steps = 0;
    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 0.5f)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

// previous carries the last sample across calls, so a jump at a block boundary counts too.
float largestStep (const juce::AudioBuffer<float>& buffer, float& previous, int channel = 0)
{
    float largest = 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = buffer.getSample (channel, i);
        largest = std::max (largest, std::abs (x - previous));
        previous = x;
    }
    return largest;
}

//==============================================================================
TEST (SignalChain, PreparationSetsRampLengthsAndBlockLimit)
{
    struct Case { double sampleRate; int twentyMs; int ninetyMs; int fifteenMs; };
    // The expected counts sit at or just under time times rate: 90 ms at 48 kHz is exactly 4320,
    // while 20 ms there gives 959, not 960.
    for (const auto& c : { Case { 48000.0, 959, 4320, 719 }, Case { 44100.0, 881, 3969, 661 } })
    {
        CindervaleVYXAudioProcessor processor;
        prepare (processor, c.sampleRate, 512);
        SCOPED_TRACE (c.sampleRate);

        for (const auto* smoother : { &processor.inputGainSmoother, &processor.outputGainSmoother,
                                      &processor.globalMix.mixSmoother, &processor.tubeSmoother, &processor.tapeSmoother })
            EXPECT_EQ (rampSteps (*smoother), c.twentyMs);
        for (const auto* smoother : { &processor.toneSmoother, &processor.voicingTubeSmoother,
                                      &processor.voicingTapeSmoother, &processor.voicingTapeDriveSmoother })
            EXPECT_EQ (rampSteps (*smoother), c.ninetyMs);
        EXPECT_EQ (rampSteps (processor.toneOrder.crossfadeSmoother), c.fifteenMs);
        // A 512-sample host block still yields 32768; below, 65536 raises the limit and 0 falls
        // back to 32768, so it never drops under 32768.
        EXPECT_EQ (processor.maxBlockSize, 32768);
    }

    CindervaleVYXAudioProcessor processor;
    prepare (processor, rate, 65536);
    EXPECT_EQ (processor.maxBlockSize, 65536);
    prepare (processor, rate, 0);
    EXPECT_EQ (processor.maxBlockSize, 32768);
}

TEST (SignalChain, PreparationSettlesOnTheCurrentParameters)
{
    CindervaleVYXAudioProcessor processor;
    setPlainValue (processor, ParamIDs::bypassOn, 1.0f);
    setPlainValue (processor, ParamIDs::globalMix, 70.0f);
    setPlainValue (processor, ParamIDs::inputGain, -6.0f);
    setPlainValue (processor, ParamIDs::tonePost, 1.0f);
    setPlainValue (processor, ParamIDs::tapeMix, 0.2f);
    prepare (processor, rate, 512);

    EXPECT_EQ (processor.globalMix.mixSmoother.getCurrentValue(), 0.0f); // bypass wins over the mix
    EXPECT_FALSE (processor.globalMix.needsWetChain());
    // -6 dB is a gain of 0.501187, reached at once rather than ramped.
    EXPECT_NEAR (processor.inputGainSmoother.getCurrentValue(), 0.501187f, 1e-6f);
    EXPECT_FALSE (processor.inputGainSmoother.isSmoothing());
    EXPECT_TRUE (processor.toneOrder.currentOrder());
    EXPECT_FALSE (processor.toneOrder.isActive());
    // A tape mix of 0.2 turns the tape hold on with 1440 samples, 30 ms at 48 kHz, and a full
    // activity envelope; at 0.1 below, both drop.
    EXPECT_TRUE (processor.tapeHoldActive);
    EXPECT_EQ (processor.tapeHoldSamples, 1440);
    EXPECT_EQ (processor.activityEnvelope, 1.0f);

    setPlainValue (processor, ParamIDs::tapeMix, 0.1f);
    prepare (processor, rate, 512);
    EXPECT_FALSE (processor.tapeHoldActive);
    EXPECT_EQ (processor.activityEnvelope, 0.0f);
}

TEST (SignalChain, UnpreparedOrEmptyBlocksAreLeftAlone)
{
    CindervaleVYXAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    // Before prepare a block comes back untouched and counts no meter block; after it, a
    // zero-length block is not counted either.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
    EXPECT_EQ (processor.getMeterBlockCount(), 0);

    prepare (processor, rate, 64);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.getMeterBlockCount(), 0);
}

//==============================================================================
TEST (SignalChain, MixZeroAndBypassPassAudioThroughBitForBit)
{
    struct Case { const char* parameter; float value; };
    for (const auto& c : { Case { ParamIDs::bypassOn, 1.0f }, Case { ParamIDs::globalMix, 0.0f } })
    {
        SCOPED_TRACE (c.parameter);
        CindervaleVYXAudioProcessor processor;
        vyxtest::switchEverythingOn (processor);
        prepare (processor, rate, 512);

        juce::Random random (11);
        juce::AudioBuffer<float> input (2, 512), buffer (2, 512);
        juce::MidiBuffer midi;
        auto run = [&] (int blocks, bool expectDry) {
            for (int b = 0; b < blocks; ++b)
            {
                fillNoise (input, random);
                buffer.makeCopyOf (input);
                processor.processBlock (buffer, midi);
                if (! expectDry)
                    continue;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "ch " << ch << " i " << i;
            }
        };

        // Twenty blocks with every stage on fill the wet chain's state first, so the later
        // comparison is not against a chain at rest.
        run (20, false);
        setPlainValue (processor, c.parameter, c.value);
        run (8, false); // the 20 ms proportion ramp and the mixer's 50 ms ramp
        // From here every sample must equal the input exactly, not merely closely.
        run (10, true);
        setPlainValue (processor, ParamIDs::inputGain, 24.0f); // input gain is part of the wet chain
        run (10, true);
    }
}

TEST (SignalChain, BypassAndMixThroughZeroNeverJump)
{
    // The wet signal is the dry one 12 dB louder, so any hard switch between wet and dry shows
    // as a step far larger than the sine's own steps.
    struct Change { int atMs; const char* parameter; float value; };
    struct Case { const char* name; bool bypassedAtPreparation; std::vector<Change> changes; };
    const Case cases[] = {
        { "bypass engaged and released", false, { { 100, ParamIDs::bypassOn, 1.0f }, { 400, ParamIDs::bypassOn, 0.0f } } },
        { "bypass released mid-fade", false, { { 100, ParamIDs::bypassOn, 1.0f }, { 125, ParamIDs::bypassOn, 0.0f } } },
        { "bypass released after preparation", true, { { 100, ParamIDs::bypassOn, 0.0f } } },
        { "mix to 0 and back", false, { { 100, ParamIDs::globalMix, 0.0f }, { 400, ParamIDs::globalMix, 60.0f } } },
        { "mix through 0", false, { { 100, ParamIDs::globalMix, 0.0f }, { 130, ParamIDs::globalMix, 100.0f } } },
    };

    constexpr float amplitude = 0.05f;
    constexpr double frequency = 113.0; // no switch lands on a zero crossing
    constexpr int blockSize = 64;
    // wetAmplitude is 0.05 × 3.981, about 0.199. A sine's largest step per sample is amplitude ×
    // 2πf / rate, about 0.00294 here, so the limit below is about 0.0044. A hard switch near a
    // peak would step by about 0.15.
    const auto wetAmplitude = amplitude * juce::Decibels::decibelsToGain (12.0f);
    const auto sineStep = wetAmplitude * (float) (2.0 * juce::MathConstants<double>::pi * frequency / rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CindervaleVYXAudioProcessor processor;
        setPlainValue (processor, ParamIDs::inputGain, 12.0f);
        setPlainValue (processor, ParamIDs::trafoOn, 0.0f);
        setPlainValue (processor, ParamIDs::clipMode, (float) ClipMode::off);
        setPlainValue (processor, ParamIDs::bypassOn, c.bypassedAtPreparation ? 1.0f : 0.0f);
        prepare (processor, rate, blockSize);

        int64_t position = 0;
        float previous = 0.0f, largest = 0.0f;
        auto measure = [&] (const juce::AudioBuffer<float>& block, int64_t start) {
            const auto step = largestStep (block, previous);
            // Steps within the first 50 ms, 2400 samples, are ignored; previous is still updated
            // so the first counted step is measured from the right sample.
            if (start > (int64_t) (rate * 0.05)) // past the DC blocker's start-up
                largest = std::max (largest, step);
        };
        int doneMs = 0;
        for (const auto& change : c.changes)
        {
            // Runs up to each change's time, converted from ms to samples, then sets the
            // parameter; 300 ms more afterwards covers every fade.
            vyxtest::runSine (processor, position, (int64_t) ((change.atMs - doneMs) * rate / 1000), blockSize, frequency,
                              { amplitude, amplitude }, measure);
            setPlainValue (processor, change.parameter, change.value);
            doneMs = change.atMs;
        }
        vyxtest::runSine (processor, position, (int64_t) (0.3 * rate), blockSize, frequency, { amplitude, amplitude },
                          measure);

        EXPECT_LT (largest, 1.5f * sineStep);
    }
}

//==============================================================================
TEST (SignalChain, OverlongBlockIsProcessedAsPreparedPieces)
{
    CindervaleVYXAudioProcessor whole, pieces;
    for (auto* processor : { &whole, &pieces })
    {
        vyxtest::switchEverythingOn (*processor);
        // The same drift seed in both means any difference can only come from how the block is
        // split.
        processor->driftNoise.setSeed (5);
        prepare (*processor, rate, 512);
    }

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 40000);
    fillNoise (input, random);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> wholeBuffer;
    wholeBuffer.makeCopyOf (input);
    whole.processBlock (wholeBuffer, midi);
    // 40000 samples against a 32768 limit are processed as 32768 and 7232, which the second
    // processor receives as separate calls; the results must agree bit for bit.
    EXPECT_EQ (whole.getMeterBlockCount(), 2);

    juce::AudioBuffer<float> first (2, 32768), second (2, 7232);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom (c, 0, input, c, 0, 32768);
        second.copyFrom (c, 0, input, c, 32768, 7232);
    }
    pieces.processBlock (first, midi);
    pieces.processBlock (second, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 40000; ++i)
            ASSERT_EQ (wholeBuffer.getSample (c, i), i < 32768 ? first.getSample (c, i) : second.getSample (c, i - 32768))
                << "ch " << c << " i " << i;
    EXPECT_FLOAT_EQ (whole.getOutputLevelDb (0), pieces.getOutputLevelDb (0));
}

//==============================================================================
TEST (SignalChain, MeterShowsEachBlocksPeakPerChannel)
{
    struct Case { int channels; std::initializer_list<float> amplitudes; float expectedDb[2]; };
    const Case cases[] = {
        { 2, { 0.5f, 0.25f }, { -6.0206f, -12.0412f } },
        { 2, { 0.0f, 0.0f }, { -100.0f, -100.0f } },
        { 1, { 0.5f }, { -6.0206f, -100.0f } }, // channel 1 of a mono layout keeps its level
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        CindervaleVYXAudioProcessor processor;
        setPlainValue (processor, ParamIDs::bypassOn, 1.0f); // the output is the input exactly
        prepare (processor, rate, 480, c.channels);

        int64_t position = 0;
        vyxtest::runSine (processor, position, 480 * 3, 480, 1000.0, c.amplitudes); // 1 kHz peaks fall on samples
        EXPECT_EQ (processor.getMeterBlockCount(), 3);
        EXPECT_NEAR (processor.getOutputLevelDb (0), c.expectedDb[0], 1e-3f);
        EXPECT_NEAR (processor.getOutputLevelDb (1), c.expectedDb[1], 1e-3f);
    }
}

TEST (OutputMeterFeed, PeakLevels)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::vector<float> samples; float expectedDb; };
    const Case cases[] = {
        { { 0.0f, 1.0e-12f, -1.0e-12f }, -100.0f }, { { 2.0e-12f }, -233.979f },
        { { 0.25f, -1.0f, 0.5f }, 0.0f },           { { nan, 0.5f, nan }, -6.0206f },
        { { nan }, -100.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (OutputMeterFeed::peakLevelDb (c.samples.data(), (int) c.samples.size()), c.expectedDb, 1e-3f);
}

//==============================================================================
TEST (SignalChain, MonoProcessesOneChannelAndStereoKeepsChannelsApart)
{
    {
        CindervaleVYXAudioProcessor processor;
        vyxtest::switchEverythingOn (processor);
        prepare (processor, rate, 256, 1);
        int64_t position = 0;
        // Each mono block must be finite, the one channel must carry signal, and the absent second
        // channel reads -100 dB.
        vyxtest::runSine (processor, position, (int64_t) rate / 4, 256, 200.0, { 0.3f },
                          [] (const juce::AudioBuffer<float>& block, int64_t) { ASSERT_TRUE (allFinite (block)); });
        EXPECT_GT (processor.getOutputLevelDb (0), -30.0f);
        EXPECT_EQ (processor.getOutputLevelDb (1), -100.0f);
    }
    {
        // Left only: the right output carries no more than the -60 dB cross-feed.
        CindervaleVYXAudioProcessor processor;
        setPlainValue (processor, ParamIDs::trafoOn, 0.0f);
        prepare (processor, rate, 256);
        int64_t position = 0;
        vyxtest::runSine (processor, position, (int64_t) rate / 4, 256, 200.0, { 0.3f, 0.0f });
        EXPECT_GT (processor.getOutputLevelDb (0), -12.0f);
        // Right must sit at least 55 dB under left.
        EXPECT_LT (processor.getOutputLevelDb (1), processor.getOutputLevelDb (0) - 55.0f);
    }
}

//==============================================================================
TEST (SignalChain, NonFiniteInputCountsAsSilence)
{
    CindervaleVYXAudioProcessor poisoned, clean;
    for (auto* processor : { &poisoned, &clean })
    {
        vyxtest::switchEverythingOn (*processor);
        setPlainValue (*processor, ParamIDs::globalMix, 100.0f);
        processor->driftNoise.setSeed (9);
        prepare (*processor, rate, 512);
    }

    juce::Random random (4);
    juce::AudioBuffer<float> input (2, 512), a (2, 512), b (2, 512);
    juce::MidiBuffer midi;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int block = 0; block < 40; ++block)
    {
        fillNoise (input, random);
        a.makeCopyOf (input);
        b.makeCopyOf (input);
        if (block == 5)
            for (int k = 0; k < 3; ++k)
            {
                // Block 5 puts NaN, +inf and -inf into channels 0, 1, 0 at samples 100, 137 and
                // 174 of one processor, and zeros at the same places in the other. Every later
                // block must still match exactly, so the poisoned processor must behave as if
                // those samples were zero.
                a.setSample (k % 2, 100 + 37 * k, bad[k]);
                b.setSample (k % 2, 100 + 37 * k, 0.0f);
            }
        poisoned.processBlock (a, midi);
        clean.processBlock (b, midi);
        ASSERT_TRUE (allFinite (a)) << "block " << block;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block << " ch " << c << " i " << i;
    }
}

TEST (SignalChain, OverflowInsideTheChainRecovers)
{
    // Finite input that overflows inside the chain: the block comes out finite, and the wet
    // chain sounds again afterwards as one that never overflowed does.
    CindervaleVYXAudioProcessor overflowed, untouched;
    for (auto* processor : { &overflowed, &untouched })
    {
        vyxtest::switchEverythingOn (*processor);
        setPlainValue (*processor, ParamIDs::inputGain, 24.0f);
        setPlainValue (*processor, ParamIDs::clipMode, (float) ClipMode::off);
        setPlainValue (*processor, ParamIDs::globalMix, 100.0f);
        prepare (*processor, rate, 512);
    }

    // Alternate samples of ±3e38, near the float limit, raised a further 24 dB with clipping off,
    // overflow inside the wet chain.
    juce::AudioBuffer<float> huge (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            huge.setSample (c, i, (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e38f);
    juce::MidiBuffer midi;
    overflowed.processBlock (huge, midi);
    EXPECT_TRUE (allFinite (huge));

    for (auto* processor : { &overflowed, &untouched })
    {
        int64_t position = 0;
        vyxtest::runSine (*processor, position, (int64_t) rate / 2, 512, 300.0, { 0.1f, 0.1f },
                          [] (const juce::AudioBuffer<float>& block, int64_t) { ASSERT_TRUE (allFinite (block)); });
    }
    // After half a second of the same 300 Hz sine, both must read within 0.5 dB on each channel.
    EXPECT_NEAR (overflowed.getOutputLevelDb (0), untouched.getOutputLevelDb (0), 0.5f);
    EXPECT_NEAR (overflowed.getOutputLevelDb (1), untouched.getOutputLevelDb (1), 0.5f);
}

//==============================================================================
TEST (SignalChain, ToneOrderToggledBackWithinTheFadeCancels)
{
    CindervaleVYXAudioProcessor processor;
    prepare (processor, rate, 48); // 1 ms blocks
    int64_t position = 0;

    setPlainValue (processor, ParamIDs::tonePost, 1.0f);
    vyxtest::runSine (processor, position, 48 * 5, 48, 100.0, { 0.1f, 0.1f });
    EXPECT_TRUE (processor.toneOrder.isActive());
    // Five 1 ms blocks into the fade the crossfade has passed 0.2 and is still running.
    EXPECT_GT (processor.toneOrder.crossfadeSmoother.getCurrentValue(), 0.2f);

    setPlainValue (processor, ParamIDs::tonePost, 0.0f);
    // Switching back mid-fade must end the fade within 40 blocks with both current and target
    // order back on pre, rather than completing the first switch.
    for (int block = 0; block < 40 && processor.toneOrder.isActive(); ++block)
        vyxtest::runSine (processor, position, 48, 48, 100.0, { 0.1f, 0.1f });
    EXPECT_FALSE (processor.toneOrder.isActive());
    EXPECT_FALSE (processor.toneOrder.currentOrder());
    EXPECT_FALSE (processor.toneOrder.targetOrder());
}

TEST (SignalChain, ToneOrderSwitchIsSeamless)
{
    // A strong low shelf on a low sine: tone filters that restart from rest when the switch
    // completes would click by far more than the signal ever steps by itself.
    struct Case { float tube; float tape; };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 40.0f, 0.0f }, Case { 30.0f, 50.0f } })
    {
        SCOPED_TRACE (testing::Message() << "tube " << c.tube << " tape " << c.tape);
        CindervaleVYXAudioProcessor processor;
        setPlainValue (processor, ParamIDs::toneTilt, 0.0f);
        setPlainValue (processor, ParamIDs::tubeMix, c.tube);
        setPlainValue (processor, ParamIDs::tapeMix, c.tape);
        processor.driftNoise.setSeed (2);
        prepare (processor, rate, 128);

        int64_t position = 0;
        // steady holds the largest step of the undisturbed sine in its second half-second;
        // switching holds the largest step while the order is switched on and off.
        float previous = 0.0f, steady = 0.0f, switching = 0.0f;
        auto steadyStep = [&] (const juce::AudioBuffer<float>& block, int64_t start) {
            const auto step = largestStep (block, previous);
            if (start > (int64_t) rate / 2)
                steady = std::max (steady, step);
        };
        auto switchingStep = [&] (const juce::AudioBuffer<float>& block, int64_t) {
            switching = std::max (switching, largestStep (block, previous));
        };
        vyxtest::runSine (processor, position, (int64_t) rate, 128, 60.0, { 0.1f, 0.1f }, steadyStep);
        for (float post : { 1.0f, 0.0f })
        {
            setPlainValue (processor, ParamIDs::tonePost, post);
            // Each 100 ms run outlasts the 15 ms fade, so the switch has completed when checked.
            vyxtest::runSine (processor, position, (int64_t) rate / 10, 128, 60.0, { 0.1f, 0.1f }, switchingStep);
            EXPECT_FALSE (processor.toneOrder.isActive());
            EXPECT_EQ (processor.toneOrder.currentOrder(), post > 0.5f);
        }
        EXPECT_GT (steady, 0.001f);
        // Switching may step at most 25 % more than the sine itself, and steady must exceed 0.001
        // so the comparison is not against silence.
        EXPECT_LT (switching, 1.25f * steady);
    }
}

TEST (SignalChain, ToneOrderChangedWhileDryIsTakenAtOnce)
{
    CindervaleVYXAudioProcessor processor;
    setPlainValue (processor, ParamIDs::globalMix, 0.0f);
    prepare (processor, rate, 64);
    int64_t position = 0;

    // With mix at 0 the wet chain is not heard, so a single 64-sample block is enough for the new
    // order to be current with no fade running.
    setPlainValue (processor, ParamIDs::tonePost, 1.0f);
    vyxtest::runSine (processor, position, 64, 64, 100.0, { 0.1f, 0.1f });
    EXPECT_TRUE (processor.toneOrder.currentOrder());
    EXPECT_FALSE (processor.toneOrder.isActive());
}
} // namespace
