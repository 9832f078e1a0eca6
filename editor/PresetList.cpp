#include "editor/PresetList.h"

#include "core/PresetStore.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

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

bool presetListOrder (const PresetEntry& a, const PresetEntry& b)
{
    return a.path.compareNatural (b.path, false) < 0;
}

//==============================================================================
juce::String relativePresetPath (const juce::File& file, const juce::File& base)
{
    auto path = file.getRelativePathFrom (base).replaceCharacter ('\\', '/');
    const auto extension = path.lastIndexOf (".mor");
    return extension >= 0 ? path.substring (0, extension) : path;
}

namespace
{
// The folder with every symbolic link resolved, to recognise a folder reached again through a
// link; empty when the folder cannot be resolved.
std::filesystem::path resolvedFolder (const juce::File& folder)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical (std::filesystem::u8path (folder.getFullPathName().toStdString()), error);
    return error ? std::filesystem::path() : resolved;
}

void collectInTree (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names,
                    std::vector<std::filesystem::path>& foldersAbove)
{
    const auto here = resolvedFolder (folder);
    if (here.empty() || std::find (foldersAbove.begin(), foldersAbove.end(), here) != foldersAbove.end())
        return;

    foldersAbove.push_back (here);

    // The wildcard follows the file system: case-sensitive where file names are.
    const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        if (entry.isDirectory())
            collectInTree (file, base, names, foldersAbove);
        else if (file.getFileName().matchesWildcard ("*.mor", ignoreCase))
            if (auto name = relativePresetPath (file, base); presetNameLeadsTo (name, base, file))
                names.push_back (std::move (name));
    }

    foldersAbove.pop_back();
}
} // namespace

void collectPresetNames (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    std::vector<std::filesystem::path> foldersAbove;
    collectInTree (folder, base, names, foldersAbove);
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

std::vector<PresetEntry> scanPresetEntries (const juce::File& root, const juce::Array<juce::File>& legacyFolders)
{
    std::vector<juce::String> names;
    collectPresetNames (root, root, names);

    // A preset of an earlier version that was imported is the root's to list, or gone if deleted.
    const auto imported = readImportRecord (root);
    for (const auto& folder : legacyFolders)
    {
        std::vector<juce::String> legacyNames;
        collectPresetNames (folder, folder, legacyNames);
        for (auto& name : legacyNames)
            if (! importRecordHolds (imported, name))
                names.push_back (std::move (name));
    }

    std::vector<PresetEntry> entries;
    entries.reserve (names.size());
    std::set<juce::String> kept; // exact comparison: User/bass and User/Bass from two folders both stay
    for (const auto& name : names)
        if (kept.insert (name).second)
            entries.push_back ({ name, name, isProtectedPresetName (name) });

    std::sort (entries.begin(), entries.end(), presetListOrder);
    return entries;
}

void rescanPresetList (const PresetStore* store, std::vector<PresetEntry>& entries, bool& scanned)
{
    if (store == nullptr)
        return;

    entries = scanPresetEntries (presetRootFolder (store), store->findLegacyPresetFolders());
    scanned = true;
}
