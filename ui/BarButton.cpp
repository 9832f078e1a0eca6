/*
 * Implements BarButton's painting and its hover fade. The setters store style flags, corner
 * choices and colours, and most of them repaint. The mouse handlers call setHoverTarget, which
 * records a start time and a target; timerCallback then eases hoverAmount toward that target on
 * each tick, reading MorUI::nowMs. paintButton gets its colours from getBackgroundColourToPaint
 * and getTextColourToPaint, fills the shape and draws the text, then adds the outline, the focus
 * mark and, in the default style, a hover ring. A right press skips juce::Button, and
 * rightClickPending lets the matching mouseUp be dropped.
 */
#include "ui/BarButton.h"

#include "ui/UiClock.h"

namespace
{
const juce::Colour paletteBase { 0xFF2D2D2D };
const juce::Colour defaultBase { 0xFF4C4C4C };
const juce::Colour menuRest { 0xFF383838 };
const juce::Colour menuHover { 0xFF4C4C4C };
const juce::Colour paletteHoverDefault { 0xFFD368AC };
const juce::Colour lightTextColour { 0xFFF2F0E9 };
const juce::Colour darkTextColour { 0xFF1C1C1C };
const juce::Colour outlineColour { 0xFF1C1C1C };

const juce::Identifier hoverArgbProperty { "hoverARGB" };
const juce::Identifier isPresetDisplayProperty { "isPresetDisplay" };
const juce::Identifier menuHoverLockProperty { "menuHoverLock" };

// A hover amount at or below this counts as no hover, so a fade that has nearly reached 0 no
// longer tints the background or draws the ring.
constexpr float hoverVisibleAbove = 0.001f;
} // namespace

BarButton::BarButton (const juce::String& buttonName, const juce::Font& buttonFont)
    : juce::Button (buttonName), font (buttonFont)
{
}

BarButton::~BarButton()
{
    // Ends any running fade, so no tick reaches this button while it is being destroyed.
    stopTimer();
}

void BarButton::setCustomColours (juce::Colour background, juce::Colour textColour)
{
    customBackground = background;
    customText = textColour;
    hasCustomColours = true;
    repaint();
}

void BarButton::setPaletteStyle()
{
    paletteStyle = true;
}

void BarButton::setMenuItemStyle()
{
    menuItemStyle = true;
    repaint();
}

void BarButton::setHoverTintEnabled()
{
    hoverTintEnabled = true;
}

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

bool BarButton::getRoundedCorners (bool& topLeft, bool& topRight, bool& bottomLeft, bool& bottomRight) const
{
    topLeft = roundTopLeft;
    topRight = roundTopRight;
    bottomLeft = roundBottomLeft;
    bottomRight = roundBottomRight;
    return true;
}

bool BarButton::hasRoundedCorners() const noexcept
{
    // The rounded paths are used only with a positive radius and at least one corner turned on.
    // Otherwise every shape is a plain rectangle.
    return cornerRadius > 0.0f && (roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight);
}

void BarButton::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void BarButton::setActive (bool shouldBeActive)
{
    // An unchanged state returns early and causes no repaint.
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    repaint();
}

//==============================================================================
// The fade reads the replaceable clock rather than counting ticks, so a late or skipped timer
// tick never stretches it beyond 250 ms.
void BarButton::setHoverTarget (float target)
{
    // The fade starts from the current amount, so reversing it midway has no jump. Leaving at 0.4
    // fades from 0.4 to 0, and that still takes the full hoverFadeMs.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = MorUI::nowMs();
    // Calling startTimer again restarts a timer that is already running, so only one fade is ever
    // active.
    startTimer (16);
}

void BarButton::timerCallback()
{
    const auto elapsed = static_cast<float> (MorUI::nowMs() - hoverStartMs);
    // For example, 125 ms into a 250 ms fade gives t = 0.5. If elapsed time exceeds the fade
    // length, t is clamped to 1.
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / static_cast<float> (hoverFadeMs));
    // This is smoothstep easing. At t = 0.25 a fade from 0 to 1 gives 0.0625 × 2.5 ≈ 0.156, and at
    // t = 0.5 it gives exactly 0.5.
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * t * t * (3.0f - 2.0f * t);
    // At t = 1 the formula gives exactly hoverTo, so the fade stops on its target.
    if (t >= 1.0f)
        stopTimer();
    repaint();
}

//==============================================================================
bool BarButton::boolProperty (const juce::Identifier& name) const
{
    // A missing property reads as false.
    return static_cast<bool> (getProperties().getWithDefault (name, false));
}

void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // When menuHoverLock is set, the hover look stays after the pointer leaves, until the owner
    // fades it out.
    if (! boolProperty (menuHoverLockProperty))
        setHoverTarget (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Marks the press so the mouseUp that follows it is dropped.
        rightClickPending = true;
        setHoverTarget (1.0f);
        // A copy, so the handler may reassign onRightClick while it runs.
        if (auto handler = onRightClick)
            handler (e);
        return;
    }

    // Cleared so that a left press is never taken as the end of an earlier right press.
    rightClickPending = false;
    juce::Button::mouseDown (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    // The base button never saw the right press, so it is not given the release either.
    if (rightClickPending)
    {
        rightClickPending = false;
        return;
    }
    juce::Button::mouseUp (e);
}

bool BarButton::keyPressed (const juce::KeyPress& key)
{
    // Unless the owner asked for key clicks, keys travel on to the parent's key listeners: the
    // window's commands must work whichever button last took the focus.
    // Ctrl+Return stays the dialog's own confirming chord.
    const auto mods = key.getModifiers();
    // Shift is not in this list, so Shift+Return and Shift+Space still click.
    if (! clickedByKeys || ! isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    if (! key.isKeyCode (juce::KeyPress::returnKey) && ! key.isKeyCode (juce::KeyPress::spaceKey))
        return false;
    triggerClick();
    return true;
}

//==============================================================================
juce::Colour BarButton::getBackgroundColourToPaint() const
{
    // In palette style, the tint appears when setHoverTintEnabled was called or when the hoverARGB
    // property exists. The property's colour is used over the default. For example, a hover amount
    // of 0.5 gives the midpoint between the base and the hover colour.
    if (paletteStyle)
    {
        const auto base = hasCustomColours ? customBackground : paletteBase;
        const auto* hoverProperty = getProperties().getVarPointer (hoverArgbProperty);
        // The property holds an int. Converting it to uint32 keeps all 32 ARGB bits, including an
        // alpha byte that makes the int negative.
        const auto hoverColour = hoverProperty != nullptr
                                     ? juce::Colour (static_cast<juce::uint32> (static_cast<int> (*hoverProperty)))
                                     : paletteHoverDefault;
        if ((hoverTintEnabled || hoverProperty != nullptr) && hoverAmount > hoverVisibleAbove)
            return base.interpolatedWith (hoverColour, juce::jlimit (0.0f, 1.0f, hoverAmount));
        return base;
    }

    if (menuItemStyle)
    {
        // A disabled menu row stays at its resting colour whatever the hover amount.
        const auto t = isEnabled() ? juce::jlimit (0.0f, 1.0f, hoverAmount) : 0.0f;
        return menuRest.interpolatedWith (menuHover, t);
    }

    return defaultBase;
}

juce::Colour BarButton::getTextColourToPaint() const
{
    if (paletteStyle)
    {
        // lightText forces white text. Otherwise the custom text colour is used if one was set,
        // and white if not.
        if (lightText)
            return juce::Colours::white;
        return hasCustomColours ? customText : juce::Colours::white;
    }

    // The text is light when the button is toggled on, active or set to light text. A disabled
    // menu row always has dark text.
    const auto lit = getToggleState() || active || lightText;
    if (menuItemStyle)
        return isEnabled() && lit ? lightTextColour : darkTextColour;
    return lit ? lightTextColour : darkTextColour;
}

juce::Path BarButton::roundedPath (juce::Rectangle<float> area, float radius) const
{
    juce::Path path;
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                              roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    return path;
}

juce::Path BarButton::insetShape (float inset) const
{
    // The area is shrunk by the inset on every side, and its size is clamped at zero. The radius
    // shrinks by the same amount, so the curves stay concentric. Inset 1 on a 100×30 button with
    // radius 12 gives (1,1,98,28) with radius 11.
    const auto size = 2.0f * inset;
    const juce::Rectangle<float> area (inset, inset, juce::jmax (0.0f, (float) getWidth() - size),
                                       juce::jmax (0.0f, (float) getHeight() - size));
    if (hasRoundedCorners())
        return roundedPath (area, juce::jmax (0.0f, cornerRadius - inset));
    juce::Path path;
    path.addRectangle (area);
    return path;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (getBackgroundColourToPaint());
    if (hasRoundedCorners())
        g.fillPath (roundedPath (bounds, cornerRadius));
    else
        g.fillRect (bounds);

    // Leaves a 1 px margin at the left and right.
    juce::Rectangle<int> textArea (1, 0, juce::jmax (0, w - 2), juce::jmax (0, h));
    auto textJustification = justification;
    // The preset display always centres its text and ignores the indent.
    if (boolProperty (isPresetDisplayProperty))
    {
        textJustification = juce::Justification::centred;
    }
    else if (textIndent > 0)
    {
        textArea.setX (1 + textIndent);
        // The indent is taken off both sides. With w = 100 and indent 10, x is 11 and the width is
        // 88 − 10 = 78, so the text runs from 11 to 89, with 11 px left on each side.
        textArea.setWidth (juce::jmax (0, juce::jmax (0, w - 2 - textIndent) - textIndent));
    }
    g.setColour (getTextColourToPaint());
    g.setFont (font);
    g.drawText (getButtonText(), textArea, textJustification, true);

    // The outline is drawn after the text so that it lies on top. A 2 px stroke centred 1 px
    // inside the edge covers the outer 2 px.
    if (outlineVisible)
    {
        g.setColour (outlineColour);
        g.strokePath (insetShape (1.0f), juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // hasKeyboardFocus (false) is true only when the button itself holds the focus, not one of its
    // children.
    if (hasKeyboardFocus (false))
        if (auto* mark = dynamic_cast<BarButtonFocusMark*> (&getLookAndFeel()))
            mark->drawBarButtonFocusMark (g, *this, insetShape (1.0f));

    // In the default style, hover shows as a 1 px white ring whose alpha is the hover amount. The
    // palette and menu styles show hover in their background instead.
    if (! paletteStyle && ! menuItemStyle && hoverAmount > hoverVisibleAbove)
    {
        // The half-pixel offset and the one-pixel-smaller size put the 1 px stroke on pixel
        // centres inside the bounds. The radius drops by 0.5 to match.
        const juce::Rectangle<float> area (0.5f, 0.5f, static_cast<float> (juce::jmax (0, w - 1)),
                                           static_cast<float> (juce::jmax (0, h - 1)));
        g.setColour (juce::Colours::white.withAlpha (hoverAmount));
        if (hasRoundedCorners())
            g.strokePath (roundedPath (area, juce::jmax (0.0f, cornerRadius - 0.5f)), juce::PathStrokeType (1.0f));
        else
            g.drawRect (area, 1.0f);
    }
}
