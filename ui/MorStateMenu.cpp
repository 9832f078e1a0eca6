/*
 * Builds the four-row A/B slot menu as BarButtons stacked top to bottom, each wired to a caller's
 * action followed by the shared afterClick hook. The constructor styles every row through
 * setupItem, and resized lays the rows out in the fixed title, copy, paste, reset order at
 * rowHeight each.
 */
#include "ui/MorStateMenu.h"

#include "ui/EmbeddedFonts.h"

namespace MorDialog
{
namespace
{
juce::Font rowFont()
{
    return juce::Font (makeMontserratMediumFontNoFallback (18.0f));
}
} // namespace

MorStateMenu::MorStateMenu (const juce::String& title, bool pasteEnabled,
                            std::function<void()> onTitle, std::function<void()> onCopy, std::function<void()> onPaste,
                            std::function<void()> onReset, std::function<void()> afterClickCallback)
    : titleButton (title, rowFont()),
      copyButton ("Copy state", rowFont()),
      pasteButton ("Paste state", rowFont()),
      resetButton ("Reset to default", rowFont()),
      afterClick (std::move (afterClickCallback))
{
    setOpaque (false);

    // Only the title row rounds its top corners and only the reset row its bottom ones; the two
    // middle rows stay square, so the four rows read as one rounded block.
    setupItem (titleButton, std::move (onTitle), true, true, false, false);
    setupItem (copyButton, std::move (onCopy), false, false, false, false);
    setupItem (pasteButton, std::move (onPaste), false, false, false, false);
    setupItem (resetButton, std::move (onReset), false, false, true, true);

    // Paste is the only row whose enabled state the caller sets; the other three are always
    // clickable.
    pasteButton.setEnabled (pasteEnabled);
}

void MorStateMenu::setupItem (BarButton& button, std::function<void()> callback,
                              bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    addAndMakeVisible (button);
    button.setOutlineVisible (false);
    button.setLightText (true);
    button.setTextJustification (juce::Justification::centredLeft);
    button.setTextIndent (16);
    button.setMenuItemStyle();
    button.setCornerRadius (12.0f);
    button.setRoundedCorners (topLeft, topRight, bottomLeft, bottomRight);

    button.onClick = [safeMenu = juce::Component::SafePointer<MorStateMenu> (this), rowCallback = std::move (callback)]
    {
        // The row's callback may delete the menu, and with it this button and this very handler:
        // everything needed afterwards is copied out of the captures first.
        auto menu = safeMenu;
        auto run = rowCallback;

        if (run)
            run();

        // afterClick is read through the menu that is still alive, not captured by value, so
        // nothing runs once the row's callback has deleted the menu.
        if (auto* stillThere = menu.getComponent())
            if (auto after = stillThere->afterClick)
                after();
    };
}

void MorStateMenu::resized()
{
    auto remaining = getLocalBounds();
    // Each row takes rowHeight from the top, or whatever height is left when the menu is shorter:
    // at menuHeight 128 the four rows fill it exactly, while a 100-pixel menu gives rows of 32,
    // 32, 32 and 4.
    for (auto* row : { &titleButton, &copyButton, &pasteButton, &resetButton })
        row->setBounds (remaining.removeFromTop (juce::jmin (remaining.getHeight(), rowHeight)));
}
} // namespace MorDialog
