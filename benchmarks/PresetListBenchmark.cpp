#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"
#include "editor/PresetList.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

// A user who links a large folder (a sample library, a backup) into the user presets: the
// window must open, and the browser must fill, as quickly as beside an ordinary preset folder.
namespace
{
constexpr int linkedFolders = 169;
constexpr int filesPerFolder = 1000; // 169,000 files in all

// The presets root of the benchmark's own HOME, with "User/Library" linked to the big tree.
juce::File presetsWithLargeLinkedTree()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto tree = home.getChildFile ("Large Tree");
    const auto root = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Morvane/Vyx/Presets");
    const auto link = root.getChildFile ("User/Library");
    if (link.isSymbolicLink())
        return root;

    for (int f = 0; f < linkedFolders; ++f)
    {
        const auto folder = tree.getChildFile ("Folder " + juce::String (f));
        folder.createDirectory();
        const auto base = folder.getFullPathName().toStdString() + "/Sample ";
        for (int i = 0; i < filesPerFolder; ++i)
        {
            // Mostly other files, with a preset here and there.
            const auto name = base + std::to_string (i) + (i % 100 == 0 ? ".mor" : ".wav");
            const int fd = ::open (name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close (fd);
        }
    }
    link.getParentDirectory().createDirectory();
    tree.createSymbolicLink (link, true);
    return root;
}

// Construction of the window (which lists the presets) and its first paint.
void BM_PresetList_OpenWindowBesideLargeLinkedTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    presetsWithLargeLinkedTree();
    juce::Image canvas (juce::Image::ARGB, 752, 384, true);
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setVisible (true);
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (canvas.getPixelData());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PresetList_OpenWindowBesideLargeLinkedTree)->Unit (benchmark::kMillisecond)->Iterations (5);

// One listing of the presets, as opening the browser and every save and delete run it.
void BM_PresetList_ScanBesideLargeLinkedTree (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    const auto root = presetsWithLargeLinkedTree();
    for (auto _ : state)
        benchmark::DoNotOptimize (scanPresetEntries (root, {}).size());
}
BENCHMARK (BM_PresetList_ScanBesideLargeLinkedTree)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
