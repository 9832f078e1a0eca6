/*
 * Tests BarButton's hover fade, colours, corners, text indent and input handling. A fixture
 * replaces the UI clock with a counter the test sets, and each step of a fade is a timer tick
 * delivered by hand at a chosen time, so amounts can be checked exactly against smoothstep values.
 * Colours are checked by painting the button to an image and reading single pixels with a small
 * per-channel tolerance. A second fixture puts the button in a holder on a desktop window and
 * sends mouse and key events through its peer.
 */
#include "support/DesktopWindow.h"
#include "ui/BarButton.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

namespace
{
constexpr int buttonWidth = 120;
constexpr int buttonHeight = 34;

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // Each of the four channels may differ by up to tolerance; a tolerance of 0 demands an exact
    // match.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

juce::Image paintedImage (juce::Component& c)
{
    // The snapshot is taken at scale 1, so image pixels match the button's own coordinates.
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// A button under a fake clock; the fade only moves when the test moves the clock and ticks.
struct BarButtonFixture : ::testing::Test
{
    juce::uint32 now = 10000;
    // The clock reads now, so time moves only when advanceTo sets it.
    MorUI::ScopedTestClock clock { [this] { return now; } };
    BarButton button { "button", juce::Font (15.0f) };

    BarButtonFixture() { button.setSize (buttonWidth, buttonHeight); }

    // The clock is set to start plus msSinceStart and one timer tick is delivered, so the fade is
    // computed exactly at that moment.
    void advanceTo (juce::uint32 msSinceStart, juce::uint32 start)
    {
        now = start + msSinceStart;
        button.timerCallback();
    }

    void hoverFully()
    {
        const auto start = now;
        button.setHoverTarget (1.0f);
        advanceTo (BarButton::hoverFadeMs, start);
    }

    // The background where no text and no outline reach.
    juce::Colour backgroundPixel() { return paintedImage (button).getPixelAt (buttonWidth / 2, 3); }
};

TEST_F (BarButtonFixture, HoverFadesOver250msWithSmoothstep)
{
    const auto start = now;
    button.setHoverTarget (1.0f);
    EXPECT_TRUE (button.isTimerRunning());

    // Smoothstep 3t² - 2t³ over 250 ms: at 50 ms t is 0.2, giving 0.12 - 0.016 = 0.104; at 200 ms
    // t is 0.8, giving 0.896; at 249 ms about 0.99995.
    const struct { juce::uint32 ms; float amount; } steps[] = {
        { 0, 0.0f }, { 50, 0.104f }, { 125, 0.5f }, { 200, 0.896f }, { 249, 0.99995f }, { 250, 1.0f },
    };
    for (const auto& step : steps)
    {
        advanceTo (step.ms, start);
        EXPECT_NEAR (button.getHoverAmount(), step.amount, 1.0e-3f) << step.ms << " ms";
    }
    EXPECT_FALSE (button.isTimerRunning()) << "the timer runs only while a fade is in progress";

    // A late tick never overshoots.
    advanceTo (900, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 1.0f);
}

TEST_F (BarButtonFixture, ANewTargetRestartsTheFadeFromTheCurrentAmount)
{
    auto start = now;
    button.setHoverTarget (1.0f);
    advanceTo (125, start);
    ASSERT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-3f);

    start = now;
    button.setHoverTarget (0.0f);
    advanceTo (0, start);
    EXPECT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-3f) << "no jump when the direction changes";
    advanceTo (125, start);
    // The new fade starts from 0.5 and heads for 0, so halfway through it is 0.5 - 0.5 × 0.5 =
    // 0.25.
    EXPECT_NEAR (button.getHoverAmount(), 0.25f, 1.0e-3f);
    advanceTo (250, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);

    button.setHoverTarget (7.0f);
    advanceTo (250, now);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 1.0f) << "targets are clamped to 0..1";
}

TEST_F (BarButtonFixture, PaletteStyleColours)
{
    button.setPaletteStyle();
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF2D2D2D)));
    EXPECT_EQ (button.getTextColourToPaint(), juce::Colours::white);

    // Without the "hoverARGB" property and without the flag there is no tint at all.
    hoverFully();
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF2D2D2D)));

    // The property alone turns the tint on.
    button.getProperties().set ("hoverARGB", (int) 0xFFF07B5F);
    // The hover amount is already 1, so the tint shows in full at once, with no new fade.
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFFF07B5F)));

    // Half way through a fade the colour is half way too.
    auto start = now;
    button.setHoverTarget (0.0f);
    advanceTo (125, start);
    // Smoothstep at 125 of 250 ms is 0.5, so the background is the midpoint between the rest
    // colour and the tint.
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF2D2D2D).interpolatedWith (juce::Colour (0xFFF07B5F), 0.5f)));

    button.setCustomColours (juce::Colour (0xFFEC5A37), juce::Colour (0xFF101010));
    advanceTo (250, start);
    // With the hover faded to 0 the background is the first custom colour, and the text takes the
    // second.
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFFEC5A37)));
    EXPECT_EQ (button.getTextColourToPaint(), juce::Colour (0xFF101010));
    button.setLightText (true);
    EXPECT_EQ (button.getTextColourToPaint(), juce::Colours::white) << "light text is white in the palette style";
}

TEST_F (BarButtonFixture, PaletteTintFlagUsesThePinkHoverWhenNoPropertyIsSet)
{
    button.setPaletteStyle();
    button.setHoverTintEnabled();
    hoverFully();
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFFD368AC)));
}

TEST_F (BarButtonFixture, MenuItemStyleColours)
{
    button.setMenuItemStyle();
    // Menu-item style: dark grey at rest with dark text. A full hover raises the background to
    // 4C4C4C.
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF383838)));
    EXPECT_EQ (button.getTextColourToPaint(), juce::Colour (0xFF1C1C1C));

    hoverFully();
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF4C4C4C)));

    // Each row sets just one of toggle, active and light text, and each one alone must light the
    // text.
    const struct { bool toggle, active, light; } lit[] = { { true, false, false }, { false, true, false }, { false, false, true } };
    for (const auto& c : lit)
    {
        button.setToggleState (c.toggle, juce::dontSendNotification);
        button.setActive (c.active);
        button.setLightText (c.light);
        EXPECT_EQ (button.getTextColourToPaint(), juce::Colour (0xFFF2F0E9));

        // Disabled: rest colour and dark text whatever the hover, the toggle state or active say.
        button.setEnabled (false);
        EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF383838)));
        EXPECT_EQ (button.getTextColourToPaint(), juce::Colour (0xFF1C1C1C));
        button.setEnabled (true);
    }
}

TEST_F (BarButtonFixture, DefaultStyleDrawsAWhiteHoverOutlineAtTheHoverAlpha)
{
    button.setRoundedCorners (false, false, false, false);
    // In the default style the rest colour fills both the face and the edge pixel.
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF4C4C4C)));
    EXPECT_TRUE (coloursMatch (paintedImage (button).getPixelAt (0, buttonHeight / 2), juce::Colour (0xFF4C4C4C)));

    // The 1 px line straddles the edge pixels, so they carry a share of its alpha: the edge grows
    // lighter with the hover amount while the face keeps its colour.
    const auto edge = [this] { return paintedImage (button).getPixelAt (0, buttonHeight / 2).getBrightness(); };
    const auto start = now;
    button.setHoverTarget (1.0f);
    advanceTo (125, start);
    const auto halfWay = edge();
    // Halfway through the fade the edge must be clearly brighter than the face colour.
    EXPECT_GT (halfWay, juce::Colour (0xFF4C4C4C).getBrightness() + 0.05f);
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF4C4C4C))) << "no hover tint in the default style";
    advanceTo (250, start);
    EXPECT_GT (edge(), halfWay + 0.05f);

    button.setActive (true);
    EXPECT_EQ (button.getTextColourToPaint(), juce::Colour (0xFFF2F0E9));
}

TEST_F (BarButtonFixture, CornersAndOutline)
{
    button.setMenuItemStyle();
    const auto corner = [this] { return paintedImage (button).getPixelAt (0, 0); };

    // The corner pixel is fully transparent because the corner is rounded.
    EXPECT_EQ (corner().getAlpha(), 0) << "rounded by default";
    EXPECT_TRUE (button.hasRoundedCorners());

    // The first flag is top-left and the second top-right: only the corner turned off is drawn
    // square.
    button.setRoundedCorners (false, true, true, true);
    EXPECT_TRUE (coloursMatch (corner(), juce::Colour (0xFF383838))) << "top-left square";
    EXPECT_EQ (paintedImage (button).getPixelAt (buttonWidth - 1, 0).getAlpha(), 0) << "top-right still rounded";

    button.setRoundedCorners (true, true, true, true);
    button.setCornerRadius (0.0f);
    // A radius of 0 counts as no rounding even with all four flags set, and all flags off counts
    // as none whatever the radius.
    EXPECT_FALSE (button.hasRoundedCorners());
    EXPECT_TRUE (coloursMatch (corner(), juce::Colour (0xFF383838)));

    button.setCornerRadius (12.0f);
    button.setRoundedCorners (false, false, false, false);
    EXPECT_FALSE (button.hasRoundedCorners());
    EXPECT_TRUE (coloursMatch (corner(), juce::Colour (0xFF383838)));

    bool tl = true, tr = true, bl = true, br = true;
    // The call returns true and fills all four flags even though none of the corners is rounded.
    EXPECT_TRUE (button.getRoundedCorners (tl, tr, bl, br));
    EXPECT_FALSE (tl || tr || bl || br);

    button.setOutlineVisible (true);
    // With the outline on, the pixel one in from the edge takes the outline colour while the face
    // keeps its own.
    EXPECT_TRUE (coloursMatch (paintedImage (button).getPixelAt (1, buttonHeight / 2), juce::Colour (0xFF1C1C1C)));
    EXPECT_TRUE (coloursMatch (backgroundPixel(), juce::Colour (0xFF383838))) << "the outline stays at the edge";
}

TEST_F (BarButtonFixture, ButtonNarrowerThanItsIndentsShowsNoText)
{
    button.setMenuItemStyle();
    button.setLightText (true);
    button.setButtonText ("WWWW");
    button.setRoundedCorners (false, false, false, false);
    button.setSize (21, buttonHeight);
    button.setTextIndent (10);

    const auto image = paintedImage (button);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_TRUE (coloursMatch (image.getPixelAt (x, y), juce::Colour (0xFF383838), 0)) << x << "," << y;

    button.setTextIndent (0);
    bool anyText = false;
    const auto withText = paintedImage (button);
    for (int x = 0; x < withText.getWidth(); ++x)
        anyText = anyText || withText.getPixelAt (x, buttonHeight / 2).getBrightness() > 0.5f;
    EXPECT_TRUE (anyText) << "the same button without an indent does show its text";
}

//==============================================================================
// Mouse and keys arrive through the window's peer, as a host's do.
struct BarButtonOnDesktop : BarButtonFixture
{
    // The holder records every key it is sent and consumes it, so a key the button passes on
    // appears here.
    struct Holder : juce::Component
    {
        juce::Array<int> keysSeen;
        bool keyPressed (const juce::KeyPress& key) override
        {
            keysSeen.add (key.getKeyCode());
            return true;
        }
    };

    Holder holder;
    int clicks = 0;
    int rightClicks = 0;

    BarButtonOnDesktop()
    {
        holder.setSize (200, 100);
        holder.addAndMakeVisible (button);
        button.setTopLeftPosition (40, 30);
        button.setClickingTogglesState (true);
        button.onClick = [this] { ++clicks; };
    }

    void send (juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys mods)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }

    // The button spans 40..160 by 30..64 in the holder, so (80, 45) is on it and (10, 10) is not.
    const juce::Point<float> inside { 80.0f, 45.0f };
    const juce::Point<float> outside { 10.0f, 10.0f };

    // The pointer moves in with no button held before the press and the release, so the button
    // sees the mouse enter first.
    void click (juce::ComponentPeer& peer, juce::ModifierKeys mouseButton)
    {
        send (peer, inside, {});
        send (peer, inside, mouseButton);
        send (peer, inside, {});
    }
};

TEST_F (BarButtonOnDesktop, RightPressCallsTheHandlerInsteadOfClicking)
{
    const vyxtest::DesktopWindow window (holder);
    ASSERT_NE (window.peer(), nullptr);
    button.onRightClick = [this] (const juce::MouseEvent& e)
    {
        EXPECT_TRUE (e.mods.isRightButtonDown());
        ++rightClicks;
    };

    click (*window.peer(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    // The right press went to the handler alone, so the toggle state did not change.
    EXPECT_FALSE (button.getToggleState());

    click (*window.peer(), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1) << "a left click right after it behaves normally";
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (rightClicks, 1);
}

TEST_F (BarButtonOnDesktop, RightPressWithoutHandlerOnlyFadesTheHoverIn)
{
    const vyxtest::DesktopWindow window (holder);
    ASSERT_NE (window.peer(), nullptr);

    // The pointer enters first; start is taken after the enter, so a full 250 ms from it must
    // complete the hover fade-in.
    send (*window.peer(), inside, {});
    const auto start = now;
    send (*window.peer(), inside, juce::ModifierKeys::rightButtonModifier);
    send (*window.peer(), inside, {});
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    advanceTo (250, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 1.0f);
}

TEST_F (BarButtonOnDesktop, MenuHoverLockKeepsTheHoverOnExit)
{
    const vyxtest::DesktopWindow window (holder);
    ASSERT_NE (window.peer(), nullptr);

    auto start = now;
    send (*window.peer(), inside, {});
    advanceTo (250, start);
    ASSERT_FLOAT_EQ (button.getHoverAmount(), 1.0f);

    // While the lock is set, leaving the button must not fade its hover out.
    button.getProperties().set ("menuHoverLock", true);
    start = now;
    send (*window.peer(), outside, {});
    advanceTo (250, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 1.0f);

    // Once the owner clears the lock it fades the hover out itself.
    button.getProperties().set ("menuHoverLock", false);
    start = now;
    button.fadeHoverOut();
    advanceTo (250, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f);

    start = now;
    send (*window.peer(), inside, {});
    send (*window.peer(), outside, {});
    advanceTo (250, start);
    EXPECT_FLOAT_EQ (button.getHoverAmount(), 0.0f) << "without the lock, leaving fades the hover out";
}

TEST_F (BarButtonOnDesktop, ReturnAndSpaceGoOnToTheParent)
{
    const vyxtest::DesktopWindow window (holder);
    ASSERT_NE (window.peer(), nullptr);
    button.grabKeyboardFocus();
    // The keys are sent only once the message loop has given the button focus.
    ASSERT_TRUE (vyxtest::runMessageLoopUntil ([this] { return button.hasKeyboardFocus (false); }));

    window.peer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    window.peer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    // Both keys reach the holder in order, and the button neither clicks nor toggles.
    EXPECT_EQ (holder.keysSeen, (juce::Array<int> { juce::KeyPress::returnKey, juce::KeyPress::spaceKey }));
}
} // namespace
