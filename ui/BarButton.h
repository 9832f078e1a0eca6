#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The one text button of the interface: the top bar, the panel toggles and links, the dialog
// buttons and the rows of the A/B state menu. It paints itself in one of three colour styles
// (palette, menu item, default), with per-corner rounding, an optional dark outline and a
// hover amount that fades over 250 ms. A right-button press goes to onRightClick and never
// reaches the base button, so it neither clicks nor toggles.
//
// Component properties the owner may set:
//   "hoverARGB"       (int, ARGB)  palette style: the hover colour; its presence turns the tint on
//   "isPresetDisplay" (bool)       text centred and not indented
//   "menuHoverLock"   (bool)       leaving the button keeps the hover look
class BarButton;

// A look-and-feel that shows which button holds the keyboard focus implements this; a BarButton
// drawn through any other look-and-feel shows no focus mark.
class BarButtonFocusMark
{
public:
    virtual ~BarButtonFocusMark() = default;
    // ring runs 1 px inside the button's edge, with the button's corner radius and rounded corners.
    virtual void drawBarButtonFocusMark (juce::Graphics& g, BarButton& button, const juce::Path& ring) = 0;
};

class BarButton : public juce::Button,
                  public juce::Timer
{
public:
    BarButton (const juce::String& buttonName, const juce::Font& buttonFont);
    ~BarButton() override;

    // Called on a right-button press instead of the normal press.
    std::function<void (const juce::MouseEvent&)> onRightClick;

    void setCustomColours (juce::Colour background, juce::Colour textColour);
    void setPaletteStyle();
    void setMenuItemStyle();
    void setHoverTintEnabled();

    void setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    bool getRoundedCorners (bool& topLeft, bool& topRight, bool& bottomLeft, bool& bottomRight) const;
    bool hasRoundedCorners() const noexcept;
    void setCornerRadius (float radius);
    float getCornerRadius() const noexcept { return cornerRadius; }

    void setOutlineVisible (bool shouldBeVisible) noexcept { outlineVisible = shouldBeVisible; }
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }
    void setLightText (bool shouldBeLight) noexcept { lightText = shouldBeLight; }
    void setTextJustification (juce::Justification j) noexcept { justification = j; }
    void setTextIndent (int pixels) noexcept { textIndent = pixels; }
    // Off by default, so every key reaches the window's commands whichever button holds the
    // focus; a dialog's buttons turn it on, so Return or Space clicks the button the user chose.
    void setClickedByKeys (bool shouldClick) noexcept { clickedByKeys = shouldClick; }

    void setFont (const juce::Font& newFont) { font = newFont; }
    const juce::Font& getFont() const noexcept { return font; }

    // Starts a fade of the hover amount toward target (0..1) from wherever it is now.
    void setHoverTarget (float target);
    void fadeHoverIn() { setHoverTarget (1.0f); }
    void fadeHoverOut() { setHoverTarget (0.0f); }
    float getHoverAmount() const noexcept { return hoverAmount; }

    // The colours the next paint uses, from the style, the state and the hover amount.
    juce::Colour getBackgroundColourToPaint() const;
    juce::Colour getTextColourToPaint() const;

    static constexpr int hoverFadeMs = 250;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // One step of the hover fade; the timer calls it every 16 ms while a fade runs.
    void timerCallback() override;

private:
    juce::Path roundedPath (juce::Rectangle<float> area, float radius) const;
    // The button's outline drawn inset pixels inside its edge.
    juce::Path insetShape (float inset) const;
    bool boolProperty (const juce::Identifier& name) const;

    juce::Font font;
    bool active = false;
    bool outlineVisible = false;
    bool lightText = false;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    bool paletteStyle = false;
    bool menuItemStyle = false;
    bool hoverTintEnabled = false;
    bool hasCustomColours = false;
    juce::Colour customBackground { 0x00000000 };
    juce::Colour customText { 0x00000000 };
    bool rightClickPending = false;
    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    juce::Justification justification { juce::Justification::centred };
    int textIndent = 0;
    bool clickedByKeys = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
