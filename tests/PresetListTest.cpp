#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetFolderWalk.h"
#include "editor/PresetList.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A scratch folder of preset trees, removed afterwards.
class PresetListScan : public ::testing::Test
{
protected:
    // Under the process's own fresh HOME: test processes running side by side never share it.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("presetlist-scratch");
    juce::File root = scratch.getChildFile ("Presets");
    juce::File legacy = scratch.getChildFile ("Legacy");

    void SetUp() override { ASSERT_TRUE (root.createDirectory()); }
    void TearDown() override { scratch.deleteRecursively (false); }

    static void add (const juce::File& folder, const juce::String& relativePath)
    {
        const auto file = vyxtest::literalChild (folder, relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<x/>"));
    }

    static juce::StringArray pathsOf (const std::vector<PresetEntry>& entries)
    {
        juce::StringArray paths;
        for (const auto& e : entries)
            paths.add (e.path);
        return paths;
    }
};

TEST_F (PresetListScan, ScanListsRelativePathsInNaturalOrderWithoutDuplicates)
{
    add (root, "Factory/Default.mor");
    add (root, "Factory/Bass Huge.mor");
    add (root, "User/Preset 10.mor");
    add (root, "User/Preset 2.mor");
    add (root, "User/Old.mor");
    add (root, "User/bass.mor");
    add (root, "User/Live/Lead.mor");
    add (root, "User/a.mor.mor");
    add (root, "User/notes.txt");
    add (root, "Loose.mor");
    add (legacy, "User/Old.mor");
    add (legacy, "User/Bass.mor");

    const auto entries = scanPresetEntries (root, { legacy });
    auto paths = pathsOf (entries);
    // bass and Bass compare equal naturally; their exact order ("B" before "b") decides.
    EXPECT_EQ (paths, juce::StringArray ({ "Factory/Bass Huge", "Factory/Default", "Loose", "User/a.mor", "User/Bass",
                                           "User/bass", "User/Live/Lead", "User/Old", "User/Preset 2", "User/Preset 10" }))
        << paths.joinIntoString (" | ");

    // A row of the earlier version's folder offers no delete: the product never writes there.
    for (const auto& e : entries)
    {
        EXPECT_EQ (e.name, e.path);
        EXPECT_EQ (e.isProtected, isProtectedPresetName (e.path) || e.file.folder() == legacy) << e.path;
    }
}

// Names that the name field refuses when typed ("..", ':') or that it would write otherwise
// (the extension in capitals) are still presets when they are found on disk.
TEST_F (PresetListScan, EveryFileTheWildcardFindsIsListedWhateverItsNameHolds)
{
    struct Case { const char* file; const char* listed; };
    const Case cases[] = {
        { "User/Bass..Dirty.mor", "User/Bass..Dirty" },
        { "User/Mix: Drums.mor", "User/Mix: Drums" },
        { "User/Sessions: 2024/Lead.mor", "User/Sessions: 2024/Lead" },
        { "User/..Start.mor", "User/..Start" },
        { "User/Upper.MOR", "User/Upper.MOR" },
        { "User/Mixed.Mor", "User/Mixed.Mor" },
    };
    juce::StringArray expected;
    for (const auto& c : cases)
    {
        add (root, c.file);
        expected.add (c.listed);
    }
    add (root, "User/Not a preset.mor.txt");
    add (root, "User/Sessions: 2024/notes.txt");

    const auto paths = pathsOf (scanPresetEntries (root, {}));
    for (const auto& path : expected)
        EXPECT_TRUE (paths.contains (path)) << path << " missing from: " << paths.joinIntoString (" | ");
    EXPECT_EQ (paths.size(), expected.size()) << paths.joinIntoString (" | ");
}

// However many presets a folder holds, and whatever the order in which the file system hands
// out its entries, none is left out: not the factory presets beside a full user folder, nor the
// category folders beside a large folder linked into it.
TEST_F (PresetListScan, NoPresetIsLeftOutHoweverManyThereAre)
{
    struct Case
    {
        const char* what;
        const char* manyIn;  // where the large folder lies
        bool linked;         // reached through a link in the user folder
    };
    const Case cases[] = {
        { "30,000 presets in the user folder", "User", false },
        { "30,000 presets linked into the user folder", "User/Library", true },
    };
    constexpr int many = 30000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());
        for (const auto* name : { "Factory/Default.mor", "Factory/Bass Huge.mor", "User/Drums/Kick.mor", "User/Vox/Lead.mor" })
            add (root, name);

        const auto target = c.linked ? scratch.getChildFile ("Sample Library") : root.getChildFile (c.manyIn);
        if (c.linked)
            target.deleteRecursively();
        ASSERT_TRUE (vyxtest::makeManyPresetFiles (target, many));
        if (c.linked)
        {
            ASSERT_TRUE (target.createSymbolicLink (root.getChildFile (c.manyIn), true));
        }

        const auto entries = scanPresetEntries (root, {});
        ASSERT_EQ (entries.size(), (size_t) many + 4);
        EXPECT_EQ (entries[0].path, "Factory/Bass Huge");
        EXPECT_EQ (entries[1].path, "Factory/Default");
        const auto paths = pathsOf (entries);
        EXPECT_TRUE (paths.contains ("User/Drums/Kick"));
        EXPECT_TRUE (paths.contains ("User/Vox/Lead"));
        const auto prefix = juce::String (c.manyIn) + "/Preset ";
        for (int i = 0; i < many; i += 997)
            EXPECT_TRUE (paths.contains (prefix + juce::String (i))) << i;
        EXPECT_TRUE (paths.contains (prefix + juce::String (many - 1)));
    }
}

TEST_F (PresetListScan, LinkLoopsAreNotFollowedButOtherLinksAre)
{
    add (root, "User/Mine.mor");
    add (legacy, "Shared/Kit.mor");
    const auto user = root.getChildFile ("User");

    // A loop back to the root, one through two folders, and a plain link to another tree.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), user.getChildFile ("Back").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (user.getChildFile ("X").createDirectory());
    ASSERT_TRUE (user.getChildFile ("Y").createDirectory());
    ASSERT_EQ (symlink ("../Y", user.getChildFile ("X/ToY").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("../X", user.getChildFile ("Y/ToX").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (legacy.getChildFile ("Shared").getFullPathName().toRawUTF8(),
                        user.getChildFile ("Linked").getFullPathName().toRawUTF8()), 0);

    const auto entries = scanPresetEntries (root, {});
    EXPECT_EQ (pathsOf (entries), juce::StringArray ({ "User/Linked/Kit", "User/Mine" }))
        << pathsOf (entries).joinIntoString (" | ");
}

TEST_F (PresetListScan, MissingFoldersContributeNothing)
{
    std::vector<PresetFile> files;
    collectPresetFiles (juce::File(), juce::File(), files);
    collectPresetFiles (scratch.getChildFile ("nowhere"), scratch, files);
    add (root, "Plain.mor");
    collectPresetFiles (root.getChildFile ("Plain.mor"), root, files);
    EXPECT_TRUE (files.empty());
}

TEST (PresetListNames, ProtectedNames)
{
    struct Case { const char* name; bool isProtected; };
    for (const auto& c : { Case { "Factory/Default", true }, Case { "Users/A", true }, Case { "/A", true },
                           Case { "Live/Lead", true }, Case { "User/A", false }, Case { "  user\\A  ", false },
                           Case { "USER/Live/A", false }, Case { "Default", false }, Case { "", false } })
        EXPECT_EQ (isProtectedPresetName (c.name), c.isProtected) << c.name;
}

TEST (PresetListNames, SplitPresetPath)
{
    struct Case { const char* path; bool ok; const char* folder; const char* leaf; };
    for (const auto& c : { Case { "Factory/Sub/X", true, "Factory", "X" }, Case { "User/A", true, "User", "A" },
                           Case { "/X", false, "-", "-" }, Case { "X/", false, "-", "-" }, Case { "X", false, "-", "-" },
                           Case { "A//", false, "A", "" }, Case { "User\\A", false, "-", "-" } })
    {
        juce::String folder ("-"), leaf ("-");
        EXPECT_EQ (splitPresetPath (c.path, folder, leaf), c.ok) << c.path;
        EXPECT_EQ (folder, c.folder) << c.path;
        EXPECT_EQ (leaf, c.leaf) << c.path;
    }
}

TEST (PresetListNames, DefaultPresetName)
{
    const auto entry = [] (const char* path) { return PresetEntry { path, path, isProtectedPresetName (path), {} }; };
    EXPECT_EQ (defaultPresetName ({}), "Default");
    EXPECT_EQ (defaultPresetName ({ entry ("factory/default") }), "factory/default");
    EXPECT_EQ (defaultPresetName ({ entry ("DEFAULT"), entry ("Factory/Default") }), "Factory/Default");
    EXPECT_EQ (defaultPresetName ({ entry ("User/A"), entry ("default") }), "default");
    EXPECT_EQ (defaultPresetName ({ entry ("User/A"), entry ("User/B") }), "User/A");
    EXPECT_EQ (defaultPresetName ({ entry ("") }), "Default");
}

TEST (PresetListStore, ScansTheRootAndTheFoldersOfEarlierVersions)
{
    CindervaleVYXAudioProcessor processor;
    const auto* store = processor.presetStore.get();
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (presetRootFolder (store), vyxtest::presetsRoot());
    EXPECT_EQ (presetRootFolder (nullptr), juce::File());

    const auto legacyRoot = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Morvane/Morvane VYX/Presets");
    vyxtest::writeText (legacyRoot.getChildFile ("User/Only Old.mor"), "<x/>");
    vyxtest::writeText (vyxtest::presetsRoot().getChildFile ("User/Mine.mor"), "<x/>");

    // What the editor's reading of the folders yields.
    const auto entries = scanPresetEntries (presetRootFolder (store), store->findLegacyPresetFolders());
    ASSERT_FALSE (entries.empty());
    EXPECT_TRUE (entries.front().path.startsWith ("Factory/"));
    EXPECT_EQ (entries.back().path, "User/Only Old");
    EXPECT_EQ (entries[entries.size() - 2].path, "User/Mine");
    EXPECT_EQ (defaultPresetName (entries), "Factory/Default");
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), presetListOrder));
}
} // namespace

//==============================================================================
#include "editor/PresetNameText.h"

namespace
{
// File names as bytes, the names the list carries for them, and what the window shows.
TEST (PresetNameText, BytesNamesAndShownText)
{
    struct Case { std::string bytes; const char* shown; };
    const Case cases[] = {
        { "User/My Preset", "User/My Preset" },
        { "User/Caf\xc3\xa9", "User/Caf\xc3\xa9" },                    // composed stays
        { "User/Cafe\xcc\x81", "User/Caf\xc3\xa9" },                   // decomposed is drawn composed
        { "User/e\xcc\xa3\xcc\x82", "User/\xe1\xbb\x87" },             // two marks, in two steps
        { "User/Caf\xe9", "User/Caf\xc3\xa9 (Latin-1)" },              // Latin-1, marked
        { "User/x\x85y", "User/x?y (Latin-1)" },                      // no Latin-1 letter
        { "User/\xee\xbe\x80", "User/\xee\xbe\x80" },                   // valid UTF-8 in the carrier range, drawn as it is
        { "User/\xc0\xaf", "User/\xc3\x80\xc2\xaf (Latin-1)" },       // an overlong '/' is no separator
    };
    for (const auto& c : cases)
    {
        const auto name = presetNameFromBytes (c.bytes);
        EXPECT_EQ (presetNameToBytes (name), c.bytes) << c.shown;
        EXPECT_EQ (presetDisplayText (name), juce::String (juce::CharPointer_UTF8 (c.shown))) << c.shown;
        EXPECT_EQ (name.startsWith ("User/"), true);
        EXPECT_EQ (name.substring (5).containsChar ('/'), false) << c.shown;
    }
}

// The file a stored name names. Only the bytes a preset's file name can hold and text cannot are
// carried: bytes that are not UTF-8 and the blanks at a name's ends. Every other character of
// U+EF00..U+EF7F is text, as earlier builds stored it, and no name reaches past a NUL.
TEST (PresetNameText, AStoredNameNamesTheBytesItWasStoredFor)
{
    struct Case { const char* what; const char* name; std::string bytes; };
    const Case cases[] = {
        { "U+EF00 is text, no NUL", "User/Notes\xee\xbc\x80", "User/Notes\xee\xbc\x80" },
        { "U+EF2F is text, no '/'", "User\xee\xbc\xafMine", "User\xee\xbc\xafMine" },
        { "U+EF2E is text, no '.'", "User/Mine\xee\xbc\xae", "User/Mine\xee\xbc\xae" },
        { "U+EF41 as an earlier build stored it", "User/x\xee\xbd\x81", "User/x\xee\xbd\x81" },
        { "U+EF20 within a name as an earlier build stored it", "User/x\xee\xbc\xa0y", "User/x\xee\xbc\xa0y" },
        { "a Latin-1 byte", "User/Caf\xee\xbf\xa9", "User/Caf\xe9" },
        { "a blank at the end", "User/Trail\xee\xbc\xa0", "User/Trail " },
        { "a blank and a tab at the ends", "\xee\xbc\xa0Lead\xee\xbc\x89", " Lead\t" },
        { "a blank after a Latin-1 byte", "User/Caf\xee\xbf\xa9\xee\xbc\xa0", "User/Caf\xe9 " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String name (juce::CharPointer_UTF8 (c.name));
        EXPECT_EQ (presetNameToBytes (name), c.bytes);
    }

    // Every file name comes back to its own bytes, and its name carries no byte below 0x80 but
    // the blanks at its ends.
    const std::string files[] = { " Lead ", "Trail\t", "x\xee\xbc\xa0 ", "\xc2\xa0x\xe3\x80\x80", "Caf\xe9 ", "x\xee\xbd\x81", "\xee\xbc\x80" };
    for (const auto& bytes : files)
    {
        const auto name = presetNameKeepingEnds (bytes);
        EXPECT_EQ (presetNameToBytes (name), bytes) << name;
        EXPECT_EQ (name.trim(), name) << name;
    }

    EXPECT_FALSE (PresetFile::staysInside (std::string ("User/Notes\0.mor", 15)));
}

} // namespace
