#include "core/PresetFolderWalk.h"

#include "core/PlatformFiles.h"
#include "core/StopFlag.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <system_error>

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

std::atomic<PresetFolderListingHook> listingHook { nullptr };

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

    std::deque<PendingFolder> pending;
    pending.push_back ({ start, prefix, { startResolved } });

    while (! pending.empty() && ! isStopRaised (stop))
    {
        auto current = std::move (pending.front());
        pending.pop_front();

        if (const auto hook = listingHook.load())
            hook (current.folder);

        std::error_code error;
        fs::directory_iterator it (current.folder, fs::directory_options::skip_permission_denied, error);
        for (; ! error && it != fs::directory_iterator() && ! isStopRaised (stop); it.increment (error))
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
            // keeps the file's exact bytes, so two names that read alike stay two files. What
            // the loader refuses whatever the user does (a pipe, a link to a device, a file too
            // large to be a preset) is no preset: the loader's own check decides.
            if (std::string stem; presetStem (name, stem))
                if (PresetFile file (base, current.relative + name); file.isLoadable())
                    files.push_back (std::move (file));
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

void setPresetFolderListingHook (PresetFolderListingHook hook)
{
    listingHook = hook;
}
