#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "editor/PresetList.h"
#include "support/FactoryPresetTable.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <map>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vyxtest;

class PresetFiles : public ::testing::Test
{
protected:
    CindervaleVYXAudioProcessor processor;
    PresetStore& store = *processor.presetStore;
    const juce::File root = presetsRoot();
    const juce::File userFolder = root.getChildFile ("User");

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.valueTreeState.getParameter (id);
    }

    // Saves as the editor's save of a new name does: over the file of the cleaned name in the
    // User folder.
    PresetResult saveTyped (const juce::String& typed, PresetFile& saved)
    {
        return store.savePresetOver (store.userPresetTarget (typed), saved);
    }

    float plainValue (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void setPlainValue (const juce::String& id, float value)
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    }

    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (const auto* id : ParamIDs::all)
            values.push_back (parameter (id).getValue());
        return values;
    }

    // Every parameter away from its default, the output filters aside (their grid is their own).
    void setNonDefaultValues()
    {
        const std::map<juce::String, float> values { { "bypassOn", 1.0f },  { "inputGain", 6.0f },
                                                     { "outputGain", -3.0f }, { "trafoOn", 0.0f },
                                                     { "globalMix", 50.0f }, { "clipMode", 2.0f },
                                                     { "tonePost", 1.0f },  { "toneTilt", 25.0f },
                                                     { "tubeMix", 40.0f },  { "tapeMix", 60.5f } };
        for (const auto& [id, value] : values)
            setPlainValue (id, value);
    }
};

// Hosts may load presets on threads with small stacks; 1 MiB is the Windows default.
bool loadOnSmallStack (PresetStore& store, const juce::File& file)
{
    struct Loader : juce::Thread
    {
        Loader (PresetStore& s, const juce::File& f) : juce::Thread ("preset loader", 1 << 20), store (s), file (f) {}
        void run() override { loaded = store.loadPresetFile (file); }

        PresetStore& store;
        const juce::File file;
        bool loaded = true;
    };

    Loader loader (store, file);
    loader.startThread();
    loader.waitForThreadToExit (-1);
    return loader.loaded;
}

juce::String defaultPresetText()
{
    return factoryPresetText (factoryPresetRows[3]);
}

//==============================================================================
TEST_F (PresetFiles, LenientResolverAcceptsSpellingsOfOneName)
{
    const auto expected = root.getChildFile ("Factory/Default.mor");
    for (const auto* name : { "Factory/Default", "Factory/Default.MOR", " /Factory/Default.mor ", "Factory\\Default" })
        EXPECT_EQ (store.resolvePresetFile (name), expected) << name;
}

TEST_F (PresetFiles, LenientResolverLooksInUserRootThenFoldersOfEarlierVersions)
{
    const auto legacy = root.getParentDirectory().getSiblingFile ("Morvane VYX").getChildFile ("Presets");
    legacy.createDirectory();

    // Each step adds a file that wins over the one found before.
    EXPECT_EQ (store.resolvePresetFile ("Mine"), root.getChildFile ("Mine.mor"));
    const juce::File bareNameSteps[] = { legacy.getChildFile ("Mine.mor"), legacy.getChildFile ("User/Mine.mor"),
                                         root.getChildFile ("Mine.mor"), userFolder.getChildFile ("Mine.mor") };
    for (const auto& file : bareNameSteps)
    {
        writeText (file, "x");
        EXPECT_EQ (store.resolvePresetFile ("Mine"), file);
    }

    EXPECT_EQ (store.resolvePresetFile ("User/Old"), userFolder.getChildFile ("Old.mor"));
    writeText (legacy.getChildFile ("User/Old.mor"), "x");
    EXPECT_EQ (store.resolvePresetFile ("User/Old"), legacy.getChildFile ("User/Old.mor"));
}

TEST_F (PresetFiles, NamesThatLeaveTheirFoldersAreRefused)
{
    // JUCE reads a path beginning with '~' as a home folder: "~x.mor" of an unknown user stays
    // relative and would name a file in the working folder.
    const auto workingFolder = root.getSiblingFile ("cwd");
    writeText (literalChild (workingFolder, "~x.mor"), "x");
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    workingFolder.setAsCurrentWorkingDirectory();

    for (const auto* name : { "Factory/../x", "C:/x", "", "   ", "User/../../x" })
        EXPECT_EQ (store.resolvePresetFile (name), juce::File()) << name;

    // A leading '~' is part of the name, read inside the folder like any other character.
    EXPECT_EQ (store.resolvePresetFile ("~x"), literalChild (root, "~x.mor"));
    EXPECT_EQ (store.resolvePresetFile ("~root/x"), literalChild (root, "~root/x.mor"));
    EXPECT_EQ (store.userPresetTarget ("~x").file(), literalChild (userFolder, "~x.mor"));

    previousWorkingFolder.setAsCurrentWorkingDirectory();
}

// Names that file managers, sync tools and copies from other machines give preset files.
// Every listed entry loads and deletes the file it was listed from, or is not listed; a typed
// name saves a file that its saved name then resolves to.
TEST_F (PresetFiles, EveryNameLoadsSavesAndDeletesTheFileItNames)
{
    struct Case
    {
        const char* file;     // in the User folder, holding a tubeMix of its own
        const char* listedAs; // nullptr: not listed
        const char* typed;    // typed into the save dialog
        const char* saves;    // the file that save writes, in the User folder
        bool linked = false;  // a link to a file kept elsewhere
    };
    const Case cases[] = {
        { "~x.mor", "User/~x", "~x", "~x.mor" },
        { "a.mor", "User/a", "a.mor.mor", "a.mor" },
        { "a.mor.mor", nullptr, "a.mor .mor", "a.mor" },
        { "Trail .mor", "User/Trail\xee\xbc\xa0", "Trail ", "Trail.mor" }, // its blank carried, as trimming would drop it
        { "Linked.mor", "User/Linked", "Linked", "Linked.mor", true },
    };

    const auto fileOf = [this] (const char* name) { return literalChild (userFolder, name); };
    const auto elsewhere = root.getSiblingFile ("Other Drive").getChildFile ("Kept.mor");
    const auto contents = [this]
    {
        // As text: JUCE compares two empty blocks (a folder's entry) through a null pointer.
        std::map<juce::String, juce::String> files;
        for (const auto& path : listTree (userFolder))
            files[path] = bytesOf (literalChild (userFolder, path)).toString();
        return files;
    };
    const auto writeAll = [&]
    {
        userFolder.deleteRecursively();
        for (int i = 0; i < (int) std::size (cases); ++i)
        {
            const auto text = presetTextWithTubeMix (10 * (i + 1));
            if (! cases[i].linked)
                writeText (fileOf (cases[i].file), text);
            else if (writeText (elsewhere, text); ! elsewhere.createSymbolicLink (fileOf (cases[i].file), true))
                FAIL() << "no link";
        }
    };

    writeAll();
    juce::StringArray listedUser;
    for (const auto& entry : scanPresetEntries (root, {}))
        if (entry.path.startsWith ("User/"))
            listedUser.add (entry.path);
    // Every file is listed, also those whose listed names the resolvers read as another file.
    juce::StringArray expectedUser { "User/~x", "User/a", "User/a.mor", "User/Linked" };
    expectedUser.add (juce::CharPointer_UTF8 ("User/Trail\xee\xbc\xa0"));
    EXPECT_EQ (listedUser, expectedUser);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.file);
        writeAll();
        const auto before = contents();

        const auto listedAs = juce::String (juce::CharPointer_UTF8 (c.listedAs != nullptr ? c.listedAs : ""));
        if (c.listedAs != nullptr)
        {
            EXPECT_EQ (store.resolvePresetFile (listedAs), fileOf (c.file));
            ASSERT_TRUE (store.loadPresetFile (store.resolvePresetFile (listedAs)));
            EXPECT_EQ (plainValue ("tubeMix"), 10.0f * (float) (i + 1));
        }

        // The editor asks before a save replaces an existing file: it must see the same file.
        EXPECT_EQ (store.userPresetTarget (c.typed).file(), fileOf (c.saves));
        setPlainValue ("tubeMix", 77.0f);
        PresetFile saved;
        ASSERT_EQ (saveTyped (c.typed, saved).code, 0);
        const auto savedFile = saved.file();
        EXPECT_EQ (savedFile, fileOf (c.saves));
        EXPECT_EQ (store.resolvePresetFile ("User/" + saved.presetName()), savedFile);
        auto expected = before;
        expected[c.saves] = bytesOf (savedFile).toString();
        EXPECT_TRUE (contents() == expected) << "a save wrote another file than " << c.saves;
        if (c.linked)
        {
            EXPECT_TRUE (savedFile.isSymbolicLink());
            EXPECT_EQ (bytesOf (elsewhere), bytesOf (savedFile));
        }

        if (c.listedAs != nullptr)
        {
            writeAll();
            ASSERT_EQ (store.deletePreset (presetFileFor (scanPresetEntries (root, {}), store, listedAs)), PresetDeletion::deleted);
            expected = before;
            expected.erase (c.file);
            EXPECT_TRUE (contents() == expected) << "a delete removed another file than " << c.file;
            EXPECT_TRUE (! c.linked || elsewhere.existsAsFile()) << "a delete removes a link, never its target";
        }
    }
}

//==============================================================================
TEST_F (PresetFiles, EveryFactoryPresetLoadsWithItsValues)
{
    for (const auto& row : factoryPresetRows)
    {
        SCOPED_TRACE (row.name);
        setNonDefaultValues();
        ASSERT_TRUE (store.loadPresetFile (store.resolvePresetFile (juce::String ("Factory/") + row.name)));

        EXPECT_EQ (plainValue ("bypassOn"), 0.0f);
        EXPECT_EQ (plainValue ("globalMix"), 100.0f);
        EXPECT_EQ (plainValue ("clipMode"), 1.0f);
        EXPECT_EQ (plainValue ("tonePost"), 0.0f);
        EXPECT_EQ (plainValue ("trafoOn"), juce::String (row.trafoOn).getFloatValue());
        EXPECT_NEAR (plainValue ("outputGain"), juce::String (row.outputGain).getDoubleValue(), 1.0e-5); // on the gain grid
        EXPECT_FLOAT_EQ (plainValue ("toneTilt"), (float) juce::String (row.toneTilt).getDoubleValue());
        EXPECT_FLOAT_EQ (plainValue ("tubeMix"), (float) juce::String (row.tubeMix).getDoubleValue());
        EXPECT_FLOAT_EQ (plainValue ("tapeMix"), (float) juce::String (row.tapeMix).getDoubleValue());
    }
}

TEST_F (PresetFiles, AnyWellFormedValidFileLoadsAndMissingParametersTakeTheirDefaults)
{
    setNonDefaultValues();
    const auto file = userFolder.getChildFile ("Loose.mor");
    // LF line ends, another order, an "isStateA" attribute, no tonePost and bypass on.
    writeText (file, "<VYXParamsV3_RESET isStateA=\"1\">\n<PARAM value=\" 12.5 \" id=\"tubeMix\"/>"
                     "<PARAM id=\"bypassOn\" value=\"1\"/><PARAM id=\"inputGain\" value=\"99\"/>\n"
                     "</VYXParamsV3_RESET>");

    ASSERT_TRUE (store.loadPresetFile (file));
    EXPECT_EQ (plainValue ("tubeMix"), 12.5f);
    EXPECT_EQ (plainValue ("bypassOn"), 1.0f); // the editor puts bypass back, not the store
    EXPECT_EQ (plainValue ("inputGain"), 24.0f);
    EXPECT_EQ (plainValue ("tonePost"), 0.0f);
    EXPECT_EQ (plainValue ("toneTilt"), 50.0f);
    EXPECT_EQ (plainValue ("clipMode"), 1.0f);
}

TEST_F (PresetFiles, AFileThatFailsToLoadChangesNoParameter)
{
    const auto valid = defaultPresetText();
    const auto file = userFolder.getChildFile ("Bad.mor");

    const auto nested = "<VYXParamsV3_RESET>" + juce::String::repeatedString ("<a>", 40000);

    struct Case
    {
        const char* what;
        juce::String text; // empty: the file is arranged by hand
    };
    const Case cases[] = {
        { "another root type", valid.replace ("VYXParamsV3_RESET", "VYXStateV3_RESET") },
        { "a value that is not a strict number", valid.replace ("\"50.0\"", "\"12dB\"") },
        { "XML that is not well-formed", valid.replace ("</VYXParamsV3_RESET>", "") },
        { "a PARAM of an unknown id", valid.replace ("<PARAM id=\"bypassOn\"", "<PARAM id=\"drive\" value=\"1\"/><PARAM id=\"bypassOn\"") },
        { "a PARAM with a child element", valid.replace ("<PARAM id=\"tapeMix\" value=\"0.00\"/>", "<PARAM id=\"tapeMix\" value=\"0\"><x/></PARAM>") },
        { "an id repeated with another value", valid.replace ("<PARAM id=\"bypassOn\"", "<PARAM id=\"toneTilt\" value=\"51\"/><PARAM id=\"bypassOn\"") },
        // Parsed from its file, the document would read the entity from the file beside it.
        { "a value from an external DTD",
          "<!DOCTYPE VYXParamsV3_RESET SYSTEM \"values.dtd\">\r\n"
          "<VYXParamsV3_RESET><PARAM id=\"inputGain\" value=\"&gain;\"/></VYXParamsV3_RESET>" },
        { "tags nested deep enough to exhaust the stack", nested },
        { "deep tags behind closing tags inside CDATA",
          "<VYXParamsV3_RESET>" + juce::String::repeatedString ("<a><![CDATA[></]]>", 12000) },
        // JUCE's parser reads an unknown entity up to the next ';', across the closing tags.
        { "deep tags behind unknown entities",
          "<VYXParamsV3_RESET>" + juce::String::repeatedString ("<a>&x</a>;", 40000) },
        // JUCE expands this entity by calling itself until the stack is gone.
        { "a recursive entity", "<!DOCTYPE r [<!ENTITY a \"&xa;\">]><VYXParamsV3_RESET filterOffSentinelsVersion=\"&a;\"/>" },
        // JUCE's parser steps back over it and reads it again, for ever.
        { "a processing instruction inside the root", "<VYXParamsV3_RESET><?x?>text</VYXParamsV3_RESET>" },
        { "a binary attribute of a size that cannot be", valid.replace ("filterOffSentinelsVersion", "base64:x=\"-1.AAAA\" filterOffSentinelsVersion") },
        { "a valid preset beyond the size cap", valid + juce::String::repeatedString (" ", 300 * 1024) },
    };

    writeText (userFolder.getChildFile ("values.dtd"), "<!ENTITY gain \"6.0\">");
    setNonDefaultValues();
    const auto before = allValues();

    for (const auto& c : cases)
    {
        writeText (file, c.text);
        EXPECT_FALSE (loadOnSmallStack (store, file)) << c.what;
        EXPECT_EQ (allValues(), before) << c.what;
    }

    for (const auto& missing : { userFolder.getChildFile ("Missing.mor"), userFolder, juce::File ("/dev/zero") })
    {
        EXPECT_FALSE (store.loadPresetFile (missing)) << missing.getFullPathName();
        EXPECT_EQ (allValues(), before);
    }
}

//==============================================================================
TEST (PresetNames, SanitiseCleansOrRefusesTypedNames)
{
    const juce::String seventy = juce::String::repeatedString ("abcdefghij", 7);
    const juce::String accents = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 70);

    const std::pair<juce::String, juce::String> cases[] = {
        { "  My  Preset.mor ", "My Preset" },   { "a/b:c", "a b c" },
        { "Take 1...", "Take 1" },              { "...", "" },
        { "con", "" },                          { "Lpt3.x", "" },
        { "NUL.txt", "" },                      { "COM0", "COM0" },
        { "con .x", "" },                       { "Lpt3 .mor.x", "" },
        { "COM10", "COM10" },                   { "aux2", "aux2" },
        { "x.MOR", "x" },                       { " .mor", "" },
        { "a<b>c|d?e*f\"g\\h", "a b c d e f g h" }, { "\tTab\x01Name\n", "Tab Name" },
        { "Mix..2", "Mix..2" },                 { "", "" },
        { seventy, seventy.substring (0, 64) }, { accents, accents.substring (0, 64) },
        { juce::String::repeatedString ("a", 62) + " .b", juce::String::repeatedString ("a", 62) },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ (PresetStore::sanitisePresetName (input), expected) << "input: '" << input << "'";
}

//==============================================================================
TEST_F (PresetFiles, SavingWritesThePresetFormatAndReplacesAnEarlierSave)
{
    setNonDefaultValues();
    processor.valueTreeState.state.setProperty ("isStateA", true, nullptr);

    PresetFile saved;
    const auto result = saveTyped ("  My  Preset.mor ", saved);

    EXPECT_EQ (result.code, 0);
    EXPECT_EQ (result.message, "");
    EXPECT_EQ (saved, PresetFile (userFolder, "My Preset.mor"));
    const auto savedFile = saved.file();
    EXPECT_EQ (savedFile, userFolder.getChildFile ("My Preset.mor"));

    juce::StringPairArray values;
    const std::pair<const char*, const char*> texts[] = {
        { "bypassOn", "1.0" },      { "inputGain", "6.0" },  { "outputGain", "-3.0" }, { "trafoOn", "0.0" },
        { "outLowCutFreq", "0.0" }, { "outHighCutFreq", "20001.0" }, { "globalMix", "50.0" }, { "clipMode", "2.0" },
        { "tonePost", "1.0" },      { "toneTilt", "25.0" },  { "tubeMix", "40.0" },    { "tapeMix", "60.5" },
    };
    for (const auto& [id, text] : texts)
        values.set (id, text);
    EXPECT_EQ (bytesOf (savedFile), bytesOf (presetFileText (values, parameterTreeOrder())));

    setPlainValue ("inputGain", -6.0f);
    ASSERT_EQ (saveTyped ("My Preset", saved).code, 0);
    values.set ("inputGain", "-6.0");
    EXPECT_EQ (bytesOf (savedFile), bytesOf (presetFileText (values, parameterTreeOrder())));
    EXPECT_EQ (listTree (userFolder), juce::StringArray { "My Preset.mor" }); // no temporary file left

    // What was saved loads back to the same parameters.
    const auto savedValues = allValues();
    ASSERT_TRUE (store.loadPresetFile (store.resolvePresetFile ("Factory/Default")));
    ASSERT_TRUE (store.loadPresetFile (store.resolvePresetFile ("User/" + saved.presetName())));
    EXPECT_EQ (allValues(), savedValues);
}

TEST_F (PresetFiles, AFailedSaveReportsItsCodeAndKeepsEveryFile)
{
    writeText (userFolder.getChildFile ("Keep.mor"), defaultPresetText());

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        int code;
        const char* message;
    };
    const Case cases[] = {
        { "...", [] {}, 1, "Invalid user preset path." },
        { "Mix..2", [] {}, 1, "Invalid user preset path." },
        { "Taken", [&] { blockWithFolder (userFolder.getChildFile ("Taken.mor")); }, 6,
          "Something that is no preset stands at the preset target." },
    };
    for (const auto& c : cases)
    {
        c.arrange();
        PresetFile saved (root, "stale.mor");
        const auto result = saveTyped (c.name, saved);
        EXPECT_EQ (result.code, c.code) << c.name;
        EXPECT_EQ (result.message, c.message) << c.name;
        EXPECT_TRUE (saved.isEmpty()) << c.name;
    }
    EXPECT_EQ (bytesOf (userFolder.getChildFile ("Keep.mor")), bytesOf (defaultPresetText()));
    EXPECT_EQ (listTree (userFolder), (juce::StringArray { "Keep.mor", "Taken.mor", "Taken.mor/blocker" }));

    // A file where the User folder must go.
    blockWithFile (userFolder);
    PresetFile saved;
    const auto result = saveTyped ("Mine", saved);
    EXPECT_EQ (result.code, 2);
    EXPECT_EQ (result.message, "Failed to create preset parent directory.");
    EXPECT_TRUE (userFolder.existsAsFile());
}

// Runs the call in a child process whose files cannot grow past limit bytes: a write beyond it
// is cut short without a signal, as on a full disk. Gives what the call reports.
std::string runWithFileSizeLimit (rlim_t limit, const std::function<std::string()>& call)
{
    int fds[2];
    if (pipe (fds) != 0)
        return "no pipe";

    const auto child = fork();
    if (child == 0)
    {
        close (fds[0]);
        signal (SIGXFSZ, SIG_IGN);
        const rlimit fileSize { limit, limit };
        const auto report = setrlimit (RLIMIT_FSIZE, &fileSize) == 0 ? call() : "no limit";
        const auto written = write (fds[1], report.data(), report.size());
        _exit (written == (ssize_t) report.size() ? 0 : 1);
    }

    close (fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read (fds[0], buffer, sizeof (buffer))) > 0;)
        report.append (buffer, (size_t) n);
    close (fds[0]);

    int status = 0;
    waitpid (child, &status, 0);
    return child > 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0 ? report : "child failed";
}

// JUCE's stream reports no write cut short: each file the store writes must still be whole,
// as it was, and no temporary file may be left beside it.
TEST_F (PresetFiles, AWriteCutShortReplacesNothingAndSaysSo)
{
    const auto legacyUser = root.getParentDirectory().getSiblingFile ("Morvane VYX").getChildFile ("Presets/User");
    const auto marker = root.getChildFile (".Morvane-shipped-presets-v1.txt");
    const auto record = root.getChildFile (".Morvane-imported-presets-v1.txt");
    const auto toText = [] (bool ok) { return std::string (ok ? "done" : "failed"); };

    struct Case
    {
        const char* what;
        juce::File file;                       // must keep its bytes
        std::function<void()> arrange;
        std::function<std::string()> write;    // run under the limit
        const char* expected;
    };
    const Case cases[] = {
        { "a preset overwritten", userFolder.getChildFile ("Whole.mor"),
          [&] { writeText (userFolder.getChildFile ("Whole.mor"), presetTextWithTubeMix (10)); },
          [&] {
              PresetFile saved;
              return std::to_string (saveTyped ("Whole", saved).code);
          },
          "5" },
        { "a factory preset", root.getChildFile ("Factory/Default.mor"),
          [&] { writeText (root.getChildFile ("Factory/Default.mor"), presetTextWithTubeMix (20)); },
          [&] { return toText (PresetStore::writeEmbeddedPreset ("Default.mor", root.getChildFile ("Factory/Default.mor"), true)); },
          "failed" },
        { "the marker", marker,
          [&] {
              PresetStore::writeEmbeddedPreset ("Default.mor", root.getChildFile ("Factory/Default.mor"), true);
              writeText (marker, marker.loadFileAsString() + "Factory/Gone.mor\n");
          },
          [&] { return toText (PresetStore::syncFactoryPresets (root, PresetStore::getFactoryPresetTable()).markerWritten); },
          "failed" },
        { "the import record, before a delete", record,
          [&] {
              writeText (legacyUser.getChildFile ("Old.mor"), presetTextWithTubeMix (30));
              writeText (userFolder.getChildFile ("Old.mor"), presetTextWithTubeMix (30));
              juce::String earlier;
              for (int i = 0; i < 8; ++i)
                  earlier << "User/Earlier " << i << ".mor\n";
              writeText (record, earlier);
          },
          [&] { return toText (store.deletePreset (store.locatePreset ("User/Old")) == PresetDeletion::deleted); },
          "failed" },
        { "an imported preset", userFolder.getChildFile ("New.mor"),
          [&] { writeText (legacyUser.getChildFile ("New.mor"), presetTextWithTubeMix (40)); },
          [&] {
              PresetStore::importLegacyUserPresets (legacyUser, userFolder);
              return toText (! importRecordHolds (readImportRecord (root), "User/New"));
          },
          "done" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        // As text: JUCE compares two empty blocks (a file not there yet) through a null pointer.
        const auto before = bytesOf (c.file).toString();
        const auto folderBefore = listTree (c.file.getParentDirectory());
        EXPECT_EQ (runWithFileSizeLimit (100, c.write), c.expected);
        EXPECT_EQ (bytesOf (c.file).toString(), before);
        EXPECT_EQ (listTree (c.file.getParentDirectory()), folderBefore);
    }
    EXPECT_TRUE (userFolder.getChildFile ("Old.mor").existsAsFile()) << "a delete it could not remember";
}

// The delete flow removes the file a name is listed as, or, for a name without a row, the file
// the name resolves to: never one outside the User folder.
TEST_F (PresetFiles, ADeleteByNameRemovesOnlyAUserPreset)
{
    writeText (userFolder.getChildFile ("Mine.mor"), "x");
    const auto entries = scanPresetEntries (root, {});

    for (const auto* name : { "Factory/Default", "User/../Factory/Default", "User/../../x", "C:/x" })
        EXPECT_EQ (store.deletePreset (presetFileFor (entries, store, name)), PresetDeletion::refused) << name;
    EXPECT_TRUE (root.getChildFile ("Factory/Default.mor").existsAsFile());

    EXPECT_EQ (store.deletePreset (presetFileFor (entries, store, "User/Mine")), PresetDeletion::deleted);
    EXPECT_FALSE (userFolder.getChildFile ("Mine.mor").exists());
}
} // namespace
