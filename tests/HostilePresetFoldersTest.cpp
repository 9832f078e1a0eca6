#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "support/FactoryPresetTable.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// Preset folders as a user's machine may hold them: links that lead back up the tree, pipes
// where presets should be, and markers that never end. A host creates the plug-in with the
// folders as they are; the constructor must return, and throw nothing, whatever it finds.

namespace
{
using namespace vyxtest;

juce::File legacyUserFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Morvane/Morvane VYX/Presets/User");
}

// Removes what a test put in place, so later tests in the same process find clean folders.
struct RemovedAfterwards
{
    ~RemovedAfterwards()
    {
        for (const auto& file : files)
        {
            if (file.isSymbolicLink() || ! file.isDirectory())
                file.deleteFile();
            else
                file.deleteRecursively (false); // never through a link
        }
    }
    juce::Array<juce::File> files;
};

void makeLink (const juce::File& link, const juce::String& target)
{
    link.getParentDirectory().createDirectory();
    ASSERT_EQ (symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

void makePipe (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0) << file.getFullPathName();
}

// Runs what a host would run on a thread of its own. A call that has not returned after a
// minute hangs the host; the stuck thread cannot be joined, so the test process ends there.
template <typename Call>
void returnsWithoutThrowing (const char* what, Call&& call)
{
    std::atomic<bool> done { false }, threw { false };
    std::thread thread ([&] {
        try
        {
            call();
        }
        catch (...)
        {
            threw = true;
        }
        done = true;
    });

    if (! runMessageLoopUntil ([&] { return done.load(); }, 60000))
    {
        std::cerr << what << " did not return within a minute" << std::endl;
        std::abort();
    }
    thread.join();
    EXPECT_FALSE (threw.load()) << what << " threw";
}

std::unique_ptr<CindervaleVYXAudioProcessor> constructProcessor()
{
    std::unique_ptr<CindervaleVYXAudioProcessor> processor;
    returnsWithoutThrowing ("the processor's constructor", [&] { processor = std::make_unique<CindervaleVYXAudioProcessor>(); });
    return processor;
}

TEST (HostilePresetFolders, LinksInTheEarlierUserFolderImportEachPresetOnceAtItsOwnPath)
{
    const auto legacy = legacyUserFolder();
    RemovedAfterwards cleanup { { legacy.getParentDirectory().getParentDirectory(), presetsRoot().getChildFile ("User") } };

    writeText (legacy.getChildFile ("Top.mor"), "top");
    writeText (legacy.getChildFile ("Drums/Kick.mor"), "kick");
    makeLink (legacy.getChildFile ("loop"), legacy.getFullPathName());     // back to the folder itself
    makeLink (legacy.getChildFile ("again"), ".");                          // and once more, relative
    makeLink (legacy.getChildFile ("Drums/up"), "..");                      // from below
    makeLink (legacy.getChildFile ("Alias"), "Drums");                      // a second way to the same presets
    makeLink (legacy.getChildFile ("Top Link.mor"), "Top.mor");             // a second name for one file
    // A folder outside the tree, reached only through a link, is imported like any other.
    const auto elsewhere = legacy.getParentDirectory().getChildFile ("Elsewhere");
    writeText (elsewhere.getChildFile ("Far.mor"), "far");
    makeLink (legacy.getChildFile ("Linked"), elsewhere.getFullPathName());

    const auto processor = constructProcessor();
    ASSERT_NE (processor, nullptr);

    const auto user = presetsRoot().getChildFile ("User");
    EXPECT_EQ (listTree (user), (juce::StringArray { "Drums", "Drums/Kick.mor", "Linked", "Linked/Far.mor", "Top.mor" }));
    EXPECT_EQ (bytesOf (user.getChildFile ("Linked/Far.mor")), bytesOf (juce::String ("far")));
}

TEST (HostilePresetFolders, PipesAreNeitherImportedNorLoaded)
{
    const auto legacy = legacyUserFolder();
    RemovedAfterwards cleanup { { legacy.getParentDirectory().getParentDirectory(), presetsRoot().getChildFile ("User") } };

    makePipe (legacy.getChildFile ("p.mor"));
    writeText (legacy.getChildFile ("Real.mor"), "real");

    const auto processor = constructProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (listTree (presetsRoot().getChildFile ("User")), juce::StringArray { "Real.mor" });

    // A pipe in the User folder, chosen in the preset list, fails to load instead of blocking.
    const auto pipe = presetsRoot().getChildFile ("User/Pipe.mor");
    makePipe (pipe);
    const auto before = processor->valueTreeState.copyState().toXmlString();
    bool loaded = true;
    returnsWithoutThrowing ("loading a pipe as a preset", [&] { loaded = processor->presetStore->loadPresetFile (pipe); });
    EXPECT_FALSE (loaded);
    EXPECT_EQ (processor->valueTreeState.copyState().toXmlString(), before);
}

// A marker that cannot be what the store wrote (larger than any preset, a device, a pipe)
// counts as an empty list: nothing it names is deleted, and a good run writes it anew.
TEST (HostilePresetFolders, UnreadableMarkerCountsAsEmpty)
{
    const auto marker = presetsRoot().getChildFile (".Morvane-shipped-presets-v1.txt");
    const auto withdrawn = presetsRoot().getChildFile ("Factory/Withdrawn.mor");

    struct Case
    {
        const char* name;
        std::function<void()> makeMarker;
    };
    const Case cases[] = {
        { "larger than any preset", [&] {
              // Well-formed up to its end: only its size tells it apart.
              writeText (marker, "Factory/Withdrawn.mor\n" + juce::String::repeatedString ("\n", 300 * 1024));
          } },
        { "a link to an endless device", [&] { makeLink (marker, "/dev/zero"); } },
        { "a pipe", [&] { makePipe (marker); } },
    };

    juce::String expectedMarker;
    for (const auto& row : factoryPresetRows)
        expectedMarker << "Factory/" << row.name << ".mor\n";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetsRoot().createDirectory();
        marker.deleteFile();
        c.makeMarker();
        writeText (withdrawn, "withdrawn");

        const auto processor = constructProcessor();
        ASSERT_NE (processor, nullptr);

        EXPECT_TRUE (withdrawn.existsAsFile());
        EXPECT_FALSE (marker.isSymbolicLink());
        EXPECT_EQ (bytesOf (marker), bytesOf (expectedMarker));
        EXPECT_FALSE (PresetStore::factoryPresetSyncFailed.load());
        withdrawn.deleteFile();
    }
}

// The record of imported presets is read like the marker: one that cannot be what the store
// wrote counts as empty, so the earlier version's preset is imported, and the record is
// written anew as a plain file.
TEST (HostilePresetFolders, UnreadableImportRecordCountsAsEmpty)
{
    const auto legacy = legacyUserFolder();
    const auto record = presetsRoot().getChildFile (".Morvane-imported-presets-v1.txt");
    const auto imported = presetsRoot().getChildFile ("User/Old.mor");
    RemovedAfterwards cleanup { { legacy.getParentDirectory().getParentDirectory(), presetsRoot().getChildFile ("User"), record } };
    writeText (legacy.getChildFile ("Old.mor"), "old");

    struct Case
    {
        const char* name;
        std::function<void()> makeRecord;
    };
    const Case cases[] = {
        { "larger than its cap", [&] { writeText (record, "User/Old.mor\n" + juce::String::repeatedString ("\n", 1100 * 1024)); } },
        { "a link to an endless device", [&] { makeLink (record, "/dev/zero"); } },
        { "a pipe", [&] { makePipe (record); } },
        { "not text", [&] { record.replaceWithData ("User/Old.mor\n\0\xff\n", 16); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetsRoot().createDirectory();
        record.deleteFile();
        imported.deleteFile();
        c.makeRecord();

        const auto processor = constructProcessor();
        ASSERT_NE (processor, nullptr);

        EXPECT_EQ (bytesOf (imported), bytesOf (juce::String ("old")));
        struct stat info {};
        ASSERT_TRUE (lstat (record.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode));
        EXPECT_EQ (bytesOf (record), bytesOf (juce::String ("User/Old.mor\n")));
    }
}
} // namespace
