/*
 * These tests check that the preset store and the editor's list act on a listed preset file by its
 * exact bytes on disk. The fixture empties the User folder, creates User/Drums and copies a
 * factory preset's bytes for use as file content; teardown removes User again. Files are written
 * and checked through POSIX calls, so their names reach the disk byte for byte and skip JUCE's
 * path strings. Each test scans, loads, saves or deletes through the store, then checks that
 * look-alike neighbours are untouched, that a delete reports deleted, gone or refused, and that an
 * overlong name is refused before anything is written.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "editor/PresetList.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Which file a preset is, through the store: a listed file is read, saved over and deleted as
// itself, whatever bytes its name holds, and a name is resolved only where no row names it.

namespace
{
using vyxtest::presetsRoot;

// Plain concatenation keeps the relative bytes unchanged, so relative must not begin with '/'.
std::string bytePath (const std::string& relative) { return presetsRoot().getFullPathName().toStdString() + "/" + relative; }

void putBytes (const std::string& relative, const juce::MemoryBlock& content)
{
    // O_TRUNC lets a later case rewrite a leftover file. An ASSERT here returns only from this
    // helper, not from the calling test.
    const int fd = ::open (bytePath (relative).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0) << relative;
    ASSERT_EQ (::write (fd, content.getData(), content.getSize()), (ssize_t) content.getSize());
    ::close (fd);
}

bool entryThere (const std::string& relative)
{
    struct stat info {};
    // lstat describes the entry itself, so a link counts as present even when its target is gone.
    return ::lstat (bytePath (relative).c_str(), &info) == 0;
}

class PresetFileOwner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing User first means each test starts from the same tree, whatever an earlier run
        // left behind.
        presetsRoot().getChildFile ("User").deleteRecursively();
        presetsRoot().getChildFile ("User/Drums").createDirectory();
        // Every test file gets these bytes, so they must load, because loadPreset is expected to
        // succeed.
        preset = vyxtest::bytesOf (presetsRoot().getChildFile ("Factory/Bass Presence.mor"));
    }
    void TearDown() override { presetsRoot().getChildFile ("User").deleteRecursively(); }

    const PresetEntry* listed (const std::vector<PresetEntry>& entries, const char* bytesName)
    {
        // Cases give names as raw bytes, and they pass through presetNameFromBytes before they are
        // matched against the list.
        return findListedPreset (entries, presetNameFromBytes (bytesName));
    }

    CindervaleVYXAudioProcessor processor;
    // Declared after processor, so it is initialised once processor exists.
    PresetStore& store = *processor.presetStore;
    juce::MemoryBlock preset;
};

TEST_F (PresetFileOwner, AListedFileIsReadSavedOverAndDeletedAsItself)
{
    struct Case
    {
        const char* what;
        std::string file;                 // by its bytes
        std::vector<std::string> besides; // files whose names read or map alike
    };
    const Case cases[] = {
        { "Latin-1 name", "User/Caf\xe9.mor", { "User/Caf\xee\xbf\xa9.mor", "User/Caf\xc3\xa9.mor" } },
        { "UTF-8 name holding U+EF80", "User/\xee\xbe\x80x.mor", { "User/\x80x.mor" } },
        { "subfolder", "User/Drums/Kick.mor", { "User/Kick.mor" } },
        { "loose in the presets folder", "Loose.mor", { "User/Loose.mor" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        putBytes (c.file, preset);
        for (const auto& other : c.besides)
            putBytes (other, preset);

        // What the editor's reading of the folders yields.
        const auto entries = scanPresetEntries (presetRootFolder (&store), store.findLegacyPresetFolders());
        // Drops the four-byte ".mor", so "User/Drums/Kick.mor" is looked up as "User/Drums/Kick".
        const auto* entry = listed (entries, c.file.substr (0, c.file.size() - 4).c_str());
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->file.pathBytes(), bytePath (c.file));
        // The listed path must lead back to the same file the scan produced.
        EXPECT_EQ (presetFileFor (entries, store, entry->path), entry->file);
        EXPECT_TRUE (store.loadPreset (entry->file, {}));

        // A changed parameter makes the saved bytes differ from preset, which is what the check
        // after the read relies on.
        processor.valueTreeState.getParameter ("tubeMix")->setValueNotifyingHost (0.77f);
        PresetFile saved;
        // Code 0 is success.
        ASSERT_EQ (store.savePresetOver (entry->file, saved).code, 0);
        EXPECT_EQ (saved, entry->file);
        juce::MemoryBlock written;
        ASSERT_TRUE (entry->file.read (written));
        EXPECT_NE (written, preset);
        for (const auto& other : c.besides)
        {
            juce::MemoryBlock untouched;
            ASSERT_TRUE (PresetFile (presetsRoot(), other).read (untouched));
            EXPECT_EQ (untouched, preset) << other;
        }

        EXPECT_EQ (store.deletePreset (entry->file), PresetDeletion::deleted);
        EXPECT_FALSE (entryThere (c.file));
        // The case file is already deleted, so unlinking the look-alikes leaves the folder clean
        // for the next case.
        for (const auto& other : c.besides)
        {
            EXPECT_TRUE (entryThere (other)) << other;
            ::unlink (bytePath (other).c_str());
        }
    }
}

TEST_F (PresetFileOwner, DeleteRemovesTheEntryItselfOrSaysWhyNot)
{
    const auto away = presetsRoot().getParentDirectory().getChildFile ("Away.mor");
    away.replaceWithData (preset.getData(), preset.getSize());
    // Deleting the target straight after leaves a dangling link, which has to be deletable as an
    // entry.
    ASSERT_EQ (::symlink (away.getFullPathName().toRawUTF8(), bytePath ("User/Linked.mor").c_str()), 0);
    away.deleteFile();

    const auto legacy = presetsRoot().getParentDirectory().getParentDirectory().getChildFile ("Morvane VYX/Presets");
    vyxtest::writeText (legacy.getChildFile ("Old.mor"), "old");

    struct Case
    {
        const char* what;
        PresetFile file;
        PresetDeletion expected;
        bool entryStays;
    };
    const Case cases[] = {
        { "a link whose target is gone", PresetFile (presetsRoot(), "User/Linked.mor"), PresetDeletion::deleted, false },
        { "a file already gone", PresetFile (presetsRoot(), "User/Never.mor"), PresetDeletion::gone, false },
        { "a factory preset", PresetFile (presetsRoot(), "Factory/Default.mor"), PresetDeletion::refused, true },
        { "an earlier version's preset", PresetFile (legacy, "Old.mor"), PresetDeletion::refused, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (store.deletePreset (c.file), c.expected);
        // The link case must lose the link itself, not just report success.
        EXPECT_EQ (c.file.entryExists(), c.entryStays);
    }
    // TearDown clears only User, so this folder outside it is removed here.
    legacy.getParentDirectory().deleteRecursively();
}

TEST_F (PresetFileOwner, ANameTheFileSystemCannotTakeIsRefusedUpFrontAndEveryOtherIsSaved)
{
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));
    struct Case
    {
        int count;
        int code;
    };
    // Each repeat adds four UTF-8 bytes, so 62 repeats plus ".mor" make 252 bytes and 63 make 256.
    // The file-system limit falls between those two counts.
    for (const auto& c : { Case { 58, 0 }, Case { 62, 0 }, Case { 63, 8 }, Case { 64, 8 } })
    {
        const auto name = juce::String::repeatedString (emoji, c.count);
        SCOPED_TRACE (c.count);
        EXPECT_EQ (PresetStore::nameFitsFileSystem (name), c.code == 0);
        PresetFile saved;
        EXPECT_EQ (store.savePresetOver (store.userPresetTarget (name), saved).code, c.code);
        EXPECT_EQ (saved.isRegularFile(), c.code == 0);
    }
    // The two saved files come from the 58 and 62 cases.
    EXPECT_EQ (vyxtest::listTree (presetsRoot().getChildFile ("User")).size(), 3); // Drums and the two saved
}

TEST_F (PresetFileOwner, TypedNamesCannotHoldTheCharactersThatCarryBytes)
{
    const auto typed = juce::String (juce::CharPointer_UTF8 ("a\xee\xbe\x80" "b\xee\xbf\xbf"));
    // Each carrier character becomes a blank, and the trailing one is trimmed away, which gives "a
    // b".
    EXPECT_EQ (PresetStore::sanitisePresetName (typed), "a b");
}
} // namespace
