/*
 * Tests for a fading overlay component and for an info panel's painting. The overlay tests count
 * timer ticks to check how long fades take, the opacity they reach, phase changes, and when the
 * overlay hides. isTimerRunning serves as the signal that an animation has finished. The panel
 * test paints into an image larger than the panel and checks alpha and brightness at chosen
 * pixels.
 */
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"

#include <gtest/gtest.h>

namespace
{
// The overlay sits in a parent and the test ticks its timer by hand: the animation advances a
// fixed step per tick, so no clock is involved.
struct EphemeralOverlayTest : ::testing::Test
{
    // Declared before the overlay, so the overlay is destroyed first while its parent still
    // exists.
    juce::Component parent;
    EphemeralOverlay overlay;

    EphemeralOverlayTest()
    {
        parent.setSize (200, 100);
        parent.setVisible (true);
        // addChildComponent adds the overlay without making it visible, which is why it starts
        // hidden.
        parent.addChildComponent (overlay);
        overlay.setBounds (20, 20, 120, 40);
    }

    // Ticks until the timer stops (or a limit is hit); returns the number of ticks.
    int tickUntilStopped (int limit = 1000)
    {
        int ticks = 0;
        // The limit stops a timer that never stops from hanging the test.
        while (overlay.isTimerRunning() && ticks < limit)
        {
            overlay.timerCallback();
            ++ticks;
        }
        return ticks;
    }

    // Calls the callback unconditionally, even after the timer has stopped.
    void tick (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            overlay.timerCallback();
    }
};

TEST_F (EphemeralOverlayTest, StartsHiddenTransparentAndClickThrough)
{
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);

    juce::TextButton below;
    parent.addAndMakeVisible (below);
    below.setBounds (overlay.getBounds());
    overlay.fadeInAndHold (0.8f);
    tickUntilStopped();
    ASSERT_TRUE (overlay.isVisible());
    // below was added after the overlay, at index 1. The overlay is only in front if the fade
    // moved it there.
    ASSERT_EQ (parent.getIndexOfChildComponent (&overlay), 1) << "the fade brings the overlay to the front";
    // (60, 40) lies inside the overlay's bounds, yet the hit test returns the button below it.
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (60, 40)), &below) << "clicks pass through to what lies below";
}

TEST_F (EphemeralOverlayTest, FadeInAndHoldReachesTheTargetLinearlyAndStays)
{
    overlay.fadeInAndHold (0.8f);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.isTimerRunning());

    overlay.timerCallback();
    // One tick adds 0.8 × (1/60) / 0.25 ≈ 0.0533. The tolerance is one step of the byte-sized
    // alpha.
    EXPECT_NEAR (overlay.getAlpha(), 0.8f * (1.0f / 60.0f) / 0.25f, 1.0f / 255.0f);

    // The +1 counts the manual tick above. 0.25 s at 60 ticks per second is 15 ticks, and 16
    // allows for rounding.
    const auto ticks = 1 + tickUntilStopped();
    EXPECT_GE (ticks, 15);
    EXPECT_LE (ticks, 16) << "250 ms at 1/60 s per tick";
    EXPECT_NEAR (overlay.getAlpha(), 0.8f, 0.5f / 255.0f);
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (EphemeralOverlayTest, RepeatingTheSameHoldDoesNotRestartIt)
{
    overlay.fadeInAndHold (0.8f);
    tick (6);
    const auto midway = overlay.getAlpha();

    // The same target while a fade is running must neither reset the opacity nor restart the
    // timing.
    overlay.fadeInAndHold (0.8f);
    EXPECT_EQ (overlay.getAlpha(), midway);
    const auto total = 6 + tickUntilStopped();
    EXPECT_GE (total, 15);
    EXPECT_LE (total, 16) << "the running fade went on instead of starting again";

    // Another target restarts from where the opacity is now.
    overlay.fadeInAndHold (0.2f);
    EXPECT_NEAR (overlay.getAlpha(), 0.8f, 0.5f / 255.0f);
    // A step from 0.8 towards 0.2 covers 0.6 × (1/60) / 0.25 = 0.04 per tick, so one tick leaves
    // about 0.76.
    tick (1);
    EXPECT_NEAR (overlay.getAlpha(), 0.8f - 0.6f * (1.0f / 60.0f) / 0.25f, 1.0f / 255.0f);
    tickUntilStopped();
    EXPECT_NEAR (overlay.getAlpha(), 0.2f, 0.5f / 255.0f);
}

TEST_F (EphemeralOverlayTest, FadeOutAndHideFadesFromTheCurrentOpacity)
{
    overlay.fadeInAndHold (0.8f);
    tickUntilStopped();

    overlay.fadeOutAndHide();
    EXPECT_EQ (overlay.getMode(), EphemeralOverlay::hideMode);
    tick (1);
    // The fade-out starts from 0.8 and loses 1/15 of it per tick, giving about 0.7467 after one
    // tick.
    EXPECT_NEAR (overlay.getAlpha(), 0.8f * (1.0f - (1.0f / 60.0f) / 0.25f), 1.0f / 255.0f);
    tickUntilStopped();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
}

TEST_F (EphemeralOverlayTest, FadeOutOfAnInvisibleOrTransparentOverlayHidesAtOnce)
{
    // An overlay that is already hidden returns at once, without starting the timer.
    overlay.fadeOutAndHide();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());

    // Visible, but the alpha byte already 0.
    overlay.fadeInAndHold (0.001f);
    tickUntilStopped();
    ASSERT_TRUE (overlay.isVisible());
    overlay.fadeOutAndHide();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST_F (EphemeralOverlayTest, DoubleFlashPulsesTwiceThenHides)
{
    // 60 ms fade-in and 260 ms fade-out at 1/60 s per tick round up to 4 and 16 ticks. Two pulses
    // make 40 ticks.
    overlay.flash (60, 260, 0.4f, 2);

    struct Pulse { int inTicks = 0, outTicks = 0; float peak = 0.0f; };
    Pulse pulses[2];
    int ticks = 0;
    for (auto& pulse : pulses)
    {
        // Each pulse is split by phase, so the in and out tick counts are measured separately.
        while (overlay.getPhase() == EphemeralOverlay::fadingIn && overlay.isTimerRunning())
        {
            overlay.timerCallback();
            ++pulse.inTicks;
            pulse.peak = juce::jmax (pulse.peak, overlay.getAlpha());
        }
        while (overlay.getPhase() == EphemeralOverlay::fadingOut && overlay.isTimerRunning())
        {
            overlay.timerCallback();
            ++pulse.outTicks;
        }
        ticks += pulse.inTicks + pulse.outTicks;
        EXPECT_EQ (overlay.getAlpha(), 0.0f);
    }

    for (const auto& pulse : pulses)
    {
        EXPECT_EQ (pulse.inTicks, 4);
        EXPECT_EQ (pulse.outTicks, 16);
        EXPECT_NEAR (pulse.peak, 0.4f, 0.5f / 255.0f);
    }
    EXPECT_EQ (ticks, 40);
    EXPECT_FALSE (overlay.isTimerRunning());
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (EphemeralOverlayTest, ZeroFadeTimesCompleteOnTheFirstTick)
{
    // With zero fade times the first tick jumps to the peak and switches to fading out, and the
    // second tick hides the overlay.
    overlay.flash (0, 0, 0.5f, 1);
    overlay.timerCallback();
    EXPECT_NEAR (overlay.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_EQ (overlay.getPhase(), EphemeralOverlay::fadingOut);
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST_F (EphemeralOverlayTest, FillFollowsTheCornerSettings)
{
    overlay.setFillColour (juce::Colours::black);
    const auto cornerAlpha = [this]
    {
        // Painted without the component alpha, which only the animation sets.
        juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        juce::Graphics g (image);
        overlay.paint (g);
        // The image starts cleared, so pixel (0, 0) has alpha 0 under a rounded corner and 255
        // under a square one.
        return image.getPixelAt (0, 0).getAlpha();
    };

    EXPECT_EQ (cornerAlpha(), 0) << "rounded by default";
    overlay.setCornerRadius (0.0f);
    EXPECT_EQ (cornerAlpha(), 255);
    overlay.setCornerRadius (12.0f);
    overlay.setRoundedCorners (false, false, false, false);
    EXPECT_EQ (cornerAlpha(), 255);
    overlay.setRoundedCorners (false, true, false, false);
    EXPECT_EQ (cornerAlpha(), 255) << "top-left square, the others rounded";
}

//==============================================================================
// The panel paints itself as a default glass panel with 12 px corners, inside its own bounds.
TEST (InfoPanel, PaintsADarkGlassPanelWithinItsBounds)
{
    InfoPanel panel;
    panel.setSize (240, 288);

    // Painted into a larger picture: the shadows must not spill out of the panel.
    constexpr int margin = 40;
    // A 40 px margin on every side catches any shadow painted outside the panel.
    juce::Image image (juce::Image::ARGB, 240 + 2 * margin, 288 + 2 * margin, true);
    {
        juce::Graphics g (image);
        g.setOrigin (margin, margin);
        panel.paintEntireComponent (g, false);
    }
    // Maps panel coordinates to image coordinates, so negative values address the margin.
    const auto at = [&image] (int x, int y) { return image.getPixelAt (x + margin, y + margin); };

    // Points one pixel past each edge, and one diagonally beyond the bottom-right corner, must be
    // fully transparent.
    for (const auto& outside : { juce::Point<int> (-1, 100), juce::Point<int> (240, 100), juce::Point<int> (120, 288),
                                 juce::Point<int> (120, -1), juce::Point<int> (250, 300) })
        EXPECT_EQ (at (outside.x, outside.y).getAlpha(), 0) << outside.toString();

    EXPECT_EQ (at (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (at (1, 1).getAlpha(), 0) << "12 px corners leave the corner pixels clear";

    // Inside: a dark, mostly opaque fill; the border is lighter than the fill beside it.
    const auto middle = at (120, 144);
    // An alpha above 0xC0 (192 of 255) means mostly opaque.
    EXPECT_GT (middle.getAlpha(), 0xC0);
    EXPECT_LT (middle.getBrightness(), 0.12f);
    // Row 0 is the border and row 5 is the fill just inside it.
    EXPECT_GT (at (120, 0).getBrightness(), at (120, 5).getBrightness());

    // The top of the panel is lit by the highlight band, the bottom darkened by the shade band.
    EXPECT_GT (at (120, 10).getBrightness(), at (120, 277).getBrightness());
}
} // namespace
