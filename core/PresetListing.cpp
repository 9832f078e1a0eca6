#include "core/PresetListing.h"

#include "core/PresetFolderWalk.h"
#include "core/PresetStore.h"
#include "core/StopFlag.h"
#include "core/StoppableSort.h"

#include <set>

bool isProtectedPresetName (const juce::String& name)
{
    const auto cleaned = name.trim().replaceCharacter ('\\', '/');
    if (! cleaned.containsChar ('/'))
        return false;
    return ! cleaned.startsWithIgnoreCase ("User/");
}

bool presetListOrder (const PresetEntry& a, const PresetEntry& b)
{
    // Paths that compare alike ("User/bass" and "User/Bass") still take one order, so the list
    // never follows the order in which the file system happened to hand the names out.
    const auto natural = a.path.compareNatural (b.path, false);
    return natural != 0 ? natural < 0 : a.path.compare (b.path) < 0;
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
