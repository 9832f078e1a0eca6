#pragma once

#include "core/PresetFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <filesystem>
#include <vector>

// Which files below a folder are presets: the walk of the preset list, on whatever thread reads it.

// Appends every file in the tree under folder whose name ends in ".mor" in any case, whatever
// else its name holds, and that the loader takes (PresetFile::isLoadable), as its path below
// base in the file system's own bytes. Symbolic links are
// followed, except a link back to a folder that is already being searched further up, so a link
// loop cannot make the scan run forever; the walk goes no deeper than a bound of folder levels.
// A raised stop flag ends the walk early (the files found so far are then incomplete).
void collectPresetFiles (const juce::File& folder, const juce::File& base, std::vector<PresetFile>& files,
                         const std::atomic<bool>* stop = nullptr);

// Called with each folder just before the walk lists it, on the walk's thread. Tests stand a
// folder that never answers (a network share that hangs) in the walk's way with it; the product
// sets none.
using PresetFolderListingHook = void (*) (const std::filesystem::path& folder);
void setPresetFolderListingHook (PresetFolderListingHook hook);
