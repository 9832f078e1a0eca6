#include "editor/PresetBrowserRows.h"

#include "core/StopFlag.h"
#include "core/StoppableSort.h"
#include "editor/PresetNameText.h"

#include <algorithm>

namespace
{
bool naturallyBeforeIgnoringCase (const juce::String& a, const juce::String& b)
{
    return a.toLowerCase().compareNatural (b.toLowerCase(), false) < 0;
}

// The text after the last "/", or the whole path when it has none or ends in one.
juce::String leafOf (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    return slash < 0 || slash == path.length() - 1 ? path : path.substring (slash + 1);
}
} // namespace

PresetGroups groupPresetsByFolder (const std::vector<PresetEntry>& entries, const std::atomic<bool>* stop)
{
    PresetGroups groups;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i % 1024 == 0 && isStopRaised (stop))
            return groups;
        const auto& entry = entries[i];
        juce::String folder, leaf;
        if (splitPresetPath (entry.path, folder, leaf))
        {
            auto named = entry;
            named.name = presetDisplayText (leaf);
            groups.folders[folder].push_back (named);
        }
        else
        {
            groups.loose.push_back (entry);
        }
    }

    // Rows of one group that would read alike (User/Kick and User/Drums/Kick) show the path
    // below the group's folder, which tells them apart.
    if (isStopRaised (stop))
        return groups;

    for (auto& [key, folderEntries] : groups.folders)
    {
        if (isStopRaised (stop))
            return groups;
        std::map<juce::String, int> readings;
        for (const auto& entry : folderEntries)
            ++readings[entry.name.toLowerCase()];
        for (auto& entry : folderEntries)
            if (readings[entry.name.toLowerCase()] > 1)
                entry.name = presetDisplayText (entry.path.fromFirstOccurrenceOf ("/", false, false));
    }

    for (auto& [key, folderEntries] : groups.folders)
    {
        // Each name is lower-cased once, not at every comparison: a folder may hold tens of
        // thousands of presets.
        struct Keyed
        {
            bool pinned;
            juce::String lowerName;
            PresetEntry entry;
        };
        const auto factoryRule = key.equalsIgnoreCase ("Factory");
        std::vector<Keyed> keyed;
        keyed.reserve (folderEntries.size());
        for (auto& entry : folderEntries)
            keyed.push_back ({ factoryRule && entry.path.equalsIgnoreCase ("Factory/Default"), entry.name.toLowerCase(),
                               std::move (entry) });
        sortUnlessStopped (keyed.begin(), keyed.end(), [] (const Keyed& a, const Keyed& b) {
            if (a.pinned != b.pinned)
                return a.pinned;
            return a.lowerName.compareNatural (b.lowerName, false) < 0;
        }, stop);
        for (size_t i = 0; i < keyed.size(); ++i)
            folderEntries[i] = std::move (keyed[i].entry);
        if (isStopRaised (stop))
            return groups;
    }

    sortUnlessStopped (groups.loose.begin(), groups.loose.end(), presetListOrder, stop);

    if (groups.folders.empty() && groups.loose.empty())
        groups.loose.push_back ({ "Default", "Default", true, {} });

    return groups;
}

std::vector<MorDialog::PresetCalloutItem> presetBrowserListRows (const std::vector<PresetEntry>& entries,
                                                                 const std::atomic<bool>* stop)
{
    using namespace MorDialog;
    const auto groups = groupPresetsByFolder (entries, stop);
    if (isStopRaised (stop))
        return {};

    std::vector<juce::String> keys;
    for (const auto& folder : groups.folders)
        keys.push_back (folder.first);
    std::sort (keys.begin(), keys.end(), naturallyBeforeIgnoringCase);
    const auto factoryKey = std::find_if (keys.begin(), keys.end(), [] (const juce::String& k) { return k.equalsIgnoreCase ("Factory"); });
    if (factoryKey != keys.end())
        std::rotate (keys.begin(), factoryKey, factoryKey + 1);

    // A loose preset that repeats a factory preset's name (a Default.mor left in the root) is
    // hidden behind the factory one.
    auto loose = groups.loose;
    if (const auto factory = groups.folders.find ("Factory"); factory != groups.folders.end())
    {
        juce::StringArray factoryLeaves;
        for (const auto& entry : factory->second)
            factoryLeaves.addIfNotAlreadyThere (leafOf (entry.path), true);

        loose.erase (std::remove_if (loose.begin(), loose.end(),
                                     [&] (const PresetEntry& e) { return factoryLeaves.contains (leafOf (e.path), true); }),
                     loose.end());
    }
    sortUnlessStopped (loose.begin(), loose.end(),
                       [] (const PresetEntry& a, const PresetEntry& b) { return naturallyBeforeIgnoringCase (a.path, b.path); }, stop);

    std::vector<PresetCalloutItem> rows;
    const auto addPreset = [&] (const juce::String& path, const juce::String& name) {
        rows.push_back ({ preset, path, name, false });
    };

    // Each group's header must tell it apart from the others: on a file system that tells case
    // apart, "User" and "user" are two folders, and the presets folder's own files are a third
    // group. Upper-cased alike, a header names its folder as it is written on disk.
    const auto headerOf = [&keys] (const juce::String& key) {
        const auto upper = presetDisplayText (key).toUpperCase();
        const auto alike = std::count_if (keys.begin(), keys.end(), [&upper] (const juce::String& k) {
            return presetDisplayText (k).toUpperCase() == upper;
        });
        return alike > 1 ? upper + " (" + presetDisplayText (key) + ")" : upper;
    };

    for (const auto& key : keys)
    {
        rows.push_back ({ folderHeader, key, headerOf (key), false });
        for (const auto& entry : groups.folders.at (key))
            addPreset (entry.path, entry.name);
    }

    if (! loose.empty())
    {
        // Under "USER" while no folder group reads so; else under the presets folder's own name,
        // with a key no folder can have, so folding one group never folds the other.
        const auto userHeaderTaken = std::any_of (keys.begin(), keys.end(), [] (const juce::String& k) {
            return presetDisplayText (k).toUpperCase() == "USER";
        });
        if (userHeaderTaken)
            rows.push_back ({ folderHeader, "/", "PRESETS FOLDER", false });
        else
            rows.push_back ({ folderHeader, "User", "USER", false });
        for (const auto& entry : loose)
            addPreset (entry.path, presetDisplayText (entry.path));
    }

    const auto actions = presetBrowserActionRows();
    rows.insert (rows.end(), actions.begin(), actions.end());
    return rows;
}

std::vector<MorDialog::PresetCalloutItem> presetBrowserActionRows()
{
    using namespace MorDialog;
    return { { separator, {}, {}, false }, { savePreset, {}, {}, false }, { deleteCurrentPreset, {}, {}, false } };
}

PresetBrowserRows presetBrowserRowsFor (std::vector<MorDialog::PresetCalloutItem> listRows, const std::vector<PresetEntry>& entries,
                                        const juce::String& liveSlotPresetName, bool listBeingRead)
{
    PresetBrowserRows result;
    result.rows = std::move (listRows);
    for (auto& row : result.rows)
        row.isCurrent = row.kind == MorDialog::preset && row.path == liveSlotPresetName;
    if (listBeingRead)
    {
        // Below the presets known so far, so that none of them moves when the list comes in.
        const auto separator = std::find_if (result.rows.begin(), result.rows.end(),
                                             [] (const MorDialog::PresetCalloutItem& row) { return row.kind == MorDialog::separator; });
        result.rows.insert (separator, { MorDialog::readingPresets, {}, {}, false });
    }
    // A listed row knows whether it may go (an earlier version's file may not); a name without a
    // row goes by its folder.
    const auto* live = findListedPreset (entries, liveSlotPresetName);
    result.deleteAllowed = live != nullptr ? ! live->isProtected : ! isProtectedPresetName (liveSlotPresetName);
    return result;
}
