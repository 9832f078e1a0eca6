#include "editor/PresetList.h"

#include "core/PresetStore.h"
#include "core/StopFlag.h"

#include "editor/PresetNameText.h"
#include "editor/StoppableSort.h"

#include <algorithm>
#include <set>

bool isProtectedPresetName (const juce::String& name)
{
    const auto cleaned = name.trim().replaceCharacter ('\\', '/');
    if (! cleaned.containsChar ('/'))
        return false;
    return ! cleaned.startsWithIgnoreCase ("User/");
}

bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf)
{
    const auto firstSlash = path.indexOfChar ('/');
    if (firstSlash <= 0 || firstSlash == path.length() - 1)
        return false;

    folder = path.substring (0, firstSlash);
    leaf = path.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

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

bool presetListOrder (const PresetEntry& a, const PresetEntry& b)
{
    // Paths that compare alike ("User/bass" and "User/Bass") still take one order, so the list
    // never follows the order in which the file system happened to hand the names out.
    const auto natural = a.path.compareNatural (b.path, false);
    return natural != 0 ? natural < 0 : a.path.compare (b.path) < 0;
}

juce::File presetRootFolder (const PresetStore* store)
{
    if (store == nullptr)
        return {};

    if (store->rootFolder.getFullPathName().isNotEmpty() && store->rootFolder.isDirectory())
        return store->rootFolder;

    const auto defaultFile = store->resolvePresetFile ("Factory/Default");
    return defaultFile == juce::File() ? juce::File() : defaultFile.getParentDirectory();
}

std::vector<PresetEntry> scanPresetEntries (const juce::File& root, const juce::Array<juce::File>& legacyFolders,
                                            const std::atomic<bool>* stop)
{
    std::vector<PresetFile> files;
    collectPresetFiles (root, root, files, stop);
    const auto inRoot = files.size();
    if (isStopRaised (stop))
        return {};

    // A preset of an earlier version that was imported is the root's to list, or gone if deleted.
    const auto imported = readImportRecord (root);
    for (const auto& folder : legacyFolders)
    {
        std::vector<PresetFile> legacyFiles;
        collectPresetFiles (folder, folder, legacyFiles, stop);
        for (auto& file : legacyFiles)
            if (! importRecordHolds (imported, file.presetName()))
                files.push_back (std::move (file));
    }

    std::vector<PresetEntry> entries;
    entries.reserve (files.size());
    std::set<juce::String> kept; // exact comparison: User/bass and User/Bass from two folders both stay
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (i % 1024 == 0 && isStopRaised (stop))
            return {};
        if (auto name = files[i].presetName(); kept.insert (name).second)
            entries.push_back ({ name, name, i >= inRoot || isProtectedPresetName (name), files[i] });
    }

    sortUnlessStopped (entries.begin(), entries.end(), presetListOrder, stop);
    return entries;
}

void rescanPresetList (const PresetStore* store, std::vector<PresetEntry>& entries, bool& scanned)
{
    if (store == nullptr)
        return;

    entries = scanPresetEntries (presetRootFolder (store), store->findLegacyPresetFolders());
    scanned = true;
}

const PresetEntry* findListedPreset (const std::vector<PresetEntry>& entries, const juce::String& name)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [&name] (const PresetEntry& e) { return e.path == name; });
    return found != entries.end() ? &*found : nullptr;
}

PresetFile presetFileFor (const std::vector<PresetEntry>& entries, const PresetStore& store, const juce::String& name)
{
    if (const auto* entry = findListedPreset (entries, name); entry != nullptr && ! entry->file.isEmpty())
        return entry->file;
    return store.locatePreset (name);
}
