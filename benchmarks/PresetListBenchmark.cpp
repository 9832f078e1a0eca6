#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "editor/PresetList.h"
#include "ui/PresetCalloutContent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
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
