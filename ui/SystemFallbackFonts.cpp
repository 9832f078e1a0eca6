#include "ui/SystemFallbackFonts.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>
 #include <ft2build.h>
 #include FT_FREETYPE_H
 #include FT_OUTLINE_H
#endif

namespace SystemFallbackFonts
{
namespace
{
// A face is named "<where>|<which>": a file and a face index on Linux, a family and a style on Windows.
juce::String faceName (const juce::String& where, const juce::String& which)
{
    return where + "|" + which;
}

std::pair<juce::String, juce::String> splitFaceName (const juce::String& face)
{
    const auto bar = face.lastIndexOfChar ('|');
    return { face.substring (0, bar), face.substring (bar + 1) };
}
} // namespace

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A face read by FreeType from a font file, a face of a collection (.ttc) included: JUCE's own
// list of system fonts reads neither collections nor a face by its file. Glyphs are loaded the
// way JUCE loads them for its own FreeType faces, so both draw alike; a character without a
// glyph of its own is not loaded at all, where JUCE would load the face's empty box.
class FreeTypeFileTypeface final : public juce::CustomTypeface
{
public:
    FreeTypeFileTypeface (const juce::String& file, int index)
    {
        if (FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return;
        }
        if (FT_New_Face (library, file.toRawUTF8(), index, &face) != 0)
        {
            face = nullptr;
            return;
        }
        FT_Select_Charmap (face, FT_ENCODING_UNICODE);
        const auto height = (float) (face->ascender - face->descender);
        if (height <= 0.0f)
            return;
        unitsToHeight = 1.0f / height;
        setCharacteristics (juce::String (juce::CharPointer_UTF8 (face->family_name != nullptr ? face->family_name : "")),
                            juce::String (juce::CharPointer_UTF8 (face->style_name != nullptr ? face->style_name : "")),
                            (float) face->ascender * unitsToHeight, L' ');
    }

    ~FreeTypeFileTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool isOpen() const noexcept { return face != nullptr && unitsToHeight > 0.0f; }

    bool has (juce::juce_wchar character) const
    {
        return isOpen() && FT_Get_Char_Index (face, (FT_ULong) character) != 0;
    }

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        if (! has (character))
            return false;
        const auto index = FT_Get_Char_Index (face, (FT_ULong) character);
        if (FT_Load_Glyph (face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        Outline outline { {}, unitsToHeight };
        FT_Outline_Funcs funcs {};
        funcs.move_to = Outline::moveTo;
        funcs.line_to = Outline::lineTo;
        funcs.conic_to = Outline::conicTo;
        funcs.cubic_to = Outline::cubicTo;
        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &outline) != 0)
            return false;
        outline.path.closeSubPath();
        addGlyph (character, outline.path, (float) face->glyph->metrics.horiAdvance * unitsToHeight);
        return true;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsToHeight = 0.0f;

    // Font units, y up, into a path of height 1, y down.
    struct Outline
    {
        juce::Path path;
        float scale;

        float x (const FT_Vector* v) const { return scale * (float) v->x; }
        float y (const FT_Vector* v) const { return -scale * (float) v->y; }

        static int moveTo (const FT_Vector* to, void* user)
        {
            auto& o = *static_cast<Outline*> (user);
            o.path.closeSubPath();
            o.path.startNewSubPath (o.x (to), o.y (to));
            return 0;
        }
        static int lineTo (const FT_Vector* to, void* user)
        {
            auto& o = *static_cast<Outline*> (user);
            o.path.lineTo (o.x (to), o.y (to));
            return 0;
        }
        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
        {
            auto& o = *static_cast<Outline*> (user);
            o.path.quadraticTo (o.x (control), o.y (control), o.x (to), o.y (to));
            return 0;
        }
        static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            auto& o = *static_cast<Outline*> (user);
            o.path.cubicTo (o.x (control1), o.y (control1), o.x (control2), o.y (control2), o.x (to), o.y (to));
            return 0;
        }
    };
};
} // namespace

juce::StringArray facesFor (juce::juce_wchar character, int weight)
{
    // The user's sans-serif choice, as every desktop application would draw the character: with a
    // character set in the pattern, fontconfig ranks the faces that cover it first. Colour faces
    // (bitmap emoji) have no outlines to draw, so a face with outlines is asked for.
    auto* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return {};
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddInteger (pattern, FC_WEIGHT, FcWeightFromOpenType (weight));
    FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool (pattern, FC_COLOR, FcFalse);
    if (auto* wanted = FcCharSetCreate())
    {
        FcCharSetAddChar (wanted, (FcChar32) character);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        FcCharSetDestroy (wanted);
    }
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult result = FcResultNoMatch;
    auto* match = FcFontMatch (nullptr, pattern, &result);
    FcPatternDestroy (pattern);
    if (match == nullptr)
        return {};

    juce::StringArray faces;
    FcCharSet* covered = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FcBool colour = FcFalse;
    FcPatternGetBool (match, FC_COLOR, 0, &colour);
    // The best match need not cover the character: it is the best face when none does.
    if (FcPatternGetCharSet (match, FC_CHARSET, 0, &covered) == FcResultMatch && FcCharSetHasChar (covered, (FcChar32) character)
        && ! colour && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch)
    {
        FcPatternGetInteger (match, FC_INDEX, 0, &index);
        faces.add (faceName (juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (file))), juce::String (index)));
    }
    FcPatternDestroy (match);
    return faces;
}

juce::Typeface::Ptr createTypeface (const juce::String& face)
{
    const auto [file, index] = splitFaceName (face);
    auto typeface = std::make_unique<FreeTypeFileTypeface> (file, index.getIntValue());
    if (! typeface->isOpen())
        return {};
    return typeface.release();
}

bool hasCharacter (juce::Typeface& typeface, juce::juce_wchar character)
{
    const auto* own = dynamic_cast<FreeTypeFileTypeface*> (&typeface);
    return own != nullptr && own->has (character);
}

#elif JUCE_WINDOWS
namespace
{
// The families Windows installs for the scripts it draws, roughly in the order its own text
// stack reaches for them: Latin, Greek, Cyrillic, Hebrew and Arabic first, then Korean, Chinese
// and Japanese, the scripts of South and South-East Asia and Africa, symbols and emoji.
constexpr const char* fallbackFamilies[] = {
    "Segoe UI", "Malgun Gothic", "Microsoft YaHei", "Microsoft JhengHei", "Yu Gothic", "Meiryo",
    "Nirmala UI", "Leelawadee UI", "Myanmar Text", "Khmer UI", "Ebrima", "Gadugi", "Javanese Text",
    "Mongolian Baiti", "Microsoft Himalaya", "Microsoft Yi Baiti", "Sylfaen", "Segoe UI Historic",
    "Segoe UI Symbol", "Segoe UI Emoji", "Arial Unicode MS",
};

juce::String styleFor (int weight)
{
    return weight >= 600 ? "Bold" : weight <= 350 ? "Light" : "Regular";
}
} // namespace

juce::StringArray facesFor (juce::juce_wchar, int weight)
{
    juce::StringArray faces;
    for (const auto* family : fallbackFamilies)
        faces.add (faceName (family, styleFor (weight)));
    return faces;
}

juce::Typeface::Ptr createTypeface (const juce::String& face)
{
    const auto [family, style] = splitFaceName (face);
    // Made straight from the system, past the look-and-feel, which hands every font name to the
    // embedded faces.
    return juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 16.0f));
}

bool hasCharacter (juce::Typeface& typeface, juce::juce_wchar character)
{
    // DirectWrite gives glyph 0 for a character the face lacks, GDI 0xffff; a character outside
    // the Basic Multilingual Plane gives GDI two glyphs, one for each half of its UTF-16 pair.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    return glyphs.size() == 1 && glyphs[0] != 0 && glyphs[0] != 0xffff;
}

#else
juce::StringArray facesFor (juce::juce_wchar, int) { return {}; }
juce::Typeface::Ptr createTypeface (const juce::String&) { return {}; }
bool hasCharacter (juce::Typeface&, juce::juce_wchar) { return false; }
#endif
} // namespace SystemFallbackFonts
