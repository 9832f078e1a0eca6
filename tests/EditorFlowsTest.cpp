#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"
#include "core/PresetStore.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/EditorInternals.h"
#include "support/EditorMenus.h"
#include "support/EditorWindowDriver.h"
#include "support/FactoryPresetTable.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Screenshots.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

namespace
{
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;

juce::File userPreset (const juce::String& name)
{
    return vyxtest::presetsRoot().getChildFile ("User").getChildFile (name + ".mor");
}

// Counts what reaches the host: value changes and gesture starts, per parameter index.
struct HostSide : juce::AudioProcessorListener
{
    explicit HostSide (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostSide() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gestures[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override {}

    juce::AudioProcessor& processor;
    std::map<int, int> changes, gestures;
};

class EditorFlows : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.valueTreeState.getParameter (id); }
    float value (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    void set (const char* id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }
    int indexOf (const char* id) { return parameter (id).getParameterIndex(); }

    juce::String liveName() { return processor.getSlotPresetName (processor.isStateA.load() ? 0 : 1); }

    // Saves the current settings under a name through the name dialog (and the overwrite
    // question when the name is taken), as the browser's save row starts it.
    void saveAs (const juce::String& typed, bool expectOverwrite = false)
    {
        window.get().showSavePresetDialog();
        ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
        window.enterName (typed);
        if (expectOverwrite)
        {
            ASSERT_NE (window.waitForDialog ("Overwrite Preset"), nullptr);
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
        }
        ASSERT_TRUE (window.waitUntilNoDialog());
    }

    CindervaleVYXAudioProcessor processor;
    vyxtest::EditorWindowDriver window { processor };
};

TEST_F (EditorFlows, LoadSaveOverwriteAndDeleteKeepTheFilesOnDiskInStep)
{
    // Load: the slot takes the preset's name and values, unmodified.
    window.get().loadPreset ("Factory/Bass Presence");
    EXPECT_EQ (liveName(), "Factory/Bass Presence");
    EXPECT_EQ (vyxtest::displayText (window.get()).trim(), "Bass Presence");
    EXPECT_FALSE (processor.slotDirty[0].load());
    const auto factoryTube = value (ParamIDs::tubeMix);

    // Save: the proposal is the live preset's leaf; blanks around the name go.
    window.get().showSavePresetDialog();
    auto* nameDialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
    ASSERT_NE (nameDialog, nullptr);
    EXPECT_EQ (nameDialog->promptLabel.getText(), "Enter a name for the new preset");
    EXPECT_EQ (nameDialog->nameEditor.getText(), "Bass Presence");
    window.enterName ("  Mine  ");
    ASSERT_TRUE (window.waitUntilNoDialog());
    ASSERT_TRUE (userPreset ("Mine").existsAsFile());
    EXPECT_EQ (liveName(), "User/Mine");
    EXPECT_EQ (vyxtest::displayText (window.get()).trim(), "Mine");
    const auto firstSave = vyxtest::bytesOf (userPreset ("Mine"));

    // Overwrite, cancelled: nothing written. Names compare as the file system does: on Linux,
    // where these tests run, only the exact "Mine" is taken ("mine" would be a new preset).
    set (ParamIDs::tubeMix, factoryTube > 50.0f ? 10.0f : 90.0f);
    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Mine");
    auto* overwrite = window.waitForDialog ("Overwrite Preset");
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (overwrite->messageLabel.getText(), "\"Mine\" already exists. Overwrite it?");
    EXPECT_EQ (overwrite->confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (overwrite->cancelButton.getButtonText(), "CANCEL");
    window.click (overwrite->cancelButton);
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_EQ (vyxtest::bytesOf (userPreset ("Mine")), firstSave);

    // Overwrite, confirmed with the mouse: the file holds the edit and the slot is clean again.
    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Mine");
    overwrite = window.waitForDialog ("Overwrite Preset");
    ASSERT_NE (overwrite, nullptr);
    window.click (overwrite->confirmButton);
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_NE (vyxtest::bytesOf (userPreset ("Mine")), firstSave);
    EXPECT_TRUE (userPreset ("Mine").loadFileAsString().contains (factoryTube > 50.0f ? "\"10" : "\"90"));
    EXPECT_FALSE (processor.slotDirty[0].load());

    // Delete: asked with the leaf, then gone, and the slot holds the default preset.
    window.get().confirmDeleteCurrentPreset();
    auto* confirm = window.waitForDialog ("Delete Preset");
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->messageLabel.getText(), "Are you sure you want to permanently delete\n\"Mine\"?");
    // The dialog sets its button texts in capitals, whatever case it is given.
    EXPECT_TRUE (confirm->confirmButton.getButtonText().equalsIgnoreCase ("Delete"));
    EXPECT_TRUE (confirm->cancelButton.getButtonText().equalsIgnoreCase ("Cancel"));
    window.click (confirm->confirmButton);
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_FALSE (userPreset ("Mine").exists());
    EXPECT_EQ (liveName(), "Factory/Default");
}

// Both slots hold User/Mine and it is deleted from one: the other keeps Mine's settings and
// must not pass them off as the factory Default, before and after it goes live, and across a
// host's save and restore.
TEST_F (EditorFlows, TheOtherSlotOfADeletedPresetReadsAsDefaultChanged)
{
    window.get().loadPreset ("Factory/Default");
    set (ParamIDs::tubeMix, 18.16f);
    saveAs ("Mine");
    window.press ('a'); // to B
    ASSERT_FALSE (processor.isStateA.load());
    window.get().loadPreset ("User/Mine");
    window.press ('a'); // back to A
    ASSERT_TRUE (processor.isStateA.load());
    ASSERT_EQ (liveName(), "User/Mine");

    window.get().confirmDeleteCurrentPreset();
    ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    ASSERT_FALSE (userPreset ("Mine").exists());
    EXPECT_EQ (liveName(), "Factory/Default");
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    EXPECT_TRUE (processor.slotDirty[1].load());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    for (const bool restored : { false, true })
    {
        SCOPED_TRACE (restored ? "after a restore" : "as left");
        if (restored)
        {
            window.press ('a'); // back to A
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ASSERT_TRUE (runMessageLoopUntil ([&] { return processor.isStateA.load(); }));
        }
        window.press ('a'); // to B
        ASSERT_FALSE (processor.isStateA.load());
        EXPECT_NEAR (value (ParamIDs::tubeMix), 18.16f, 0.01f);
        EXPECT_TRUE (processor.slotDirty[1].load());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return vyxtest::displayText (window.get()).trim() == "Default *"; }))
            << vyxtest::displayText (window.get());
    }

    // Measured against Default's values: back at them, the mark goes.
    set (ParamIDs::tubeMix, 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return vyxtest::displayText (window.get()).trim() == "Default"; }))
        << vyxtest::displayText (window.get());
    EXPECT_FALSE (processor.slotDirty[1].load());
}

// Names that file managers and sync tools give preset files, through the window: the entry
// chosen loads its own file, a save asks before it replaces the file it then writes, and a
// delete removes the file that was loaded, never another.
TEST_F (EditorFlows, HostileFileNamesLoadSaveAndDeleteTheFileTheyName)
{
    const auto user = vyxtest::presetsRoot().getChildFile ("User");
    const auto file = [&user] (const char* name) { return vyxtest::literalChild (user, name); };
    const std::pair<const char*, int> files[] = { { "~x.mor", 10 }, { "a.mor", 20 }, { "a.mor.mor", 30 }, { "Trail .mor", 40 } };
    for (const auto& [name, tube] : files)
        vyxtest::writeText (file (name), vyxtest::presetTextWithTubeMix (tube));
    const auto untouched = vyxtest::bytesOf (file ("a.mor.mor"));
    // A preset kept on another drive through a link of its own.
    const auto elsewhere = vyxtest::presetsRoot().getSiblingFile ("Other Drive").getChildFile ("Kept.mor");
    vyxtest::writeText (elsewhere, vyxtest::presetTextWithTubeMix (50));
    ASSERT_TRUE (elsewhere.createSymbolicLink (file ("Linked.mor"), true));

    // What the editor's reading of the folders yields.
    const auto entries = scanPresetEntries (presetRootFolder (processor.presetStore.get()),
                                            processor.presetStore->findLegacyPresetFolders());
    juce::StringArray listed;
    for (const auto& entry : entries)
        if (entry.path.startsWith ("User/"))
            listed.add (entry.path);
    // Every file is listed under its own name, including those whose names the resolvers would
    // read as another file; the blank of "Trail .mor" is carried, as trimming would drop it.
    juce::StringArray expected { "User/~x", "User/a", "User/a.mor", "User/Linked" };
    expected.add (juce::CharPointer_UTF8 ("User/Trail\xee\xbc\xa0"));
    EXPECT_EQ (listed, expected);

    struct Case
    {
        const char* entry; // nullptr: not listed
        int tube;          // what the entry's file holds
        const char* typed;
        bool asks;         // "Overwrite Preset" comes up
        const char* saves; // the file written, then deleted
    };
    const Case cases[] = {
        { "User/~x", 10, "~x", true, "~x.mor" },
        { "User/a", 20, "a.mor.mor", true, "a.mor" },
        { nullptr, 0, "Trail ", true, "Trail .mor" }, // reads as the listed "Trail ": its own file, never a second one
        { "User/Linked", 50, "Linked", true, "Linked.mor" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saves);
        if (c.entry != nullptr)
        {
            window.get().loadPreset (c.entry);
            EXPECT_EQ (liveName(), c.entry);
            EXPECT_EQ (value (ParamIDs::tubeMix), (float) c.tube);
        }

        set (ParamIDs::tubeMix, 77.0f);
        saveAs (c.typed, c.asks);
        EXPECT_TRUE (file (c.saves).loadFileAsString().contains ("\"77")) << c.saves;
        EXPECT_EQ (liveName(), "User/" + PresetFile (user, c.saves).presetName());
        if (juce::String (c.saves) == "Linked.mor")
        {
            EXPECT_TRUE (file (c.saves).isSymbolicLink());
        }

        window.get().confirmDeleteCurrentPreset();
        ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
        EXPECT_FALSE (file (c.saves).exists());
        EXPECT_EQ (liveName(), "Factory/Default");
    }
    EXPECT_EQ (vyxtest::bytesOf (file ("a.mor.mor")), untouched);
    EXPECT_FALSE (file ("Trail.mor").exists()) << "a second preset reading \"Trail\"";
    EXPECT_TRUE (vyxtest::bytesOf (elsewhere).toString().contains ("\"77")) << "the linked preset keeps the overwrite";
}

// A preset imported from the earlier version's folders and deleted through the window is gone
// from the list and from every later instance; the earlier version's file stays as it was.
TEST (EditorFlowsOfImports, ADeletedImportedPresetStaysGone)
{
    const auto legacy = vyxtest::presetsRoot().getParentDirectory().getSiblingFile ("Morvane VYX").getChildFile ("Presets/User/Old.mor");
    vyxtest::writeText (legacy, vyxtest::presetTextWithTubeMix (10));
    const auto legacyBytes = vyxtest::bytesOf (legacy);

    const auto listed = [] (CindervaleVYXAudioProcessor& processor)
    {
        // What the editor's reading of the folders yields.
        const auto entries = scanPresetEntries (presetRootFolder (processor.presetStore.get()),
                                                processor.presetStore->findLegacyPresetFolders());
        return std::any_of (entries.begin(), entries.end(), [] (const PresetEntry& e) { return e.path == "User/Old"; });
    };

    {
        CindervaleVYXAudioProcessor processor;
        vyxtest::EditorWindowDriver window { processor };
        ASSERT_TRUE (listed (processor));
        window.get().loadPreset ("User/Old");
        EXPECT_EQ (processor.getSlotPresetName (0), "User/Old");

        window.get().confirmDeleteCurrentPreset();
        ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
        EXPECT_EQ (processor.getSlotPresetName (0), "Factory/Default");
        EXPECT_FALSE (listed (processor));

        window.get().loadPreset ("User/Old");
        ASSERT_NE (window.waitForDialog ("Preset not loaded"), nullptr);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
    }

    CindervaleVYXAudioProcessor later;
    vyxtest::EditorWindowDriver laterWindow { later };
    EXPECT_FALSE (listed (later));
    EXPECT_EQ (vyxtest::bytesOf (legacy), legacyBytes);
}

// Every message dialog of the flows, with what each leaves as it was.
TEST_F (EditorFlows, RefusalsAndFailuresSayWhatHappenedAndChangeNothing)
{
    window.get().loadPreset ("Factory/Vox Presence");
    const auto tube = value (ParamIDs::tubeMix);

    const auto expectMessage = [this] (const juce::String& title, const juce::String& text) {
        auto* dialog = window.waitForDialog (title);
        ASSERT_NE (dialog, nullptr) << title;
        EXPECT_EQ (dialog->messageLabel.getText(), text);
        EXPECT_EQ (dialog->confirmButton.getButtonText(), "OK");
        EXPECT_FALSE (dialog->cancelButton.isVisible());
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
    };

    window.get().loadPreset ("User/Gone");
    expectMessage ("Preset not loaded", "We couldn't load this preset. Please try again.");
    EXPECT_EQ (liveName(), "Factory/Vox Presence");
    EXPECT_EQ (value (ParamIDs::tubeMix), tube);

    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("...");
    expectMessage ("Invalid Name", "This preset name can't be used. Please choose another name.");
    EXPECT_EQ (vyxtest::listTree (vyxtest::presetsRoot().getChildFile ("User")), juce::StringArray());

    // A taken name whose file cannot be replaced (a folder stands there).
    vyxtest::blockWithFolder (userPreset ("Blocked"));
    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Blocked");
    expectMessage ("Preset not saved", "We couldn't save your preset. Please try again.");
    EXPECT_TRUE (userPreset ("Blocked").isDirectory());

    window.get().confirmDeleteCurrentPreset();
    expectMessage ("Delete Preset", "Factory presets cannot be deleted.");
    EXPECT_TRUE (vyxtest::presetsRoot().getChildFile ("Factory/Vox Presence.mor").existsAsFile());

    // A live name without folder is asked about; where a folder stands in its file's place,
    // it cannot go.
    vyxtest::blockWithFolder (vyxtest::presetsRoot().getChildFile ("Loose.mor"));
    processor.setSlotPresetName (0, "Loose");
    window.get().syncSlotFromProcessor (0);
    window.get().confirmDeleteCurrentPreset();
    ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    expectMessage ("Delete Preset", "We couldn't delete this preset. Please try again.");
    EXPECT_EQ (liveName(), "Loose");
}

// A shortcut under an open dialog used to act on the state the dialog was asking about.
TEST_F (EditorFlows, ShortcutsRestUnderADialogAndTheDeleteRemovesThePresetItNamed)
{
    window.get().loadPreset ("Factory/Bass Presence");
    saveAs ("Slot A");
    window.press ('a'); // to B
    ASSERT_FALSE (processor.isStateA.load());
    window.get().loadPreset ("Factory/Vox Presence");
    saveAs ("Slot B");
    window.press ('a'); // back to A
    ASSERT_EQ (liveName(), "User/Slot A");

    window.get().confirmDeleteCurrentPreset();
    ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
    for (auto c : { 'a', 'A', 'b', 'c', 'm', 'p', 'i', 'g' })
        window.press ((juce::juce_wchar) c);
    window.pressShift (juce::KeyPress::rightKey);
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_EQ (liveName(), "User/Slot A");
    EXPECT_FALSE (EditorInternals::hiddenPanel (window.get()).isVisible());
    EXPECT_LT (value (ParamIDs::bypassOn), 0.5f);

    // Even a slot switch that does not come from the keyboard (a host restore, a script) leaves
    // the confirmed delete on the preset the question named.
    processor.switchToSlotB();
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_FALSE (userPreset ("Slot A").exists());
    EXPECT_TRUE (userPreset ("Slot B").existsAsFile());

    // Shift+Right under the overwrite question loads nothing: the edit is what gets stored.
    window.get().loadPreset ("User/Slot B");
    set (ParamIDs::tapeMix, 33.0f);
    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Slot B");
    ASSERT_NE (window.waitForDialog ("Overwrite Preset"), nullptr);
    window.pressShift (juce::KeyPress::rightKey);
    window.pressShift (juce::KeyPress::leftKey);
    EXPECT_EQ (liveName(), "User/Slot B");
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_TRUE (userPreset ("Slot B").loadFileAsString().contains ("\"33"));
}

// Return and Space act on the dialog button the keyboard focus is on, and Tab never leaves the
// dialog for the window under it (where Return and Escape would do nothing).
TEST_F (EditorFlows, KeysInTheDeleteQuestionActOnTheFocusedButton)
{
    const juce::KeyPress tab (juce::KeyPress::tabKey), ret (juce::KeyPress::returnKey);
    const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress space (juce::KeyPress::spaceKey, {}, ' ');
    struct Case
    {
        const char* what;
        std::vector<juce::KeyPress> keys;
        bool deletes;
    };
    const Case cases[] = {
        { "Tab, Tab, Return: CANCEL", { tab, tab, ret }, false },
        { "Tab, Tab, Space: CANCEL", { tab, tab, space }, false },
        { "Shift+Tab, Return: CANCEL", { shiftTab, ret }, false },
        { "Tab, Return: DELETE", { tab, ret }, true },
        { "three Tabs come round to DELETE", { tab, tab, tab, ret }, true },
        { "Return with no button focused confirms", { ret }, true },
    };

    for (const auto& c : cases)
    {
        if (! userPreset ("Mine").existsAsFile())
            saveAs ("Mine");
        window.get().loadPreset ("User/Mine");
        window.get().confirmDeleteCurrentPreset();
        ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr) << c.what;
        for (const auto& key : c.keys)
            window.press (key);
        ASSERT_TRUE (window.waitUntilNoDialog()) << c.what;
        EXPECT_EQ (userPreset ("Mine").existsAsFile(), ! c.deletes) << c.what;
        EXPECT_EQ (liveName(), c.deletes ? "Factory/Default" : "User/Mine") << c.what;
    }
}

// A bounced Return (or a double tap) after typing a taken name, or a Return right after the delete
// question appears, must not answer a question the user has not seen; the same key once the
// question is shown does. The fake clock holds the opening fade for as long as the test needs.
TEST_F (EditorFlows, AQuestionTakesNoConfirmationBeforeItIsShown)
{
    userPreset ("Mine").deleteFile(); // another test of this process may have left it
    saveAs ("Mine");
    set (ParamIDs::tapeMix, 33.0f);

    juce::uint32 now = 1000000;
    const MorUI::ScopedTestClock clock { [&now] { return now; } };
    const auto showFully = [&] { now += 1000; };
    const juce::KeyPress ret (juce::KeyPress::returnKey);

    struct Case
    {
        const char* title;
        std::function<void()> ask; // ends with the question opening, its fade held
        std::function<bool()> answered;
    };
    const Case cases[] = {
        { "Overwrite Preset", [&] {
              window.get().showSavePresetDialog();
              showFully();
              ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
              window.enterName ("Mine"); // its Return opens the question
          },
          [&] { return userPreset ("Mine").loadFileAsString().contains ("\"33"); } },
        { "Delete Preset", [&] { window.get().confirmDeleteCurrentPreset(); }, [&] { return ! userPreset ("Mine").exists(); } },
    };

    for (const auto& c : cases)
    {
        const auto before = vyxtest::bytesOf (userPreset ("Mine"));
        c.ask();
        auto* question = dynamic_cast<MorDialog::ConfirmContent*> (window.topDialog());
        ASSERT_NE (question, nullptr) << c.title;
        ASSERT_EQ (question->titleLabel.getText(), c.title);
        window.press (ret);
        window.click (question->confirmButton);
        EXPECT_FALSE (window.topDialogHost()->isClosing()) << c.title << " was answered unseen";
        EXPECT_EQ (vyxtest::bytesOf (userPreset ("Mine")), before) << c.title;

        showFully();
        ASSERT_NE (window.waitForDialog (c.title), nullptr);
        window.press (ret);
        showFully();
        ASSERT_TRUE (window.waitUntilNoDialog()) << c.title;
        EXPECT_TRUE (c.answered()) << c.title;
    }
}

// Bypass is the user's: a load neither changes it nor tells the host anything about it.
TEST_F (EditorFlows, LoadingWhileBypassedSendsTheHostNoBypassChange)
{
    set (ParamIDs::bypassOn, 1.0f);
    saveAs ("Bypassed"); // a user preset saved while bypassed holds bypass on

    HostSide host (processor);
    window.get().loadPreset ("Factory/Drums Big Rooms");
    window.get().loadPreset ("Factory/Default");
    EXPECT_EQ (host.changes[indexOf (ParamIDs::bypassOn)], 0);
    EXPECT_GT (value (ParamIDs::bypassOn), 0.5f);

    set (ParamIDs::bypassOn, 0.0f);
    host.changes.clear();
    window.get().loadPreset ("User/Bypassed");
    EXPECT_EQ (host.changes[indexOf (ParamIDs::bypassOn)], 0);
    EXPECT_LT (value (ParamIDs::bypassOn), 0.5f);
    EXPECT_EQ (liveName(), "User/Bypassed");
}

// The click flash marks a user's click; the attachments' own "clicks" on a parameter change
// (automation, B, M, loads, A/B) leave it where it is.
TEST_F (EditorFlows, OnlyAUsersClickFlashes)
{
    auto& flash = EditorInternals::clickFlashOverlay (window.get());
    const auto flashed = [&flash] { return flash.isVisible() && flash.getMode() == EphemeralOverlay::flashMode; };
    // The flash advances a fixed step per tick, however slowly the ticks come: driving the ticks
    // here ends it whatever the machine's load. No flash lasts anywhere near this many ticks.
    const auto settle = [&flash] {
        for (int tick = 0; tick < 600 && flash.isVisible(); ++tick)
            flash.timerCallback();
        return ! flash.isVisible();
    };
    ASSERT_TRUE (settle());

    set (ParamIDs::trafoOn, 1.0f);
    set (ParamIDs::tonePost, 1.0f);
    set (ParamIDs::bypassOn, 1.0f);
    set (ParamIDs::bypassOn, 0.0f);
    window.press ('b');
    window.press ('m');
    window.get().loadPreset ("Factory/Vox Tube Saturation");
    window.press ('a');
    EXPECT_FALSE (flash.isVisible());

    auto& bypass = EditorInternals::bypassButton (window.get());
    const auto before = value (ParamIDs::bypassOn);
    window.click (bypass);
    EXPECT_NE (value (ParamIDs::bypassOn), before);
    EXPECT_TRUE (flashed());
    EXPECT_EQ (flash.getBounds(), bypass.getBounds());
    ASSERT_TRUE (settle());

    // The attachment's echo of a click on the tone-order toggle flashes it once, at itself.
    window.press ('i');
    auto& toneOrder = EditorInternals::toneOrderButton (window.get());
    runMessageLoopUntil ([&] { return EditorInternals::advancedPanel (window.get()).isShowing(); });
    ASSERT_TRUE (settle());
    window.click (toneOrder);
    EXPECT_TRUE (flashed());
    EXPECT_EQ (flash.getParentComponent(), toneOrder.getParentComponent());
    EXPECT_EQ (flash.getBounds(), toneOrder.getBounds());
}

//==============================================================================
using EditorCommands = EditorFlows;

TEST_F (EditorCommands, LettersAndShiftArrowsBecomeCommandsWhileShortcutsAreOn)
{
    // What the editor's reading of the folders yields.
    const auto entries = scanPresetEntries (presetRootFolder (processor.presetStore.get()),
                                            processor.presetStore->findLegacyPresetFolders());
    ASSERT_GE (entries.size(), 3u);
    const auto first = entries.front().path, last = entries.back().path;

    // Stepping wraps at both ends; the arrow button pressed flashes.
    auto& flash = EditorInternals::clickFlashOverlay (window.get());
    window.get().loadPreset (last);
    window.pressShift (juce::KeyPress::rightKey);
    EXPECT_EQ (liveName(), first);
    EXPECT_EQ (flash.getBounds(), window.find ("nextPresetButton")->getBounds());
    window.pressShift (juce::KeyPress::leftKey);
    EXPECT_EQ (liveName(), last);
    EXPECT_EQ (flash.getBounds(), window.find ("prevPresetButton")->getBounds());
    window.pressShift (juce::KeyPress::rightKey);
    window.pressShift (juce::KeyPress::rightKey);
    EXPECT_EQ (liveName(), entries[1].path);
    window.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (liveName(), entries[1].path) << "an arrow without Shift is no command";

    // A and a switch the slot; C copies the live slot into the other one.
    window.press ('A');
    EXPECT_FALSE (processor.isStateA.load());
    window.press ('a');
    EXPECT_TRUE (processor.isStateA.load());
    // Modifiers do not matter for the letters: Ctrl+C copies too.
    window.press (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 'c'));
    EXPECT_EQ (processor.getSlotPresetName (1), entries[1].path);

    // P opens the browser and closes it again.
    window.press ('p');
    EXPECT_NE (EditorInternals::presetMenuBox (window.get()), nullptr);
    window.press ('P');
    EXPECT_EQ (EditorInternals::presetMenuBox (window.get()), nullptr);
    vyxtest::closeMenusAndSettle (window.get());

    // B and M flip their parameters, each in one gesture.
    HostSide host (processor);
    window.press ('b');
    window.press ('M');
    EXPECT_GT (value (ParamIDs::bypassOn), 0.5f);
    EXPECT_EQ (host.gestures[indexOf (ParamIDs::bypassOn)], 1);
    EXPECT_EQ (host.gestures[indexOf (ParamIDs::trafoOn)], 1);
    window.press ('b');
    EXPECT_LT (value (ParamIDs::bypassOn), 0.5f);

    // I twice: the panel opens and closes with the button.
    auto& advanced = EditorInternals::advancedButton (window.get());
    window.press ('i');
    EXPECT_EQ (advanced.getButtonText(), "-");
    EXPECT_TRUE (EditorInternals::advancedPanel (window.get()).isVisible());
    window.press ('I');
    EXPECT_EQ (advanced.getButtonText(), "+");
    EXPECT_FALSE (EditorInternals::advancedPanel (window.get()).isVisible());
}

TEST_F (EditorCommands, TheShortcutsSwitchSilencesLettersButNotG)
{
    auto& shortcuts = EditorInternals::shortcutsButton (window.get());
    window.get().toggleInfoPanel();
    runMessageLoopUntil ([&] { return shortcuts.isShowing(); });
    window.click (shortcuts);
    ASSERT_FALSE (processor.uiShortcutsEnabled.load());

    const auto name = liveName();
    for (auto c : { 'a', 'b', 'c', 'm', 'i' })
        window.press ((juce::juce_wchar) c);
    window.pressShift (juce::KeyPress::rightKey);
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_EQ (liveName(), name);
    EXPECT_LT (value (ParamIDs::bypassOn), 0.5f);

    auto& hidden = EditorInternals::hiddenPanel (window.get());
    window.press ('g');
    EXPECT_TRUE (hidden.isVisible());
    window.press ('G');
    EXPECT_FALSE (hidden.isVisible());

    window.click (shortcuts);
    ASSERT_TRUE (processor.uiShortcutsEnabled.load());
    window.press ('g');
    EXPECT_TRUE (hidden.isVisible());
}

TEST_F (EditorCommands, ALetterTypedIntoAKnobsFieldIsText)
{
    auto& knob = EditorInternals::knob (window.get(), "tubeMixKnob");
    window.doubleClick (knob);
    ASSERT_TRUE (runMessageLoopUntil ([] { return CindervaleVYXAudioProcessorEditor::isTextEntryFocused(); }));
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr);
    window.press ('a');
    window.press ('g');
    EXPECT_TRUE (field->getText().endsWith ("ag"));
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_FALSE (EditorInternals::hiddenPanel (window.get()).isVisible());
}

TEST_F (EditorCommands, TheAdvancedAndHiddenButtonsDoOneThingPerClick)
{
    HostSide host (processor);
    window.press ('i');
    auto& clip = EditorInternals::clipModeButton (window.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return clip.isShowing(); }));
    set (ParamIDs::clipMode, 1.0f);
    host.gestures.clear();

    // SAFE, AGGRO, OFF, SAFE: one complete gesture per click, the text following at once.
    for (const auto* expected : { "AGGRO", "OFF", "SAFE" })
    {
        window.click (clip);
        EXPECT_EQ (clip.getButtonText(), expected);
    }
    EXPECT_EQ (host.gestures[indexOf (ParamIDs::clipMode)], 3);
    EXPECT_EQ (window.get().getClipModeIndex(), 1);

    window.press ('i');
    window.press ('g');
    auto& v3 = window.child<BarButton> ("v3Button");
    auto& tanh27 = window.child<BarButton> ("tanh27Button");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return v3.isShowing(); }));
    const bool v3Before = processor.isV3Enabled(), tanhBefore = processor.isTanh27Enabled();
    window.click (v3);
    window.click (tanh27);
    EXPECT_NE (processor.isV3Enabled(), v3Before);
    EXPECT_NE (processor.isTanh27Enabled(), tanhBefore);
    EXPECT_EQ (v3.getButtonText(), processor.isV3Enabled() ? "V3 ON" : "V3 OFF");
    EXPECT_EQ (tanh27.getButtonText(), processor.isTanh27Enabled() ? "TANH27 ON" : "TANH27");
}

TEST_F (EditorCommands, TheLinksGoToTheMakersPagesOverHttps)
{
    juce::StringArray opened;
    const auto previous = EditorLinks::setOpener ([&opened] (const juce::URL& url) { opened.add (url.toString (false)); });
    window.get().toggleInfoPanel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.find ("manualButton")->isShowing(); }));
    window.click (*window.find ("manualButton"));
    window.click (*window.find ("websiteButton"));
    EditorLinks::setOpener (previous);

    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], EditorLinks::manualAddress);
    EXPECT_EQ (opened[1], EditorLinks::websiteAddress);
    for (const auto& address : opened)
        EXPECT_TRUE (address.startsWith ("https://"));
}
} // namespace
