#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The characters a TrueType or OpenType font file maps to glyphs, read from its character map.
//
// JUCE cannot say whether a typeface has a character: on Linux a face draws its empty box for a
// character it lacks, as if that box were the character's glyph. The embedded faces' own files
// answer exactly, the same way on every platform.
class FontCharacterMap
{
public:
    FontCharacterMap() = default;

    // Reads the Unicode character map of a font file (a single font, not a collection); a file
    // that cannot be read gives a map without characters.
    static FontCharacterMap fromFontFile (const void* data, size_t size);

    bool contains (juce::juce_wchar character) const noexcept;
    bool isEmpty() const noexcept { return ranges.empty(); }

private:
    // Inclusive, sorted and apart from each other.
    std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> ranges;

    void add (juce::juce_wchar character);
    void sortAndJoin();
};
