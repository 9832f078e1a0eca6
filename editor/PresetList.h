#pragma once

#include "core/PresetFile.h"
#include "core/PresetFolderWalk.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class PresetStore;

// One preset as the editor lists it.
struct PresetEntry
{
    juce::String path;       // relative preset path without ".mor", "/" separators: "Factory/Default"
    juce::String name;       // display text; the scan sets it to path, the browser's grouping to the leaf
    bool isProtected = false; // the user may not delete it: isProtectedPresetName (path), or a row of an earlier version's folder
    PresetFile file;          // the exact file it was listed from: loading, saving over and deleting act on this file
};

//==============================================================================
// Helpers on preset names, shared by the browser, the A/B glue and the preset flows.

// True for presets the user may not delete: every name with a folder other than "User/".
bool isProtectedPresetName (const juce::String& name);

// Splits "Folder/Sub/Leaf" into "Folder" and "Leaf"; false (and both left alone) when there is
// no usable folder or leaf. A path ending in "/" assigns both and still returns false.
bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf);

// The name given to a slot that has none: "Factory/Default", else "Default", else the first
// entry, else "Default".
juce::String defaultPresetName (const std::vector<PresetEntry>& list);

// The name a slot gets while no list has been read yet (the folders are slow to answer): the
// factory default, which every instance starts from.
juce::String defaultPresetNameBeforeAnyList();

// The list order: JUCE's natural comparison of the paths, ignoring case; paths that compare
// equal so are put in their exact order.
bool presetListOrder (const PresetEntry& a, const PresetEntry& b);

//==============================================================================
// Scanning the preset folders

// The folder whose tree holds the current presets; empty without a store.
juce::File presetRootFolder (const PresetStore* store);

// The sorted list without exact duplicates: the root's tree first, then each legacy folder's
// (whose rows the user may not delete: the product never writes there). Touches nothing but the
// file system, so it may run on any thread; a raised stop flag ends it early with an incomplete
// list in no defined order.
std::vector<PresetEntry> scanPresetEntries (const juce::File& root, const juce::Array<juce::File>& legacyFolders,
                                            const std::atomic<bool>* stop = nullptr);

// The editor's rescan: without a store the list and the flag stay as they are; otherwise the
// list is rebuilt from the store's root and its legacy folders and scanned becomes true.
void rescanPresetList (const PresetStore* store, std::vector<PresetEntry>& entries, bool& scanned);

// The listed entry of this exact name, or null.
const PresetEntry* findListedPreset (const std::vector<PresetEntry>& entries, const juce::String& name);

// The file a preset name means: the listed entry's own file; a name without an entry (a slot
// name from a session, a typed name) is resolved by the store.
PresetFile presetFileFor (const std::vector<PresetEntry>& entries, const PresetStore& store, const juce::String& name);
