#include "core/SafeXml.h"

#include <array>
#include <cstring>

namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The characters JUCE's XML parser takes as part of a name, narrowed to ASCII: a name with any
// other character is refused, so the scan never reads a name the parser would stop inside.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

// JUCE's parser decodes UTF-8 leniently: an overlong form of '<' reads as '<', and a lead byte
// just before the end makes it step over the terminating zero. Only well-formed UTF-8 (shortest
// forms, no surrogates, at most U+10FFFF) is scanned, so each structural character is plain ASCII.
bool isWellFormedUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;
    while (p < end)
    {
        if (*p < 0x80)
        {
            ++p;
            continue;
        }

        int extra = 0;
        juce::uint32 codePoint = 0, smallest = 0;
        if ((*p & 0xe0) == 0xc0)      { extra = 1; codePoint = *p & 0x1fu; smallest = 0x80; }
        else if ((*p & 0xf0) == 0xe0) { extra = 2; codePoint = *p & 0x0fu; smallest = 0x800; }
        else if ((*p & 0xf8) == 0xf0) { extra = 3; codePoint = *p & 0x07u; smallest = 0x10000; }
        else return false;

        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        p += extra + 1;
    }
    return true;
}

bool startsWith (const char* p, const char* prefix) noexcept
{
    return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
}

// The position just after the terminator, or the end of the text when there is none.
const char* skipPast (const char* p, const char* terminator) noexcept
{
    if (const auto* at = std::strstr (p, terminator))
        return at + std::strlen (terminator);
    return p + std::strlen (p);
}

// A character reference as JUCE writes one. JUCE's parser reads an ill-formed one past the
// closing quote or across tags (a named one runs to the next ';' anywhere), so only these are let
// through; p is advanced past the ';'.
bool skipReference (const char*& p) noexcept
{
    for (const auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
    {
        if (startsWith (p, named))
        {
            p += std::strlen (named);
            return true;
        }
    }

    if (p[1] != '#')
        return false;

    const bool hex = p[2] == 'x' || p[2] == 'X';
    const auto* digits = p + (hex ? 3 : 2);
    const int maxDigits = hex ? 6 : 7;
    juce::int64 value = 0;
    int count = 0;
    for (; count < maxDigits; ++count)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) digits[count])
                               : (digits[count] >= '0' && digits[count] <= '9' ? digits[count] - '0' : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + digit;
    }

    if (count == 0 || digits[count] != ';' || value < 1 || value > 0x10ffff)
        return false;

    p = digits + count + 1;
    return true;
}

// A start tag from its '<': a name, then attributes of the form name="value" or name='value'.
bool readStartTag (const char*& p, bool& selfClosing) noexcept
{
    ++p;
    while (isSpace (*p))
        ++p;
    if (! isNameChar (*p))
        return false;
    while (isNameChar (*p))
        ++p;

    for (;;)
    {
        while (isSpace (*p))
            ++p;

        if (p[0] == '/' && p[1] == '>')
        {
            p += 2;
            selfClosing = true;
            return true;
        }
        if (*p == '>')
        {
            ++p;
            selfClosing = false;
            return true;
        }
        if (! isNameChar (*p))
            return false;
        while (isNameChar (*p))
            ++p;
        while (isSpace (*p))
            ++p;
        if (*p++ != '=')
            return false;
        while (isSpace (*p))
            ++p;

        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;
        while (*p != quote)
        {
            if (*p == 0 || *p == '<')
                return false;
            if (*p == '&')
            {
                if (! skipReference (p))
                    return false;
            }
            else
            {
                ++p;
            }
        }
        ++p;
    }
}

constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// JUCE's decoder reads every character from '+' to 'z' (those outside the alphabet as 0) and
// skips all others; the same rule here.
constexpr int firstBase64Char = '+';
constexpr int lastBase64Char = 'z';

bool isBase64Char (char c) noexcept
{
    return c >= firstBase64Char && c <= lastBase64Char;
}

const std::array<juce::uint8, lastBase64Char - firstBase64Char + 1>& base64Values()
{
    static const auto table = [] {
        std::array<juce::uint8, lastBase64Char - firstBase64Char + 1> values {};
        for (int i = 0; i < 64; ++i)
            values[(size_t) (base64Alphabet[i] - firstBase64Char)] = (juce::uint8) i;
        return values;
    }();
    return table;
}

bool hasOnlyBoundedBinaryAttributes (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (element.getAttributeName (i).startsWith ("base64:"))
        {
            const auto& value = element.getAttributeValue (i);
            if (value.containsChar ('.') && checkedBase64Size (value) < 0)
                return false;
        }
    }

    for (const auto* child : element.getChildIterator())
        if (! hasOnlyBoundedBinaryAttributes (*child))
            return false;
    return true;
}
} // namespace

bool isPlainXmlWithinDepth (const juce::String& xmlText, int maxDepth)
{
    const char* p = xmlText.toRawUTF8();
    if (! isWellFormedUtf8 (p, std::strlen (p)))
        return false;

    int depth = 0;

    for (;;)
    {
        while (*p != 0 && *p != '<' && *p != '&')
        {
            // JUCE's parser gives up on text outside the root, so none is expected there.
            if (depth == 0 && ! isSpace (*p))
                return false;
            ++p;
        }

        if (*p == 0)
            return true;

        if (*p == '&')
        {
            if (depth == 0 || ! skipReference (p))
                return false;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            p = skipPast (p + 4, "-->");
        }
        else if (startsWith (p, "<?"))
        {
            // Inside an element JUCE's parser loops for ever on one followed by text.
            if (depth > 0)
                return false;
            p = skipPast (p + 2, "?>");
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (depth == 0)
                return false;
            p = skipPast (p + 9, "]]>");
        }
        else if (p[1] == '!')
        {
            return false;
        }
        else if (p[1] == '/')
        {
            if (depth == 0)
                return false;
            p = skipPast (p + 2, ">");
            if (--depth == 0)
                return true; // the parser reads nothing after the root
        }
        else
        {
            if (depth + 1 > maxDepth)
                return false;

            bool selfClosing = false;
            if (! readStartTag (p, selfClosing))
                return false;

            if (! selfClosing)
                ++depth;
            else if (depth == 0)
                return true;
        }
    }
}

juce::int64 checkedBase64Size (const juce::String& text)
{
    const char* start = text.toRawUTF8();
    const char* dot = std::strchr (start, '.');
    if (dot == nullptr || dot == start)
        return -1;

    juce::int64 capacityBits = 0;
    for (const char* c = dot + 1; *c != 0; ++c)
        if (isBase64Char (*c))
            capacityBits += 6;

    juce::int64 size = 0;
    for (const char* c = start; c != dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
        size = size * 10 + (*c - '0');
        if (size * 8 > capacityBits)
            return -1;
    }
    return size;
}

bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& block)
{
    const auto size = checkedBase64Size (text);
    if (size < 0)
    {
        block.reset();
        return false;
    }

    block.setSize ((size_t) size, true);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const auto totalBits = (size_t) size * 8;
    const auto& values = base64Values();

    size_t bit = 0;
    for (const char* c = std::strchr (text.toRawUTF8(), '.') + 1; *c != 0 && bit < totalBits; ++c)
    {
        if (! isBase64Char (*c))
            continue;

        const auto value = values[(size_t) (*c - firstBase64Char)];
        for (int k = 0; k < 6 && bit < totalBits; ++k, ++bit)
            if ((value >> k) & 1)
                bytes[bit >> 3] = (juce::uint8) (bytes[bit >> 3] | (1u << (bit & 7)));
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parsePlainXml (const juce::String& xmlText)
{
    if (! isPlainXmlWithinDepth (xmlText, maxXmlElementDepth))
        return {};

    auto xml = juce::parseXML (xmlText);
    if (xml == nullptr || ! hasOnlyBoundedBinaryAttributes (*xml))
        return {};
    return xml;
}

std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, size_t sizeInBytes)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    // Read as JUCE reads it: a length with the top bit set counts as no text at all.
    const auto declaredLength = (juce::int64) (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    // The parser stops at the first zero byte, so the text ends there.
    const auto* bytes = static_cast<const char*> (data) + 8;
    const auto length = strnlen (bytes, (size_t) juce::jmin ((juce::int64) sizeInBytes - 8, declaredLength));
    if (length == 0 || ! isWellFormedUtf8 (bytes, length))
        return {};

    return parsePlainXml (juce::String::fromUTF8 (bytes, (int) length));
}
