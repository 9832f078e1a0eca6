#pragma once

#include "editor/PresetList.h"
#include "ui/PresetCalloutItem.h"

#include <atomic>
#include <map>
#include <vector>

// The preset list grouped for the browser.
struct PresetGroups
{
    // Folder key (the text before the first "/") to its entries, each named by its leaf.
    std::map<juce::String, std::vector<PresetEntry>> folders;
    // Entries without a usable folder and leaf, unchanged.
    std::vector<PresetEntry> loose;
};

// Groups the list by top folder. Inside a folder the entries are in lower-cased natural order,
// "Factory/Default" first in the factory folder. An empty list gives one loose "Default". A
// raised stop flag ends it early with groups that mean nothing.
PresetGroups groupPresetsByFolder (const std::vector<PresetEntry>& entries, const std::atomic<bool>* stop = nullptr);

// What the browser opens with.
struct PresetBrowserRows
{
    std::vector<MorDialog::PresetCalloutItem> rows;
    bool deleteAllowed = true; // the live slot holds a preset the user may delete
};

// The browser's rows for the list, without the live slot's tick: a header and the presets of
// each folder (Factory first, then the others in lower-cased natural order), the loose entries
// under a trailing "USER" header (those that repeat a factory preset's name left out), then the
// separator, "Save Preset" and "Delete Current Preset". They depend on the list alone, so they
// are built once per reading of the folders, away from the message thread; a raised stop flag
// ends it early with rows that mean nothing.
std::vector<MorDialog::PresetCalloutItem> presetBrowserListRows (const std::vector<PresetEntry>& entries,
                                                                 const std::atomic<bool>* stop = nullptr);

// The rows before any list has been read: only the separator and the two action rows.
std::vector<MorDialog::PresetCalloutItem> presetBrowserActionRows();

// Those rows for the live slot's preset name, whose listed entry tells whether it may be deleted;
// while the folders are being read, with a row that says so after the presets.
PresetBrowserRows presetBrowserRowsFor (std::vector<MorDialog::PresetCalloutItem> listRows, const std::vector<PresetEntry>& entries,
                                        const juce::String& liveSlotPresetName, bool listBeingRead);
