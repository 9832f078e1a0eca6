/*
 * Checks IirPair against JUCE's own IIR filter on the same coefficients, first over random stereo
 * blocks and then on hand-set states, where block processing must zero tiny values only on the
 * channels it processes.
 */
#include "dsp/IirPair.h"

#include <gtest/gtest.h>

namespace
{
// The pair is JUCE's transposed direct form II written out for second order: block and sample
// processing must follow JUCE's filter on the same coefficients.
TEST (IirPair, FollowsJuceFilterSampleAndBlockWise)
{
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (48000.0, 300.0f, 0.7f, 3.0f);
    IirPair pair;
    pair.setCoefficients (coefficients);
    // One reference filter per channel, since each holds its own state.
    juce::dsp::IIR::Filter<float> reference[2] { juce::dsp::IIR::Filter<float> (coefficients),
                                                 juce::dsp::IIR::Filter<float> (coefficients) };

    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int round = 0; round < 4; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        // The copy goes through the reference before the pair overwrites the buffer in place.
        auto expected = buffer;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                expected.setSample (c, i, reference[c].processSample (expected.getSample (c, i)));

        // Even rounds use block processing and odd rounds use single samples; nothing is reset
        // between rounds, so each way must carry on from the state the other left.
        if (round % 2 == 0)
            pair.process (buffer, 2, 256);
        else
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, pair.processSample (c, buffer.getSample (c, i)));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (buffer.getSample (c, i), expected.getSample (c, i), 1.0e-6f);
    }
}

TEST (IirPair, BlockProcessingFlushesTinyStatesAndSkipsUnprocessedChannels)
{
    IirPair pair;
    pair.setCoefficients (juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, 1000.0f));
    pair.state[0][0] = 5.0e-9f;
    pair.state[0][1] = -5.0e-9f;
    pair.state[1][0] = 0.25f;

    juce::AudioBuffer<float> buffer (2, 1);
    buffer.clear();
    // With one channel and zero samples, only channel 0's states of ±5e-9 are flushed to zero;
    // channel 1 keeps its 0.25.
    pair.process (buffer, 1, 0);
    EXPECT_EQ (pair.state[0][0], 0.0f);
    EXPECT_EQ (pair.state[0][1], 0.0f);
    EXPECT_EQ (pair.state[1][0], 0.25f);

    pair.reset();
    EXPECT_EQ (pair.state[1][0], 0.0f);
}
} // namespace
