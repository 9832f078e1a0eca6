#pragma once

#include "ui/FontCharacterMap.h"

#include <juce_graphics/juce_graphics.h>

// A typeface for text the user writes (preset names and folders): each character is drawn in the
// interface's own face when that face has it, and otherwise in a system face that has it, so
// names in Greek, Korean, Chinese, Japanese, Hebrew, Arabic or with emoji read as letters rather
// than empty boxes. A character that no installed face has is drawn as the own face's box.
//
// JUCE 7 keeps one fallback for the whole process and uses it only for faces that report a
// character missing, which its faces on Linux never do; this typeface decides per character
// from the own face's character map instead.
//
// The system faces are drawn at the same font height as the own face and on the same baseline.
// The faces found are kept for the life of the process and shared by every such typeface.
class SystemFallbackTypeface final : public juce::Typeface
{
public:
    // weight: the own face's OpenType weight (300 light, 500 medium, 700 bold), the weight the
    // system faces are matched to.
    SystemFallbackTypeface (juce::Typeface::Ptr ownFace, FontCharacterMap ownCharacters, int weight);

    // The face this typeface draws its own characters in; any other typeface is its own face.
    static juce::Typeface::Ptr ownFaceOf (const juce::Typeface::Ptr& typeface);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

private:
    const juce::Typeface::Ptr ownFace;
    const FontCharacterMap ownCharacters;
    const int weight;

    // 0 for the own face, otherwise the system face that draws the character.
    int faceIndexFor (juce::juce_wchar character) const;
    // The face and its own glyph number for one of this typeface's glyph numbers.
    std::pair<juce::Typeface*, int> faceAndGlyph (int glyphNumber) const;
};
