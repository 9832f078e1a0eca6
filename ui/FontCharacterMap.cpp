/*
 * Lists the Unicode characters a font file maps to a real glyph, read from its cmap table.
 * FontBytes gives big-endian reads that return 0 past the end of the data, findTable finds the
 * cmap table in the table directory, and fromFontFile picks one Unicode subtable and walks it.
 * Each character with a non-zero glyph goes through add, which grows the last range when
 * characters follow on. sortAndJoin then leaves sorted, merged ranges, which contains searches by
 * binary search.
 */
#include "ui/FontCharacterMap.h"

#include <algorithm>

namespace
{
// Big-endian reads that stay inside the file: a value beyond its end reads as 0.
class FontBytes
{
public:
    FontBytes (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), length (size) {}

    // Compares offset first so that length - offset cannot wrap: with length 10, offset 9 and
    // count 2, 2 <= 1 is false.
    bool has (size_t offset, size_t count) const noexcept { return offset <= length && count <= length - offset; }

    juce::uint32 u16 (size_t offset) const noexcept
    {
        return has (offset, 2) ? (juce::uint32) ((bytes[offset] << 8) | bytes[offset + 1]) : 0;
    }

    juce::uint32 u32 (size_t offset) const noexcept
    {
        return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0;
    }

private:
    const juce::uint8* bytes;
    size_t length;
};

size_t findTable (const FontBytes& font, juce::uint32 tag)
{
    // The table count sits at offset 4, and 16-byte records follow from offset 12 as tag,
    // checksum, offset and length; so record 2 starts at 44 and its offset field is at 52.
    const auto tables = font.u16 (4);
    for (juce::uint32 i = 0; i < tables; ++i)
    {
        const size_t record = 12 + 16 * (size_t) i;
        if (font.u32 (record) == tag)
            return font.u32 (record + 8);
    }
    // 0 means not found; no table can start at 0 because the file header is there.
    return 0;
}

constexpr juce::uint32 cmapTag = 0x636d6170; // 'cmap'
constexpr juce::juce_wchar lastCharacter = 0x10ffff;
} // namespace

FontCharacterMap FontCharacterMap::fromFontFile (const void* data, size_t size)
{
    FontCharacterMap map;
    if (data == nullptr)
        return map;

    const FontBytes font (data, size);
    const auto cmap = findTable (font, cmapTag);
    if (cmap == 0)
        return map;

    // The fullest Unicode subtable: one of format 12 (every plane) before one of format 4
    // (the Basic Multilingual Plane).
    size_t best = 0;
    juce::uint32 bestFormat = 0;
    const auto subtables = font.u16 (cmap + 2);
    for (juce::uint32 i = 0; i < subtables; ++i)
    {
        const size_t record = cmap + 4 + 8 * (size_t) i;
        const auto platform = font.u16 (record), encoding = font.u16 (record + 2);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // Subtable offsets count from the start of the cmap table, not from the start of the file.
        const size_t offset = cmap + font.u32 (record + 4);
        const auto format = font.u16 (offset);
        // Any format 12 subtable replaces what came before, and a later one replaces an earlier
        // one; a format 4 subtable is taken only while no format 12 has been found.
        if (unicode && (format == 12 || (format == 4 && bestFormat != 12)))
        {
            best = offset;
            bestFormat = format;
        }
    }

    if (bestFormat == 12)
    {
        // The group count is at +12 and the 12-byte groups start at +16, each holding the first
        // character, the last character and the first glyph; the loop stops at the first group
        // that runs past the data.
        const auto groups = font.u32 (best + 12);
        for (juce::uint32 g = 0; g < groups && font.has (best + 16 + 12 * (size_t) g, 12); ++g)
        {
            const size_t group = best + 16 + 12 * (size_t) g;
            // Capping the end at 0x10FFFF keeps the loop from running to the top of the 32-bit
            // range.
            const auto first = font.u32 (group), last = juce::jmin (font.u32 (group + 4), (juce::uint32) lastCharacter);
            const auto firstGlyph = font.u32 (group + 8);
            for (auto c = first; c <= last; ++c)
                if (firstGlyph + (c - first) != 0)
                    map.add ((juce::juce_wchar) c);
        }
    }
    else if (bestFormat == 4)
    {
        // The file stores twice the segment count. With 3 segments the end codes start at +14, the
        // start codes at +22 (after a 2-byte pad), the deltas at +28 and the range offsets at +34.
        const auto segments = font.u16 (best + 6) / 2;
        const size_t ends = best + 14, starts = ends + 2 * (size_t) segments + 2;
        const size_t deltas = starts + 2 * (size_t) segments, rangeOffsets = deltas + 2 * (size_t) segments;
        for (juce::uint32 s = 0; s < segments; ++s)
        {
            const auto first = font.u16 (starts + 2 * s), last = font.u16 (ends + 2 * s);
            const auto delta = font.u16 (deltas + 2 * s);
            const size_t rangeOffsetAt = rangeOffsets + 2 * (size_t) s;
            const auto rangeOffset = font.u16 (rangeOffsetAt);
            // 0xFFFF is skipped because it only ends the segment list.
            for (auto c = first; c <= last && c != 0xffff; ++c)
            {
                juce::uint32 glyph = 0;
                // Glyph numbers are taken modulo 65536: character 0x41 with delta 0xFFE3 gives
                // 0x10024 & 0xffff = 0x24. A non-zero range offset counts from its own slot, and
                // an index of 0 there means missing, with no delta added.
                if (rangeOffset == 0)
                    glyph = (c + delta) & 0xffff;
                else if (const auto index = font.u16 (rangeOffsetAt + rangeOffset + 2 * (size_t) (c - first)); index != 0)
                    glyph = (index + delta) & 0xffff;
                if (glyph != 0)
                    map.add ((juce::juce_wchar) c);
            }
        }
    }
    map.sortAndJoin();
    return map;
}

void FontCharacterMap::add (juce::juce_wchar character)
{
    // Adding 65, 66 and 67 in turn gives the single range [65, 67].
    if (! ranges.empty() && ranges.back().second + 1 == character)
        ranges.back().second = character;
    else
        ranges.emplace_back (character, character);
}

void FontCharacterMap::sortAndJoin()
{
    // The subtables list their characters in rising order; a file that does not is still read right.
    std::sort (ranges.begin(), ranges.end());
    std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> joined;
    // Merges ranges that overlap or touch: [65, 67] and [68, 70] become [65, 70].
    for (const auto& range : ranges)
        if (! joined.empty() && joined.back().second + 1 >= range.first)
            joined.back().second = juce::jmax (joined.back().second, range.second);
        else
            joined.push_back (range);
    ranges.swap (joined);
}

bool FontCharacterMap::contains (juce::juce_wchar character) const noexcept
{
    // Finds the first range starting after the character, so only the range before it can hold the
    // character. With [65, 70] and [100, 120], the character 80 lands after the first range and
    // fails because 80 > 70.
    const auto after = std::upper_bound (ranges.begin(), ranges.end(), character,
                                         [] (juce::juce_wchar c, const auto& range) { return c < range.first; });
    return after != ranges.begin() && character <= std::prev (after)->second;
}
