/*
 * Tests for the preset folder on disk, which has three parts. The first is the factory presets:
 * constructing the processor writes them from the embedded resources. The second is the marker
 * file: a sync keeps it listing each shipped path and uses the previous marker to delete withdrawn
 * factory files. The third is importing user presets from earlier versions' folders. Each sync
 * reports its counts and sets or clears the static factoryPresetSyncFailed flag. A withdrawn file
 * is deleted, and the marker rewritten, only by a run with no failure. Deleted imports are
 * remembered beside the presets, so later instances neither list nor re-import them.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "editor/PresetList.h"
#include "support/FactoryPresetTable.h"
#include "support/PresetFiles.h"

#include "VyxResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using namespace vyxtest;

// File name of the marker at the presets root. A good sync leaves it holding exactly
// expectedMarker().
const char* const markerName = ".Morvane-shipped-presets-v1.txt";

// Example: "Bass Presence" gives <root>/Factory/Bass Presence.mor.
juce::File factoryFile (const juce::String& name)
{
    return presetsRoot().getChildFile ("Factory").getChildFile (name + ".mor");
}

// Every line, the last one included, ends with "\n", in table order. For two rows A and B this is
// "Factory/A.mor\nFactory/B.mor\n". The CRLF marker written in the sync test must come back in
// this form.
juce::String expectedMarker()
{
    juce::String text;
    for (const auto& row : factoryPresetRows)
        text << "Factory/" << row.name << ".mor\n";
    return text;
}

// Compares each factory file's bytes on disk with the text generated for its row. A missing file
// fails here too, and the streamed row name shows which one.
void expectFactoryFilesAsShipped()
{
    for (const auto& row : factoryPresetRows)
        EXPECT_EQ (bytesOf (factoryFile (row.name)), bytesOf (factoryPresetText (row))) << row.name;
}

// The embedded table must mirror factoryPresetRows one to one, in the same order, and each row's
// resource must hold exactly that row's preset text.
TEST (EmbeddedFactoryPresets, HoldTheShippedValuesInPresetFileForm)
{
    const auto table = PresetStore::getFactoryPresetTable();
    ASSERT_EQ (table.size(), (int) std::size (factoryPresetRows));

    for (int i = 0; i < table.size(); ++i)
    {
        const auto& row = factoryPresetRows[i];
        const auto fileName = juce::String (row.name) + ".mor";
        EXPECT_EQ (table[i].fileName, fileName);
        EXPECT_EQ (table[i].relativePath, "Factory/" + fileName);

        const auto resourceName = embeddedResourceName (fileName);
        // Spaces and dots both become underscores, so "Default.mor" is looked up as "Default_mor".
        EXPECT_EQ (resourceName, fileName.replace (" ", "_").replace (".", "_"));
        EXPECT_STREQ (VyxResources::getNamedResourceOriginalFilename (resourceName.toRawUTF8()), fileName.toRawUTF8());

        int size = 0;
        const auto* data = VyxResources::getNamedResource (resourceName.toRawUTF8(), size);
        // ASSERT ends the test here, so a missing resource is never read through a null pointer.
        ASSERT_NE (data, nullptr) << fileName;
        EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), bytesOf (factoryPresetText (row))) << fileName;
    }

    EXPECT_EQ (embeddedResourceName ("Bass Huge Low End.mor"), "Bass_Huge_Low_End_mor");
    // Path separators are flattened as well: '/' and, in the next check, '\' each become '_'.
    EXPECT_EQ (embeddedResourceName ("Factory/Default.mor"), "Factory_Default_mor");
    EXPECT_EQ (embeddedResourceName ("a\\b"), "a_b");
}

TEST (PresetFolders, FirstConstructionLeavesExactlyTheFoldersFactoryPresetsAndMarker)
{
    CindervaleVYXAudioProcessor processor;

    EXPECT_EQ (processor.presetStore->rootFolder, presetsRoot());

    // Sorted case-sensitively, so it compares line for line with the listing of the whole tree
    // under the root.
    juce::StringArray expectedTree { markerName, "Factory", "User" };
    for (const auto& row : factoryPresetRows)
        expectedTree.add (juce::String ("Factory/") + row.name + ".mor");
    expectedTree.sort (false);
    EXPECT_EQ (listTree (presetsRoot()), expectedTree); // no temporary file left behind

    expectFactoryFilesAsShipped();
    EXPECT_EQ (bytesOf (presetsRoot().getChildFile (markerName)), bytesOf (expectedMarker()));
    // Both flags are static, so their values carry over between processors built in the same test
    // process.
    EXPECT_TRUE (PresetStore::baseFactoryPresetsInstalled.load());
    EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());

    // "Factory/Default" is what a new instance starts from.
    const auto defaults = factoryPresetValues (factoryPresetRows[3]);
    // getValue is normalised to 0..1. convertFrom0to1 maps it back into the parameter's own range
    // before it is compared with the number the preset text stores for that ID.
    for (const auto* id : ParamIDs::all)
    {
        const auto& parameter = *processor.valueTreeState.getParameter (id);
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), defaults[id].getFloatValue()) << id;
    }
}

TEST (PresetFolders, LaterConstructionRestoresChangedFactoryFilesAndLeavesUnchangedOnes)
{
    CindervaleVYXAudioProcessor first;

    // Three kinds of change before the second construction: one file's content replaced, one file
    // left intact but back-dated, and one file deleted.
    const auto edited = factoryFile ("Bass Presence");
    writeText (edited, "<VYXParamsV3_RESET/>");
    const auto untouched = factoryFile ("Bass Huge Low End");
    // juce::Time counts months from zero, so 0 here is January.
    const juce::Time longAgo (2001, 0, 1, 12, 0);
    ASSERT_TRUE (untouched.setLastModificationTime (longAgo));
    factoryFile ("Vox Presence").deleteFile();

    CindervaleVYXAudioProcessor second;

    expectFactoryFilesAsShipped();
    // The unchanged file keeps its back-dated time, which shows the later sync compared it and did
    // not rewrite it.
    EXPECT_EQ (untouched.getLastModificationTime(), longAgo);
    EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());
}

TEST (PresetFolders, BaseInstallWritesOnlyOncePerProcess)
{
    CindervaleVYXAudioProcessor first;
    auto& store = *first.presetStore;

    factoryFile ("Default").deleteFile();
    factoryFile ("Vox Presence").deleteFile();

    // The first construction has already done the base install in this process, so this call
    // returns false and recreates neither deleted file.
    EXPECT_FALSE (store.installBaseFactoryPresets());
    EXPECT_FALSE (factoryFile ("Default").exists());
    EXPECT_FALSE (factoryFile ("Vox Presence").exists());

    // The synchronisation of the next construction puts them back.
    CindervaleVYXAudioProcessor second;
    expectFactoryFilesAsShipped();
}

TEST (FactorySync, DeletesOnlyWithdrawnFilesInsideTheFactoryFolder)
{
    CindervaleVYXAudioProcessor processor;
    const auto root = presetsRoot();

    // None of these is a top-level Factory file named by a sane marker line, so each must survive.
    // That covers User, the root, an unlisted Factory file and a file in a Factory subfolder.
    const juce::StringArray survivors { "User/x.mor", "x.mor", "Factory/keep.mor", "Factory/Sub/deep.mor" };
    for (const auto& path : survivors)
        writeText (root.getChildFile (path), "mine");
    writeText (factoryFile ("Old Preset"), "withdrawn");

    // Old markers may come with CRLF line ends.
    writeText (root.getChildFile (markerName),
               juce::StringArray { "Factory/Old Preset.mor", "User/x.mor", "USER/x.mor", "./User/x.mor",
                                   "Factory/../User/x.mor", "C:/x.mor", "x.mor", "Factory/", "/Factory/Sub/",
                                   "Factory/./Bass Presence.mor", "Factory/Missing.mor" }
                   .joinIntoString ("\r\n"));

    // The lines cover many path tricks: differently cased folders, "./" and ".." segments, a drive
    // prefix, a bare name, folder-only lines and a missing file. Of them, only "Factory/Old
    // Preset.mor" may be deleted, and a missing listed file does not count as a delete failure.
    const auto report = PresetStore::syncFactoryPresets (root, PresetStore::getFactoryPresetTable());

    EXPECT_EQ (report.missingResources, 0);
    EXPECT_EQ (report.failures, 0);
    EXPECT_EQ (report.deleteFailures, 0);
    EXPECT_TRUE (report.markerWritten);
    EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());

    EXPECT_FALSE (factoryFile ("Old Preset").exists());
    for (const auto& path : survivors)
        EXPECT_TRUE (root.getChildFile (path).existsAsFile()) << path;
    expectFactoryFilesAsShipped();
    // The marker is rewritten with "\n" endings and only the current table's paths.
    EXPECT_EQ (bytesOf (root.getChildFile (markerName)), bytesOf (expectedMarker()));
}

TEST (FactorySync, AFailedRunDeletesNothingKeepsTheOldMarkerAndRaisesTheFlag)
{
    CindervaleVYXAudioProcessor processor;
    const auto root = presetsRoot();
    const auto marker = root.getChildFile (markerName);
    const juce::String oldMarker ("Factory/Old Preset.mor\n");
    const auto table = PresetStore::getFactoryPresetTable();

    struct Case
    {
        const char* what;
        // Returns the rows passed to the sync, after making any change on disk that the case
        // needs.
        std::function<juce::Array<FactoryPresetEntry>()> arrange;
        FactorySyncReport expected;
    };
    const Case cases[] = {
        { "a factory file blocked by a folder",
          [&] { blockWithFolder (factoryFile ("Vox Presence")); return table; }, { 0, 1, 0, false } },
        { "a row without embedded data",
          [&] { auto t = table; t.add ({ "Gone.mor", "Factory/Gone.mor" }); return t; }, { 1, 0, 0, false } },
        { "a row outside the factory paths",
          [&] { auto t = table; t.add ({ "Default.mor", "User/Default.mor" }); return t; }, { 0, 1, 0, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Marker and withdrawn file are restored for each case, because the recovery run at the
        // end of the previous case deletes the file and rewrites the marker.
        writeText (marker, oldMarker);
        writeText (factoryFile ("Old Preset"), "withdrawn");
        const auto rows = c.arrange();

        const auto report = PresetStore::syncFactoryPresets (root, rows);

        // Only missingResources and failures are compared with each case's expectation. The marker
        // must stay unwritten in every case.
        EXPECT_EQ (report.missingResources, c.expected.missingResources);
        EXPECT_EQ (report.failures, c.expected.failures);
        EXPECT_FALSE (report.markerWritten);
        EXPECT_TRUE (PresetStore::factoryPresetSyncFailed.load());
        EXPECT_TRUE (factoryFile ("Old Preset").existsAsFile());
        EXPECT_EQ (bytesOf (marker), bytesOf (oldMarker));
        // A row whose path lies outside Factory must not be written into User.
        EXPECT_FALSE (root.getChildFile ("User/Default.mor").exists());

        // The next fully good run clears the flag and only then removes the withdrawn file.
        factoryFile ("Vox Presence").deleteRecursively();
        EXPECT_TRUE (PresetStore::syncFactoryPresets (root, table).markerWritten);
        EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());
        EXPECT_FALSE (factoryFile ("Old Preset").exists());
        expectFactoryFilesAsShipped();
    }
}

// Two failure paths raise the flag: a root that cannot be used as a folder, and a marker path
// taken by a folder.
TEST (FactorySync, RootOrMarkerThatCannotBeWrittenRaisesTheFlag)
{
    CindervaleVYXAudioProcessor processor;
    const auto table = PresetStore::getFactoryPresetTable();

    const auto blockedRoot = presetsRoot().getSiblingFile ("Blocked");
    blockWithFile (blockedRoot);
    auto report = PresetStore::syncFactoryPresets (blockedRoot, table);
    EXPECT_EQ (report.failures, 1);
    EXPECT_FALSE (report.markerWritten);
    EXPECT_TRUE (PresetStore::factoryPresetSyncFailed.load());

    // A run with zero failures clears the flag here. The flag raised at the end of the test is
    // then due to the blocked marker alone.
    ASSERT_FALSE (PresetStore::syncFactoryPresets (presetsRoot(), table).failures);
    EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());

    blockWithFolder (presetsRoot().getChildFile (markerName));
    report = PresetStore::syncFactoryPresets (presetsRoot(), table);
    EXPECT_EQ (report.failures, 1);
    EXPECT_FALSE (report.markerWritten);
    EXPECT_TRUE (PresetStore::factoryPresetSyncFailed.load());
    // The factory files are still written as shipped even though the marker is not.
    expectFactoryFilesAsShipped();
}

// Import copies only .mor files, at the same relative paths under the user folder. A file already
// in the user folder keeps its own content, and notes.txt is never copied. Nothing is written
// below a path that the user folder holds as a plain file.
TEST (LegacyImport, CopiesMissingPresetsAtTheirRelativePathsAndNothingElse)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto legacy = home.getChildFile ("legacy/User");
    const auto user = home.getChildFile ("current/User");

    writeText (legacy.getChildFile ("Top.mor"), "top");
    writeText (legacy.getChildFile ("Drums/Kick.mor"), "kick");
    writeText (legacy.getChildFile ("Keep.mor"), "legacy keep");
    writeText (legacy.getChildFile ("notes.txt"), "notes");
    writeText (legacy.getChildFile ("Blocked/Inside.mor"), "blocked");
    writeText (literalChild (legacy, "~escape.mor"), "escape");
    writeText (literalChild (legacy, "~escape/Inside.mor"), "escape");
    writeText (user.getChildFile ("Keep.mor"), "user keep");
    blockWithFile (user.getChildFile ("Blocked"));

    // JUCE reads "~escape/..." as the home folder of a user "escape"; without such a user the
    // path stays relative, so a copy would land in the working folder. Here '~' is only a
    // character of the name.
    const auto workingFolder = home.getChildFile ("cwd");
    // A "~escape" folder in the working folder would receive any copy resolved relative to it. The
    // check on the working folder's tree later shows nothing landed there.
    literalChild (workingFolder, "~escape").createDirectory();
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    workingFolder.setAsCurrentWorkingDirectory();

    PresetStore::importLegacyUserPresets (legacy, user);

    // Restored before any check, so the tests that follow in this process run from the earlier
    // working folder.
    previousWorkingFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (bytesOf (user.getChildFile ("Top.mor")), bytesOf (juce::String ("top")));
    EXPECT_EQ (bytesOf (user.getChildFile ("Drums/Kick.mor")), bytesOf (juce::String ("kick")));
    EXPECT_EQ (bytesOf (user.getChildFile ("Keep.mor")), bytesOf (juce::String ("user keep")));
    // Blocked/Inside.mor and notes.txt are absent, and the "~escape" names appear as literal
    // entries of the user folder.
    EXPECT_EQ (listTree (user), (juce::StringArray { "Blocked", "Drums", "Drums/Kick.mor", "Keep.mor", "Top.mor",
                                                     "~escape", "~escape.mor", "~escape/Inside.mor" }));
    EXPECT_EQ (listTree (workingFolder), juce::StringArray { "~escape" });
}

TEST (LegacyImport, EarlierVersionsFoldersAreFoundOnceAndImportedOnConstruction)
{
    const auto morvane = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Morvane");
    const auto morvaneVyx = morvane.getChildFile ("Morvane VYX/Presets");
    const auto vyx = morvane.getChildFile ("VYX/Presets");
    writeText (morvaneVyx.getChildFile ("User/Old.mor"), "old");
    writeText (vyx.getChildFile ("User/Other.mor"), "other");

    CindervaleVYXAudioProcessor processor;

    // "VYX" is an earlier name only for products of another name.
    EXPECT_EQ (processor.presetStore->findLegacyPresetFolders(), juce::Array<juce::File> { morvaneVyx });
    // Only the preset in the listed legacy folder is imported. The one under VYX/Presets stays out
    // of the root.
    EXPECT_EQ (bytesOf (presetsRoot().getChildFile ("User/Old.mor")), bytesOf (juce::String ("old")));
    EXPECT_FALSE (presetsRoot().getChildFile ("User/Other.mor").exists());

    // A legacy folder that is the root itself, ignoring case, is not listed.
    const PresetStore other (processor.valueTreeState, "morvane vyx");
    EXPECT_EQ (other.findLegacyPresetFolders(), juce::Array<juce::File> { vyx });
}

// The earlier version may still be installed, so its files are never touched: what was
// imported, and deleted since, is remembered beside the presets instead.
TEST (LegacyImport, ADeletedPresetStaysGoneInEveryLaterInstance)
{
    const auto legacy = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Morvane/Morvane VYX/Presets");
    writeText (legacy.getChildFile ("User/Old.mor"), presetTextWithTubeMix (10));
    writeText (legacy.getChildFile ("User/Drums/Kick.mor"), presetTextWithTubeMix (20));
    writeText (legacy.getChildFile ("User/Kept.mor"), presetTextWithTubeMix (30));
    const auto legacyContents = [&legacy]
    {
        // As text: JUCE compares two empty blocks (a folder's entry) through a null pointer.
        std::map<juce::String, juce::String> files;
        // The listing includes folders, whose entries read as empty text, so a new subfolder also
        // shows up as a change.
        for (const auto& path : listTree (legacy))
            files[path] = bytesOf (legacy.getChildFile (path)).toString();
        return files;
    };
    const auto legacyBefore = legacyContents();

    // User presets as the editor would list them: the root scanned together with every legacy
    // folder found.
    const auto listedUser = [] (const PresetStore& store)
    {
        juce::StringArray paths;
        for (const auto& entry : scanPresetEntries (store.rootFolder, store.findLegacyPresetFolders()))
            if (entry.path.startsWith ("User/"))
                paths.add (entry.path);
        return paths;
    };
    // The bare "Old" checks that a name without its folder does not reach the deleted User/Old
    // either.
    const juce::StringArray gone { "User/Old", "Old", "User/Drums/Kick" };

    {
        CindervaleVYXAudioProcessor first;
        const auto& store = *first.presetStore;
        EXPECT_EQ (listedUser (store), (juce::StringArray { "User/Drums/Kick", "User/Kept", "User/Old" }));

        // One that the earlier version gained after the import is only there to be listed, and
        // is not this version's to delete until a later instance imports it.
        writeText (legacy.getChildFile ("User/Late.mor"), presetTextWithTubeMix (40));
        // Not yet imported, so the name resolves to the file in the legacy folder, which makes
        // deletion refused below.
        EXPECT_EQ (store.findExistingPresetFile ("User/Late"), legacy.getChildFile ("User/Late.mor"));

        const auto entries = scanPresetEntries (store.rootFolder, store.findLegacyPresetFolders());
        for (const auto* name : { "User/Old", "User/Drums/Kick" })
            EXPECT_EQ (store.deletePreset (presetFileFor (entries, store, name)), PresetDeletion::deleted) << name;
        EXPECT_EQ (store.deletePreset (presetFileFor (entries, store, "User/Late")), PresetDeletion::refused);
        EXPECT_EQ (listedUser (store), (juce::StringArray { "User/Kept", "User/Late" }));
        for (const auto& name : gone)
            EXPECT_EQ (store.findExistingPresetFile (name), juce::File()) << name;
    }

    // The first later instance imports Late and must skip the remembered deletions. The second
    // shows that the memory survives one more construction.
    for (int instance = 0; instance < 2; ++instance)
    {
        CindervaleVYXAudioProcessor later;
        EXPECT_EQ (listedUser (*later.presetStore), (juce::StringArray { "User/Kept", "User/Late" }));
        EXPECT_EQ (later.presetStore->findExistingPresetFile ("User/Late"), presetsRoot().getChildFile ("User/Late.mor"));
        for (const auto& name : gone)
            EXPECT_EQ (later.presetStore->findExistingPresetFile (name), juce::File()) << name;
    }

    // The legacy folder must differ from its starting state only by Late, which the test itself
    // wrote there.
    auto expectedLegacy = legacyBefore;
    expectedLegacy["User/Late.mor"] = presetTextWithTubeMix (40);
    EXPECT_TRUE (legacyContents() == expectedLegacy) << "the earlier version's folder changed";
}
// The earlier version's User folder may hold any name its file system takes: names with ':' or
// ".." are imported like every other, listed from the new folder, deletable there, and stay gone.
TEST (LegacyImport, NamesWithColonsAndDoublePointsAreImportedLikeAnyOther)
{
    const auto legacy = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Morvane/Morvane VYX/Presets");
    // Each name is written literally, and each gets its own tube mix (10, 20, … 50), so a copy can
    // be matched to its source.
    const char* const names[] = { "Mix: Drums", "Bass..Dirty", "Live: Set/..Intro", "Back\\slash", "Plain" };
    for (int i = 0; i < (int) std::size (names); ++i)
        writeText (literalChild (legacy.getChildFile ("User"), juce::String (names[i]) + ".mor"), presetTextWithTubeMix (10 * (i + 1)));

    const auto userEntries = [] (const PresetStore& store)
    {
        std::map<juce::String, PresetEntry> entries;
        for (const auto& entry : scanPresetEntries (store.rootFolder, store.findLegacyPresetFolders()))
            if (entry.path.startsWith ("User/"))
                entries.emplace (entry.path, entry);
        return entries;
    };

    {
        CindervaleVYXAudioProcessor first;
        const auto& store = *first.presetStore;
        const auto entries = userEntries (store);
        // One User entry per name; a duplicate or a missing one fails before the loop indexes into
        // the map.
        ASSERT_EQ (entries.size(), std::size (names));
        for (int i = 0; i < (int) std::size (names); ++i)
        {
            const auto name = "User/" + juce::String (names[i]);
            SCOPED_TRACE (name);
            const auto copy = literalChild (presetsRoot(), name + ".mor");
            EXPECT_EQ (bytesOf (copy), bytesOf (presetTextWithTubeMix (10 * (i + 1)))) << "not imported";

            const auto found = entries.find (name);
            ASSERT_NE (found, entries.end());
            EXPECT_FALSE (found->second.isProtected) << "listed from the earlier version's folder";
            EXPECT_EQ (found->second.file.file(), copy);
            // A slot or a session that names it finds it again (a backslash in a name reads as '/').
            if (! name.containsChar ('\\'))
            {
                EXPECT_EQ (store.locatePreset (name), found->second.file);
            }
            // Deletion works on the imported copy in the new folder and leaves the legacy file in
            // place, which is checked after the later construction.
            EXPECT_EQ (store.deletePreset (found->second.file), PresetDeletion::deleted);
            EXPECT_FALSE (copy.exists());
        }
        EXPECT_TRUE (userEntries (store).empty());
    }

    // Deleted, they are neither listed from the earlier folder nor imported again.
    CindervaleVYXAudioProcessor later;
    EXPECT_TRUE (userEntries (*later.presetStore).empty());
    // Deleting "Live: Set/..Intro" leaves its now empty subfolder, which is the only thing left in
    // User.
    EXPECT_EQ (listTree (presetsRoot().getChildFile ("User")), juce::StringArray { "Live: Set" });
    for (const auto* name : names)
        EXPECT_TRUE (literalChild (legacy.getChildFile ("User"), juce::String (name) + ".mor").existsAsFile()) << name;

    // Removes the legacy tree, the import memory and the User folder, so later tests in this
    // process do not find or import these names.
    legacy.getParentDirectory().deleteRecursively();
    presetsRoot().getChildFile (".Morvane-imported-presets-v1.txt").deleteFile();
    presetsRoot().getChildFile ("User").deleteRecursively();
}
} // namespace
