#pragma once

#include "core/PresetListing.h"

#include <juce_core/juce_core.h>

#include <vector>

class PresetStore;

//==============================================================================
// Helpers on preset names, shared by the browser, the A/B glue and the preset flows. The list
// itself, its entries and its order are core's (core/PresetListing.h).

// Splits "Folder/Sub/Leaf" into "Folder" and "Leaf"; false (and both left alone) when there is
// no usable folder or leaf. A path ending in "/" assigns both and still returns false.
bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf);

// The name given to a slot that has none: "Factory/Default", else "Default", else the first
// entry, else "Default".
juce::String defaultPresetName (const std::vector<PresetEntry>& list);

// The name a slot gets while no list has been read yet (the folders are slow to answer): the
// factory default, which every instance starts from.
juce::String defaultPresetNameBeforeAnyList();

//==============================================================================
// The folders the list is read from, and the files its names mean

// The folder whose tree holds the current presets; empty without a store.
juce::File presetRootFolder (const PresetStore* store);

// The listed entry of this exact name, or null.
const PresetEntry* findListedPreset (const std::vector<PresetEntry>& entries, const juce::String& name);

// The file a preset name means: the listed entry's own file; a name without an entry (a slot
// name from a session, a typed name) is resolved by the store.
PresetFile presetFileFor (const std::vector<PresetEntry>& entries, const PresetStore& store, const juce::String& name);
