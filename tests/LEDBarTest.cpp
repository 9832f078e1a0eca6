#include "core/CindervaleVYXAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ChainDriver.h"
#include "ui/LEDBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A meter over a feed that the test writes as the audio thread would.
struct LEDBarOnFeed : ::testing::Test
{
    OutputMeterFeed feed;
    LEDBar bar { feed, 2 };

    LEDBarOnFeed()
    {
        bar.stopTimer(); // the test ticks by hand
        bar.setSize (48, 272);
    }

    void publish (float left, float right)
    {
        feed.levelDb[0].store (left);
        feed.levelDb[1].store (right);
        feed.blockCounter.fetch_add (1);
    }

    // A steady level, one new block per tick, long enough for every LED to reach its target.
    void holdLevel (float left, float right, int ticks = 60)
    {
        for (int i = 0; i < ticks; ++i)
        {
            publish (left, right);
            bar.updateFromFeed();
        }
    }

    void tickWithoutBlocks (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            bar.updateFromFeed();
    }

    bool columnIsDark (int column) const
    {
        for (int i = 0; i < LEDBar::numLeds; ++i)
            if (bar.getBrightness (column, i) != 0.0f)
                return false;
        return true;
    }
};

TEST_F (LEDBarOnFeed, SteadyLevelsLightTheLedsUpToTheirThresholds)
{
    const auto partial = [] (float u)
    {
        const auto s = u * u * (3.0f - 2.0f * u);
        return s < 0.08f ? 0.0f : (s - 0.08f) / 0.92f * 0.82f + 0.1f;
    };

    const struct { float level; float expected[LEDBar::numLeds]; } cases[] = {
        { -100.0f, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { -50.001f, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },            // no glow below the first threshold
        { -50.0f, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { -45.0f, { 1, partial (0.5f), 0, 0, 0, 0, 0, 0, 0 } },
        { -40.01f, { 1, 0.92f, 0, 0, 0, 0, 0, 0, 0 } },         // just below a threshold glows at the maximum
        { -12.0f, { 1, 1, 1, 1, 1, 1, 0, 0, 0 } },
        { -9.5f, { 1, 1, 1, 1, 1, 1, 0.474f, 0, 0 } },           // half way from -12 to -7
        { -11.8f, { 1, 1, 1, 1, 1, 1, 0, 0, 0 } },               // below the partial floor
        { -3.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 0 } },
        { -0.5f, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 6.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        bar.resetLevels();
        holdLevel (c.level, c.level);
        for (int column = 0; column < 2; ++column)
            for (int i = 0; i < LEDBar::numLeds; ++i)
                EXPECT_NEAR (bar.getBrightness (column, i), c.expected[i], 1.0e-3f)
                    << "level " << c.level << " dB, column " << column << ", LED " << i;
    }
}

TEST_F (LEDBarOnFeed, LevelsRiseAtOnceAndFallAtTheFixedRate)
{
    holdLevel (-6.0f, -20.0f, 3);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -6.0f);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (1), -20.0f);

    publish (-60.0f, -20.5f);
    bar.updateFromFeed();
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -6.0f - 1.3125f);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (1), -20.5f) << "a fall smaller than the rate is taken whole";

    // Brightness rises by the attack factor and falls by the release factor.
    float brightness[LEDBar::numLeds] {};
    bar.updateLedBrightness (0.0f, brightness);
    for (auto b : brightness)
        EXPECT_NEAR (b, 0.45f, 1.0e-6f);
    for (auto& b : brightness)
        b = 1.0f;
    bar.updateLedBrightness (-100.0f, brightness);
    for (auto b : brightness)
        EXPECT_NEAR (b, 0.85f, 1.0e-6f);
}

TEST_F (LEDBarOnFeed, AStaleFeedReadsAsSilenceFromTheSixthTickOn)
{
    holdLevel (-6.0f, -6.0f);

    tickWithoutBlocks (5);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -6.0f) << "five quiet ticks still show the last block";

    // From the sixth tick the level falls at the fixed rate on every further tick; it must not
    // jump back to the stale block's level on the seventh.
    for (int tick = 1; tick <= 20; ++tick)
    {
        bar.updateFromFeed();
        EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -6.0f - 1.3125f * (float) tick) << "stale tick " << 5 + tick;
        EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (1), bar.getDisplayedLevelDb (0));
    }

    // Hours of a stopped host: the count stops at the silence mark instead of running over.
    tickWithoutBlocks (10000);
    EXPECT_EQ (bar.getStaleTicks(), LEDBar::staleTicksToSilence);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -100.0f);
    EXPECT_TRUE (columnIsDark (0));
    EXPECT_TRUE (columnIsDark (1));

    // The next block brings the meter straight back.
    holdLevel (-6.0f, -6.0f, 1);
    EXPECT_EQ (bar.getStaleTicks(), 0);
    EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -6.0f);
}

TEST_F (LEDBarOnFeed, NonFiniteLevelsCountAsSilence)
{
    for (const auto bad : { nan, inf, -inf })
    {
        bar.resetLevels();
        holdLevel (-6.0f, -6.0f, 3);
        holdLevel (bad, bad, 200);
        EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (0), -100.0f) << bad;
        EXPECT_TRUE (columnIsDark (0)) << bad;
    }
}

TEST_F (LEDBarOnFeed, AMonoFeedDrivesBothColumnsFromChannelZero)
{
    LEDBar mono { feed, 1 };
    mono.stopTimer();
    for (int i = 0; i < 60; ++i)
    {
        publish (-6.0f, -100.0f);
        mono.updateFromFeed();
    }
    for (int i = 0; i < LEDBar::numLeds; ++i)
        EXPECT_FLOAT_EQ (mono.getBrightness (1, i), mono.getBrightness (0, i));
    EXPECT_FLOAT_EQ (mono.getBrightness (1, 6), 1.0f);
}

TEST_F (LEDBarOnFeed, RepaintsOnlyWhenAnLedMovesByMoreThanTheThreshold)
{
    holdLevel (-6.0f, -6.0f);
    publish (-6.0f, -6.0f);
    EXPECT_FALSE (bar.updateFromFeed()) << "a settled meter asks for no repaint";

    publish (-9.0f, -6.0f);
    EXPECT_TRUE (bar.updateFromFeed());

    // The threshold itself: a rise of 0.00225 stays unpainted, one of 0.0045 is painted.
    const struct { float from; bool repaint; } steps[] = { { 0.995f, false }, { 0.99f, true } };
    for (const auto& step : steps)
    {
        float brightness[LEDBar::numLeds] {};
        brightness[0] = step.from;
        // -50 dB lights LED 0 alone; every other LED stays at 0.
        EXPECT_EQ (bar.updateLedBrightness (-50.0f, brightness), step.repaint) << step.from;
    }
}

TEST_F (LEDBarOnFeed, LayoutCentresTwoColumnsOfNineDiscs)
{
    const auto bottomLeft = bar.getLedBounds (0, 0);
    const auto topRight = bar.getLedBounds (1, 8);
    EXPECT_EQ (bottomLeft, juce::Rectangle<float> (6.25f, 53.5f + 8 * 18.5f, 17.0f, 17.0f));
    EXPECT_EQ (topRight, juce::Rectangle<float> (6.25f + 18.5f, 53.5f, 17.0f, 17.0f));

    // Lit LEDs paint in their colour, dark ones in the unlit grey.
    holdLevel (-6.0f, -100.0f);
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f);
    const auto pixel = [&image] (juce::Rectangle<float> r) { return image.getPixelAt ((int) r.getCentreX(), (int) r.getCentreY()); };
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
               && std::abs (a.getBlue() - b.getBlue()) <= 1 && std::abs (a.getAlpha() - b.getAlpha()) <= 1;
    };
    EXPECT_TRUE (near (pixel (bar.getLedBounds (0, 0)), juce::Colours::white));
    EXPECT_TRUE (near (pixel (bar.getLedBounds (0, 6)), juce::Colour (0xFFF15A29)));
    EXPECT_TRUE (near (pixel (bar.getLedBounds (1, 0)), juce::Colour (LEDBar::unlitArgb)));

    // A bar 2 px high has discs of size 0 and paints nothing visible.
    bar.setSize (48, 2);
    EXPECT_EQ (bar.getLedBounds (0, 4).getWidth(), 0.0f);
    const auto flat = bar.createComponentSnapshot (bar.getLocalBounds(), false, 1.0f);
    for (int x = 0; x < flat.getWidth(); ++x)
        EXPECT_EQ (flat.getPixelAt (x, 1).getAlpha(), 0);
}

TEST_F (LEDBarOnFeed, ATickNeitherAllocatesNorLocks)
{
    juce::Component parent;
    parent.setSize (100, 300);
    parent.addAndMakeVisible (bar);
    holdLevel (-6.0f, -6.0f, 3); // first use out of the way

    int64_t allocations = 0, locks = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        // A moving level, a stale stretch and non-finite values: every path through a tick.
        if (tick % 50 < 40)
            publish (-60.0f + (float) (tick % 17) * 3.5f, tick % 23 == 0 ? nan : -20.0f);
        const vyxtest::ScopedAllocationCount allocationCount;
        const vyxtest::ScopedLockCount lockCount;
        bar.timerCallback();
        allocations += allocationCount.count();
        locks += lockCount.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

TEST (LEDBarOnProcessor, ShowsTheProcessorsOutputLevel)
{
    for (const auto channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        CindervaleVYXAudioProcessor processor;
        vyxtest::prepare (processor, 48000.0, 512, channels);
        LEDBar bar { processor };
        bar.stopTimer();
        bar.setSize (48, 272);

        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            vyxtest::fillSine (buffer, 220.0, 48000.0, block * 512, { 0.5f, 0.0f });
            processor.processBlock (buffer, midi);
            bar.updateFromFeed();
        }
        EXPECT_GT (bar.getDisplayedLevelDb (0), -30.0f);
        EXPECT_FLOAT_EQ (bar.getBrightness (0, 0), 1.0f);
        if (channels == 1)
            EXPECT_FLOAT_EQ (bar.getDisplayedLevelDb (1), bar.getDisplayedLevelDb (0));
        else
            EXPECT_LT (bar.getDisplayedLevelDb (1), bar.getDisplayedLevelDb (0)) << "a silent right input";
    }
}
} // namespace
