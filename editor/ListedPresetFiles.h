#pragma once

#include <juce_core/juce_core.h>

class PresetStore;

// The files behind the names the preset list shows: found, opened for loading and deleted by
// the list's own names, including names whose file name is not UTF-8 (which juce::File cannot
// hold on Linux: those are reached through their exact bytes).

// A listed preset's file for the store's loader, held open for as long as this lives.
class ListedPresetFile
{
public:
    ListedPresetFile (const PresetStore& store, const juce::String& name);
    ~ListedPresetFile();

    // The file to read; empty when the name leads to no file (then the load fails as usual).
    const juce::File& file() const noexcept { return readable; }

private:
    juce::File readable;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (ListedPresetFile)
};

// True when the name leads to an existing preset file, as loading would find it.
bool listedPresetExists (const PresetStore& store, const juce::String& name);

enum class PresetDeletion
{
    deleted, // removed, or already gone: either way the list no longer holds it
    refused, // a preset the user may not delete
    failed   // a file is there and could not be removed
};

// Deletes the file the list shows under this name. "User/" presets go through the store; the
// others the user owns (a loose file in the presets folder, a folder "user" written in another
// case, a name that is not UTF-8) are removed at their exact place in the presets folder.
PresetDeletion deleteListedPreset (const PresetStore& store, const juce::String& name);
