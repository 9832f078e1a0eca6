#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"
#include "core/PresetStore.h"
#include "editor/PresetNameText.h"
#include "ui/MorDialogs.h"

namespace
{
using SafeEditor = juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor>;

// A flow that needs the preset list while no reading of the folders has come in (a folder on a
// network share that hangs) says so instead of waiting for the disk.
const char* const presetsStillBeingReadText = "The presets are still being read. Please try again in a moment.";

// The one-button message dialogs need no answer.
void messageAcknowledged (int) {}

// The leaf of "Folder/Leaf", or the whole name when it has no folder.
juce::String presetLeaf (const juce::String& name)
{
    juce::String folder, leaf;
    return splitPresetPath (name, folder, leaf) ? leaf : name;
}

// The user's own preset a typed (cleaned) name means: its listed row "User/" + the name, or a
// row that reads as that name in the list: one whose name differs from the typed one only in how
// its accents are encoded (composed, or decomposed as macOS writes names) or in white space at
// its ends ("Trail " of a file "Trail .mor"), which the name field and cleaning drop. Saving goes
// to that row's own file, after the overwrite question, so that no second file reading the
// same appears beside it. Null for a new name.
const PresetEntry* listedUserPresetFor (const std::vector<PresetEntry>& entries, const juce::String& typed)
{
    if (const auto* exact = findListedPreset (entries, "User/" + typed); exact != nullptr && ! exact->isProtected)
        return exact;

    const auto wanted = composedText (typed);
    for (const auto& entry : entries)
    {
        juce::String folder, leaf, leafText;
        if (entry.isProtected || ! entry.path.startsWith ("User/") || entry.path.lastIndexOfChar ('/') != 4
            || ! splitPresetPath (entry.path, folder, leaf) || ! presetNameAsText (leaf, leafText))
            continue;
        const auto reads = leafText.trim();
        if (leaf != typed && composedText (reads) == wanted && PresetStore::sanitisePresetName (reads) == reads)
            return &entry;
    }
    return nullptr;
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
    if (code == 8)
        return { "Name Too Long", "This name is too long for a file name. Please choose a shorter name." };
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
void CindervaleVYXAudioProcessorEditor::loadPreset (const juce::String& presetPath, const PresetFile& knownFile)
{
    if (closing)
        return;

    // Held throughout, so a host saving or restoring the state never sees half a load.
    const juce::ScopedLock lock (audioProcessor.stateLock);

    auto name = presetPath.trim();
    if (name.isEmpty())
        name = defaultPresetNameNow();

    // A listed row loads the file it was listed from; only a name without a row is looked up.
    const auto file = ! knownFile.isEmpty() ? knownFile
                      : presetStore != nullptr ? presetFileFor (presetEntries, *presetStore, name)
                                               : PresetFile();

    if (presetMenuCallout != nullptr)
        closePresetMenu();

    auto* bypass = audioProcessor.valueTreeState.getParameter (ParamIDs::bypassOn);
    const bool bypassed = bypass != nullptr && bypass->getValue() > 0.5f;
    const int slot = liveSlot();

    // The load's own parameter changes must not mark the slot modified.
    extendHoldOff (80);

    // Bypass is never taken from a preset: it is left out of the load altogether, so the host
    // neither hears nor records a bypass change and no block plays unbypassed in between.
    const bool loaded = presetStore != nullptr && ! file.isEmpty() && presetStore->loadPreset (file, ParamIDs::bypassOn);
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
CindervaleVYXAudioProcessorEditor::SaveProposal CindervaleVYXAudioProcessorEditor::saveProposal()
{
    const auto current = slotNameMirror[liveSlot()].trim();
    if (current.isEmpty() || current.equalsIgnoreCase ("Factory/Default"))
        return { "My Preset", {}, {} };

    // The user's own preset is offered with its subfolder ("Drums/Kick"), and kept as it is the
    // save goes back to its very file, whatever bytes its name holds.
    if (const auto* own = findListedPreset (presetEntries, current); own != nullptr && ! own->isProtected)
    {
        const auto belowUser = own->path.startsWithIgnoreCase ("User/") ? own->path.substring (5) : own->path;
        return { presetDisplayText (belowUser), own->path, own->file };
    }

    juce::String leafText;
    const auto leaf = presetLeaf (current);
    return { presetNameAsText (leaf, leafText) ? leafText : presetDisplayText (leaf), {}, {} };
}

void CindervaleVYXAudioProcessorEditor::showSavePresetDialog()
{
    closeStateMenu();
    if (closing)
        return;
    // The folders are read while the name is typed: the answer is checked against the presets
    // on disk as they are then.
    rescanPresets();

    auto proposal = saveProposal();
    auto savePresetNameEntered = [safe = SafeEditor (this), proposal] (int result, const juce::String& text) {
        if (safe != nullptr)
            safe->savePresetDialogFinished (result, text, proposal);
    };
    MorDialog::showPresetNameDialog (this, "Save Preset", "Enter a name for the new preset", proposal.text,
                                     savePresetNameEntered);
}

void CindervaleVYXAudioProcessorEditor::savePresetDialogFinished (int result, const juce::String& text,
                                                                  const SaveProposal& proposal)
{
    if (closing)
        return;
    if (result != 1)
    {
        repaint();
        return;
    }

    PresetFile target;
    juce::String presetName, shownName;
    // The proposal for the live preset is its own file, also when the field or the user dropped
    // the blanks at its ends ("Trail " of "Trail .mor").
    if (! proposal.file.isEmpty() && text.trim() == proposal.text.trim())
    {
        target = proposal.file;
        presetName = proposal.presetName;
        shownName = proposal.text;
    }
    else
    {
        // A new preset's file is named in the composed form, whatever form the text came in.
        const auto name = PresetStore::sanitisePresetName (composedText (text));
        if (name.isEmpty() || presetStore == nullptr)
        {
            showMessageDialog ("Invalid Name", "This preset name can't be used. Please choose another name.");
            repaint();
            return;
        }
        if (! PresetStore::nameFitsFileSystem (name))
        {
            const auto failure = saveFailureText (8);
            showMessageDialog (failure.title, failure.text);
            repaint();
            return;
        }

        // The reading started with the dialog is taken if it is done within a moment; else the
        // list read before stands (a file already there is still asked about below). Without
        // any list the name cannot be matched to the presets, and the user is told so.
        waitForPresetList();
        if (! presetEntriesScanned)
        {
            showMessageDialog ("Preset not saved", presetsStillBeingReadText);
            repaint();
            return;
        }
        if (const auto* listed = listedUserPresetFor (presetEntries, name); listed != nullptr)
        {
            target = listed->file;
            presetName = listed->path;
        }
        else
        {
            target = presetStore->userPresetTarget (name);
            presetName = "User/" + name;
        }
        shownName = presetDisplayText (presetName.substring (5));
    }

    // Only a preset that is there to be replaced is asked about: where something that is no
    // preset stands in its place (a folder, a pipe), the save refuses and says so.
    if (target.isLoadable())
    {
        auto overwriteConfirmed = [safe = SafeEditor (this), target, presetName] (int answer) {
            if (safe == nullptr)
                return;
            if (answer == 1)
                safe->saveUserPresetAndLoad (target, presetName);
            safe->repaint();
        };
        MorDialog::showConfirmDialog (this, "Overwrite Preset", "\"" + shownName + "\" already exists. Overwrite it?",
                                      "OVERWRITE", "CANCEL", overwriteConfirmed, MorDialog::ConfirmKind::destructive);
        return;
    }

    saveUserPresetAndLoad (target, presetName);
    repaint();
}

void CindervaleVYXAudioProcessorEditor::saveUserPresetAndLoad (const PresetFile& target, const juce::String& presetName)
{
    if (closing)
        return;

    // The load inside takes the same re-entrant lock again.
    const juce::ScopedLock lock (audioProcessor.stateLock);

    PresetFile saved;
    const auto result = presetStore != nullptr ? presetStore->savePresetOver (target, saved)
                                               : PresetResult { 2, "no preset store" };
    if (result.code == 0)
    {
        rescanPresets();
        loadPreset (presetName, saved);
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
    if (const auto* listed = findListedPreset (presetEntries, name); listed != nullptr && listed->isProtected)
    {
        showMessageDialog ("Delete Preset", "Presets of earlier versions cannot be deleted.");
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

    // Exactly the listed file goes; one that is already gone is as good as deleted: the user
    // wanted it gone.
    if (! presetEntriesScanned)
        waitForPresetList();
    if (! presetEntriesScanned)
    {
        showMessageDialog ("Delete Preset", presetsStillBeingReadText);
        repaint();
        return;
    }
    const auto deletion = presetStore != nullptr
                              ? presetStore->deletePreset (presetFileFor (presetEntries, *presetStore, presetName))
                              : PresetDeletion::refused;
    if (deletion == PresetDeletion::deleted || deletion == PresetDeletion::gone)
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
