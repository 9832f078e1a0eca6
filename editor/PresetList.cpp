#include "editor/PresetList.h"

#include "core/PlatformFiles.h"
#include "core/PresetStore.h"

#include "editor/PresetNameText.h"

#include <algorithm>
#include <cctype>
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
    // Paths that compare alike ("User/bass" and "User/Bass") still take one order, so the list
    // never follows the order in which the file system happened to hand the names out.
    const auto natural = a.path.compareNatural (b.path, false);
    return natural != 0 ? natural < 0 : a.path.compare (b.path) < 0;
}

//==============================================================================
namespace
{
namespace fs = std::filesystem;

// However deep a tree the presets folder holds or links to (a sample library, a backup, a
// whole disk), a listing goes no deeper than this many folder levels. Nothing bounds how many
// entries a folder may hold: every preset the walk reaches is listed, whatever order the file
// system hands the entries out in.
constexpr size_t maxScanDepth = 16;

// The folder with every symbolic link resolved, to recognise a folder reached again through a
// link; empty when the folder cannot be resolved.
fs::path resolvedFolder (const fs::path& folder)
{
    std::error_code error;
    auto resolved = fs::canonical (folder, error);
    return error ? fs::path() : resolved;
}

// For a file name ending in ".mor" in any case (the wildcard of the presets folder's listing,
// which ignores case as the product's home file system does) its relative path form: the name
// without an ending of exactly ".mor". False for every other name.
bool presetStem (const std::string& fileName, std::string& stem)
{
    static const std::string extension (".mor");
    if (fileName.size() < extension.size())
        return false;

    const auto ending = fileName.substr (fileName.size() - extension.size());
    if (! std::equal (ending.begin(), ending.end(), extension.begin(),
                      [] (char a, char b) { return std::tolower ((unsigned char) a) == b; }))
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

static void walkPresetTree (const juce::File& folder, const juce::File& base, std::vector<PresetFile>& files,
                            const std::atomic<bool>* stop)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    const auto start = PlatformFiles::filesystemPath (folder);
    const auto startResolved = resolvedFolder (start);
    if (startResolved.empty())
        return;

    const auto prefix = folder == base ? std::string()
                                       : folder.getRelativePathFrom (base).replaceCharacter ('\\', '/').toStdString() + "/";
    const auto stopped = [stop] { return stop != nullptr && stop->load (std::memory_order_relaxed); };

    std::deque<PendingFolder> pending;
    pending.push_back ({ start, prefix, { startResolved } });

    while (! pending.empty() && ! stopped())
    {
        auto current = std::move (pending.front());
        pending.pop_front();

        std::error_code error;
        fs::directory_iterator it (current.folder, fs::directory_options::skip_permission_denied, error);
        for (; ! error && it != fs::directory_iterator() && ! stopped(); it.increment (error))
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

            // Every preset file is listed by its own name, whatever that name holds: ".." and
            // ':' are refused in names typed for saving, not in files already on disk. The entry
            // keeps the file's exact bytes, so two names that read alike stay two files.
            if (std::string stem; presetStem (name, stem))
                files.emplace_back (base, current.relative + name);
        }
    }
}

void collectPresetFiles (const juce::File& folder, const juce::File& base, std::vector<PresetFile>& files,
                         const std::atomic<bool>* stop)
{
    // Whatever the file system or the standard library throws ends the walk here, with the
    // presets found so far listed: nothing thrown leaves the scan's thread.
    try
    {
        walkPresetTree (folder, base, files, stop);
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

std::vector<PresetEntry> scanPresetEntries (const juce::File& root, const juce::Array<juce::File>& legacyFolders,
                                            const std::atomic<bool>* stop)
{
    std::vector<PresetFile> files;
    collectPresetFiles (root, root, files, stop);
    const auto inRoot = files.size();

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
        if (auto name = files[i].presetName(); kept.insert (name).second)
            entries.push_back ({ name, name, i >= inRoot || isProtectedPresetName (name), files[i] });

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
