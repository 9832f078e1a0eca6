#include "core/CindervaleVYXAudioProcessor.h"
#include "ui/EmbeddedFonts.h"
#include "ui/SystemFallbackTypeface.h"

#include "support/Screenshots.h"

#include <gtest/gtest.h>
#include <cmath>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
enum class Face { medium, bold, light, jost };

juce::Typeface::Ptr embedded (Face face)
{
    switch (face)
    {
        case Face::medium: return getMontserratMediumTypeface();
        case Face::bold:   return getMontserratBoldTypeface();
        case Face::light:  return getMontserratLightTypeface();
        case Face::jost:   return getJostBlackTypeface();
    }
    return {};
}

// A default look-and-feel that hands every font to the embedded faces, as the interface's own
// look-and-feels do.
struct EmbeddedTypefaceLookAndFeel : juce::LookAndFeel_V4
{
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        auto typeface = chooseEmbeddedTypeface (font);
        return typeface != nullptr ? typeface : getMontserratMediumTypeface();
    }
};

class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }
    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

juce::Image paintLabel (const juce::Font& font, const juce::String& text)
{
    juce::Label label ({}, text);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setBounds (0, 0, 300, 40);
    return label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
}

// The share of pixels whose brightness differs clearly. JUCE's glyph cache may place a glyph a
// fraction of a pixel apart between two paints, so exact equality is too strict a test of the face.
double shareOfDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness()) > 0.5f)
                ++different;
    return different / (double) (a.getWidth() * a.getHeight());
}
} // namespace

TEST (EmbeddedFonts, TypefacesComeFromTheResourceTable)
{
    struct Case { Face face; const char* family; const char* style; };
    for (const auto& c : { Case { Face::medium, "Montserrat", "Medium" }, Case { Face::bold, "Montserrat", "Bold" },
                           Case { Face::light, "Montserrat", "Light" }, Case { Face::jost, "Jost", "Black" } })
    {
        const auto typeface = embedded (c.face);
        ASSERT_NE (typeface, nullptr) << c.family << " " << c.style;
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
        EXPECT_GT (typeface->getStringWidth ("Vyx"), 0.0f) << "the face has glyphs";
        EXPECT_EQ (typeface, embedded (c.face)) << "one shared object, not a new parse per call";
    }
    EXPECT_EQ (montserratFamilyName(), "Montserrat");
    EXPECT_EQ (montserratLightFamilyName(), "Montserrat Light");
    EXPECT_EQ (jostFamilyName(), "Jost");
}

TEST (EmbeddedFonts, ChoiceFollowsNameAndBoldOnly)
{
    struct Case { juce::String name; int style; Face expected; };
    const Case cases[] = {
        { "Montserrat Light", juce::Font::plain, Face::light },
        { "montserrat light", juce::Font::bold, Face::light },
        { "MONTSERRAT-LIGHT", juce::Font::italic, Face::light },
        { "LightMontserrat", juce::Font::plain, Face::light },
        { "Montserrat", juce::Font::bold, Face::bold },
        { "Montserrat", juce::Font::bold | juce::Font::italic, Face::bold },
        { "Montserrat", juce::Font::plain, Face::medium },
        { "Montserrat", juce::Font::italic, Face::medium },
        { "Montserrat", juce::Font::underlined, Face::medium },
        { "Jost", juce::Font::plain, Face::jost },
        { "Jost", juce::Font::bold, Face::jost },
        { "Jost Light", juce::Font::plain, Face::jost },
        { "SuperJOSTly", juce::Font::italic, Face::jost },
        { "Light", juce::Font::plain, Face::medium },
        { "DejaVu Sans", juce::Font::plain, Face::medium },
        { "DejaVu Sans", juce::Font::bold, Face::medium },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::plain, Face::medium },
        { juce::Font::getDefaultSerifFontName(), juce::Font::bold, Face::medium },
    };
    for (const auto& c : cases)
    {
        const juce::Font font (c.name.isEmpty() ? juce::String ("x") : c.name, 14.0f, c.style);
        EXPECT_EQ (chooseEmbeddedTypeface (font), embedded (c.expected)) << c.name << " style " << c.style;
    }

    // An empty name cannot be built through the name constructor; a font renamed to it can.
    juce::Font unnamed (14.0f);
    unnamed.setTypefaceName (" ");
    EXPECT_EQ (chooseEmbeddedTypeface (unnamed), getMontserratMediumTypeface());
    // The style name is not consulted: a "Light" style without a Light name stays Medium.
    EXPECT_EQ (chooseEmbeddedTypeface (juce::Font ("Montserrat", "Light", 14.0f)), getMontserratMediumTypeface());
}

TEST (EmbeddedFonts, FactoriesCarryTheirTypefaceAndHeightBeforeAnyLookAndFeel)
{
    // Each test runs in a process of its own: this is the first use of the fonts in it.
    struct Case { juce::Font (*make) (float); Face face; bool bold; bool fallback; };
    const Case cases[] = {
        { makeMontserratBoldFont, Face::bold, true, true },
        { makeMontserratLightFont, Face::light, false, true },
        { makeMontserratMediumFont, Face::medium, false, true },
        { makeJostFont, Face::jost, false, false },
        { makeMontserratBoldFontNoFallback, Face::bold, true, false },
        { makeMontserratMediumFontNoFallback, Face::medium, false, false },
    };
    for (const auto height : { 9.5f, 14.0f, 31.0f })
        for (const auto& c : cases)
        {
            const auto font = c.make (height);
            EXPECT_EQ (SystemFallbackTypeface::ownFaceOf (font.getTypefacePtr()), embedded (c.face));
            EXPECT_EQ (font.getTypefacePtr() != embedded (c.face), c.fallback);
            EXPECT_FLOAT_EQ (font.getHeight(), height);
            EXPECT_EQ (font.isBold(), c.bold);
            // Copies and height changes keep the exact face (a Light rebuilt by name would be Medium).
            EXPECT_EQ (font.withHeight (height * 2.0f).getTypefacePtr(), font.getTypefacePtr());
        }
}

TEST (EmbeddedFonts, TheSameFacesServeEveryEditorOfEveryInstance)
{
    const auto first = makeMontserratMediumFont (12.0f).getTypefacePtr();
    {
        CindervaleVYXAudioProcessor processorA, processorB;
        std::unique_ptr<juce::AudioProcessorEditor> editorA (processorA.createEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editorB (processorB.createEditor());
        ASSERT_NE (editorA, nullptr);
        ASSERT_NE (editorB, nullptr);
        EXPECT_EQ (makeMontserratMediumFont (12.0f).getTypefacePtr(), first);
        EXPECT_EQ (chooseEmbeddedTypeface (juce::Font ("Montserrat", 12.0f, juce::Font::bold)),
                   SystemFallbackTypeface::ownFaceOf (makeMontserratBoldFont (20.0f).getTypefacePtr()));
    }
    // Closing every editor and deleting the instances releases nothing.
    CindervaleVYXAudioProcessor later;
    std::unique_ptr<juce::AudioProcessorEditor> editor (later.createEditor());
    EXPECT_EQ (makeMontserratMediumFont (30.0f).getTypefacePtr(), first);
    EXPECT_GT (first->getReferenceCount(), 1);
}

TEST (EmbeddedFonts, TextWithASystemFamilyIsDrawnInTheEmbeddedFace)
{
    // Resolving the system family once through JUCE's own default look-and-feel fills the typeface
    // cache with the system face; installing the embedded default must not keep that answer.
    const juce::String before ("TUBE 42% Output -3.5 dB"), after ("TAPE 17% Input +6.0 dB");
    const auto system = paintLabel (juce::Font ("DejaVu Sans", 20.0f, juce::Font::plain), before);
    ASSERT_GT (shareOfDifferentPixels (system, paintLabel (makeMontserratMediumFont (20.0f), before)), 0.02)
        << "the comparison must tell the faces apart";

    EmbeddedTypefaceLookAndFeel lookAndFeel;
    const ScopedDefaultLookAndFeel asDefault (lookAndFeel);
    // Another text: JUCE keeps the layout of a drawn text per (text, font name, area) and never
    // forgets it, whatever the typeface cache says.
    const auto resolved = paintLabel (juce::Font ("DejaVu Sans", 20.0f, juce::Font::plain), after);
    vyxtest::saveScreenshot (resolved, "EmbeddedFonts_systemFamilyLabel");
    EXPECT_LT (shareOfDifferentPixels (resolved, paintLabel (makeMontserratMediumFont (20.0f), after)), 0.002);
    EXPECT_EQ (juce::Font ("DejaVu Sans", 20.0f, juce::Font::plain).getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_EQ (juce::Font (20.0f).getTypefacePtr(), getMontserratMediumTypeface()) << "JUCE's default sans-serif";
    EXPECT_EQ (juce::Font ("Montserrat", 20.0f, juce::Font::bold).getTypefacePtr(), getMontserratBoldTypeface());
}
