#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// What JUCE does not tell about a file, behind one small layer for each platform.
namespace PlatformFiles
{
// True only for a regular file, links followed: never a folder, a pipe, a socket or a device.
// Opening a pipe blocks until someone writes to it, and a device may never end, so nothing
// else is ever read as a preset or copied.
bool isRegularFile (const juce::File& file);

// Which file or folder on which volume a path leads to, links followed; two paths with the
// same known identity are the same file. Unknown (0, 0) when the platform cannot tell.
struct FileIdentity
{
    juce::uint64 volume = 0;
    juce::uint64 index = 0;

    bool isKnown() const noexcept { return index != 0; }
    bool operator< (const FileIdentity& other) const noexcept
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

FileIdentity identify (const juce::File& file);

// The path of a juce::File for std::filesystem. Never through a narrow string on Windows, which
// reads one in the ANSI code page, where a profile folder named in another script is lost: the
// system's own UTF-16 there, and elsewhere the UTF-8 bytes that JUCE hands to the system.
std::filesystem::path filesystemPath (const juce::File& file);

// A file or folder name as bytes: the file system's own, or on Windows their UTF-8 form. False,
// with nothing thrown, for a Windows name that is not valid UTF-16 (a lone surrogate), which no
// text can name.
bool nameBytes (const std::filesystem::path& name, std::string& bytes);

// UTF-16 to UTF-8; false for a lone surrogate. Windows names pass through it.
bool utf8FromUtf16 (const char16_t* units, size_t count, std::string& bytes);
//==============================================================================
// Paths as the file system's own bytes: on Linux a file name is bytes and need not be UTF-8,
// which juce::File cannot hold; on Windows names are always text and these are its UTF-8 form.

// True only for a regular file, links followed (as isRegularFile).
bool isRegularFileAt (const std::string& path);

// True when the folder entry exists, a link whose target is gone included.
bool entryExistsAt (const std::string& path);

// True when something is there, links followed: a file, a folder, a pipe, a device; never a
// link whose target is gone.
bool existsAt (const std::string& path);

// The whole of a regular file of at most maxBytes; never blocks on a pipe.
bool readRegularFileAt (const std::string& path, juce::int64 maxBytes, juce::MemoryBlock& data);

// True when readRegularFileAt would take the file as it is now: a regular file, links followed,
// of at most maxBytes. Looks without opening it.
bool isReadableRegularFileAt (const std::string& path, juce::int64 maxBytes);

enum class Removal
{
    removed,
    missing, // nothing was there
    failed   // something is there and stays (a folder, no permission)
};

// Removes the entry itself: a link goes, never the file it leads to; a folder is never removed.
Removal removeEntryAt (const std::string& path);

// The regular file a chain of links at path ends in, else path itself.
std::string fileBehindLinksAt (const std::string& path);

// True when the file (or, when there is none, its folder) may be written.
bool hasWriteAccessAt (const std::string& path);

// Makes sure the folder exists, with the folders above it; true when it is a folder afterwards.
bool ensureFolderAt (const std::string& path);

// Moves a file over the target, replacing it in one step.
bool moveFileOver (const juce::File& source, const std::string& target);

// True when a file name (one level, no folder) is short enough for the file system.
bool fileNameFits (const std::string& nameBytes);

struct FolderEntry
{
    std::string name; // bytes
    bool isFolder = false; // links followed
    bool isLink = false;
};

// The entries of one folder, "." and ".." left out; empty when it cannot be read.
std::vector<FolderEntry> listFolderAt (const std::string& path);

FileIdentity identifyAt (const std::string& path);
} // namespace PlatformFiles
