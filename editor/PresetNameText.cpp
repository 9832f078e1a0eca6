#include "editor/PresetNameText.h"

namespace
{
constexpr juce::juce_wchar firstEscape = 0xEF80; // stands for the byte 0x80

bool isEscape (juce::juce_wchar c) { return carriesFileNameByte (c); }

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

} // namespace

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
        if (length > 0 && ! isEscape (c))
        {
            name += c;
            i += length;
            continue;
        }

        // A byte that starts no valid sequence, or the bytes of an escape character itself.
        for (size_t k = 0; k < juce::jmax ((size_t) 1, length); ++k, ++i)
            name += (juce::juce_wchar) (p[i] < 0x80 ? p[i] : firstEscape + (p[i] - 0x80));
    }
    return name;
}

std::string presetNameToBytes (const juce::String& name)
{
    std::string bytes;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isEscape (c))
        {
            bytes += (char) (unsigned char) (0x80 + (c - firstEscape));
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
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (isEscape (p.getAndAdvance()))
            return true;
    return false;
}

juce::String presetDisplayText (const juce::String& name)
{
    if (! holdsEscapedBytes (name))
        return composedText (name);

    juce::String readable;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! isEscape (c))
            readable += c;
        else
        {
            const auto byte = (juce::juce_wchar) (0x80 + (c - firstEscape));
            readable += byte >= 0xA0 ? byte : (juce::juce_wchar) '?';
        }
    }
    return composedText (readable) + " (Latin-1)";
}
