#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <filesystem>
#include <string>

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
} // namespace PlatformFiles
