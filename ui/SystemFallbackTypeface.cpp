#include "ui/SystemFallbackTypeface.h"

#include "ui/LeakCheckedExitRelease.h"
#include "ui/SystemFallbackFonts.h"

#include <map>
#include <vector>

namespace
{
// The system faces found so far, shared by every fallback typeface of the process and never
// released (see LeakCheckedExitRelease): glyph numbers name a face by its place in this list, so
// a glyph that JUCE keeps in its caches names the same face for as long as the process runs.
class SystemFaces
{
public:
    static SystemFaces& instance()
    {
        static auto* const faces = new SystemFaces();
        return *faces;
    }

    // The place (from 1) of a face that draws the character, or 0 when none does.
    int faceIndexFor (juce::juce_wchar character, int weight)
    {
        const juce::ScopedLock lock (mutex);
        const auto key = std::make_pair (weight, character);
        if (const auto known = answers.find (key); known != answers.end())
            return known->second;

        int found = 0;
        for (const auto& name : SystemFallbackFonts::facesFor (character, weight))
        {
            const auto index = indexOf (name);
            if (auto& face = faces[(size_t) index - 1].typeface; face != nullptr && SystemFallbackFonts::hasCharacter (*face, character))
            {
                found = index;
                break;
            }
        }
        answers[key] = found;
        return found;
    }

    juce::Typeface* face (int index)
    {
        const juce::ScopedLock lock (mutex);
        return index >= 1 && index <= (int) faces.size() ? faces[(size_t) index - 1].typeface.get() : nullptr;
    }

private:
    struct Face
    {
        juce::String name;
        juce::Typeface::Ptr typeface; // null when the face could not be opened
    };

    juce::CriticalSection mutex;
    std::vector<Face> faces;
    std::map<std::pair<int, juce::juce_wchar>, int> answers;

    int indexOf (const juce::String& name)
    {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].name == name)
                return (int) i + 1;
        faces.push_back ({ name, SystemFallbackFonts::createTypeface (name) });
        releaseAtExitInLeakCheckedBuild (faces.back().typeface);
        return (int) faces.size();
    }

    void releaseAtExitInLeakCheckedBuild (const juce::Typeface::Ptr& typeface)
    {
#if JUCE_CHECK_MEMORY_LEAKS
        if (typeface == nullptr)
            return;
        // JUCE's counters for glyphs and their paths must exist before the list (see
        // LeakCheckedExitRelease): loading a glyph creates them.
        typeface->getStringWidth ("A");
        static MorUI::LeakCheckedExitRelease list;
        list.add ([this] {
            const juce::ScopedLock lock (mutex);
            for (auto& f : faces)
                f.typeface = nullptr;
        });
#else
        juce::ignoreUnused (typeface);
#endif
    }
};

// A glyph number holds the face's place above the face's own glyph number: JUCE's faces number
// glyphs below 2^21 (FreeType faces by character, Windows faces by glyph index).
constexpr int glyphBits = 21;
constexpr int glyphMask = (1 << glyphBits) - 1;

int glyphNumberFor (int faceIndex, int glyph)
{
    if (glyph < 0 || glyph > glyphMask)
        return glyph;
    return (faceIndex << glyphBits) | glyph;
}
} // namespace

SystemFallbackTypeface::SystemFallbackTypeface (juce::Typeface::Ptr face, FontCharacterMap characters, int faceWeight)
    // A name of its own: JUCE keeps laid-out text per font name, and a text laid out in the own
    // face alone must not be taken for one laid out here.
    : juce::Typeface (face->getName() + " with system fallback", face->getStyle()),
      ownFace (std::move (face)),
      ownCharacters (std::move (characters)),
      weight (faceWeight)
{
}

juce::Typeface::Ptr SystemFallbackTypeface::ownFaceOf (const juce::Typeface::Ptr& typeface)
{
    if (auto* fallback = dynamic_cast<SystemFallbackTypeface*> (typeface.get()))
        return fallback->ownFace;
    return typeface;
}

float SystemFallbackTypeface::getAscent() const { return ownFace->getAscent(); }
float SystemFallbackTypeface::getDescent() const { return ownFace->getDescent(); }
float SystemFallbackTypeface::getHeightToPointsFactor() const { return ownFace->getHeightToPointsFactor(); }
bool SystemFallbackTypeface::isHinted() const { return ownFace->isHinted(); }

int SystemFallbackTypeface::faceIndexFor (juce::juce_wchar character) const
{
    // Control characters (line breaks in a layout) stay with the own face, as they always were.
    if (character < 0x20 || ownCharacters.contains (character))
        return 0;
    return SystemFaces::instance().faceIndexFor (character, weight);
}

std::pair<juce::Typeface*, int> SystemFallbackTypeface::faceAndGlyph (int glyphNumber) const
{
    if (glyphNumber < 0)
        return { ownFace.get(), glyphNumber };
    const auto index = glyphNumber >> glyphBits;
    if (index == 0)
        return { ownFace.get(), glyphNumber };
    auto* face = SystemFaces::instance().face (index);
    return { face != nullptr ? face : ownFace.get(), glyphNumber & glyphMask };
}

void SystemFallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    xOffsets.add (0.0f);
    float x = 0.0f;

    // Runs of characters drawn by one face keep that face's kerning within them.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto start = t;
        const auto index = faceIndexFor (*t);
        int length = 0;
        while (! t.isEmpty() && faceIndexFor (*t) == index)
        {
            ++t;
            ++length;
        }

        auto* face = index == 0 ? ownFace.get() : SystemFaces::instance().face (index);
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face->getGlyphPositions (juce::String (start, t), runGlyphs, runOffsets);

        if (runGlyphs.size() == length && runOffsets.size() == length + 1)
        {
            for (int i = 0; i < length; ++i)
            {
                glyphs.add (glyphNumberFor (index, runGlyphs[i]));
                xOffsets.add (x + runOffsets[i + 1] - runOffsets[0]);
            }
        }
        else
        {
            // A face that gives other than one glyph per character (GDI splits a character beyond
            // the Basic Multilingual Plane in two): one character at a time, its first glyph.
            for (auto c = start; c != t;)
            {
                juce::Array<int> one;
                juce::Array<float> offsets;
                face->getGlyphPositions (juce::String::charToString (c.getAndAdvance()), one, offsets);
                glyphs.add (glyphNumberFor (index, one.isEmpty() ? 0 : one.getFirst()));
                xOffsets.add (xOffsets.getLast() + (offsets.isEmpty() ? 0.0f : offsets.getLast() - offsets.getFirst()));
            }
        }
        x = xOffsets.getLast();
    }
}

float SystemFallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> xOffsets;
    getGlyphPositions (text, glyphs, xOffsets);
    return xOffsets.getLast();
}

bool SystemFallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const auto [face, glyph] = faceAndGlyph (glyphNumber);
    return face->getOutlineForGlyph (glyph, path);
}

juce::EdgeTable* SystemFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const auto [face, glyph] = faceAndGlyph (glyphNumber);
    return face->getEdgeTableForGlyph (glyph, transform, fontHeight);
}
