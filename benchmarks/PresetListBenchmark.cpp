#include "core/CindervaleVYXAudioProcessor.h"
#include "core/OutlivingThreads.h"
#include "core/PresetFolderWalk.h"
#include "core/PresetStore.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "editor/PresetList.h"
#include "ui/PresetCalloutContent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

// Preset folders as large as users make them: a sample library (169,000 files) linked into the
// user presets, and 30,000 presets of one's own. The window must open as quickly as beside an
// ordinary preset folder, and no single turn of the message loop may hold it up while the
// browser fills.
namespace
{
constexpr int linkedFolders = 169;
constexpr int filesPerFolder = 1000; // 169,000 files in all
constexpr int manyPresetCount = 30000;

juce::File presetsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Morvane/Vyx/Presets");
}

void createEmptyFile (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close (fd);
}

enum class PresetTree
{
    largeLinkedTree, // "User/Library" links to 169,000 files, a preset here and there
    manyPresets,     // 30,000 presets in "User"
    factoryOnly      // the factory presets alone, to compare with
};

// Puts the user folder of the benchmark's own HOME in the shape asked for; the trees are made
// once per process and the other one is taken out of the user folder (a link goes, never what
// it points to).
juce::File usePresetTree (PresetTree tree)
{
    const auto root = presetsRoot();
    const auto link = root.getChildFile ("User/Library");
    const auto many = root.getChildFile ("User/Many");
    const auto spareMany = root.getSiblingFile ("Many Presets");
    const auto large = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Large Tree");

    if (! large.isDirectory())
    {
        for (int f = 0; f < linkedFolders; ++f)
        {
            const auto folder = large.getChildFile ("Folder " + juce::String (f));
            folder.createDirectory();
            const auto base = folder.getFullPathName().toStdString() + "/Sample ";
            for (int i = 0; i < filesPerFolder; ++i)
                createEmptyFile (base + std::to_string (i) + (i % 100 == 0 ? ".mor" : ".wav"));
        }
    }
    if (! many.isDirectory() && ! spareMany.isDirectory())
    {
        spareMany.createDirectory();
        const auto base = spareMany.getFullPathName().toStdString() + "/Preset ";
        for (int i = 0; i < manyPresetCount; ++i)
            createEmptyFile (base + std::to_string (i) + ".mor");
    }

    root.getChildFile ("User").createDirectory();
    if (tree == PresetTree::largeLinkedTree)
    {
        if (many.isDirectory())
            many.moveFileTo (spareMany);
        if (! link.isSymbolicLink())
            large.createSymbolicLink (link, true);
    }
    else
    {
        if (link.isSymbolicLink())
            link.deleteFile();
        if (tree == PresetTree::manyPresets && ! many.isDirectory())
            spareMany.moveFileTo (many);
        if (tree == PresetTree::factoryOnly && many.isDirectory())
            many.moveFileTo (spareMany);
    }
    return root;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

MorDialog::PresetCalloutContent* openBrowser (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            if (auto* content = dynamic_cast<MorDialog::PresetCalloutContent*> (box->getChildComponent (0)))
                return content;
    return nullptr;
}

// True once the open browser holds the list: no row says any more that it is being read.
bool browserFilled (juce::Component& editor)
{
    auto* content = openBrowser (editor);
    if (content == nullptr)
        return false;
    const auto& rows = content->getVisibleRows();
    return std::none_of (rows.begin(), rows.end(), [] (const auto& row) { return row.kind == MorDialog::readingPresets; });
}

// One opening of the window as a host does it, then a click on the preset display and the
// message loop until the browser shows the whole list. The iteration's time is the window's
// opening (construction and first paint); counters give the slowest opening (the first of the
// process also loads the window's fonts and images), the longest message-thread step after it
// (the click or one turn of the loop, while the list is read and the browser filled) and the time
// from the opening until the browser is full.
void openWindowAndBrowser (benchmark::State& state, PresetTree tree)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    usePresetTree (tree);
    juce::Image canvas (juce::Image::ARGB, 752, 384, true);
    double slowestOpening = 0.0, longestStep = 0.0, slowestFill = 0.0;

    for (auto _ : state)
    {
        const auto opening = Clock::now();
        std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor (
            dynamic_cast<CindervaleVYXAudioProcessorEditor*> (processor.createEditor()));
        editor->setVisible (true);
        {
            juce::Graphics g (canvas);
            editor->paintEntireComponent (g, true);
        }
        const auto openMs = millisecondsSince (opening);
        state.SetIterationTime (openMs / 1000.0);
        slowestOpening = std::max (slowestOpening, openMs);

        auto step = Clock::now();
        editor->togglePresetMenu();
        longestStep = std::max (longestStep, millisecondsSince (step));
        while (! browserFilled (*editor))
        {
            step = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestStep = std::max (longestStep, millisecondsSince (step));
        }
        slowestFill = std::max (slowestFill, millisecondsSince (opening));

        editor->closePresetMenu();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    state.counters["slowest_open_ms"] = slowestOpening;
    state.counters["longest_step_after_ms"] = longestStep;
    state.counters["browser_full_ms"] = slowestFill;
}

void BM_PresetList_OpenWindowBesideFactoryPresetsOnly (benchmark::State& state)
{
    openWindowAndBrowser (state, PresetTree::factoryOnly);
}
BENCHMARK (BM_PresetList_OpenWindowBesideFactoryPresetsOnly)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

void BM_PresetList_OpenWindowBesideLargeLinkedTree (benchmark::State& state)
{
    openWindowAndBrowser (state, PresetTree::largeLinkedTree);
}
BENCHMARK (BM_PresetList_OpenWindowBesideLargeLinkedTree)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

void BM_PresetList_OpenWindowWith30000Presets (benchmark::State& state)
{
    openWindowAndBrowser (state, PresetTree::manyPresets);
}
BENCHMARK (BM_PresetList_OpenWindowWith30000Presets)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

// One reading of the presets off the message thread, as opening the browser and every save and
// delete start it.
void BM_PresetList_ScanBesideLargeLinkedTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    const auto root = usePresetTree (PresetTree::largeLinkedTree);
    for (auto _ : state)
        benchmark::DoNotOptimize (scanPresetEntries (root, {}).size());
}
BENCHMARK (BM_PresetList_ScanBesideLargeLinkedTree)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_PresetList_ScanWith30000Presets (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    const auto root = usePresetTree (PresetTree::manyPresets);
    for (auto _ : state)
        benchmark::DoNotOptimize (scanPresetEntries (root, {}).size());
}
BENCHMARK (BM_PresetList_ScanWith30000Presets)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

namespace
{
// A folder that never answers while the gate is shut, as a network share that hangs.
struct HungFolderGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool shut = false;
    int blocked = 0;

    static HungFolderGate& get()
    {
        static HungFolderGate gate;
        return gate;
    }

    static void listing (const std::filesystem::path& folder)
    {
        if (folder.filename() != "Hung Share")
            return;
        auto& gate = get();
        std::unique_lock<std::mutex> hold (gate.lock);
        ++gate.blocked;
        gate.changed.notify_all();
        gate.changed.wait (hold, [&gate] { return ! gate.shut; });
        --gate.blocked;
    }

    void setShut (bool s)
    {
        const std::lock_guard<std::mutex> hold (lock);
        shut = s;
        changed.notify_all();
    }

    void waitUntilBlocked()
    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [this] { return blocked > 0; });
    }
};

// The window's close while it reads 30,000 presets, closed at a later stage of the reading in
// each iteration (0, 25, 50 ... ms after it opened: the walk, the sort, the rows), or while its
// reading hangs in a folder that does not answer. The iteration's time is the close; counters
// give the median and the slowest of the iterations.
void closeWindowWhileReading (benchmark::State& state, bool hung)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    const auto root = usePresetTree (PresetTree::manyPresets);
    const auto share = root.getChildFile ("User/Hung Share");
    share.createDirectory();
    auto& gate = HungFolderGate::get();
    setPresetFolderListingHook (&HungFolderGate::listing);

    std::vector<double> closes;
    for (auto _ : state)
    {
        gate.setShut (hung);
        std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor (
            dynamic_cast<CindervaleVYXAudioProcessorEditor*> (processor.createEditor()));
        if (hung)
            gate.waitUntilBlocked();
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (25 * (int) closes.size() + 1);

        const auto closing = Clock::now();
        editor.reset();
        const auto closeMs = millisecondsSince (closing);
        state.SetIterationTime (closeMs / 1000.0);
        closes.push_back (closeMs);

        gate.setShut (false);
        OutlivingThreads::settle (60000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    setPresetFolderListingHook (nullptr);
    share.deleteRecursively();
    std::sort (closes.begin(), closes.end());
    state.counters["median_close_ms"] = closes[closes.size() / 2];
    state.counters["slowest_close_ms"] = closes.back();
}

void BM_PresetList_CloseWindowWhileReading30000Presets (benchmark::State& state)
{
    closeWindowWhileReading (state, false);
}
BENCHMARK (BM_PresetList_CloseWindowWhileReading30000Presets)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (15);

void BM_PresetList_CloseWindowWhileReadingHangs (benchmark::State& state)
{
    closeWindowWhileReading (state, true);
}
BENCHMARK (BM_PresetList_CloseWindowWhileReadingHangs)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (15);
} // namespace
