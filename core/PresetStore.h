#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's manager of the presets folder on disk.
class PresetStore
{
public:
    PresetStore (juce::AudioProcessorValueTreeState& state, const juce::String& product);

    // The file a preset name refers to for loading; empty when the name is unusable.
    juce::File resolvePresetFile (const juce::String& name) const;

    // Reads, validates and applies a preset file; false leaves every parameter as it was.
    bool loadPresetFile (const juce::File& file);

    juce::File rootFolder;

private:
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::String productName;
};
