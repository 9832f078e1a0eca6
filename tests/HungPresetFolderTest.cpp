#include "core/CindervaleVYXAudioProcessor.h"
#include "core/OutlivingThreads.h"
#include "core/PresetFolderWalk.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "editor/PresetBrowserRows.h"
#include "core/StoppableSort.h"
#include "support/EditorInternals.h"
#include "support/EditorWindowDriver.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// A folder of the user's presets on a network share that hangs: listing it blocks for as long as
// the share does not answer. The window must close, and its flows must answer, all the same.
namespace
{
using vyxtest::runMessageLoopUntil;

// Folders named so block the walk that comes to list them while the share is down. A share left
// down by a step that waited for it is brought back by a watchdog, so that the test fails instead
// of hanging. The watchdog counts from the share going down, across every step a test takes while
// it is down, each of which may take as long as a condition may: it allows ten of those, well
// inside the suite's time limit for a test, so a passing test never meets it however slow the
// machine.
class HungShare
{
public:
    static constexpr const char* folderName = "Hung Share";

    HungShare() { setPresetFolderListingHook (&listing); }

    ~HungShare()
    {
        bringBack();
        // Every reading that was blocked has ended before the hook goes.
        EXPECT_TRUE (OutlivingThreads::settle (vyxtest::conditionTimeoutMs));
        setPresetFolderListingHook (nullptr);
    }

    void goDown()
    {
        {
            const std::lock_guard<std::mutex> hold (state().lock);
            state().down = true;
            state().broughtBackByWatchdog = false;
        }
        watchdog = std::thread ([] {
            std::unique_lock<std::mutex> hold (state().lock);
            if (! state().changed.wait_for (hold, std::chrono::milliseconds (10 * vyxtest::conditionTimeoutMs),
                                            [] { return ! state().down; }))
            {
                state().down = false;
                state().broughtBackByWatchdog = true;
                state().changed.notify_all();
            }
        });
    }

    void bringBack()
    {
        {
            const std::lock_guard<std::mutex> hold (state().lock);
            state().down = false;
            state().changed.notify_all();
        }
        if (watchdog.joinable())
            watchdog.join();
    }

    // True once a reading is blocked in the share.
    bool waitUntilAReadingHangs()
    {
        std::unique_lock<std::mutex> hold (state().lock);
        return state().changed.wait_for (hold, std::chrono::milliseconds (vyxtest::conditionTimeoutMs),
                                         [] { return state().blocked > 0; });
    }

    // A step that waited for the share until the watchdog brought it back.
    bool waitedForTheShare()
    {
        const std::lock_guard<std::mutex> hold (state().lock);
        return state().broughtBackByWatchdog;
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        bool down = false, broughtBackByWatchdog = false;
        int blocked = 0;
    };
    static State& state()
    {
        static State s;
        return s;
    }

    static void listing (const std::filesystem::path& folder)
    {
        if (folder.filename() != folderName)
            return;
        std::unique_lock<std::mutex> hold (state().lock);
        ++state().blocked;
        state().changed.notify_all();
        state().changed.wait (hold, [] { return ! state().down; });
        --state().blocked;
        state().changed.notify_all();
    }

    std::thread watchdog;
};

juce::File userFolder()
{
    return vyxtest::presetsRoot().getChildFile ("User");
}

class HungPresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vyxtest::writeText (userFolder().getChildFile ("Mine.mor"), "<x/>");
        vyxtest::writeText (userFolder().getChildFile (juce::String (HungShare::folderName) + "/Shared.mor"), "<x/>");
    }

    // Declared first: it outlives the processor, whose end settles the readings it let go.
    HungShare share;
    CindervaleVYXAudioProcessor processor;
};

// Closing the window while its reading hangs returns at once; the reading outlives the window,
// reaches neither it nor the processor, and ends when the share answers again. A window that
// opens with slots without names does not wait for the list either.
TEST_F (HungPresetFolder, TheWindowOpensAndClosesWhileItsReadingHangs)
{
    processor.setSlotPresetName (0, "");
    processor.setSlotPresetName (1, " ");
    share.goDown();

    auto editor = vyxtest::openEditor (processor);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (share.waitUntilAReadingHangs());
    EXPECT_FALSE (share.waitedForTheShare()) << "the window waited for the share to open";
    EXPECT_FALSE (EditorInternals::presetListRead (*editor));
    EXPECT_EQ (EditorInternals::slotName (*editor, 0), "Factory/Default");
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");

    editor.reset();
    EXPECT_FALSE (share.waitedForTheShare()) << "the close waited for the share";
    EXPECT_EQ (OutlivingThreads::count(), 1) << "the reading outlives the window";

    // The share answers: the reading ends, and what it read goes nowhere.
    share.bringBack();
    EXPECT_TRUE (OutlivingThreads::settle (vyxtest::conditionTimeoutMs));
    EXPECT_TRUE (vyxtest::drainPostedMessages());

    // A new window reads the folders as usual.
    editor = vyxtest::openEditor (processor);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return EditorInternals::presetListRead (*editor); }));
    const auto& entries = EditorInternals::presetEntries (*editor);
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [] (auto& e) { return e.path == "User/Hung Share/Shared"; }));
}

// Saving under a typed name and deleting need the list; while no list could be read they say so
// at once and change nothing, and once the share answers they work.
TEST_F (HungPresetFolder, SaveAndDeleteSayTheListIsStillBeingRead)
{
    share.goDown();
    vyxtest::EditorWindowDriver window (processor);
    ASSERT_TRUE (share.waitUntilAReadingHangs());

    const auto expectStillReading = [&window] (const juce::String& title) {
        auto* dialog = window.waitForDialog (title);
        ASSERT_NE (dialog, nullptr) << title;
        EXPECT_EQ (dialog->messageLabel.getText(), "The presets are still being read. Please try again in a moment.");
        window.press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (window.waitUntilNoDialog());
    };

    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Fresh");
    expectStillReading ("Preset not saved");
    EXPECT_FALSE (userFolder().getChildFile ("Fresh.mor").exists());

    processor.setSlotPresetName (0, "User/Mine");
    window.get().syncSlotFromProcessor (0);
    window.get().confirmDeleteCurrentPreset();
    ASSERT_NE (window.waitForDialog ("Delete Preset"), nullptr);
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    expectStillReading ("Delete Preset");
    EXPECT_TRUE (userFolder().getChildFile ("Mine.mor").existsAsFile());
    EXPECT_FALSE (share.waitedForTheShare()) << "a flow waited for the share";

    share.bringBack();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return EditorInternals::presetListRead (window.get()); }));

    window.get().showSavePresetDialog();
    ASSERT_NE (window.waitForDialog<MorDialog::PresetNameContent> ("Save Preset"), nullptr);
    window.enterName ("Fresh");
    ASSERT_TRUE (window.waitUntilNoDialog());
    EXPECT_TRUE (userFolder().getChildFile ("Fresh.mor").existsAsFile());
    EXPECT_EQ (processor.getSlotPresetName (0), "User/Fresh");
}

// The end of the last instance, after which a host may unload the library, joins the threads
// that outlived their windows; one still blocked in the file system then keeps the library loaded.
TEST (OutlivingThreads, TheLastInstanceJoinsThemOrKeepsTheLibraryLoaded)
{
    {
        OutlivingThreads::InstanceScope instance;
        OutlivingThreads::launch ([] {});
    }
    EXPECT_EQ (OutlivingThreads::count(), 0);

    HungShare share;
    share.goDown();
    const auto folder = userFolder().getChildFile (HungShare::folderName);
    ASSERT_TRUE (folder.createDirectory());
    {
        OutlivingThreads::InstanceScope first, second;
        OutlivingThreads::launch ([folder] {
            std::vector<PresetFile> files;
            collectPresetFiles (folder, folder, files);
        });
        ASSERT_TRUE (share.waitUntilAReadingHangs());
    }
    EXPECT_FALSE (share.waitedForTheShare()) << "the last instance waited for the share";
    EXPECT_EQ (OutlivingThreads::count(), 1);
    EXPECT_TRUE (OutlivingThreads::libraryKeptLoaded());
}

// A reading told to stop does not go on sorting tens of thousands of presets first.
TEST (StoppedReadings, StopSortingAndBuildingRowsPromptly)
{
    constexpr int count = 30000;
    std::vector<int> values (count);
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = (i * 7919) % count;

    std::atomic<bool> stop { false };
    int comparisons = 0;
    sortUnlessStopped (values.begin(), values.end(), [&] (int a, int b) {
        if (++comparisons == 100)
            stop = true;
        return a < b;
    }, &stop);
    EXPECT_LT (comparisons, 2 * count) << "the sort went on after it was told to stop";

    stop = false;
    sortUnlessStopped (values.begin(), values.end(), std::less<int>(), &stop);
    EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));

    std::vector<PresetEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back ({ "User/Preset " + juce::String (i), "User/Preset " + juce::String (i), false, {} });
    stop = true;
    EXPECT_TRUE (presetBrowserListRows (entries, &stop).empty());
    EXPECT_TRUE (scanPresetEntries (vyxtest::presetsRoot(), {}, &stop).empty());
}
} // namespace
