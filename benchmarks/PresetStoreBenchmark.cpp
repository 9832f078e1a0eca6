#include "core/CindervaleVYXAudioProcessor.h"
#include "core/PresetStore.h"

#include <benchmark/benchmark.h>

namespace
{
// The cost every processor construction pays on an up-to-date installation: nineteen reads
// and compares, then the marker.
void syncUpToDateFactoryPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto root = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Morvane/Vyx/Presets");
    root.createDirectory();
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
    CindervaleVYXAudioProcessor processor;
    auto& store = *processor.presetStore;
    const auto file = store.resolvePresetFile ("Factory/FX Old Radio");

    for (auto _ : state)
        benchmark::DoNotOptimize (store.loadPresetFile (file));
}
BENCHMARK (loadFactoryPreset)->Unit (benchmark::kMicrosecond);

// Saving over an existing user preset: serialise, write the temporary file, check its size,
// move it over the old one, as a confirmed overwrite in the editor does.
void overwriteUserPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    auto& store = *processor.presetStore;
    const auto target = store.userPresetTarget ("Bench");
    PresetFile saved;

    for (auto _ : state)
        benchmark::DoNotOptimize (store.savePresetOver (target, saved).code);
    saved.file().deleteFile();
}
BENCHMARK (overwriteUserPreset)->Unit (benchmark::kMicrosecond);
} // namespace
