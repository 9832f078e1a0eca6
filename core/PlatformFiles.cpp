#include "core/PlatformFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace PlatformFiles
{
#if JUCE_WINDOWS
// Windows keeps no pipes or devices among the files of a folder.
bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}

FileIdentity identify (const juce::File& file)
{
    return { (juce::uint64) (juce::uint32) file.getVolumeSerialNumber(), file.getFileIdentifier() };
}
#else
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileIdentity identify (const juce::File& file)
{
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}
#endif
} // namespace PlatformFiles
