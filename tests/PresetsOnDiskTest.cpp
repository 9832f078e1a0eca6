#include "core/CindervaleVYXAudioProcessor.h"
#include "core/ComposedText.h"
#include "core/Parameters.h"
#include "core/PresetStore.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "editor/PresetBrowserRows.h"
#include "support/EditorInternals.h"
#include "support/EditorMenus.h"
#include "support/EditorWindowDriver.h"
#include "support/FactoryPresetTable.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "ui/PresetCalloutContent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The preset list against the files as they really are on a user's disk: folders copied from
// other machines, names in other encodings, files that come and go behind the open window.

namespace
{
using Internals = EditorInternals;
using vyxtest::presetsRoot;
using vyxtest::runMessageLoopUntil;

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

std::string bytePath (const std::string& relative) { return presetsRoot().getFullPathName().toStdString() + "/" + relative; }

bool existsOnDisk (const std::string& relative)
{
    struct stat info {};
    return ::lstat (bytePath (relative).c_str(), &info) == 0;
}

// Writes a file by the exact bytes of its name (its folders are plain ASCII).
void putFile (const std::string& relative, const juce::MemoryBlock& content)
{
    const auto slash = relative.rfind ('/');
    if (slash != std::string::npos)
        presetsRoot().getChildFile (relative.substr (0, slash)).createDirectory();
    const int fd = ::open (bytePath (relative).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0) << relative;
    ASSERT_EQ (::write (fd, content.getData(), content.getSize()), (ssize_t) content.getSize());
    ::close (fd);
}

void removeFile (const std::string& relative) { ::unlink (bytePath (relative).c_str()); }

juce::MemoryBlock contentOf (const std::string& relative)
{
    juce::MemoryBlock block;
    const int fd = ::open (bytePath (relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return block;
    char buffer[4096];
    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        block.append (buffer, (size_t) n);
    ::close (fd);
    return block;
}

// The folder of presets of the earlier version, beside the current one.
juce::File legacyPresets()
{
    return presetsRoot().getParentDirectory().getParentDirectory().getChildFile ("Morvane VYX/Presets");
}

// A preset row of the browser with the header of its group.
struct ListedRow
{
    juce::String header, path, name;
};

class PresetsOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetsRoot().getChildFile ("User").deleteRecursively();
        preset = vyxtest::bytesOf (presetsRoot().getChildFile ("Factory/Bass Presence.mor"));
        ASSERT_GT (preset.getSize(), 0u);
        putFile ("User/Mine.mor", preset);
    }

    juce::String liveName() { return processor.getSlotPresetName (processor.isStateA.load() ? 0 : 1); }
    CindervaleVYXAudioProcessorEditor& editor() { return window.get(); }

    // Opens the browser as the user does and reads every preset row it shows.
    std::vector<ListedRow> browserRows()
    {
        editor().togglePresetMenu();
        vyxtest::waitForBrowserList (editor());
        auto* content = vyxtest::presetBrowserContent (editor());

        std::vector<ListedRow> rows;
        juce::String header;
        if (content != nullptr)
            for (const auto& row : content->getVisibleRows())
            {
                if (row.kind == MorDialog::folderHeader)
                    header = row.name;
                else if (row.kind == MorDialog::preset)
                    rows.push_back ({ header, row.path, row.name });
            }
        vyxtest::closeMenusAndSettle (editor());
        runMessageLoopUntil ([&] { return ! editor().isPresetMenuReopenBlocked(); });
        return rows;
    }

    bool listHolds (const juce::String& path)
    {
        const auto& entries = Internals::presetEntries (editor());
        return std::any_of (entries.begin(), entries.end(), [&] (const PresetEntry& e) { return e.path == path; });
    }

    void answerDeleteQuestion (const juce::String& shownName)
    {
        editor().confirmDeleteCurrentPreset();
        auto* question = window.waitForDialog ("Delete Preset");
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->messageLabel.getText(), "Are you sure you want to permanently delete\n\"" + shownName + "\"?");
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog()) << "the delete was not taken as done";
    }

    float tubeMix() { return processor.valueTreeState.getRawParameterValue (ParamIDs::tubeMix)->load(); }
    void setTubeMix (float plain)
    {
        auto* p = processor.valueTreeState.getParameter (ParamIDs::tubeMix);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    const ListedRow* rowShown (const std::vector<ListedRow>& rows, const juce::String& header, const juce::String& name)
    {
        const auto found = std::find_if (rows.begin(), rows.end(), [&] (const ListedRow& r) { return r.header == header && r.name == name; });
        return found != rows.end() ? &*found : nullptr;
    }

    // The delete question for the live preset, answered Delete; a message that follows (the
    // delete refused) is read and closed.
    void answerDeleteQuestionAllowingMessage (const juce::String& shownName, const char* message)
    {
        editor().confirmDeleteCurrentPreset();
        auto* question = window.waitForDialog ("Delete Preset");
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->messageLabel.getText(), "Are you sure you want to permanently delete\n\"" + shownName + "\"?");
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        if (message != nullptr)
        {
            auto* said = window.waitForDialog ("Delete Preset");
            ASSERT_NE (said, nullptr);
            EXPECT_EQ (said->messageLabel.getText(), message);
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
        }
        ASSERT_TRUE (window.waitUntilNoDialog());
    }

    // Save Preset, Return on the proposed name, then on the overwrite question that names it.
    void saveOverProposed (const juce::String& proposed)
    {
        editor().showSavePresetDialog();
        auto* dialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->nameEditor.getText(), proposed);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        auto* question = window.waitForDialog ("Overwrite Preset");
        ASSERT_NE (question, nullptr) << "no overwrite question";
        EXPECT_EQ (question->messageLabel.getText(), "\"" + proposed + "\" already exists. Overwrite it?");
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
    }

    CindervaleVYXAudioProcessor processor;
    vyxtest::EditorWindowDriver window { processor };
    juce::MemoryBlock preset;
};

TEST_F (PresetsOnDisk, EveryPresetFileIsListedUnderALegibleNameThatLoadsStepsToAndDeletesThatFile)
{
    struct Case
    {
        const char* what;
        std::string file;                    // the preset file, by its bytes
        const char* shown;                   // what the browser, the display and the question show
        const char* header;                  // the header of its group
        std::vector<std::string> notPresets; // files beside it that are no presets
    };
    const Case cases[] = {
        { "folder copied as lower-case user", "user/Copied.mor", "Copied", "USER (user)", {} },
        { "loose file in the presets folder", "Loose One.mor", "Loose One", "PRESETS FOLDER", {} },
        { "Latin-1 name", "User/Caf\xe9.mor", "Caf\xc3\xa9 (Latin-1)", "USER", { "User/x\xf0", "User/Lead.mor\xf0" } },
        { "Latin-1 name with a blank", "User/Na\xefve Bass.mor", "Na\xc3\xafve Bass (Latin-1)", "USER", {} },
        { "decomposed accent (NFD)", "User/Cafe\xcc\x81.mor", "Caf\xc3\xa9", "USER", {} },
        { "composed accent (NFC)", "User/Caf\xc3\xa9.mor", "Caf\xc3\xa9", "USER", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shown = utf8 (c.shown);
        putFile (c.file, preset);
        for (const auto& other : c.notPresets)
            putFile (other, preset);

        // Listed once, legibly, under a header of its own; nothing else is listed.
        const auto rows = browserRows();
        EXPECT_EQ (rows.size(), 19u + 2u);
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (const ListedRow& r) { return r.name == shown; });
        ASSERT_NE (row, rows.end());
        EXPECT_EQ (row->header, utf8 (c.header));

        // It loads under that name.
        editor().loadPreset (row->path);
        EXPECT_EQ (Internals::dialogCount (editor()), 0);
        EXPECT_EQ (liveName(), row->path);
        EXPECT_EQ (vyxtest::displayText (editor()).trim(), shown);

        // Stepping from the preset before it reaches it.
        const auto& entries = Internals::presetEntries (editor());
        const auto at = std::find_if (entries.begin(), entries.end(), [&] (const PresetEntry& e) { return e.path == row->path; });
        ASSERT_TRUE (at != entries.end() && at != entries.begin());
        editor().loadPreset (std::prev (at)->path);
        window.pressShift (juce::KeyPress::rightKey);
        EXPECT_EQ (liveName(), row->path);

        // Deleting it removes that file and nothing else.
        answerDeleteQuestion (shown);
        EXPECT_FALSE (existsOnDisk (c.file));
        EXPECT_TRUE (existsOnDisk ("User/Mine.mor"));
        for (const auto& other : c.notPresets)
            EXPECT_TRUE (existsOnDisk (other));
        EXPECT_EQ (liveName(), "Factory/Default");

        for (const auto& other : c.notPresets)
            removeFile (other);
    }
}

TEST_F (PresetsOnDisk, APresetRemovedBehindTheWindowIsSteppedOverForgottenAndCountsAsDeleted)
{
    for (const auto* name : { "User/A.mor", "User/B.mor", "User/C.mor" })
        putFile (name, preset);
    const auto rows = browserRows();
    ASSERT_TRUE (std::any_of (rows.begin(), rows.end(), [] (const ListedRow& r) { return r.path == "User/B"; }));

    removeFile ("User/B.mor");

    // Stepping passes over it.
    editor().loadPreset ("User/A");
    window.pressShift (juce::KeyPress::rightKey);
    EXPECT_EQ (liveName(), "User/C");
    window.pressShift (juce::KeyPress::leftKey);
    EXPECT_EQ (liveName(), "User/A");

    // A load that finds it gone says so, and the list follows the disk.
    editor().loadPreset ("User/B");
    ASSERT_NE (window.waitForDialog ("Preset not loaded"), nullptr);
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! listHolds ("User/B"); }));

    // Both slots name it: deleting it from one is done at once, and neither names it after.
    processor.setSlotPresetName (0, "User/B");
    processor.setSlotPresetName (1, "User/B");
    editor().syncSlotFromProcessor (0);
    editor().syncSlotFromProcessor (1);
    answerDeleteQuestion ("B");
    EXPECT_EQ (processor.getSlotPresetName (0), "Factory/Default");
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    EXPECT_EQ (Internals::slotName (editor(), 1), "Factory/Default");

    // A preset added behind the window is there when the browser opens.
    putFile ("User/D.mor", preset);
    const auto reopened = browserRows();
    EXPECT_TRUE (std::any_of (reopened.begin(), reopened.end(), [] (const ListedRow& r) { return r.path == "User/D"; }));
}

// A name typed in one form beside a file whose name holds the other (macOS writes names
// decomposed) is that preset, in every script: the user is asked before it is replaced, and no
// second file reads alike. A new name is saved composed, whatever form it was typed in.
TEST_F (PresetsOnDisk, ANameThatDiffersOnlyInHowItIsComposedIsThatPreset)
{
    struct Case
    {
        const char* what;
        std::string onDisk; // the file's name, by its bytes; empty: no file yet
        const char* typed;
        const char* saved;  // the one file that holds the save afterwards
    };
    const Case cases[] = {
        { "Latin accent", "Cafe\xcc\x81", "Caf\xc3\xa9", "Cafe\xcc\x81" },
        { "two marks out of canonical order", "a\xcc\x82\xcc\xa3", "\xe1\xba\xad", "a\xcc\x82\xcc\xa3" },
        { "Greek with tonos", "\xce\xb1\xcc\x81\xce\xbb\xcf\x86\xce\xb1", "\xce\xac\xce\xbb\xcf\x86\xce\xb1",
          "\xce\xb1\xcc\x81\xce\xbb\xcf\x86\xce\xb1" },
        { "Hangul jamo", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", "\xed\x95\x9c", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab" },
        { "Cyrillic short i", "\xd0\xb8\xcc\x86", "\xd0\xb9", "\xd0\xb8\xcc\x86" },
        { "kana with voicing mark", "\xe3\x81\x8b\xe3\x82\x99", "\xe3\x81\x8c", "\xe3\x81\x8b\xe3\x82\x99" },
        { "typed decomposed beside a composed file", "\xd0\xb9", "\xd0\xb8\xcc\x86", "\xd0\xb9" },
        { "typed decomposed, no file yet", {}, "\xe3\x81\x8b\xe3\x82\x99", "\xe3\x81\x8c" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presetsRoot().getChildFile ("User").deleteRecursively();
        putFile ("User/Mine.mor", preset);
        if (! c.onDisk.empty())
            putFile ("User/" + c.onDisk + ".mor", preset);
        processor.valueTreeState.getParameter (ParamIDs::tubeMix)->setValueNotifyingHost (0.123f);

        editor().showSavePresetDialog();
        ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
        window.enterName (utf8 (c.typed));
        if (! c.onDisk.empty())
        {
            auto* overwrite = window.waitForDialog ("Overwrite Preset");
            ASSERT_NE (overwrite, nullptr);
            EXPECT_EQ (overwrite->messageLabel.getText(), "\"" + composedText (utf8 (c.typed)) + "\" already exists. Overwrite it?");
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
        }
        ASSERT_TRUE (window.waitUntilNoDialog());

        EXPECT_EQ (vyxtest::listTree (presetsRoot().getChildFile ("User")).size(), 2); // Mine and the one preset
        const auto saved = std::string ("User/") + c.saved + ".mor";
        ASSERT_TRUE (existsOnDisk (saved));
        EXPECT_NE (vyxtest::bytesOf (presetsRoot().getChildFile (utf8 (saved.c_str()))), preset);
        EXPECT_EQ (liveName(), utf8 (("User/" + std::string (c.saved)).c_str()));
    }
}

// Typed or pasted, the field takes as much of a name as the store keeps, so what the user
// sees is what is saved.
TEST_F (PresetsOnDisk, TheNameFieldTakesNoMoreThanTheStoreKeeps)
{
    editor().showSavePresetDialog();
    auto* dialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
    ASSERT_NE (dialog, nullptr);

    window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
    window.type (juce::String::repeatedString ("x", PresetStore::maxNameLength + 6));
    EXPECT_EQ (dialog->nameEditor.getText(), juce::String::repeatedString ("x", PresetStore::maxNameLength));

    window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("y", 1 << 20));
    window.press (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 'v'));
    const auto pasted = juce::String::repeatedString ("y", PresetStore::maxNameLength);
    ASSERT_EQ (dialog->nameEditor.getText().length(), pasted.length()); // a megabyte would flood the log
    EXPECT_EQ (dialog->nameEditor.getText(), pasted);

    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_EQ (liveName(), "User/" + pasted);
    EXPECT_TRUE (presetsRoot().getChildFile ("User/" + pasted + ".mor").existsAsFile());
}
// A preset is saved back over its very file: the proposed name is the row's own, with its
// subfolder, and the question and the write go to that file, whatever bytes its name holds.
TEST_F (PresetsOnDisk, SavingOverALoadedPresetWritesItsOwnFile)
{
    struct Case
    {
        const char* what;
        std::string file;                 // the loaded preset
        const char* header;               // its group
        const char* shown;                // its row, its proposed name and the name in the question
        std::vector<std::string> besides; // files that read alike or map alike and stay as they are
    };
    const Case cases[] = {
        { "Latin-1 name", "User/Caf\xe9.mor", "USER", "Caf\xc3\xa9 (Latin-1)", { "User/Caf\xc3\xa9.mor" } },
        { "UTF-8 name holding U+EF80 beside the byte 0x80", "User/\xee\xbe\x80x.mor", "USER", "\xee\xbe\x80x", { "User/\x80x.mor" } },
        { "subfolder beside a preset of the same name", "User/Drums/Kick.mor", "USER", "Drums/Kick", { "User/Kick.mor" } },
    };

    float value = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        putFile (c.file, preset);
        for (const auto& other : c.besides)
            putFile (other, preset);

        const auto rows = browserRows();
        const auto* row = rowShown (rows, c.header, utf8 (c.shown));
        ASSERT_NE (row, nullptr);
        editor().loadPreset (row->path);
        ASSERT_EQ (Internals::dialogCount (editor()), 0);

        value += 7.0f;
        setTubeMix (value);
        saveOverProposed (utf8 (c.shown));

        // The edit went to that file and stays in the window; nothing else was written.
        EXPECT_NE (contentOf (c.file), preset);
        for (const auto& other : c.besides)
            EXPECT_EQ (contentOf (other), preset);
        EXPECT_EQ (vyxtest::listTree (presetsRoot().getChildFile ("User")).size(), (int) (2 + c.besides.size() + (c.file.find ("Drums/") != std::string::npos ? 1 : 0)));
        EXPECT_EQ (liveName(), row->path);
        EXPECT_NEAR (tubeMix(), value, 0.01f);
        EXPECT_EQ (Internals::dialogCount (editor()), 0);

        removeFile (c.file);
        for (const auto& other : c.besides)
            removeFile (other);
    }
}

// Each row acts on the file it was listed from, and a delete that cannot remove it says so.
TEST_F (PresetsOnDisk, EachRowLoadsAndDeletesItsOwnFile)
{
    const auto other = vyxtest::bytesOf (presetsRoot().getChildFile ("Factory/Vox Tube Saturation.mor"));
    putFile ("User/X.mor", preset);
    putFile ("X.mor", other);

    // The presets folder's own X is that file, not User/X.
    auto rows = browserRows();
    const auto* loose = rowShown (rows, "PRESETS FOLDER", "X");
    ASSERT_NE (loose, nullptr);
    editor().loadPreset (loose->path);
    EXPECT_NEAR (tubeMix(), 100.0f, 0.01f);
    answerDeleteQuestion ("X");
    EXPECT_FALSE (existsOnDisk ("X.mor"));
    EXPECT_EQ (contentOf ("User/X.mor"), preset);

    // A link whose target went away while it was loaded: the link goes.
    const auto target = presetsRoot().getParentDirectory().getChildFile ("Away.mor");
    target.replaceWithData (preset.getData(), preset.getSize());
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), bytePath ("User/Linked.mor").c_str()), 0);
    editor().loadPreset ("User/Linked");
    ASSERT_EQ (liveName(), "User/Linked");
    target.deleteFile();
    answerDeleteQuestion ("Linked");
    EXPECT_FALSE (existsOnDisk ("User/Linked.mor"));
    EXPECT_EQ (liveName(), "Factory/Default");
}

// The earlier versions' folders are never written: their rows offer no Delete, a delete asked
// for by name says it could not and leaves the slot as it was, and the files stay.
TEST_F (PresetsOnDisk, AnEarlierVersionsPresetIsNeverDeletedAndSaysSo)
{
    const auto legacy = legacyPresets();
    legacy.getChildFile ("User").createDirectory();
    const auto looseFile = legacy.getChildFile ("Old Loose.mor");
    looseFile.replaceWithData (preset.getData(), preset.getSize());

    const auto rows = browserRows();
    const auto row = std::find_if (rows.begin(), rows.end(), [] (const ListedRow& r) { return r.name == "Old Loose"; });
    ASSERT_NE (row, rows.end());
    editor().loadPreset (row->path);
    ASSERT_EQ (liveName(), row->path);

    EXPECT_FALSE (Internals::browserRows (editor()).deleteAllowed);

    editor().confirmDeleteCurrentPreset();
    auto* message = window.waitForDialog ("Delete Preset");
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->messageLabel.getText(), "Presets of earlier versions cannot be deleted.");
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_TRUE (looseFile.existsAsFile());
    EXPECT_EQ (liveName(), row->path);

    legacy.getParentDirectory().deleteRecursively();
}

// A Latin-1-named preset of the earlier version is imported like the others.
TEST_F (PresetsOnDisk, AnEarlierVersionsLatin1PresetIsImported)
{
    const auto legacyUser = legacyPresets().getChildFile ("User");
    legacyUser.createDirectory();
    const auto legacyPath = legacyUser.getFullPathName().toStdString() + "/Ol\xe9.mor";
    const int fd = ::open (legacyPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, preset.getData(), preset.getSize()), (ssize_t) preset.getSize());
    ::close (fd);

    CindervaleVYXAudioProcessor later;
    EXPECT_EQ (contentOf ("User/Ol\xe9.mor"), preset);

    legacyPresets().getParentDirectory().deleteRecursively();
    presetsRoot().getChildFile (".Morvane-imported-presets-v1.txt").deleteFile();
}

// Names with white space at their ends (a blank before ".mor"), as the user's own files, as
// files imported from the earlier version's User folder, and as files listed from the earlier
// version's folder itself: each row loads its own file, whatever trimming its name meets on the
// way, and the user's own can be deleted once current.
TEST_F (PresetsOnDisk, ANameWithBlanksAtItsEndsLoadsItsOwnFileFromItsRow)
{
    enum class Where
    {
        user,                 // in the presets folder
        importedFromEarlier,  // in the earlier version's User folder, imported by the next construction
        earlierVersionsFolder // in the earlier version's folder, outside its User folder: listed from there
    };
    struct Case
    {
        const char* what;
        Where where;
        std::string file;     // below its folder
        const char* header;   // the group its row is under
        const char* shown;    // its row
        std::string imported; // where the import puts it in the presets folder
    };
    const Case cases[] = {
        { "user: blanks before and after", Where::user, "User/ Lead .mor", "USER", " Lead ", {} },
        { "user: blank before the extension", Where::user, "User/Trail .mor", "USER", "Trail ", {} },
        { "user: colon and a blank", Where::user, "User/Mix: Bus .mor", "USER", "Mix: Bus ", {} },
        { "user: device name and a blank", Where::user, "User/COM1 .mor", "USER", "COM1 ", {} },
        { "user: tab before the extension", Where::user, "User/Tabbed\t.mor", "USER", "Tabbed\t", {} },
        { "user: loose in the presets folder", Where::user, " Loose .mor", "PRESETS FOLDER", " Loose ", {} },
        { "earlier version: blanks before and after", Where::importedFromEarlier, "User/ Old Lead .mor", "USER", " Old Lead ", "User/ Old Lead .mor" },
        { "earlier version: blank before the extension", Where::importedFromEarlier, "User/Old Trail .mor", "USER", "Old Trail ", "User/Old Trail .mor" },
        { "earlier version: colon and a blank", Where::importedFromEarlier, "User/Old Mix: Bus .mor", "USER", "Old Mix: Bus ", "User/Old Mix: Bus .mor" },
        { "earlier version: device name and a blank", Where::importedFromEarlier, "User/LPT1 .mor", "USER", "LPT1 ", "User/LPT1 .mor" },
        { "earlier version's own folder", Where::earlierVersionsFolder, "Bank/Kick .mor", "BANK", "Kick ", {} },
    };

    const auto legacy = legacyPresets();
    int value = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        value += 3;
        const auto text = vyxtest::presetTextWithTubeMix (value);
        const juce::MemoryBlock content (text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (c.where == Where::user)
        {
            putFile (c.file, content);
        }
        else
        {
            const auto path = legacy.getFullPathName().toStdString() + "/" + c.file;
            ASSERT_TRUE (juce::File (path).getParentDirectory().createDirectory());
            ASSERT_TRUE (juce::File (path).replaceWithData (content.getData(), content.getSize()));
        }
        if (c.where == Where::importedFromEarlier)
        {
            CindervaleVYXAudioProcessor later;
            ASSERT_EQ (contentOf (c.imported), content) << "not imported byte for byte";
        }

        const auto rows = browserRows();
        const auto* row = rowShown (rows, c.header, utf8 (c.shown));
        ASSERT_NE (row, nullptr) << "no row shows the preset";

        // Its row loads its own values, and names the slot after that row.
        setTubeMix (5.0f);
        editor().loadPreset (row->path);
        if (Internals::dialogCount (editor()) != 0)
        {
            ADD_FAILURE() << "the row did not load";
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (window.waitUntilNoDialog());
            continue;
        }
        EXPECT_NEAR (tubeMix(), (float) value, 0.01f);
        EXPECT_EQ (liveName(), row->path);
        EXPECT_EQ (vyxtest::displayText (editor()).trim(), utf8 (c.shown).trim());

        // The user's own presets, imported ones included, can then be deleted; the earlier
        // version's own files are never touched.
        if (c.where != Where::earlierVersionsFolder)
        {
            const auto path = row->path;
            answerDeleteQuestion (utf8 (c.shown));
            EXPECT_FALSE (existsOnDisk (c.where == Where::user ? c.file : c.imported));
            EXPECT_EQ (liveName(), "Factory/Default");
            // An imported one stays deleted: the earlier version's file is not listed again.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ! listHolds (path); })) << "listed again";
        }
    }

    legacy.getParentDirectory().deleteRecursively();
    presetsRoot().getChildFile (".Morvane-imported-presets-v1.txt").deleteFile();
}

// Saving under the name of a preset whose file name has blanks at its ends, accepted as proposed
// or typed as it reads: the question names that preset, and its own file takes the edit; no
// second file that reads the same appears beside it.
TEST_F (PresetsOnDisk, SavingUnderTheNameOfABlankEndedPresetAsksAndWritesItsOwnFile)
{
    struct Case
    {
        const char* what;
        std::string file;  // the loaded preset
        const char* shown; // its row, the proposal and the name in the question
        const char* typed; // typed over the proposal; null to accept it
    };
    const Case cases[] = {
        { "proposal: blank before the extension", "User/Trail .mor", "Trail ", nullptr },
        { "proposal: blanks before and after", "User/ Lead .mor", " Lead ", nullptr },
        { "proposal: colon and a blank", "User/Mix: Bus .mor", "Mix: Bus ", nullptr },
        { "typed without the blank", "User/Trail .mor", "Trail ", "Trail" },
        { "typed with one of the blanks", "User/ Lead .mor", " Lead ", " Lead" },
    };

    float value = 10.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        putFile (c.file, preset);
        const auto rows = browserRows();
        const auto* row = rowShown (rows, "USER", utf8 (c.shown));
        ASSERT_NE (row, nullptr);
        editor().loadPreset (row->path);
        ASSERT_EQ (Internals::dialogCount (editor()), 0);

        value += 7.0f;
        setTubeMix (value);
        if (c.typed == nullptr)
        {
            saveOverProposed (utf8 (c.shown));
        }
        else
        {
            editor().showSavePresetDialog();
            auto* dialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
            ASSERT_NE (dialog, nullptr);
            window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
            window.type (utf8 (c.typed));
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
            auto* question = window.waitForDialog ("Overwrite Preset");
            ASSERT_NE (question, nullptr) << "no overwrite question";
            EXPECT_EQ (question->messageLabel.getText(), "\"" + utf8 (c.shown) + "\" already exists. Overwrite it?");
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (window.waitUntilNoDialog());
        }

        // One file took the edit, the one loaded; the slot still names it.
        EXPECT_NE (contentOf (c.file), preset);
        EXPECT_EQ (vyxtest::listTree (presetsRoot().getChildFile ("User")).size(), 2);
        EXPECT_EQ (liveName(), row->path);
        EXPECT_NEAR (tubeMix(), value, 0.01f);
        EXPECT_EQ (Internals::dialogCount (editor()), 0);

        for (const auto& name : presetsRoot().getChildFile ("User").findChildFiles (juce::File::findFiles, false))
            if (name.getFileName() != "Mine.mor")
                name.deleteFile();
    }
}

// A preset name that a session or a slot brings back names one preset file or none, by the list's
// own rule: never a file beside it that is no preset, never another preset. Names as earlier
// builds stored them keep naming the file they named; NUL, '/' and '.' are never carried bytes.
TEST_F (PresetsOnDisk, ANameRestoredFromASessionActsOnlyOnItsOwnPresetFile)
{
    const juce::MemoryBlock notes ("my notes\n", 9);
    const auto other = vyxtest::bytesOf (presetsRoot().getChildFile ("Factory/Vox Tube Saturation.mor"));
    const std::string marker = ".Morvane-shipped-presets-v1.txt", record = ".Morvane-imported-presets-v1.txt";
    const std::string bigFile = "User/Big.mor";

    struct Case
    {
        const char* what;
        const char* name;                // the live slot's name in the session, UTF-8
        std::vector<std::string> files;  // made for the case; the preset, if any, is the first
        const char* shown;               // what the questions name; the display shows it trimmed
        const char* deletedFile;         // what Delete removes, or null for nothing
        const char* deleteRefusal;       // the message after the question, or null for none
        const char* savedFile;           // what Save on the proposed name writes, or null for nothing
        bool overwriteQuestion;          // Save asks before it writes
        bool slotKeepsName;              // a slot given the name (A/B copy) keeps it
    };
    const Case cases[] = {
        { "NUL carrier after a file that is no preset", "User/Notes\xee\xbc\x80", { "User/Notes" }, "Notes\xee\xbc\x80",
          nullptr, nullptr, "User/Notes\xee\xbc\x80.mor", false, false },
        { "NUL carrier after the shipped-presets record", ".Morvane-shipped-presets-v1.txt\xee\xbc\x80", {},
          ".Morvane-shipped-presets-v1.txt\xee\xbc\x80", nullptr, nullptr, "User/.Morvane-shipped-presets-v1.txt\xee\xbc\x80.mor", false, false },
        { "NUL carrier after the import record", ".Morvane-imported-presets-v1.txt\xee\xbc\x80", { record },
          ".Morvane-imported-presets-v1.txt\xee\xbc\x80", nullptr, nullptr, "User/.Morvane-imported-presets-v1.txt\xee\xbc\x80.mor", false, false },
        { "'/' carrier", "User\xee\xbc\xafMine", {}, "User\xee\xbc\xafMine", nullptr, nullptr, "User/User\xee\xbc\xafMine.mor", false, false },
        { "'.' carrier before a preset's extension", "User/Mine\xee\xbc\xae", { "User/Mine..mor" }, "Mine\xee\xbc\xae",
          nullptr, nullptr, "User/Mine\xee\xbc\xae.mor", false, false },
        { "blank carrier after a file that is no preset", "User/Notes\xee\xbc\xa0", { "User/Notes" }, "Notes ",
          nullptr, nullptr, "User/Notes.mor", false, false },
        { "U+EF41 as an earlier build stored it", "User/x\xee\xbd\x81", { "User/x\xee\xbd\x81.mor", "User/xA.mor" }, "x\xee\xbd\x81",
          "User/x\xee\xbd\x81.mor", nullptr, "User/x\xee\xbd\x81.mor", true, true },
        { "a Latin-1 byte", "User/Caf\xee\xbf\xa9", { "User/Caf\xe9.mor", "User/Caf\xc3\xa9.mor" }, "Caf\xc3\xa9 (Latin-1)",
          "User/Caf\xe9.mor", nullptr, "User/Caf\xe9.mor", true, true },
        { "blank at the end", "User/Trail\xee\xbc\xa0", { "User/Trail .mor", "User/Trail.mor" }, "Trail ",
          "User/Trail .mor", nullptr, "User/Trail .mor", true, true },
        { "blanks at both ends", "User/ Lead\xee\xbc\xa0", { "User/ Lead .mor", "User/Lead.mor" }, " Lead ",
          "User/ Lead .mor", nullptr, "User/ Lead .mor", true, true },
        { "a file far too large to be a preset", "User/Big", { bigFile }, "Big", nullptr,
          "We couldn't delete this preset. Please try again.", nullptr, false, false },
    };

    const auto makeFiles = [&] (const Case& c)
    {
        for (size_t i = 0; i < c.files.size(); ++i)
        {
            const auto& file = c.files[i];
            if (file == bigFile)
                putFile (file, juce::MemoryBlock ((size_t) PresetFile::maxBytes + 1, true));
            else if (file == record)
                putFile (file, juce::MemoryBlock ("User/Gone.mor\n", 14));
            else
                putFile (file, file.size() > 4 && file.compare (file.size() - 4, 4, ".mor") == 0 ? (i == 0 ? preset : other) : notes);
        }
    };
    // Every file of the presets folder with its content, by its exact bytes.
    const auto everyFile = [&]
    {
        std::map<std::string, juce::MemoryBlock> files;
        for (const auto& f : presetsRoot().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        {
            const auto relative = f.getRelativePathFrom (presetsRoot()).toStdString();
            files[relative] = contentOf (relative);
        }
        return files;
    };
    const auto live = [&] { return processor.isStateA.load() ? 0 : 1; };
    const auto restoreSession = [&] (const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto root = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (root, nullptr);
        const juce::String letter = live() == 0 ? "A" : "B";
        root->getChildByName ("UI")->setAttribute ("preset" + letter + "Path", name);
        root->getChildByName ("UI")->setAttribute ("preset" + letter, name);
        juce::MemoryBlock session;
        juce::AudioProcessor::copyXmlToBinary (*root, session);
        processor.setStateInformation (session.getData(), (int) session.getSize());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return Internals::slotName (editor(), live()) == name; }));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto name = utf8 (c.name);
        makeFiles (c);
        const auto before = everyFile();
        const auto unchangedBut = [&] (const char* changed)
        {
            for (const auto& [file, content] : before)
            {
                if (changed == nullptr || file != changed)
                {
                    EXPECT_EQ (contentOf (file), content) << file;
                }
            }
        };

        // What the slot holds and what the window shows.
        restoreSession (name);
        EXPECT_EQ (liveName(), name);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return vyxtest::displayText (editor()).trim() == utf8 (c.shown).trim(); }))
            << vyxtest::displayText (editor());

        // A slot given the name (the other slot's A/B copy) keeps it only for a preset.
        processor.setSlotInfo (1 - live(), name, false, false, {});
        EXPECT_EQ (processor.getSlotPresetName (1 - live()), c.slotKeepsName ? name : juce::String ("Factory/Default"));

        // Delete: the question names what the window shows; only the named preset may go.
        answerDeleteQuestionAllowingMessage (utf8 (c.shown), c.deleteRefusal);
        for (const auto& [file, content] : before)
        {
            if (c.deletedFile != nullptr && file == c.deletedFile)
            {
                EXPECT_FALSE (existsOnDisk (file)) << file;
            }
            else
            {
                EXPECT_EQ (contentOf (file), content) << file;
            }
        }
        if (c.deletedFile != nullptr)
            putFile (c.deletedFile, preset);
        browserRows(); // the list as the folder is now

        // Save on the proposed name: the named preset's own file, after asking, or a new one.
        restoreSession (name);
        setTubeMix (44.0f);
        editor().showSavePresetDialog();
        auto* dialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
        ASSERT_NE (dialog, nullptr);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        // Each case goes on to the next whatever this one did, so every case tells.
        const auto answer = [&] (const char* title, const char* otherwise)
        {
            if (window.waitForDialog (title) == nullptr)
                ADD_FAILURE() << otherwise;
            else
                window.press (juce::KeyPress (juce::KeyPress::returnKey));
        };
        if (c.overwriteQuestion)
            answer ("Overwrite Preset", "no overwrite question");
        if (c.savedFile == nullptr)
            answer ("Preset not saved", "saved over what is no preset");
        for (int dialogs = 0; dialogs < 3 && ! window.waitUntilNoDialog(); ++dialogs)
        {
            ADD_FAILURE() << "a dialog more than asked";
            window.press (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        if (c.savedFile != nullptr)
        {
            EXPECT_TRUE (existsOnDisk (c.savedFile)) << c.savedFile;
            EXPECT_NE (contentOf (c.savedFile), preset) << c.savedFile;
        }
        unchangedBut (c.savedFile);

        // Back to the folder as it was for the next case.
        for (const auto& [file, content] : everyFile())
            if (before.count (file) == 0)
                removeFile (file);
        for (const auto& file : c.files)
            removeFile (file);
        if (c.savedFile != nullptr && before.count (c.savedFile) != 0)
            putFile (c.savedFile, before.at (c.savedFile));
        editor().loadPreset ("Factory/Default");
    }
}

// What the loader refuses whatever the user does is never offered: a pipe, links to devices
// (each of which the loader refuses at once, without waiting on it), a file far too large to be
// a preset in the earlier version's folder. The real preset beside them is offered and loads.
TEST_F (PresetsOnDisk, TheBrowserOffersOnlyFilesTheLoaderTakes)
{
    const auto text = vyxtest::presetTextWithTubeMix (61);
    putFile ("User/Real.mor", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    ASSERT_EQ (::mkfifo (bytePath ("User/Pipe.mor").c_str(), 0644), 0);
    ASSERT_EQ (::symlink ("/dev/zero", bytePath ("User/Zero.mor").c_str()), 0);
    ASSERT_EQ (::symlink ("/dev/tty", bytePath ("User/Terminal.mor").c_str()), 0);

    const auto legacyUser = legacyPresets().getChildFile ("User");
    ASSERT_TRUE (legacyUser.createDirectory());
    {
        juce::FileOutputStream big (legacyUser.getChildFile ("Huge.mor"));
        ASSERT_TRUE (big.openedOk());
        big << vyxtest::presetTextWithTubeMix (62);
        const std::string padding (1024 * 1024, ' ');
        for (int i = 0; i < 10; ++i)
            big.write (padding.data(), padding.size());
    }
    CindervaleVYXAudioProcessor later; // the import leaves it where it is: no preset is that large

    juce::StringArray userRows;
    for (const auto& row : browserRows())
        if (row.header == "USER")
            userRows.add (row.name);
    EXPECT_EQ (userRows, juce::StringArray ({ "Mine", "Real" }));

    editor().loadPreset ("User/Real");
    EXPECT_EQ (Internals::dialogCount (editor()), 0);
    EXPECT_NEAR (tubeMix(), 61.0f, 0.01f);

    legacyPresets().getParentDirectory().deleteRecursively();
    presetsRoot().getChildFile (".Morvane-imported-presets-v1.txt").deleteFile();
}

// Names typed or pasted into the field: the characters that carry bytes never enter it, however
// they come, and a name the file system cannot take is refused up front with the reason, while
// every name it can take (up to 62 four-byte characters) is saved.
TEST_F (PresetsOnDisk, NamesTypedOrPastedAreSavedAsTheyReadOrRefusedWithTheReason)
{
    const auto emoji = utf8 ("\xf0\x9f\x8e\xb8");
    struct Case
    {
        const char* what;
        juce::String entered;
        bool pasted;          // through the system clipboard, else typed key by key
        juce::String shown;   // the field's text before Return
        juce::String saved;   // the live preset afterwards, empty when refused
        const char* refusal;  // the dialog's title when refused
    };
    const auto carriers = utf8 ("a\xee\xbe\x80" "b\xee\xbf\xbf");
    const Case cases[] = {
        { "carrier characters typed", carriers, false, "ab", "User/ab", nullptr },
        { "carrier characters pasted", carriers, true, "ab", "User/ab", nullptr },
        { "62 emoji: 248 bytes", juce::String::repeatedString (emoji, 62), false, juce::String::repeatedString (emoji, 62),
          "User/" + juce::String::repeatedString (emoji, 62), nullptr },
        { "63 emoji: a file name of 256 bytes", juce::String::repeatedString (emoji, 63), true,
          juce::String::repeatedString (emoji, 63), {}, "Name Too Long" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& saved : presetsRoot().getChildFile ("User").findChildFiles (juce::File::findFiles, false))
            if (saved.getFileName() != "Mine.mor")
                saved.deleteFile();

        editor().showSavePresetDialog();
        auto* dialog = window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset");
        ASSERT_NE (dialog, nullptr);
        window.press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
        if (c.pasted)
        {
            juce::SystemClipboard::copyTextToClipboard (c.entered);
            window.press (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 'v'));
        }
        else
        {
            window.type (c.entered);
        }
        EXPECT_EQ (dialog->nameEditor.getText(), c.shown);
        window.press (juce::KeyPress (juce::KeyPress::returnKey));

        if (c.refusal != nullptr)
        {
            auto* refusal = window.waitForDialog (c.refusal);
            ASSERT_NE (refusal, nullptr);
            EXPECT_EQ (refusal->messageLabel.getText(), "This name is too long for a file name. Please choose a shorter name.");
            window.press (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (window.waitUntilNoDialog());
            EXPECT_EQ (vyxtest::listTree (presetsRoot().getChildFile ("User")).size(), 1);
            continue;
        }
        ASSERT_TRUE (window.waitUntilNoDialog());
        EXPECT_EQ (liveName(), c.saved);
        EXPECT_TRUE (presetsRoot().getChildFile (c.saved + ".mor").existsAsFile());
        EXPECT_TRUE (listHolds (c.saved));
        presetsRoot().getChildFile (c.saved + ".mor").deleteFile();
    }
}
} // namespace
