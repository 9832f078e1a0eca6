/*
 * Gives tests reach into the editor's private members, through static accessors that take the
 * editor by reference. Controls come back as references, dialog and menu boxes as pointers, and
 * the editor's atomic mirrors as values loaded at the moment of the call. The free functions in
 * vyxtest build an editor from a processor and read the preset display's text.
 */
#pragma once

#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/MessageLoop.h"

#include <memory>

// The tests' view of the editor's private state (the editor names this struct its friend).
struct EditorInternals
{
    using Editor = CindervaleVYXAudioProcessorEditor;

    static juce::Component& infoPanel (Editor& e) { return e.infoPanel; }
    static juce::Component& advancedPanel (Editor& e) { return e.advancedPanel; }
    static juce::Component& hiddenPanel (Editor& e) { return e.hiddenPanel; }
    static InfoPanelClickAwayOverlay& infoClickAway (Editor& e) { return e.infoClickAway; }
    static juce::Button& infoHitbox (Editor& e) { return e.infoHitbox; }
    static BarButton& advancedButton (Editor& e) { return e.advancedButton; }
    static BarButton& bypassButton (Editor& e) { return e.bypassButton; }
    static BarButton& presetDisplay (Editor& e) { return e.presetDisplay; }
    // Slot 0 is slot A, and every other value is slot B, so both 1 and 2 give slotBButton.
    static BarButton& slotButton (Editor& e, int slot) { return slot == 0 ? e.slotAButton : e.slotBButton; }
    static BarButton& trafoButton (Editor& e) { return e.trafoButton; }
    static BarButton& toneOrderButton (Editor& e) { return e.toneOrderButton; }
    static BarButton& clipModeButton (Editor& e) { return e.clipModeButton; }
    static BarButton& shortcutsButton (Editor& e) { return e.shortcutsButton; }
    static InteractiveSlider& knob (Editor& e, const juce::String& id)
    {
        // Searches the ten knobs in this order for a component ID equal to id, and returns the
        // first match.
        for (auto* k : { &e.tubeMixKnob, &e.tapeMixKnob, &e.inputGainKnob, &e.toneTiltKnob, &e.outputGainKnob,
                         &e.lowCutKnob, &e.globalMixKnob, &e.highCutKnob, &e.v3AmountKnob, &e.trafoDriveKnob })
            if (k->getComponentID() == id)
                return *k;
        // An ID that matches no knob asserts where assertions are kept, then returns the tube mix
        // knob so the caller still gets a reference.
        jassertfalse;
        return e.tubeMixKnob;
    }
    static EphemeralOverlay& bypassDimmer (Editor& e) { return e.bypassDimmer; }
    static juce::ComponentAnimator& animator (Editor& e) { return e.animator; }

    static int dialogCount (Editor& e) { return e.dialogCount; }
    // The host is held through a safe pointer, so this is null once that component has been
    // deleted.
    static juce::Component* topDialogHost (Editor& e) { return e.topDialogHost.getComponent(); }
    static juce::String slotName (Editor& e, int slot) { return e.slotNameMirror[slot]; }
    static bool slotModified (Editor& e, int slot) { return e.slotModifiedMirror[slot].load(); }
    static bool slotHasBaseline (Editor& e, int slot) { return e.slotHasBaselineMirror[slot].load(); }
    static float slotBaseline (Editor& e, int slot, int k) { return e.slotBaselineMirror[slot][k].load(); }
    // Returns the atomic itself, not a loaded value, so a test can also store a time into it.
    static std::atomic<juce::uint32>& holdOffUntil (Editor& e) { return e.holdOffUntil; }
    static juce::uint32 presetMenuReopenBlockedUntil (Editor& e) { return e.presetMenuReopenBlockedUntil.load(); }
    static bool displayPending (Editor& e) { return e.displayPending.load(); }

    static BarButton& prevPresetButton (Editor& e) { return e.prevPresetButton; }
    static BarButton& nextPresetButton (Editor& e) { return e.nextPresetButton; }
    // Null while no browser call-out exists, or once JUCE has deleted it.
    static juce::CallOutBox* presetMenuBox (Editor& e) { return e.presetMenuCallout.getComponent(); }
    // Waits as long as a condition may take for the reading in progress and takes its list.
    static bool waitForPresetList (Editor& e) { return e.presetListReader.finishWithin (vyxtest::conditionTimeoutMs); }
    static bool presetListRead (Editor& e) { return e.presetEntriesScanned; }
    static juce::CallOutBox* stateMenuBox (Editor& e) { return e.stateMenuCallout.getComponent(); }
    static EphemeralOverlay& clickFlashOverlay (Editor& e) { return e.clickFlashOverlay; }
    static FolderExpansionMap& folderExpansion (Editor& e) { return e.folderExpansion; }
    // The number of the editor's delayed calls that have not run yet.
    static int pendingDelayedCalls (Editor& e) { return e.delayedCalls.pendingCount(); }
    static const std::vector<PresetEntry>& presetEntries (Editor& e) { return e.presetEntries; }
    // The rows the browser opens with now.
    static PresetBrowserRows browserRows (Editor& e) { return e.currentPresetBrowserRows(); }
    // One tick of the editor's poller, as its timer would run it.
    static void tickPoller (Editor& e) { e.poller.timerCallback(); }
};

namespace vyxtest
{
// The caller owns the editor; the pointer is null when createEditor returns something other than
// this editor class.
inline std::unique_ptr<CindervaleVYXAudioProcessorEditor> openEditor (CindervaleVYXAudioProcessor& processor)
{
    return std::unique_ptr<CindervaleVYXAudioProcessorEditor> (
        dynamic_cast<CindervaleVYXAudioProcessorEditor*> (processor.createEditor()));
}

// The text the preset display shows.
inline juce::String displayText (CindervaleVYXAudioProcessorEditor& editor)
{
    // Reads the text straight from the presetDisplay button, so it is whatever the editor last set
    // there.
    return EditorInternals::presetDisplay (editor).getButtonText();
}
} // namespace vyxtest
