#include "editor/ListedPresetFiles.h"

#include "core/PresetStore.h"
#include "editor/PresetList.h"
#include "editor/PresetNameText.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
#if ! JUCE_WINDOWS
// The relative byte path of a name, or "" when it could step out of its folder.
std::string safeRelativeBytes (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (name, "/", {});
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return {};
    return presetNameToBytes (name) + ".mor";
}

std::string underFolder (const juce::File& folder, const std::string& relative)
{
    return folder.getFullPathName().toStdString() + "/" + relative;
}

bool existsAt (const std::string& path, bool regularOnly)
{
    struct stat info {};
    if (regularOnly)
        return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
    return ::lstat (path.c_str(), &info) == 0;
}

// Where a name with escaped bytes leads: the presets folder first, then each earlier version's
// folder, as the store's lenient resolver searches; "" when none holds it.
std::string existingEscapedFile (const PresetStore& store, const juce::String& name)
{
    const auto relative = safeRelativeBytes (name);
    if (relative.empty() || store.rootFolder == juce::File())
        return {};

    if (const auto inRoot = underFolder (store.rootFolder, relative); existsAt (inRoot, true))
        return inRoot;
    for (const auto& folder : store.findLegacyPresetFolders())
        if (const auto inLegacy = underFolder (folder, relative); existsAt (inLegacy, true))
            return inLegacy;
    return {};
}
#endif
} // namespace

ListedPresetFile::ListedPresetFile (const PresetStore& store, const juce::String& name)
{
#if JUCE_LINUX
    if (holdsEscapedBytes (name))
    {
        // Opened by its bytes, never blocking on a pipe, and handed to the loader as this
        // process's own link to the open file.
        const auto path = existingEscapedFile (store, name);
        if (path.empty())
            return;
        descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (descriptor >= 0 && ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode))
            readable = juce::File ("/proc/self/fd/" + juce::String (descriptor));
        return;
    }
#endif
    readable = store.resolvePresetFile (name);
}

ListedPresetFile::~ListedPresetFile()
{
#if ! JUCE_WINDOWS
    if (descriptor >= 0)
        ::close (descriptor);
#endif
}

bool listedPresetExists (const PresetStore& store, const juce::String& name)
{
#if ! JUCE_WINDOWS
    if (holdsEscapedBytes (name))
        return ! existingEscapedFile (store, name).empty();
#endif
    return store.findExistingPresetFile (name) != juce::File();
}

PresetDeletion deleteListedPreset (const PresetStore& store, const juce::String& name)
{
    if (name.isEmpty() || isProtectedPresetName (name))
        return PresetDeletion::refused;

    if (! holdsEscapedBytes (name) && name.startsWith ("User/"))
    {
        if (store.deleteUserPreset (name))
            return PresetDeletion::deleted;
        return listedPresetExists (store, name) ? PresetDeletion::failed : PresetDeletion::deleted;
    }

#if JUCE_WINDOWS
    // Names there are always text; a loose or differently cased file has its own path.
    const auto file = store.rootFolder.getChildFile (name + ".mor");
    if (store.rootFolder == juce::File() || ! file.isAChildOf (store.rootFolder) || name.contains (".."))
        return PresetDeletion::refused;
    if (! file.exists())
        return PresetDeletion::deleted;
    return file.existsAsFile() && file.deleteFile() ? PresetDeletion::deleted : PresetDeletion::failed;
#else
    const auto relative = safeRelativeBytes (name);
    if (relative.empty() || store.rootFolder == juce::File())
        return PresetDeletion::refused;

    // The listed file itself, at its place in the presets folder; a folder standing there is
    // no preset and stays.
    const auto path = underFolder (store.rootFolder, relative);
    if (! existsAt (path, false))
        return PresetDeletion::deleted;
    struct stat info {};
    if (::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
        return PresetDeletion::failed;
    return ::unlink (path.c_str()) == 0 || errno == ENOENT ? PresetDeletion::deleted : PresetDeletion::failed;
#endif
}
