/*
 * Checks the resources compiled into the plug-in. Typefaces are checked by exact byte size,
 * original file name and TrueType header, and the whole resource table is checked by file
 * extension. Knob pictures are checked for size, transparency, an anti-aliased rim and pointer
 * direction, and the background for size and full opacity. Each test looks data up by resource
 * name through findData, which also reports the byte count, and pictures are decoded from that
 * memory with JUCE's PNG reader.
 */
#include "VyxResources.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct Resource
{
    const char* name;
    const char* fileName;
};

// Clears size first so a caller never keeps a count from an earlier lookup; the tests treat a null
// return as a missing resource and stop with ASSERT_NE before touching the data.
const char* findData (const char* name, int& size)
{
    size = 0;
    return VyxResources::getNamedResource (name, size);
}

juce::String originalFileName (const char* name)
{
    return juce::String::fromUTF8 (VyxResources::getNamedResourceOriginalFilename (name));
}
} // namespace

TEST (Resources, TypefacesAreTheExpectedFiles)
{
    struct Font { const char* name; const char* fileName; int size; };
    for (const auto& font : { Font { "MontserratMedium_ttf", "MontserratMedium.ttf", 330872 },
                              Font { "MontserratBold_ttf", "MontserratBold.ttf", 335788 },
                              Font { "MontserratLight_ttf", "MontserratLight.ttf", 330888 },
                              Font { "JostBlack_ttf", "JostBlack.ttf", 61692 } })
    {
        int size = 0;
        const auto* data = findData (font.name, size);
        ASSERT_NE (data, nullptr) << font.name;
        // Sizes are exact byte counts, so any other build of a font under the same name fails
        // here.
        EXPECT_EQ (size, font.size) << font.name;
        EXPECT_EQ (originalFileName (font.name), font.fileName);
        // A TrueType file starts with the sfnt version 1.0.
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (data), 0x00010000u) << font.name;
    }
}

TEST (Resources, TableHoldsOnlyPresetsTypefacesAndImages)
{
    // The fonts' licence text sits beside them in the repository, not in the plug-in.
    for (int i = 0; i < VyxResources::namedResourceListSize; ++i)
    {
        // Reads every table entry by index up to namedResourceListSize, so a file with any other
        // extension fails.
        const auto fileName = juce::String::fromUTF8 (VyxResources::originalFilenames[i]);
        EXPECT_TRUE (fileName.endsWith (".mor") || fileName.endsWith (".ttf") || fileName.endsWith (".png")) << fileName;
    }
}

TEST (Resources, KnobPicturesAreTransparentSquaresWithThePointerStraightUp)
{
    struct Knob { const char* name; int size; bool darkPointer; };
    for (const auto& knob : { Knob { "PLUX_Knob_Red_png", 256, false }, Knob { "PLUX_Knob_Orange_png", 256, false },
                              Knob { "PLUX_Knob_Black_png", 128, false }, Knob { "PLUX_Knob_White_png", 128, true } })
    {
        int size = 0;
        const auto* data = findData (knob.name, size);
        ASSERT_NE (data, nullptr) << knob.name;
        const auto image = juce::PNGImageFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << knob.name;
        EXPECT_EQ (image.getWidth(), knob.size);
        EXPECT_EQ (image.getHeight(), knob.size);
        EXPECT_TRUE (image.hasAlphaChannel());

        // c is the centre index, 128 for a 256 knob, so the transparent points are the four
        // corners plus the middle of the top and left edges.
        const int s = knob.size, c = s / 2;
        for (const auto corner : { juce::Point<int> (0, 0), { s - 1, 0 }, { 0, s - 1 }, { s - 1, s - 1 }, { c, 0 }, { 0, c } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << knob.name << " outside the knob";
        EXPECT_EQ (image.getPixelAt (c, c).getAlpha(), 255) << knob.name << " centre";
        // Anti-aliased rim: partly covered pixels between the transparent outside and the knob.
        int partial = 0;
        for (int x = 0; x < c; ++x)
            if (const auto alpha = image.getPixelAt (x, c).getAlpha(); alpha > 0 && alpha < 255)
                ++partial;
        EXPECT_GE (partial, 1) << knob.name;

        // The pointer is the one mark that breaks the symmetry, and it sits at the top.
        const int inset = s * 12 / 256;
        // inset scales 12 pixels of a 256 picture to the knob's size: 12 at 256 and 6 at 128, so
        // the red knob is sampled at (128, 12) on top and (128, 243) below.
        const auto top = image.getPixelAt (c, inset).getBrightness();
        const auto bottom = image.getPixelAt (c, s - 1 - inset).getBrightness();
        const auto left = image.getPixelAt (inset, c).getBrightness();
        // Only the white knob has a pointer darker than its body, so only it expects the top to
        // read darker.
        if (knob.darkPointer)
            EXPECT_LT (top, bottom - 0.3f) << knob.name;
        else
            EXPECT_GT (top, bottom + 0.3f) << knob.name;
        EXPECT_NEAR (left, bottom, 0.1f) << knob.name << " shading turns with the knob";
    }
}

TEST (Resources, BackgroundIsAnOpaquePictureAtTwiceTheWindowSize)
{
    int size = 0;
    const auto* data = findData ("VYX_BG_png", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (originalFileName ("VYX_BG_png"), "VYX_BG.png");
    const auto image = juce::PNGImageFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1504);
    EXPECT_EQ (image.getHeight(), 768);
    // With an alpha channel present, opacity must be checked point by point: every seventh pixel
    // each way gives a grid of 215 by 110, and ASSERT_EQ stops at the first gap.
    EXPECT_TRUE (image.hasAlphaChannel());
    // The window paints nothing under it: every pixel must cover.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}
