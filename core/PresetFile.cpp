#include "core/PresetFile.h"

#include "core/ComposedText.h"

namespace
{
constexpr juce::juce_wchar firstCarrier = 0xEF00; // U+EF00 + byte stands for that byte

constexpr const char* presetExtension = ".mor";

// The length of the well-formed UTF-8 sequence at p (shortest form, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one; its code point goes to codePoint.
size_t utf8SequenceAt (const unsigned char* p, size_t available, juce::juce_wchar& codePoint)
{
    const auto lead = p[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    size_t length = 0;
    juce::juce_wchar value = 0, minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)      { length = 2; value = lead & 0x1F; minimum = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; minimum = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; minimum = 0x10000; }
    else
        return 0;

    if (available < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }

    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// Characters that trimming may take from the ends of a name: JUCE trims what the C library
// calls white space, which beyond ASCII depends on the locale the host has set, so every
// character Unicode counts as white space is kept as well.
bool mayBeTrimmed (juce::juce_wchar c)
{
    if (c < 0x80)
        return carriesBlankByte (firstCarrier + c);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
           || c == 0x202F || c == 0x205F || c == 0x3000 || juce::CharacterFunctions::isWhitespace (c);
}

void appendCarriedBytes (juce::String& name, const std::string& bytes, size_t start, size_t end)
{
    for (auto i = start; i < end; ++i)
        name += (juce::juce_wchar) (firstCarrier + (unsigned char) bytes[i]);
}

bool isValidUtf8 (const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    for (size_t i = 0; i < bytes.size();)
    {
        juce::juce_wchar c = 0;
        const auto length = utf8SequenceAt (p + i, bytes.size() - i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace

//==============================================================================
bool PresetFile::staysInside (const std::string& relative)
{
    // A NUL ends the path where the system reads it, which would then name another file.
    if (relative.empty() || relative.front() == '/' || relative.find ('\0') != std::string::npos)
        return false;
#if JUCE_WINDOWS
    // Windows names are text: bytes that are not UTF-8 name no file there, and turned into text
    // they would name another one.
    if (! isValidUtf8 (relative))
        return false;
#endif

    size_t start = 0;
    while (start <= relative.size())
    {
        const auto end = std::min (relative.find ('/', start), relative.size());
        const auto part = relative.substr (start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
#if JUCE_WINDOWS
        if (part.find ('\\') != std::string::npos || part.find (':') != std::string::npos
            || isWindowsDeviceName (juce::String::fromUTF8 (part.data(), (int) part.size())))
            return false;
#endif
        start = end + 1;
    }
    return true;
}

PresetFile::PresetFile (const juce::File& folder, const std::string& relativeBytes)
{
    if (folder == juce::File() || ! staysInside (relativeBytes))
        return;
    base = folder;
    relative = relativeBytes;
}

PresetFile PresetFile::of (const juce::File& file)
{
    if (file == juce::File())
        return {};
    return { file.getParentDirectory(), file.getFileName().toStdString() };
}

std::string PresetFile::pathBytes() const
{
    if (isEmpty())
        return {};
    return base.getFullPathName().toStdString() + "/" + relative;
}

juce::String PresetFile::presetName() const
{
    // Only an ending of exactly ".mor" is cut, as the list has always named its files.
    auto stem = relative;
    const std::string extension (presetExtension);
    if (stem.size() >= extension.size() && stem.compare (stem.size() - extension.size(), extension.size(), extension) == 0)
        stem.resize (stem.size() - extension.size());
    return presetNameKeepingEnds (stem);
}

juce::File PresetFile::file() const
{
    if (isEmpty())
        return {};
    // Built literally: getChildFile reads a leading '~' as a home folder.
    return juce::File (base.getFullPathName() + juce::File::getSeparatorString()
                       + juce::String::fromUTF8 (relative.data(), (int) relative.size()).replaceCharacter ('/', juce::File::getSeparatorChar()));
}

bool PresetFile::isRegularFile() const
{
    return ! isEmpty() && PlatformFiles::isRegularFileAt (pathBytes());
}

bool PresetFile::entryExists() const
{
    return ! isEmpty() && PlatformFiles::entryExistsAt (pathBytes());
}

bool PresetFile::isLoadable() const
{
    return ! isEmpty() && PlatformFiles::isReadableRegularFileAt (pathBytes(), maxBytes);
}

bool PresetFile::holdsOtherThanPreset() const
{
    return ! isEmpty() && PlatformFiles::existsAt (pathBytes()) && ! isLoadable();
}

bool PresetFile::read (juce::MemoryBlock& data) const
{
    return ! isEmpty() && PlatformFiles::readRegularFileAt (pathBytes(), maxBytes, data);
}

PlatformFiles::Removal PresetFile::removeEntry() const
{
    return isEmpty() ? PlatformFiles::Removal::failed : PlatformFiles::removeEntryAt (pathBytes());
}

bool isWindowsDeviceName (const juce::String& fileName)
{
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

//==============================================================================
juce::String presetNameFromBytes (const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto size = bytes.size();

    juce::String name;
    name.preallocateBytes (size + 8);
    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = utf8SequenceAt (p + i, size - i, c);
        if (length > 0 && ! carriesFileNameByte (c))
        {
            name += c;
            i += length;
            continue;
        }

        // A byte that starts no valid sequence, or the bytes of a carrier character itself.
        for (size_t k = 0; k < juce::jmax ((size_t) 1, length); ++k, ++i)
            name += (juce::juce_wchar) (p[i] < 0x80 ? p[i] : firstCarrier + p[i]);
    }
    return name;
}

juce::String presetNameKeepingEnds (const std::string& bytes)
{
    // The byte ranges of white space at the start and at the end, found by whole characters.
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    size_t leading = 0, trailing = 0;
    bool atStart = true;
    for (size_t i = 0; i < bytes.size();)
    {
        juce::juce_wchar c = 0;
        const auto sequence = utf8SequenceAt (p + i, bytes.size() - i, c);
        const auto length = juce::jmax ((size_t) 1, sequence);
        const bool blank = sequence > 0 && mayBeTrimmed (c);
        if (atStart && blank)
            leading = i + length;
        else
            atStart = false;
        if (! blank)
            trailing = i + length;
        i += length;
    }
    if (trailing < leading)
        trailing = leading; // a name of white space alone: every byte is carried once

    juce::String name;
    appendCarriedBytes (name, bytes, 0, leading);
    name += presetNameFromBytes (bytes.substr (leading, trailing - leading));
    appendCarriedBytes (name, bytes, trailing, bytes.size());
    return name;
}

namespace
{
// How many characters at each end of a name may carry bytes: a blank carrier stands for its
// byte only there, as only a name's ends are ever trimmed; within a name it is the text an
// earlier version stored (these characters were text before they carried blanks).
struct CarrierEnds
{
    int leading = 0, trailing = 0, length = 0;

    explicit CarrierEnds (const juce::String& name)
    {
        juce::Array<juce::juce_wchar> characters;
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
            characters.add (p.getAndAdvance());
        length = characters.size();
        while (leading < length && carriesFileNameByte (characters[leading]))
            ++leading;
        while (trailing < length - leading && carriesFileNameByte (characters[length - 1 - trailing]))
            ++trailing;
    }

    bool carriesByte (juce::juce_wchar c, int index) const noexcept
    {
        if (! carriesFileNameByte (c))
            return false;
        return ! carriesBlankByte (c) || index < leading || index >= length - trailing;
    }
};
} // namespace

std::string presetNameToBytes (const juce::String& name)
{
    const CarrierEnds ends (name);
    std::string bytes;
    int index = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();
        if (ends.carriesByte (c, index))
        {
            bytes += (char) (unsigned char) (c - firstCarrier);
            continue;
        }
        char utf8[8] = {};
        juce::CharPointer_UTF8 out (utf8);
        out.write (c);
        bytes.append (utf8, (size_t) (out.getAddress() - utf8));
    }
    return bytes;
}

bool holdsEscapedBytes (const juce::String& name)
{
    const CarrierEnds ends (name);
    int index = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++index)
        if (ends.carriesByte (p.getAndAdvance(), index))
            return true;
    return false;
}

bool presetNameAsText (const juce::String& name, juce::String& text)
{
    const auto bytes = presetNameToBytes (name);
    if (! isValidUtf8 (bytes))
        return false;
    text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    return true;
}
