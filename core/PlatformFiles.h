#pragma once

#include <juce_core/juce_core.h>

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
} // namespace PlatformFiles
