#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// The presets of a benchmark run live in a temporary HOME, never in the user's own.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    juce::File presetsRoot() const { return folder.getFile().getChildFile (".config/Morvane/Vyx/Presets"); }

private:
    juce::TemporaryFile folder;
    juce::String previous;
};

// The cost every processor construction pays on an up-to-date installation: nineteen reads
// and compares, then the marker.
void syncUpToDateFactoryPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const TemporaryHome home;
    const auto root = home.presetsRoot();
    const auto table = PresetStore::getFactoryPresetTable();
    PresetStore::syncFactoryPresets (root, table);

    for (auto _ : state)
        benchmark::DoNotOptimize (PresetStore::syncFactoryPresets (root, table).markerWritten);
}
BENCHMARK (syncUpToDateFactoryPresets)->Unit (benchmark::kMicrosecond);

// Reading, validating and applying one preset file, as a preset pick in the editor does.
void loadFactoryPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const TemporaryHome home;
    CindervaleVYXAudioProcessor processor;
    auto& store = *processor.presetStore;
    const auto file = store.resolvePresetFile ("Factory/FX Old Radio");

    for (auto _ : state)
        benchmark::DoNotOptimize (store.loadPresetFile (file));
}
BENCHMARK (loadFactoryPreset)->Unit (benchmark::kMicrosecond);
} // namespace
