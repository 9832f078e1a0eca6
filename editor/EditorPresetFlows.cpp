#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"
#include "core/PresetStore.h"
#include "editor/ListedPresetFiles.h"
#include "editor/PresetNameText.h"
#include "ui/MorDialogs.h"

#include <optional>

namespace
{
using SafeEditor = juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor>;

// The one-button message dialogs need no answer.
void messageAcknowledged (int) {}

// The leaf of "Folder/Leaf", or the whole name when it has no folder.
juce::String presetLeaf (const juce::String& name)
{
    juce::String folder, leaf;
    return splitPresetPath (name, folder, leaf) ? leaf : name;
}

// The user preset a typed name means. A file whose name differs from the typed one only in how
// its accents are encoded (composed, or decomposed as macOS writes names) is that preset: the
// two would read alike in the list.
juce::String existingUserPresetSpelling (const PresetStore& store, const std::vector<PresetEntry>& entries,
                                         const juce::String& typed)
{
    if (store.userPresetFile (typed).existsAsFile())
        return typed;

    const auto wanted = composedText (typed);
    for (const auto& entry : entries)
    {
        juce::String folder, leaf;
        if (! entry.path.startsWith ("User/") || entry.path.lastIndexOfChar ('/') != 4 || holdsEscapedBytes (entry.path)
            || ! splitPresetPath (entry.path, folder, leaf))
            continue;
        if (leaf != typed && composedText (leaf) == wanted && PresetStore::sanitisePresetName (leaf) == leaf
            && store.userPresetFile (leaf).existsAsFile())
            return leaf;
    }
    return typed;
}

struct SaveFailureText
{
    const char* title;
    const char* text;
};

SaveFailureText saveFailureText (int code)
{
    if (code == 1)
        return { "Invalid Name", "This preset name can't be used. Please choose another name." };
    if (code >= 2 && code <= 6)
        return { "Preset not saved", "We couldn't save your preset. Please try again." };
    if (code == 7)
        return { "Save Failed", "We couldn't save your preset. Please try again." };
    return { "Save Failed", "" };
}
} // namespace

//==============================================================================
void CindervaleVYXAudioProcessorEditor::showMessageDialog (const juce::String& title, const juce::String& message)
{
    MorDialog::showConfirmDialog (this, title, message, "OK", "", messageAcknowledged);
}

void CindervaleVYXAudioProcessorEditor::flashPresetDisplay()
{
    presetFlashOverlay.setBounds (presetDisplay.getBounds());
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.setAlpha (0.0f);
    presetFlashOverlay.setVisible (true);
    presetFlashOverlay.flash (50, 300, 0.4f, 1);

    if (dialogCount > 0)
        if (auto* host = topDialogHost.getComponent())
            bringDialogHostToFront (*host);
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::loadPreset (const juce::String& presetPath)
{
    if (closing)
        return;

    // Held throughout, so a host saving or restoring the state never sees half a load.
    const juce::ScopedLock lock (audioProcessor.stateLock);

    auto name = presetPath.trim();
    if (name.isEmpty())
    {
        if (! presetEntriesScanned)
            rescanPresets();
        name = defaultPresetName (presetEntries);
    }

    std::optional<ListedPresetFile> listed;
    if (presetStore != nullptr)
        listed.emplace (*presetStore, name);
    const auto file = listed.has_value() ? listed->file() : juce::File();

    if (presetMenuCallout != nullptr)
        closePresetMenu();

    auto* bypass = audioProcessor.valueTreeState.getParameter (ParamIDs::bypassOn);
    const bool bypassed = bypass != nullptr && bypass->getValue() > 0.5f;
    const int slot = liveSlot();

    // The load's own parameter changes must not mark the slot modified.
    extendHoldOff (80);

    // Bypass is never taken from a preset: it is left out of the load altogether, so the host
    // neither hears nor records a bypass change and no block plays unbypassed in between.
    const bool loaded = presetStore != nullptr && file != juce::File()
                        && presetStore->loadPresetFile (file, ParamIDs::bypassOn);
    if (! loaded)
    {
        // The file may have gone behind the window: the list shows what is there now.
        rescanPresets();
        showMessageDialog ("Preset not loaded", "We couldn't load this preset. Please try again.");
        return;
    }

    slotNameMirror[slot] = name;
    audioProcessor.setSlotPresetName (slot, name);

    if (bypass != nullptr)
    {
        const float target = bypassed ? 1.0f : 0.0f;
        if (bypass->getValue() != target)
            bypass->setValueNotifyingHost (target);
    }

    flashPresetDisplay();

    audioProcessor.takeSlotBaseline (slot);
    for (int k = 0; k < numTracked; ++k)
        slotBaselineMirror[slot][k].store (audioProcessor.slotBaseline[slot][(size_t) k].load());
    slotModifiedMirror[slot] = audioProcessor.slotDirty[slot].load();
    slotHasBaselineMirror[slot] = audioProcessor.slotHasBaseline[slot].load();

    displayPending = true;
    poller.raise();
    refreshClipModeButton();
    refreshToggleButtons();
    refreshPresetDisplay();
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::showSavePresetDialog()
{
    closeStateMenu();
    if (closing)
        return;
    if (! presetEntriesScanned)
        rescanPresets();

    juce::String proposal ("My Preset");
    const auto current = slotNameMirror[liveSlot()].trim();
    if (current.isNotEmpty() && ! current.equalsIgnoreCase ("Factory/Default"))
        proposal = presetLeaf (current);

    auto savePresetNameEntered = [safe = SafeEditor (this)] (int result, const juce::String& text) {
        if (safe != nullptr)
            safe->savePresetDialogFinished (result, text);
    };
    MorDialog::showPresetNameDialog (this, "Save Preset", "Enter a name for the new preset", proposal,
                                     savePresetNameEntered);
}

void CindervaleVYXAudioProcessorEditor::savePresetDialogFinished (int result, const juce::String& text)
{
    if (closing)
        return;
    if (result != 1)
    {
        repaint();
        return;
    }

    // A new preset's file is named in the composed form, whatever form the text came in.
    auto name = PresetStore::sanitisePresetName (composedText (text));
    if (name.isEmpty())
    {
        showMessageDialog ("Invalid Name", "This preset name can't be used. Please choose another name.");
        repaint();
        return;
    }

    if (presetStore != nullptr)
    {
        rescanPresets();
        name = existingUserPresetSpelling (*presetStore, presetEntries, name);
    }

    if (presetStore != nullptr && presetStore->userPresetFile (name).existsAsFile())
    {
        auto overwriteConfirmed = [safe = SafeEditor (this), name] (int answer) {
            if (safe == nullptr)
                return;
            if (answer == 1)
                safe->saveUserPresetAndLoad (name);
            safe->repaint();
        };
        MorDialog::showConfirmDialog (this, "Overwrite Preset", "\"" + presetDisplayText (name) + "\" already exists. Overwrite it?",
                                      "OVERWRITE", "CANCEL", overwriteConfirmed, MorDialog::ConfirmKind::destructive);
        return;
    }

    saveUserPresetAndLoad (name);
    repaint();
}

void CindervaleVYXAudioProcessorEditor::saveUserPresetAndLoad (const juce::String& name)
{
    if (closing)
        return;

    // The load inside takes the same re-entrant lock again.
    const juce::ScopedLock lock (audioProcessor.stateLock);

    juce::String savedPresetName;
    juce::File savedFile;
    const auto result = presetStore != nullptr ? presetStore->saveUserPreset (name, savedPresetName, savedFile)
                                               : PresetResult { 2, "no preset store" };
    if (result.code == 0)
    {
        rescanPresets();
        loadPreset (savedPresetName);
        return;
    }

    const auto failure = saveFailureText (result.code);
    showMessageDialog (failure.title, failure.text);
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::confirmDeleteCurrentPreset()
{
    closeStateMenu();
    if (closing)
        return;
    if (! presetEntriesScanned)
        rescanPresets();

    const auto name = slotNameMirror[liveSlot()];
    if (name.isEmpty())
    {
        showMessageDialog ("Delete Preset", "No preset selected. Select a preset to delete.");
        return;
    }
    if (isProtectedPresetName (name))
    {
        showMessageDialog ("Delete Preset", "Factory presets cannot be deleted.");
        return;
    }

    // The preset named in the question is the one deleted, whatever the live slot holds by the
    // time the user answers.
    auto deleteConfirmed = [safe = SafeEditor (this), name] (int result) {
        if (safe != nullptr)
            safe->deletePresetDialogFinished (result, name);
    };
    MorDialog::showConfirmDialog (this, "Delete Preset",
                                  "Are you sure you want to permanently delete\n\"" + presetDisplayText (presetLeaf (name)) + "\"?",
                                  "Delete", "Cancel", deleteConfirmed, MorDialog::ConfirmKind::destructive);
}

void CindervaleVYXAudioProcessorEditor::deletePresetDialogFinished (int result, const juce::String& presetName)
{
    if (closing)
        return;
    if (result != 1)
    {
        repaint();
        return;
    }

    // A file that is already gone is as good as deleted: the user wanted it gone.
    if (presetStore != nullptr && deleteListedPreset (*presetStore, presetName) == PresetDeletion::deleted)
    {
        rescanPresets();
        loadPreset ("Factory/Default");

        // The other slot may name the same file. It keeps its settings, but no longer a name
        // that leads nowhere: it is named after what the live slot now holds and measured
        // against it, so it reads as that preset changed, not as that preset.
        const int other = 1 - liveSlot();
        if (slotNameMirror[other] == presetName)
        {
            audioProcessor.nameParkedSlotAfterLiveSlot (other);
            takeSlotStateFromProcessor (other);
        }
        repaint();
        return;
    }

    rescanPresets();
    showMessageDialog ("Delete Preset", "We couldn't delete this preset. Please try again.");
}
