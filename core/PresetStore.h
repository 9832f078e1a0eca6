#pragma once

#include "core/PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// One factory preset as the plug-in ships it.
struct FactoryPresetEntry
{
    juce::String fileName;     // display name + ".mor"
    juce::String relativePath; // "Factory/" + fileName
};

// The outcome of one synchronisation of the installed factory presets with the embedded ones.
struct FactorySyncReport
{
    int missingResources = 0; // table rows without embedded data
    int failures = 0;         // rows, the root or the marker that could not be written or verified
    int deleteFailures = 0;   // withdrawn factory files that could not be deleted
    bool markerWritten = false;
};

// The result of saving a preset: code 0 is success; the message is for logs, not for the user.
struct PresetResult
{
    int code = 0;
    juce::String message;
};

enum class PresetDeletion
{
    deleted, // the entry was removed
    gone,    // nothing was there any more: either way the list no longer holds it
    refused, // a preset the user may not delete (factory, or an earlier version's)
    failed   // something is there and could not be removed
};

// The processor's manager of the presets folder on disk. Preset names are paths relative to
// the root without ".mor": "Factory/Default", "User/My Preset", "User/Drums/Kick".
class PresetStore
{
public:
    // Finds or creates the folders, imports user presets of earlier versions, installs the
    // factory presets once per process and brings them in line with the embedded ones.
    PresetStore (juce::AudioProcessorValueTreeState& state, const juce::String& product);

    //==============================================================================
    // Folders and factory presets

    // Existing preset folders of earlier versions, without duplicates and without the root.
    juce::Array<juce::File> findLegacyPresetFolders() const;

    // Copies the ".mor" files under legacyUserFolder that userFolder lacks and that the import
    // record (beside userFolder) does not hold, then records them; never overwrites.
    static void importLegacyUserPresets (const juce::File& legacyUserFolder, const juce::File& userFolder);

    // The first call in the process rewrites "Default.mor" and adds missing factory files;
    // true when "Default.mor" is in place afterwards.
    bool installBaseFactoryPresets();

    static bool writeEmbeddedPreset (const juce::String& name, const juce::File& target, bool overwrite);

    // Sets factoryPresetSyncFailed on every way out.
    static FactorySyncReport syncFactoryPresets (const juce::File& root, const juce::Array<FactoryPresetEntry>& table);

    static juce::Array<FactoryPresetEntry> getFactoryPresetTable();

    //==============================================================================
    // Preset files

    // Lenient resolver for loading: also finds bare names and presets of earlier versions.
    // An empty file when the name is unusable; the result need not exist.
    juce::File resolvePresetFile (const juce::String& name) const;

    // The file a preset name refers to when it exists as a file, else an empty file.
    juce::File findExistingPresetFile (const juce::String& name) const;

    // The lenient resolver's search for a name that has no listed entry (a slot name from a
    // session, a name typed in), to the exact file, names carrying bytes included. A file only
    // when the list would show it (PresetFile::isLoadable); else where the preset would be when
    // nothing is there, or nothing at all.
    PresetFile locatePreset (const juce::String& name) const;

    // Reads, validates and applies a preset file; false leaves every parameter as it was.
    bool loadPresetFile (const juce::File& file);
    // The same, leaving one parameter as it is: the editor's loads keep bypass where the user
    // has it, without telling the host of a change that never happens.
    bool loadPreset (const PresetFile& file, const juce::String& untouchedParameterId);

    // Sets the parameters of a normalised tree through the host-notifying path, without gestures.
    bool applyPresetViaParameters (const juce::ValueTree& tree);

    // The cleaned user-typed name, or "" when it cannot be used as a file name; at most
    // maxNameLength characters (code points), as the name field takes no more.
    static juce::String sanitisePresetName (const juce::String& name);
    static constexpr int maxNameLength = 64;

    // False for a character that no typed name may hold: the name field refuses it however it
    // arrives, and cleaning turns it into a space.
    static bool nameCanHold (juce::juce_wchar c);

    // The file "User/" + the cleaned name, inside the User folder; empty when unusable.
    PresetFile userPresetTarget (const juce::String& name) const;

    // True when the cleaned name, as a file name, is short enough for the file system.
    static bool nameFitsFileSystem (const juce::String& cleanedName);

    // Saves the current parameters over exactly this file of the presets root (a listed
    // preset's own file, whatever bytes its name holds); savedFile is set only on success.
    PresetResult savePresetOver (const PresetFile& target, PresetFile& savedFile);

    // A per-file link keeps pointing at the preset: the file behind it is replaced.
    PresetResult writePresetTo (const PresetFile& target);

    // Removes exactly this listed file of the presets root (a link: the link). Factory presets
    // and the earlier versions' files are refused.
    PresetDeletion deletePreset (const PresetFile& file) const;

    //==============================================================================
    // Process-wide: one copy per loaded module, shared by every instance in it.
    static std::atomic<bool> baseFactoryPresetsInstalled;
    // Read by the preset browser on the message thread, written by constructions on any thread.
    static std::atomic<bool> factoryPresetSyncFailed;

private:
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;

public:
    // The presets root; empty when the application-data folder cannot be found.
    juce::File rootFolder;

private:
    juce::String productName;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};

//==============================================================================
// Helpers of the store.

// Trims, turns '\' into '/', drops leading '/' and collapses "//".
juce::String normaliseRelativePresetPath (const juce::String& path);

// A normalised path that may name a factory file: "Folder/name", never below "User/".
bool isValidFactoryPath (const juce::String& path);

// The user presets of earlier versions that were imported, and that stay deleted once deleted,
// as relative paths ("User/Old.mor"). Empty when the record is missing or is not one the store
// wrote (not a regular file, too large, not text); lines that name no user preset are left out.
juce::StringArray readImportRecord (const juce::File& root);

// True when the record holds the preset of this name ("User/Old").
bool importRecordHolds (const juce::StringArray& record, const juce::String& presetName);

// True when the file holds exactly these bytes.
bool fileContentEquals (const juce::File& file, const void* data, size_t size);

// Replaces the file's content through a temporary file beside it and checks the size.
bool writeFileReplacing (const juce::File& file, const void* data, size_t size);

// The name under which a file is kept in the resource table: '.', ' ', '/' and '\' become '_'.
juce::String embeddedResourceName (const juce::String& name);

// Every "PARAM" node of a tree, depth first, a node before its children.
void collectParamNodes (const juce::ValueTree& tree, juce::Array<juce::ValueTree>& list);
