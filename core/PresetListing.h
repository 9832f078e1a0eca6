#pragma once

#include "core/PresetFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// The list of presets on disk: which files of the presets root and the earlier versions'
// folders are listed, under which names, in which order. A reading of the folders is one call
// of scanPresetEntries, on whatever thread reads them; the walk it makes (core/PresetFolderWalk)
// lists only files that the loader takes, by the loader's own check.

// One preset as the list holds it.
struct PresetEntry
{
    juce::String path;       // relative preset path without ".mor", "/" separators: "Factory/Default"
    juce::String name;       // display text; the scan sets it to path, the browser's grouping to the leaf
    bool isProtected = false; // the user may not delete it: isProtectedPresetName (path), or a row of an earlier version's folder
    PresetFile file;          // the exact file it was listed from: loading, saving over and deleting act on this file
};

// True for presets the user may not delete: every name with a folder other than "User/".
bool isProtectedPresetName (const juce::String& name);

// The list order: JUCE's natural comparison of the paths, ignoring case; paths that compare
// equal so are put in their exact order.
bool presetListOrder (const PresetEntry& a, const PresetEntry& b);

// The sorted list without exact duplicates: the root's tree first, then each legacy folder's
// (whose rows the user may not delete: the product never writes there), without the presets
// that the root's import record holds (imported once, they are the root's to list, or gone if
// deleted). Touches nothing but the file system, so it may run on any thread; a raised stop
// flag ends it early with an incomplete list in no defined order.
std::vector<PresetEntry> scanPresetEntries (const juce::File& root, const juce::Array<juce::File>& legacyFolders,
                                            const std::atomic<bool>* stop = nullptr);
