/*
 * Small helpers over the preset list. They split a path into its top folder and leaf, and pick the
 * default preset's name. They also find the presets root folder, find a listed entry by its exact
 * path, and turn a name into a preset file.
 */
#include "editor/PresetList.h"

#include "core/PresetStore.h"

#include <algorithm>

bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf)
{
    const auto firstSlash = path.indexOfChar ('/');
    // Refused when there is no slash, the path starts with one, or it ends with one. For
    // "User/Drums/Kick" the folder is "User" and the leaf is "Kick".
    if (firstSlash <= 0 || firstSlash == path.length() - 1)
        return false;

    folder = path.substring (0, firstSlash);
    leaf = path.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

// Preference order is "Factory/Default", then "Default", matched ignoring case but returned as
// listed; then the first entry. An empty list gives "Default".
juce::String defaultPresetName (const std::vector<PresetEntry>& list)
{
    const auto firstEqualTo = [&list] (const char* wanted) -> juce::String
    {
        for (const auto& entry : list)
            if (entry.path.equalsIgnoreCase (wanted))
                return entry.path;
        return {};
    };

    auto name = firstEqualTo ("Factory/Default");
    if (name.isEmpty())
        name = firstEqualTo ("Default");
    if (name.isEmpty() && ! list.empty())
        name = list.front().path;
    return name.isEmpty() ? juce::String ("Default") : name;
}

juce::String defaultPresetNameBeforeAnyList()
{
    return "Factory/Default";
}

juce::File presetRootFolder (const PresetStore* store)
{
    if (store == nullptr)
        return {};

    // The store's root counts only when it names an existing folder. Otherwise the folder is taken
    // from where "Factory/Default" resolves, or it is empty.
    if (store->rootFolder.getFullPathName().isNotEmpty() && store->rootFolder.isDirectory())
        return store->rootFolder;

    const auto defaultFile = store->resolvePresetFile ("Factory/Default");
    return defaultFile == juce::File() ? juce::File() : defaultFile.getParentDirectory();
}

const PresetEntry* findListedPreset (const std::vector<PresetEntry>& entries, const juce::String& name)
{
    // An exact, case-sensitive match; of duplicates, the first one wins.
    const auto found = std::find_if (entries.begin(), entries.end(), [&name] (const PresetEntry& e) { return e.path == name; });
    return found != entries.end() ? &*found : nullptr;
}

PresetFile presetFileFor (const std::vector<PresetEntry>& entries, const PresetStore& store, const juce::String& name)
{
    // A listed entry's own non-empty file is used first; any other name goes through the store's
    // lookup.
    if (const auto* entry = findListedPreset (entries, name); entry != nullptr && ! entry->file.isEmpty())
        return entry->file;
    return store.locatePreset (name);
}
