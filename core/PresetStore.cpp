#include "core/PresetStore.h"
#include "core/SafeXml.h"

#include "core/ComposedText.h"
#include "core/ParameterTrees.h"
#include "core/PlatformFiles.h"

#include "VyxResources.h"

#include <algorithm>
#include <cstring>
#include <set>

std::atomic<bool> PresetStore::baseFactoryPresetsInstalled { false };
std::atomic<bool> PresetStore::factoryPresetSyncFailed { false };

namespace
{
const char* const markerFileName = ".Morvane-shipped-presets-v1.txt";
const char* const importRecordFileName = ".Morvane-imported-presets-v1.txt";
const char* const presetExtension = ".mor";

// Display names of the factory presets, in the order the store lists them.
const char* const factoryPresetNames[] = {
    "Bass Huge Low End",   "Bass Mr Crunchy",        "Bass Presence",       "Default",
    "Drums Big Rooms",     "Drums Bigger Kick",      "Drums Crunchy Rooms", "Drums Rounder Snare",
    "Drums Silky Overheads", "FX Old Radio",         "Guitars Bright Push", "Guitars Warm Tone",
    "Loops Bigger Tone",   "Loops Crunchy Presence", "Loops Warm It Up",    "My Preset",
    "Vox Analog Crunch",   "Vox Presence",           "Vox Tube Saturation",
};

juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File allUsersApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::String withoutPresetExtension (const juce::String& text)
{
    return text.endsWithIgnoreCase (presetExtension) ? text.dropLastCharacters (4) : text;
}

juce::String withoutLeadingSlashes (juce::String text)
{
    while (text.startsWithChar ('/'))
        text = text.substring (1);
    return text;
}

bool escapesFolders (const juce::String& text)
{
    return text.contains ("..") || text.containsChar (':');
}

// A preset name as the resolver reads it: trimmed, '/' separators, without the extension and
// leading slashes; empty when unusable.
juce::String presetRelativePath (const juce::String& name)
{
    auto text = name.trim().replaceCharacter ('\\', '/');
    text = withoutLeadingSlashes (withoutPresetExtension (text).trim());
    return escapesFolders (text) ? juce::String() : text;
}

bool ensureFolder (const juce::File& folder)
{
    return folder.isDirectory() || (folder.createDirectory().wasOk() && folder.isDirectory());
}

bool hasWriteAccessFor (const juce::File& target)
{
    return target.existsAsFile() ? target.hasWriteAccess() : target.getParentDirectory().hasWriteAccess();
}

// A short name beside the target that never ends in ".mor": a write cut short must not leave
// something that the preset list would show as a preset, and the target's own name, which may
// be as long as the file system allows, is no part of it.
juce::File temporaryFileIn (const juce::File& folder, bool hidden)
{
    const auto stem = juce::String (hidden ? ".vyx-" : "vyx-") + juce::String::toHexString (juce::Random().nextInt64());
    return folder.getNonexistentChildFile (stem, ".tmp", false);
}

// The folder part of a path of bytes.
std::string folderOfPath (const std::string& path)
{
#if JUCE_WINDOWS
    const auto slash = path.find_last_of ("/\\");
#else
    const auto slash = path.rfind ('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr (0, slash);
}

enum class TemporaryWrite
{
    ok,
    openFailed,
    writeFailed,
    replaceFailed
};

// Writes through a temporary file in folder that then replaces the target (a path of bytes),
// so the target is never left half written; the temporary file goes away on every path.
TemporaryWrite writeBytesReplacing (const juce::File& folder, const std::string& target, bool hiddenTemporary,
                                    int bufferSize, const void* data, size_t size)
{
    const auto temporaryFile = temporaryFileIn (folder, hiddenTemporary);
    juce::TemporaryFile temporary (temporaryFile, temporaryFile);
    {
        juce::FileOutputStream out (temporary.getFile(), (size_t) bufferSize);
        if (! out.openedOk())
            return TemporaryWrite::openFailed;
        if (! out.write (data, size))
            return TemporaryWrite::writeFailed;
        out.flush();
        if (! out.getStatus().wasOk())
            return TemporaryWrite::writeFailed;
    }

    // The stream reports no write that the system cut short (a full disk, a file-size limit):
    // only the size of the closed file tells, and a cut file must never replace a whole one.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return TemporaryWrite::writeFailed;

    return PlatformFiles::moveFileOver (temporary.getFile(), target) ? TemporaryWrite::ok : TemporaryWrite::replaceFailed;
}

TemporaryWrite writeBytesReplacing (const juce::File& target, bool hiddenTemporary, int bufferSize, const void* data, size_t size)
{
    return writeBytesReplacing (target.getParentDirectory(), target.getFullPathName().toStdString(), hiddenTemporary,
                                bufferSize, data, size);
}

// The embedded data of a factory file: by its resource name, else by its source file name.
const char* findEmbeddedFactoryFile (const juce::String& fileName, int& size)
{
    if (const auto* data = VyxResources::getNamedResource (fileName.toRawUTF8(), size); data != nullptr && size >= 1)
        return data;

    for (int i = 0; i < VyxResources::namedResourceListSize; ++i)
        if (fileName.equalsIgnoreCase (juce::String::fromUTF8 (VyxResources::originalFilenames[i])))
            if (const auto* data = VyxResources::getNamedResource (VyxResources::namedResourceList[i], size);
                data != nullptr && size >= 1)
                return data;

    size = 0;
    return nullptr;
}

// Preset files are outside input that users exchange. They are read into memory, capped, and
// only that text is parsed: a document parsed from its file could name an external DTD whose
// entities make the parser open any other file (even an endless one such as /dev/zero).
bool readPresetText (const PresetFile& file, juce::String& text)
{
    juce::MemoryBlock data;
    if (! file.read (data))
        return false;

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}

// The factory presets that the last complete synchronisation shipped. The marker is read like
// a preset file; one that is not a regular file or is larger than any preset counts as empty.
juce::StringArray readShippedList (const juce::File& marker)
{
    juce::StringArray lines;
    juce::MemoryBlock data;
    if (PlatformFiles::readRegularFileAt (marker.getFullPathName().toStdString(), PresetFile::maxBytes, data))
        lines.addLines (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
    return lines;
}

// Room for tens of thousands of presets; a larger record is not one the store wrote.
constexpr juce::int64 maxImportRecordBytes = 1024 * 1024;

// Two instances of one process may update the record at once; each update reads it anew.
juce::CriticalSection importRecordLock;

// A preset's line in the import record: its relative path with the extension, named as the
// import names the files it copies. Names and lines are compared by the bytes they stand for,
// so a name that carries the blanks at its ends ("User/Trail " as the list names it) is the
// line the import wrote for that file.
juce::String importRecordLine (const juce::String& presetName)
{
    return presetNameFromBytes (presetNameToBytes (presetName) + presetExtension);
}

// The record names imported files as they are, ':' and ".." within a name included.
bool isImportRecordLine (const juce::String& line)
{
    return line.startsWith ("User/") && line.endsWithIgnoreCase (presetExtension)
           && PresetFile::staysInside (presetNameToBytes (line));
}

// Adds the relative paths ("User/Old.mor") to the record; true when they are all in it afterwards.
bool addToImportRecord (const juce::File& root, const juce::StringArray& paths)
{
    const juce::ScopedLock lock (importRecordLock);
    auto record = readImportRecord (root);
    const auto known = record.size();
    for (const auto& path : paths)
        if (! importRecordHolds (record, withoutPresetExtension (path)))
            record.add (path);
    if (record.size() == known)
        return true;

    const auto text = record.joinIntoString ("\n") + "\n";
    return (juce::int64) text.getNumBytesAsUTF8() <= maxImportRecordBytes
           && writeFileReplacing (root.getChildFile (importRecordFileName), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Copies through the store's checked write: a copy cut short must never pass for a preset.
bool copyPresetFile (const PresetFile& source, const PresetFile& destination)
{
    juce::MemoryBlock data;
    if (! source.read (data) || data.isEmpty())
        return false;

    const auto target = destination.pathBytes();
    const auto folder = folderOfPath (target);
    if (! PlatformFiles::ensureFolderAt (folder))
        return false;

    // The temporary file goes where JUCE can name a folder: the destination's own, or the
    // User folder when a folder's name is not text.
    const auto folderText = presetNameFromBytes (folder);
    const auto temporaryFolder = holdsEscapedBytes (folderText) ? destination.folder() : juce::File (folderText);
    return writeBytesReplacing (temporaryFolder, target, false, 32768, data.getData(), data.getSize()) == TemporaryWrite::ok
           && destination.isRegularFile();
}

// Folders below the earlier versions' User folder may be reached through links, and links
// may lead back up the tree. No walk goes deeper than this, whatever the folders claim to be.
constexpr int maxLegacyFolderDepth = 32;

using PlatformFiles::FileIdentity;

bool isPresetFileName (const std::string& name)
{
    return presetNameFromBytes (name).matchesWildcard ("*.mor", ! juce::File::areFileNamesCaseSensitive());
}

// The regular "*.mor" files below a folder (relative paths in the file system's bytes, whatever
// bytes their names hold), each file once however many links lead to it. Links are followed,
// but never into a folder that the walk has already entered, so a link back up the tree (or two
// of them) ends there instead of copying the tree into itself.
void collectLegacyPresetFiles (const juce::File& base, const std::string& relative, int depth,
                               std::set<FileIdentity>& seenFolders, std::set<FileIdentity>& seenFiles,
                               juce::Array<PresetFile>& found)
{
    const auto basePath = base.getFullPathName().toStdString();
    const auto folderPath = relative.empty() ? basePath : basePath + "/" + relative;
    const auto prefix = relative.empty() ? std::string() : relative + "/";

    std::vector<PlatformFiles::FolderEntry> files, linkedFiles, folders, linkedFolders;
    for (auto& entry : PlatformFiles::listFolderAt (folderPath))
    {
        if (entry.isFolder)
            (entry.isLink ? linkedFolders : folders).push_back (std::move (entry));
        else if (isPresetFileName (entry.name))
            (entry.isLink ? linkedFiles : files).push_back (std::move (entry));
    }

    // Files before folders, and real ones before links: a preset reached both ways keeps its
    // own path.
    for (auto* list : { &files, &linkedFiles, &folders, &linkedFolders })
        std::sort (list->begin(), list->end(), [] (const PlatformFiles::FolderEntry& a, const PlatformFiles::FolderEntry& b) {
            return presetNameFromBytes (a.name).compareNatural (presetNameFromBytes (b.name)) < 0;
        });

    for (auto* list : { &files, &linkedFiles })
    {
        for (const auto& entry : *list)
        {
            // Only files that the loader would read: never a pipe, a device or a giant.
            const PresetFile file (base, prefix + entry.name);
            if (! file.isLoadable())
                continue;
            const auto identity = PlatformFiles::identifyAt (file.pathBytes());
            if (identity.isKnown() && ! seenFiles.insert (identity).second)
                continue;
            found.add (file);
        }
    }

    if (depth >= maxLegacyFolderDepth)
        return;

    for (auto* list : { &folders, &linkedFolders })
    {
        for (const auto& entry : *list)
        {
            const auto identity = PlatformFiles::identifyAt (folderPath + "/" + entry.name);
            // A link whose folder cannot be identified might lead anywhere, a loop included.
            if (identity.isKnown() ? ! seenFolders.insert (identity).second : entry.isLink)
                continue;
            collectLegacyPresetFiles (base, prefix + entry.name, depth + 1, seenFolders, seenFiles, found);
        }
    }
}

// Publishes the outcome of a synchronisation on every way out of it.
struct SyncOutcomePublisher
{
    const FactorySyncReport& report;

    ~SyncOutcomePublisher()
    {
        PresetStore::factoryPresetSyncFailed = report.missingResources > 0 || report.failures > 0
                                               || report.deleteFailures > 0 || ! report.markerWritten;
    }
};
} // namespace

//==============================================================================
PresetStore::PresetStore (juce::AudioProcessorValueTreeState& state, const juce::String& product)
    : valueTreeState (&state), productName (product)
{
    const auto appData = applicationDataFolder();

    // Without it every path below would start at the file-system root.
    if (appData == juce::File())
        return;

    rootFolder = appData.getChildFile ("Morvane").getChildFile (productName).getChildFile ("Presets");
    rootFolder.createDirectory();
    rootFolder.getChildFile ("Factory").createDirectory();
    rootFolder.getChildFile ("User").createDirectory();

    for (const auto& legacyFolder : findLegacyPresetFolders())
        importLegacyUserPresets (legacyFolder.getChildFile ("User"), rootFolder.getChildFile ("User"));

    installBaseFactoryPresets();
    syncFactoryPresets (rootFolder, getFactoryPresetTable());
}

//==============================================================================
juce::Array<juce::File> PresetStore::findLegacyPresetFolders() const
{
    juce::StringArray legacyNames;
    if (! productName.equalsIgnoreCase ("VYX"))
        legacyNames.add ("VYX");
    legacyNames.add ("Morvane VYX");

    const auto sameFolder = [] (const juce::File& a, const juce::File& b)
    { return a.getFullPathName().equalsIgnoreCase (b.getFullPathName()); };

    juce::Array<juce::File> folders;
    for (const auto& appData : { applicationDataFolder(), allUsersApplicationDataFolder() })
    {
        if (appData == juce::File())
            continue;

        for (const auto& legacyName : legacyNames)
        {
            const auto candidate = appData.getChildFile ("Morvane").getChildFile (legacyName).getChildFile ("Presets");
            if (! candidate.isDirectory() || sameFolder (candidate, rootFolder))
                continue;

            if (std::none_of (folders.begin(), folders.end(),
                              [&] (const juce::File& known) { return sameFolder (known, candidate); }))
                folders.add (candidate);
        }
    }
    return folders;
}

void PresetStore::importLegacyUserPresets (const juce::File& legacyUserFolder, const juce::File& userFolder)
{
    if (! legacyUserFolder.isDirectory())
        return;

    std::set<FileIdentity> seenFolders, seenFiles;
    if (const auto identity = PlatformFiles::identify (legacyUserFolder); identity.isKnown())
        seenFolders.insert (identity);

    juce::Array<PresetFile> sources;
    collectLegacyPresetFiles (legacyUserFolder, {}, 0, seenFolders, seenFiles, sources);

    // A preset imported once is never imported again, so one that the user deleted since stays
    // gone; the earlier version's files are never touched, as that version may still be in use.
    const auto root = userFolder.getParentDirectory();
    const auto record = readImportRecord (root);
    juce::StringArray handled;
    for (const auto& source : sources)
    {
        // Every name the earlier folder holds is one below the User folder too ("Mix: Drums",
        // "Bass..Dirty"): the copy keeps it. Only a path that could leave the folder is none.
        const PresetFile destination (userFolder, source.relativeBytes());
        if (destination.isEmpty())
            continue;

        const auto recordPath = "User/" + presetNameFromBytes (source.relativeBytes());
        if (importRecordHolds (record, withoutPresetExtension (recordPath)))
            continue;

        // A preset of the user's own under that name stays, and counts as the imported one.
        if (destination.isRegularFile() || copyPresetFile (source, destination))
            handled.add (recordPath);
    }

    addToImportRecord (root, handled);
}

bool PresetStore::installBaseFactoryPresets()
{
    // Nothing can be installed without a root; leave the install to a store that has one.
    if (rootFolder == juce::File())
        return false;

    const auto factoryFolder = rootFolder.getChildFile ("Factory");
    const auto defaultFile = factoryFolder.getChildFile ("Default.mor");

    bool alreadyInstalled = false;
    if (! baseFactoryPresetsInstalled.compare_exchange_strong (alreadyInstalled, true))
        return defaultFile.existsAsFile();

    if (! ensureFolder (factoryFolder))
        return false;

    juce::StringArray fileNames { "Default.mor" };
    for (int i = 0; i < VyxResources::namedResourceListSize; ++i)
    {
        const auto fileName = juce::String::fromUTF8 (VyxResources::originalFilenames[i])
                                  .fromLastOccurrenceOf ("\\", false, false);
        if (fileName.endsWithIgnoreCase (presetExtension) && ! fileNames.contains (fileName))
            fileNames.add (fileName);
    }

    bool defaultWritten = false;
    for (int i = 0; i < fileNames.size(); ++i)
    {
        const auto& fileName = fileNames.getReference (i);
        const auto target = factoryFolder.getChildFile (fileName);
        const bool overwrite = fileName.equalsIgnoreCase ("Default.mor");
        const bool written = writeEmbeddedPreset ("Factory/" + fileName, target, overwrite)
                             || writeEmbeddedPreset (fileName, target, overwrite);
        if (i == 0)
            defaultWritten = written;
    }

    return defaultWritten && defaultFile.existsAsFile();
}

bool PresetStore::writeEmbeddedPreset (const juce::String& name, const juce::File& target, bool overwrite)
{
    if (! overwrite && target.existsAsFile())
        return true;

    int size = 0;
    const auto* data = VyxResources::getNamedResource (embeddedResourceName (name).toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return false;

    if (! ensureFolder (target.getParentDirectory()) || ! hasWriteAccessFor (target))
        return false;

    return writeBytesReplacing (target, true, 8192, data, (size_t) size) == TemporaryWrite::ok
           && target.existsAsFile() && target.getSize() > 0;
}

FactorySyncReport PresetStore::syncFactoryPresets (const juce::File& root, const juce::Array<FactoryPresetEntry>& table)
{
    FactorySyncReport report;
    const SyncOutcomePublisher publisher { report };

    const bool rootUsable = root.isDirectory() ? root.hasWriteAccess()
                                               : (root.createDirectory().wasOk() && root.isDirectory() && root.hasWriteAccess());
    if (! rootUsable)
    {
        report.failures = 1;
        return report;
    }

    const auto marker = root.getChildFile (markerFileName);
    const auto oldList = readShippedList (marker);

    juce::StringArray shipped;
    juce::Array<juce::File> shippedFiles;
    for (const auto& row : table)
    {
        const auto name = normaliseRelativePresetPath (row.relativePath);
        if (! isValidFactoryPath (name))
        {
            ++report.failures;
            continue;
        }
        shipped.addIfNotAlreadyThere (name);

        int size = 0;
        const auto* data = findEmbeddedFactoryFile (row.fileName, size);
        if (data == nullptr)
        {
            ++report.missingResources;
            continue;
        }

        const auto target = root.getChildFile (name);
        if (! target.isAChildOf (root))
        {
            ++report.failures;
            continue;
        }
        shippedFiles.add (target);

        if (fileContentEquals (target, data, (size_t) size))
            continue;

        if (! writeFileReplacing (target, data, (size_t) size) || ! fileContentEquals (target, data, (size_t) size))
            ++report.failures;
    }

    if (report.missingResources != 0 || report.failures != 0)
        return report;

    // Withdrawn presets are deleted only inside "Factory": a marker line such as "./User/x.mor"
    // must never reach the user's own presets, nor a shipped file spelt another way.
    const auto factoryFolder = root.getChildFile ("Factory");
    for (const auto& line : oldList)
    {
        const auto name = normaliseRelativePresetPath (line);
        if (! isValidFactoryPath (name) || shipped.contains (name))
            continue;

        const auto withdrawn = root.getChildFile (name);
        if (withdrawn.isAChildOf (factoryFolder) && ! shippedFiles.contains (withdrawn) && withdrawn.existsAsFile()
            && ! withdrawn.deleteFile())
            ++report.deleteFailures;
    }

    if (report.deleteFailures != 0)
        return report;

    shipped.sortNatural();
    const auto markerText = shipped.joinIntoString ("\n") + "\n";
    report.markerWritten = writeFileReplacing (marker, markerText.toRawUTF8(), markerText.getNumBytesAsUTF8());
    if (! report.markerWritten)
        ++report.failures;

    return report;
}

juce::Array<FactoryPresetEntry> PresetStore::getFactoryPresetTable()
{
    juce::Array<FactoryPresetEntry> table;
    for (const auto* displayName : factoryPresetNames)
    {
        const auto fileName = juce::String (displayName) + presetExtension;
        table.add ({ fileName, "Factory/" + fileName });
    }
    return table;
}

//==============================================================================
juce::File PresetStore::resolvePresetFile (const juce::String& name) const
{
    return locatePreset (name).file();
}

PresetFile PresetStore::locatePreset (const juce::String& name) const
{
    if (rootFolder == juce::File())
        return {};

    // A name is a preset by the list's own rule (PresetFile::isLoadable), wherever it comes from:
    // a session never makes current, nor offers to delete or save over, a file the list would not
    // show. A name with nothing behind it still names where its preset would be; one with
    // something else there (a pipe, a file far too large) names nothing.
    const auto found = [] (const PresetFile& file) { return file.isLoadable() ? file : PresetFile(); };
    const auto unlessOtherThanPreset = [] (const PresetFile& file) { return file.holdsOtherThanPreset() ? PresetFile() : file; };

    const auto text = presetRelativePath (name);
    if (text.isEmpty())
    {
        // ':' and ".." are refused in names, yet files below the root may hold them within a
        // name ("User/Mix: Drums", imported from the earlier version): such a name still means
        // exactly its own file, when that file is there.
        return found (PresetFile (rootFolder, presetNameToBytes (name) + presetExtension));
    }

    const auto relative = presetNameToBytes (text) + presetExtension;
    const auto existingIn = [&relative, &found] (const juce::File& folder) { return found (PresetFile (folder, relative)); };

    if (! text.containsChar ('/'))
    {
        if (auto inUser = existingIn (rootFolder.getChildFile ("User")); ! inUser.isEmpty())
            return inUser;

        const PresetFile atRoot (rootFolder, relative);
        if (atRoot.isLoadable())
            return atRoot;

        // An imported preset lives on in the User folder only, or not at all once deleted.
        const bool imported = importRecordHolds (readImportRecord (rootFolder), "User/" + text);
        for (const auto& legacyFolder : findLegacyPresetFolders())
        {
            if (auto inLegacyUser = existingIn (legacyFolder.getChildFile ("User")); ! inLegacyUser.isEmpty() && ! imported)
                return inLegacyUser;
            if (auto inLegacy = existingIn (legacyFolder); ! inLegacy.isEmpty())
                return inLegacy;
        }

        return unlessOtherThanPreset (atRoot);
    }

    const PresetFile inRoot (rootFolder, relative);
    if (inRoot.isEmpty() || inRoot.isLoadable())
        return inRoot;
    if (importRecordHolds (readImportRecord (rootFolder), text))
        return unlessOtherThanPreset (inRoot);

    for (const auto& legacyFolder : findLegacyPresetFolders())
        if (auto inLegacy = existingIn (legacyFolder); ! inLegacy.isEmpty())
            return inLegacy;

    return unlessOtherThanPreset (inRoot);
}

bool PresetStore::loadPresetFile (const juce::File& file)
{
    return loadPreset (PresetFile::of (file), {});
}

bool PresetStore::loadPreset (const PresetFile& file, const juce::String& untouchedParameterId)
{
    // JUCE's XML reader is not safe on every text (it recurses once per level, and some texts
    // overflow its stack or hang it): only plain, shallow XML reaches it.
    juce::String text;
    if (! readPresetText (file, text))
        return false;

    const auto xml = parsePlainXml (text);
    if (xml == nullptr || ! isValidParamTree (*xml, *valueTreeState))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    tree.removeProperty (ParamTree::isStateA, nullptr);

    // Preset files are taken as they are: no migration of old filter-off values.
    if (! normaliseParamTree (tree, *valueTreeState, {}))
        return false;

    if (untouchedParameterId.isNotEmpty())
    {
        juce::Array<juce::ValueTree> nodes;
        collectParamNodes (tree, nodes);
        for (auto& node : nodes)
            if (node.getProperty (ParamTree::id).toString().trim() == untouchedParameterId)
                node.getParent().removeChild (node, nullptr);
    }

    applyPresetViaParameters (tree);
    return true;
}

bool PresetStore::applyPresetViaParameters (const juce::ValueTree& tree)
{
    juce::Array<juce::ValueTree> nodes;
    collectParamNodes (tree, nodes);

    bool anySet = false;
    for (const auto& node : nodes)
    {
        const auto id = node.getProperty (ParamTree::id).toString().trim();
        auto* parameter = id.isNotEmpty() ? valueTreeState->getParameter (id) : nullptr;
        if (parameter == nullptr)
            continue;

        const auto value = node.getProperty (ParamTree::value).toString().trim();
        if (value.isEmpty())
            continue;

        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value.getDoubleValue()));
        anySet = true;
    }
    return anySet;
}

juce::String PresetStore::sanitisePresetName (const juce::String& name)
{
    const auto dropTrailingDotsAndSpaces = [] (juce::String text)
    {
        while (text.endsWithChar ('.') || text.endsWithChar (' '))
            text = text.dropLastCharacters (1);
        return text.trim();
    };
    const auto isDotName = [] (const juce::String& text) { return text.isEmpty() || text == "." || text == ".."; };

    auto text = name.trim();
    if (text.endsWithIgnoreCase (presetExtension))
        text = text.dropLastCharacters (4).trim();
    if (text.isEmpty())
        return {};

    // Characters that no file name may hold become spaces, and every run of white space one space.
    const juce::String forbidden ("\"*/:<>?\\|");
    juce::String cleaned;
    bool inSpace = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((juce::uint32) c < 32 || forbidden.containsChar (c) || juce::CharacterFunctions::isWhitespace (c)
            || ! nameCanHold (c))
        {
            if (! inSpace)
                cleaned += ' ';
            inSpace = true;
        }
        else
        {
            cleaned += c;
            inSpace = false;
        }
    }

    text = dropTrailingDotsAndSpaces (cleaned.trim());
    if (isDotName (text))
        return {};

    if (text.length() > maxNameLength)
        text = dropTrailingDotsAndSpaces (text.substring (0, maxNameLength).trim());

    // The resolvers read a trailing ".mor" as the extension, so a name ending in it would save
    // a file that the name then misses: "x.mor.mor" saves as "x".
    while (text.endsWithIgnoreCase (presetExtension))
        text = dropTrailingDotsAndSpaces (text.dropLastCharacters (4));
    if (isDotName (text))
        return {};

    // Windows would open the device instead of a file.
    if (isWindowsDeviceName (text))
        return {};

    return text;
}

bool PresetStore::nameCanHold (juce::juce_wchar c)
{
    // A name holding a character that carries a file name's bytes would save a file that is
    // then listed under another name.
    return ! carriesFileNameByte (c);
}

PresetFile PresetStore::userPresetTarget (const juce::String& name) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty() || rootFolder == juce::File() || escapesFolders (cleaned))
        return {};

    return { rootFolder.getChildFile ("User"), cleaned.toStdString() + presetExtension };
}

bool PresetStore::nameFitsFileSystem (const juce::String& cleanedName)
{
    return PlatformFiles::fileNameFits (cleanedName.toStdString() + presetExtension);
}

PresetResult PresetStore::savePresetOver (const PresetFile& target, PresetFile& savedFile)
{
    savedFile = {};
    // The user's presets only: never a factory file, never an earlier version's folder.
    const auto inRoot = target.folder() == rootFolder || target.folder() == rootFolder.getChildFile ("User");
    if (target.isEmpty() || rootFolder == juce::File() || ! inRoot
        || (target.folder() == rootFolder && target.presetName().startsWithIgnoreCase ("Factory/")))
        return { 1, "Invalid user preset path." };

    // Only a preset is ever replaced: what the list would not show (a pipe, a device, a file far
    // too large, a folder) stays as it is.
    if (target.holdsOtherThanPreset())
        return { 6, "Something that is no preset stands at the preset target." };

    if (auto written = writePresetTo (target); written.code != 0)
        return written;

    if (! target.isRegularFile())
        return { 6, "We couldn't save your preset. Please try again." };

    savedFile = target;
    return {};
}

PresetResult PresetStore::writePresetTo (const PresetFile& target)
{
    if (target.isEmpty())
        return { 1, "Invalid user preset path." };

    const auto& relative = target.relativeBytes();
    if (! PlatformFiles::fileNameFits (relative.substr (relative.rfind ('/') + 1)))
        return { 8, "Preset name is too long for a file name." };

    // A per-file link keeps pointing at the preset: the new content goes to the file it leads to.
    const auto path = PlatformFiles::fileBehindLinksAt (target.pathBytes());
    const auto folder = folderOfPath (path);
    if (! PlatformFiles::ensureFolderAt (folder))
        return { 2, "Failed to create preset parent directory." };
    if (! PlatformFiles::hasWriteAccessAt (path))
        return { 3, "Write access denied for preset target." };

    auto tree = valueTreeState->copyState();
    tree.removeProperty (ParamTree::isStateA, nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return { 7, "Could not serialise preset state." };

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());

    // The temporary file goes where JUCE can name a folder: the file's own, or the searched
    // folder when a folder's name is not text.
    const auto folderText = presetNameFromBytes (folder);
    const auto temporaryFolder = holdsEscapedBytes (folderText) ? target.folder() : juce::File (folderText);
    const auto written = writeBytesReplacing (temporaryFolder, path, false, 32768, text.getData(), text.getDataSize());

    switch (written)
    {
        case TemporaryWrite::openFailed:    return { 4, "Failed to open temporary preset file." };
        case TemporaryWrite::writeFailed:   return { 5, "Failed while writing temporary preset file." };
        case TemporaryWrite::replaceFailed: return { 6, "Failed to replace preset target with temporary file." };
        case TemporaryWrite::ok:            break;
    }

    juce::MemoryBlock check;
    if (! target.read (check) || check.isEmpty())
        return { 6, "Preset file missing after commit." };

    return {};
}

PresetDeletion PresetStore::deletePreset (const PresetFile& file) const
{
    // Only the root's own presets: the earlier versions' folders are never written.
    if (rootFolder == juce::File() || file.isEmpty() || file.folder() != rootFolder)
        return PresetDeletion::refused;

    const auto name = file.presetName();
    if (name.startsWithIgnoreCase ("Factory/"))
        return PresetDeletion::refused;

    // A preset that an earlier version also holds is remembered as gone before it goes, or it
    // would be listed from there and imported again; those files themselves are never touched.
    const auto legacyFolders = findLegacyPresetFolders();
    const auto inEarlierVersion = [&file] (const juce::File& legacyFolder)
    { return PresetFile (legacyFolder, file.relativeBytes()).isRegularFile(); };
    bool recordedNow = false;
    if (name.startsWithIgnoreCase ("User/") && std::any_of (legacyFolders.begin(), legacyFolders.end(), inEarlierVersion)
        && ! importRecordHolds (readImportRecord (rootFolder), name))
    {
        if (! addToImportRecord (rootFolder, juce::StringArray (importRecordLine (name))))
            return PresetDeletion::failed;
        recordedNow = true;
    }

    switch (file.removeEntry())
    {
        case PlatformFiles::Removal::removed: return PresetDeletion::deleted;
        case PlatformFiles::Removal::missing: return recordedNow ? PresetDeletion::deleted : PresetDeletion::gone;
        case PlatformFiles::Removal::failed:  break;
    }
    return PresetDeletion::failed;
}

//==============================================================================
juce::String normaliseRelativePresetPath (const juce::String& path)
{
    auto text = withoutLeadingSlashes (path.trim().replaceCharacter ('\\', '/'));
    while (text.contains ("//"))
        text = text.replace ("//", "/");
    return text;
}

bool isValidFactoryPath (const juce::String& path)
{
    return path.isNotEmpty() && path.containsChar ('/') && ! path.endsWithChar ('/') && ! escapesFolders (path)
           && ! path.startsWithIgnoreCase ("User/");
}

bool fileContentEquals (const juce::File& file, const void* data, size_t size)
{
    if (! PlatformFiles::isRegularFile (file) || data == nullptr || size == 0 || file.getSize() != (juce::int64) size)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    juce::MemoryBlock content;
    const auto bytesRead = in.readIntoMemoryBlock (content);
    return bytesRead == size && content.getSize() == size && std::memcmp (content.getData(), data, size) == 0;
}

bool writeFileReplacing (const juce::File& file, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    const auto parent = file.getParentDirectory();
    if (! ensureFolder (parent) || ! parent.hasWriteAccess())
        return false;

    return writeBytesReplacing (file, false, 32768, data, size) == TemporaryWrite::ok && file.existsAsFile()
           && file.getSize() == (juce::int64) size;
}

juce::String embeddedResourceName (const juce::String& name)
{
    return name.replaceCharacters (". /\\", "____");
}

void collectParamNodes (const juce::ValueTree& tree, juce::Array<juce::ValueTree>& list)
{
    if (tree.hasType (ParamTree::paramType))
        list.add (tree);
    for (const auto& child : tree)
        collectParamNodes (child, list);
}

juce::File PresetStore::findExistingPresetFile (const juce::String& name) const
{
    const auto file = resolvePresetFile (name);
    return file != juce::File() && file.existsAsFile() ? file : juce::File();
}

juce::StringArray readImportRecord (const juce::File& root)
{
    // Read like the marker: anything but a regular file of plain UTF-8 text within its cap is no
    // record of the store's and counts as empty, as does every line that names no user preset.
    juce::StringArray record;
    juce::MemoryBlock data;
    const auto recordPath = root.getChildFile (importRecordFileName).getFullPathName().toStdString();
    if (root == juce::File() || ! PlatformFiles::readRegularFileAt (recordPath, maxImportRecordBytes, data) || data.isEmpty())
        return record;

    const auto* text = static_cast<const char*> (data.getData());
    if (std::memchr (text, 0, data.getSize()) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) data.getSize()))
        return record;

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (text, (int) data.getSize()));
    for (const auto& line : lines)
        if (isImportRecordLine (line) && ! importRecordHolds (record, withoutPresetExtension (line)))
            record.add (presetNameFromBytes (presetNameToBytes (line)));
    return record;
}

bool importRecordHolds (const juce::StringArray& record, const juce::String& presetName)
{
    return record.contains (importRecordLine (presetName), ! juce::File::areFileNamesCaseSensitive());
}
