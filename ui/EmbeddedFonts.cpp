#include "ui/EmbeddedFonts.h"

#include "ui/LeakCheckedExitRelease.h"
#include "ui/SystemFallbackTypeface.h"

#include "VyxResources.h"

namespace
{
// Drops the typefaces at exit in builds that count JUCE objects (see LeakCheckedExitRelease).
void releaseAtExitInLeakCheckedBuild (juce::Typeface::Ptr* slot)
{
#if JUCE_CHECK_MEMORY_LEAKS
    // The list must outlive none of JUCE's counters for the typefaces, their glyphs and glyph
    // paths: loading one glyph before the list exists creates the last of those counters.
    if (*slot != nullptr)
        (*slot)->getStringWidth ("A");

    static MorUI::LeakCheckedExitRelease list;
    list.add ([slot] { *slot = nullptr; });
#else
    juce::ignoreUnused (slot);
#endif
}

juce::Typeface::Ptr createFromResource (const char* resourceName)
{
    int size = 0;
    const auto* data = VyxResources::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // On Linux a font file that FreeType cannot parse still yields a typeface object, one with no
    // name and no glyphs; it would draw nothing, so it counts as a failure like any other.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};
    return typeface;
}

// Heap-allocated and never deleted, so the typefaces live until the process ends: see
// LeakCheckedExitRelease for why.
juce::Typeface::Ptr* makeTypefaceSlot (const char* resourceName)
{
    auto* slot = new juce::Typeface::Ptr (createFromResource (resourceName));
    releaseAtExitInLeakCheckedBuild (slot);
    return slot;
}

// The embedded face with the system's faces behind it for the characters it lacks; the face
// alone when it could not be created.
juce::Typeface::Ptr* makeFallbackSlot (const juce::Typeface::Ptr& face, const char* resourceName, int weight)
{
    int size = 0;
    const auto* data = VyxResources::getNamedResource (resourceName, size);
    auto* slot = new juce::Typeface::Ptr (face);
    if (face != nullptr && data != nullptr && size > 0)
        *slot = new SystemFallbackTypeface (face, FontCharacterMap::fromFontFile (data, (size_t) size), weight);
    releaseAtExitInLeakCheckedBuild (slot);
    return slot;
}

juce::Typeface::Ptr montserratMediumWithFallback()
{
    static auto* const typeface = makeFallbackSlot (getMontserratMediumTypeface(), "MontserratMedium_ttf", 500);
    return *typeface;
}

juce::Typeface::Ptr montserratBoldWithFallback()
{
    static auto* const typeface = makeFallbackSlot (getMontserratBoldTypeface(), "MontserratBold_ttf", 700);
    return *typeface;
}

juce::Typeface::Ptr montserratLightWithFallback()
{
    static auto* const typeface = makeFallbackSlot (getMontserratLightTypeface(), "MontserratLight_ttf", 300);
    return *typeface;
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, const juce::String& familyName, bool bold, float height)
{
    // The typeface's own style names the weight ("Bold", "Light", ...), so a font built from it
    // reports isBold() truly and keeps its exact face.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);
    return juce::Font (familyName, height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace

juce::Typeface::Ptr getMontserratMediumTypeface()
{
    static auto* const typeface = makeTypefaceSlot ("MontserratMedium_ttf");
    return *typeface;
}

juce::Typeface::Ptr getMontserratBoldTypeface()
{
    static auto* const typeface = makeTypefaceSlot ("MontserratBold_ttf");
    return *typeface;
}

juce::Typeface::Ptr getMontserratLightTypeface()
{
    static auto* const typeface = makeTypefaceSlot ("MontserratLight_ttf");
    return *typeface;
}

juce::Typeface::Ptr getJostBlackTypeface()
{
    static auto* const typeface = makeTypefaceSlot ("JostBlack_ttf");
    return *typeface;
}

const juce::String& montserratFamilyName()
{
    static const juce::String name ("Montserrat");
    return name;
}

const juce::String& montserratLightFamilyName()
{
    static const juce::String name ("Montserrat Light");
    return name;
}

const juce::String& jostFamilyName()
{
    static const juce::String name ("Jost");
    return name;
}

void preloadEmbeddedTypefaces()
{
    getMontserratMediumTypeface();
    getMontserratLightTypeface();
    getMontserratBoldTypeface();
    getJostBlackTypeface();
}

juce::Typeface::Ptr chooseEmbeddedTypeface (const juce::Font& font)
{
    preloadEmbeddedTypefaces();

    const auto name = font.getTypefaceName();
    if (name.containsIgnoreCase ("montserrat"))
    {
        if (name.containsIgnoreCase ("light"))
            return getMontserratLightTypeface();
        return font.isBold() ? getMontserratBoldTypeface() : getMontserratMediumTypeface();
    }
    if (name.containsIgnoreCase ("jost"))
        return getJostBlackTypeface();
    return getMontserratMediumTypeface();
}

juce::Font makeMontserratBoldFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (montserratBoldWithFallback(), montserratFamilyName(), true, height);
}

juce::Font makeMontserratLightFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (montserratLightWithFallback(), montserratLightFamilyName(), false, height);
}

juce::Font makeMontserratMediumFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (montserratMediumWithFallback(), montserratFamilyName(), false, height);
}

juce::Font makeJostFont (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (getJostBlackTypeface(), jostFamilyName(), false, height);
}

juce::Font makeMontserratBoldFontNoFallback (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (getMontserratBoldTypeface(), montserratFamilyName(), true, height);
}

juce::Font makeMontserratMediumFontNoFallback (float height)
{
    preloadEmbeddedTypefaces();
    return makeFont (getMontserratMediumTypeface(), montserratFamilyName(), false, height);
}
