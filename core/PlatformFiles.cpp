#include "core/PlatformFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace PlatformFiles
{
bool utf8FromUtf16 (const char16_t* units, size_t count, std::string& bytes)
{
    bytes.clear();
    bytes.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        auto c = (juce::uint32) units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + ((juce::uint32) units[++i] - 0xDC00);
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            return false;
        }

        if (c < 0x80)
            bytes += (char) c;
        else if (c < 0x800)
        {
            bytes += (char) (0xC0 | (c >> 6));
            bytes += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            bytes += (char) (0xE0 | (c >> 12));
            bytes += (char) (0x80 | ((c >> 6) & 0x3F));
            bytes += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            bytes += (char) (0xF0 | (c >> 18));
            bytes += (char) (0x80 | ((c >> 12) & 0x3F));
            bytes += (char) (0x80 | ((c >> 6) & 0x3F));
            bytes += (char) (0x80 | (c & 0x3F));
        }
    }
    return true;
}

#if JUCE_WINDOWS
std::filesystem::path filesystemPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
}

bool nameBytes (const std::filesystem::path& name, std::string& bytes)
{
    const auto& native = name.native();
    const std::u16string units (native.begin(), native.end());
    return utf8FromUtf16 (units.data(), units.size(), bytes);
}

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
std::filesystem::path filesystemPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

bool nameBytes (const std::filesystem::path& name, std::string& bytes)
{
    bytes = name.native();
    return true;
}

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
