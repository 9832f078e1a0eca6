#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// Folder key to expanded; a key that is absent counts as expanded. The editor keeps one for its
// whole life so that folded folders stay folded when the browser is opened again.
using FolderExpansionMap = std::map<juce::String, bool>;

namespace MorDialog
{
// What a row of the preset browser is. Other values stay in the list but draw nothing and
// ignore clicks.
enum PresetCalloutItemKind : int
{
    folderHeader = 0,
    preset = 1,
    separator = 2,
    savePreset = 3,
    deleteCurrentPreset = 4,
    readingPresets = 5 // says that the list is still being read; takes no click
};

// One row of the preset browser.
struct PresetCalloutItem
{
    int kind = preset;
    juce::String path;      // presets: the relative path handed on when chosen; headers: the folder key
    juce::String name;      // the text drawn
    bool isCurrent = false; // presets: the preset of the live slot
};

// A header's folder key: its path, or its name when the path is empty.
inline juce::String folderKeyOf (const PresetCalloutItem& item)
{
    return item.path.isNotEmpty() ? item.path : item.name;
}

// True when the header's folder is expanded in the map (an absent key counts as expanded).
inline bool isFolderExpandedIn (const FolderExpansionMap& map, const PresetCalloutItem& header)
{
    const auto found = map.find (folderKeyOf (header));
    return found == map.end() || found->second;
}

constexpr int presetCalloutRowHeight = 28;
constexpr int presetCalloutMaxVisibleRows = 10;
constexpr int presetCalloutMargin = 4;

// The rows a browser shows with these folder states: presets only under expanded headers (and
// those before any header), every other row always.
inline int countVisiblePresetCalloutRows (const std::vector<PresetCalloutItem>& rows, const FolderExpansionMap& map)
{
    int count = 0;
    bool expanded = true;
    for (const auto& row : rows)
    {
        if (row.kind == folderHeader)
        {
            ++count;
            expanded = isFolderExpandedIn (map, row);
        }
        else if (row.kind != preset || expanded)
        {
            ++count;
        }
    }
    return count;
}

// The height of the browser for that many visible rows: at most ten rows, plus the margins.
inline int presetCalloutHeightForRows (int visibleRows)
{
    return presetCalloutRowHeight * juce::jmin (visibleRows, presetCalloutMaxVisibleRows) + 2 * presetCalloutMargin;
}
} // namespace MorDialog
