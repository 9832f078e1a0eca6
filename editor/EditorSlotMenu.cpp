/*
 * Opens the copy, paste and reset menu for one of the two state slots as an overlay callout just
 * above its anchor, fading in. Before it opens, it closes the info panel, any state menu already
 * showing and the preset menu, so these never stack. Each row's callback acts on the processor;
 * only when that succeeds does it resync the editor's view of the affected slot and flash that
 * slot's button. The callout is kept in stateMenuCallout, with the editor listening to it, and
 * restackOverlays runs last.
 */
#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/StateClipboard.h"
#include "ui/MorStateMenu.h"

void CindervaleVYXAudioProcessorEditor::showStateMenu (int slot, juce::Component& anchor)
{
    if (closing)
        return;

    // Clamped to 0 or 1 so that 1 - s is always the other slot: slot 5 becomes 1, whose other slot
    // is 0.
    const int s = juce::jlimit (0, 1, slot);
    closeInfoPanelForMenu();

    if (auto* open = stateMenuCallout.getComponent(); open != nullptr && open->isShowing())
        closeStateMenu();

    if (presetMenuCallout != nullptr)
    {
        // The pointer is cleared here as well, so later checks find no preset menu open.
        closePresetMenu();
        presetMenuCallout = nullptr;
    }

    // Checked now, and again by the paste itself: another instance may copy while the menu is open.
    const bool pasteEnabled = canPasteClipboard (audioProcessor);

    // The callbacks hold the editor weakly and only take values: the menu calls them from its
    // row's click handler, and nothing here deletes the menu synchronously (closing it only hides
    // it and leaves the deletion to JUCE's next message).
    using SafeEditor = juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor>;
    const SafeEditor safe (this);

    auto copyToOther = [safe, s] {
        // Copying to the other slot changes that slot, so it is the other slot that is resynced
        // and flashed.
        if (auto* editor = safe.getComponent())
            if (editor->audioProcessor.copySlot (s, 1 - s))
            {
                editor->syncSlotFromProcessor (1 - s);
                editor->flashSlotButton (1 - s);
            }
    };
    auto copy = [safe, s] {
        if (auto* editor = safe.getComponent())
            if (copySlotToClipboard (editor->audioProcessor, s))
                editor->flashSlotButton (s);
    };
    auto paste = [safe, s] {
        if (auto* editor = safe.getComponent())
            if (pasteClipboardToSlot (editor->audioProcessor, s))
            {
                editor->syncSlotFromProcessor (s);
                editor->flashSlotButton (s);
            }
    };
    auto reset = [safe, s] {
        if (auto* editor = safe.getComponent())
            if (editor->audioProcessor.resetSlotToDefault (s))
            {
                editor->syncSlotFromProcessor (s);
                editor->flashSlotButton (s);
            }
    };
    auto dismissed = [safe] {
        if (auto* editor = safe.getComponent())
            editor->closeStateMenu();
    };

    // The first row's title names the direction: for slot 0 it reads "Copy A to B".
    auto menu = std::make_unique<MorDialog::MorStateMenu> (s == 0 ? "Copy A to B" : "Copy B to A", pasteEnabled,
                                                           std::move (copyToOther), std::move (copy), std::move (paste),
                                                           std::move (reset), std::move (dismissed));
    menu->setSize (MorDialog::MorStateMenu::menuWidth, MorDialog::MorStateMenu::menuHeight);

    // The anchor's bounds in editor coordinates, raised by 12 pixels because the arrow is hidden.
    const auto target = getLocalArea (&anchor, anchor.getLocalBounds()).translated (0, -12);
    auto& box = MorUI::OverlayCallOutBox::launch (std::move (menu), target, *this);

    // The editor's callout look-and-feel is set only when one exists and the box does not already
    // use it.
    if (calloutLookAndFeel != nullptr && &box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);

    // Starting from alpha 0 makes the 250 ms fade begin from invisible.
    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 250);

    // Remembered so that the next call can detect the open menu and close it first.
    stateMenuCallout = &box;
    restackOverlays();
}
