#include "editor/PresetList.h"

#include "core/PlatformFiles.h"
#include "core/PresetStore.h"

#include "editor/PresetNameText.h"

#include <algorithm>
#include <deque>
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
namespace
{
namespace fs = std::filesystem;

// However large a tree the presets folder holds or links to (a sample library, a backup, a
// whole disk), a listing looks at no more than this many folder entries in each searched
// folder and goes no deeper than this many folder levels. The walk goes level by level, so
// what a bound leaves out is the deepest part of the largest tree, never the presets next to
// the searched folder.
constexpr size_t maxScanEntries = 25000;
constexpr size_t maxScanDepth = 16;

// The folder with every symbolic link resolved, to recognise a folder reached again through a
// link; empty when the folder cannot be resolved.
fs::path resolvedFolder (const fs::path& folder)
{
    std::error_code error;
    auto resolved = fs::canonical (folder, error);
    return error ? fs::path() : resolved;
}

// For a file name ending in ".mor" (compared as the file system compares names) its relative
// path form: the name without an ending of exactly ".mor". False for every other name.
bool presetStem (const std::string& fileName, bool ignoreCase, std::string& stem)
{
    static const std::string extension (".mor");
    if (fileName.size() < extension.size())
        return false;

    const auto ending = fileName.substr (fileName.size() - extension.size());
    const auto matches = ending == extension
                         || (ignoreCase && juce::String (juce::CharPointer_UTF8 (ending.c_str())).equalsIgnoreCase (".mor"));
    if (! matches)
        return false;

    stem = ending == extension ? fileName.substr (0, fileName.size() - extension.size()) : fileName;
    return true;
}

struct PendingFolder
{
    fs::path folder;
    std::string relative;               // its relative path in bytes: "" or ending in "/"
    std::vector<fs::path> foldersAbove; // resolved, the folder itself last
};
} // namespace

static void walkPresetTree (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    const auto start = PlatformFiles::filesystemPath (folder);
    const auto startResolved = resolvedFolder (start);
    if (startResolved.empty())
        return;

    // The wildcard follows the file system: case-sensitive where file names are.
    const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    const auto prefix = folder == base ? std::string()
                                       : folder.getRelativePathFrom (base).replaceCharacter ('\\', '/').toStdString() + "/";

    const auto basePath = base.getFullPathName() + juce::File::getSeparatorString();

    std::deque<PendingFolder> pending;
    pending.push_back ({ start, prefix, { startResolved } });
    size_t entriesSeen = 0;

    while (! pending.empty() && entriesSeen < maxScanEntries)
    {
        auto current = std::move (pending.front());
        pending.pop_front();

        std::error_code error;
        fs::directory_iterator it (current.folder, fs::directory_options::skip_permission_denied, error);
        for (; ! error && it != fs::directory_iterator() && ++entriesSeen <= maxScanEntries; it.increment (error))
        {
            const auto& entry = *it;
            std::string name;
            if (! PlatformFiles::nameBytes (entry.path().filename(), name))
                continue;

            // The kind of entry comes with the folder's listing: only links cost another look.
            // Symbolic links are followed, except one back to a folder that is already being
            // searched further up, so a link loop cannot make the walk run forever.
            std::error_code typeError;
            if (entry.is_directory (typeError))
            {
                if (current.foldersAbove.size() > maxScanDepth)
                    continue;
                const auto resolved = entry.is_symlink (typeError) ? resolvedFolder (entry.path())
                                                                   : current.foldersAbove.back() / entry.path().filename();
                const auto& above = current.foldersAbove;
                if (resolved.empty() || std::find (above.begin(), above.end(), resolved) != above.end())
                    continue;
                auto chain = above;
                chain.push_back (resolved);
                pending.push_back ({ entry.path(), current.relative + name + "/", std::move (chain) });
                continue;
            }

            // Only a name that leads back to its own file is listed: "a.mor.mor" or "Trail .mor"
            // would name another file. A name carrying bytes that are not UTF-8 is compared in
            // the same carried form on both sides.
            if (std::string stem; presetStem (name, ignoreCase, stem))
                if (auto listed = presetNameFromBytes (current.relative + stem);
                    presetNameLeadsTo (listed, base, juce::File (basePath + presetNameFromBytes (current.relative + name))))
                    names.push_back (std::move (listed));
        }
    }
}

void collectPresetNames (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names)
{
    // The scan runs under the window's own calls: whatever the file system or the standard
    // library throws ends the walk here, with the presets found so far listed.
    try
    {
        walkPresetTree (folder, base, names);
    }
    catch (const std::exception&)
    {
    }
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
