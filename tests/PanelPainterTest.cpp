/*
 * Checks the panel painter against fixed expectations: the exact fields of each style preset, a
 * shared cache of blurred shadow images, the size and blur of a rendered shadow, and the pixels of
 * a painted panel. The helpers flatten a style into two vectors so each preset needs only one
 * comparison, build an opaque canvas, and supply a floating-point triangular blur that serves as
 * the reference kernel. The shadow cache outlives each test, so the cache test measures growth
 * from the size it finds on entry.
 */
#include "ui/PanelPainter.h"

#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Seven colours in a fixed order: both shadows, the two fill gradient ends, then border, highlight
// and shade. The expected vectors below depend on this order.
std::vector<juce::uint32> argbOf (const PanelStyle& s)
{
    return { s.shadow1Colour.getARGB(), s.shadow2Colour.getARGB(), s.fillTop.getARGB(), s.fillBottom.getARGB(),
             s.borderColour.getARGB(), s.highlightColour.getARGB(), s.shadeColour.getARGB() };
}

std::vector<float> numbersOf (const PanelStyle& s)
{
    return { (float) s.shadow1Blur, s.shadow1Spread, s.shadow1OffsetY, (float) s.shadow2Blur, s.shadow2Spread,
             s.shadow2OffsetY, s.cornerRadius, s.borderWidth };
}

juce::Image canvas (int width, int height, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // Filling the whole image makes every untouched pixel equal the background exactly, which the
    // bounds check in the paint test relies on.
    image.clear (image.getBounds(), background);
    return image;
}

// The triangular-weighted average over 2r + 1 neighbours with the end pixels repeated, in floating
// point: what StackBlur approximates with integers.
std::vector<double> triangularBlur (const std::vector<double>& line, int radius)
{
    const int n = (int) line.size();
    std::vector<double> out (line.size());
    for (int i = 0; i < n; ++i)
    {
        // Weights fall from r + 1 at the centre to 1 at distance r and sum to (r + 1) squared, so
        // a flat line stays flat. For example, r = 1 on {0, 255, 0} gives weights 1, 2, 1 and a
        // middle value of 510 / 4 = 127.5. Index 0 repeats its own 0 for k = -1 and gets 255 / 4 =
        // 63.75.
        double sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += line[(size_t) std::clamp (i + k, 0, n - 1)] * (radius + 1 - std::abs (k));
        out[(size_t) i] = sum / ((radius + 1) * (radius + 1));
    }
    return out;
}
} // namespace

TEST (PanelPainter, StylesHoldTheirExactColoursAndSizes)
{
    const PanelStyle plain;
    // A default-constructed style has transparent colours but real sizes. The standard preset
    // differs from it in numbers only in the second shadow.
    EXPECT_EQ (argbOf (plain), std::vector<juce::uint32> (7, 0u));
    EXPECT_EQ (numbersOf (plain), (std::vector<float> { 52, 8, 16, 28, 2, 3, 18, 1 }));

    const auto standard = defaultPanelStyle();
    EXPECT_EQ (argbOf (standard), (std::vector<juce::uint32> { 0x7A000000, 0x3B000000, 0xDE0F0F12, 0xD1030305,
                                                                0x33FFFFFF, 0x1AFFFFFF, 0x3D000000 }));
    EXPECT_EQ (numbersOf (standard), (std::vector<float> { 52, 8, 16, 32, 4, 5, 18, 1 }));

    const auto accent = accentPanelStyle (juce::Colour (0xFF4C4C4C));
    EXPECT_EQ (argbOf (accent), (std::vector<juce::uint32> { 0x4C000000, 0x246E6E6E, 0xE6646464, 0xD63D3D3D,
                                                              0x2EFFFFFF, 0x08FFFFFF, 0x2E000000 }));
    EXPECT_EQ (numbersOf (accent), (std::vector<float> { 36, 5, 10, 24, 2, 2, 18, 1 }));
}

TEST (PanelPainter, ShadowImagesAreRenderedOncePerKey)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    auto image = canvas (400, 300, juce::Colours::grey);
    juce::Graphics g (image);

    // Growth is measured from here because earlier painting in the same process may already have
    // filled the cache.
    const auto before = shadowImageCacheSize();
    paintPanel (g, { 20, 20, 200, 120 }, style);
    EXPECT_EQ (shadowImageCacheSize(), before + 2) << "one image per shadow layer";
    paintPanel (g, { 60, 90, 200, 120 }, style);
    EXPECT_EQ (shadowImageCacheSize(), before + 2) << "same size elsewhere reuses both images";
    paintPanel (g, { 20, 20, 201, 120 }, style);
    EXPECT_EQ (shadowImageCacheSize(), before + 4) << "a new size adds two";

    style.shadow2Colour = style.shadow2Colour.withAlpha ((juce::uint8) 0);
    // A 150 by 50 panel is a new size, yet only one image is added because the zero-alpha second
    // layer is skipped.
    paintPanel (g, { 20, 20, 150, 50 }, style);
    EXPECT_EQ (shadowImageCacheSize(), before + 5) << "a transparent layer renders nothing";

    // Keys: corner radii equal to a hundredth, blur radii below 2 and sizes below 1 collapse.
    const auto& first = getShadowImage (80, 40, 12.0f, juce::Colours::black, 10);
    // 12.004 shares an image with 12.0 while 12.006 does not, consistent with radii keyed to the
    // nearest hundredth.
    EXPECT_EQ (&getShadowImage (80, 40, 12.004f, juce::Colours::black, 10), &first);
    EXPECT_NE (&getShadowImage (80, 40, 12.006f, juce::Colours::black, 10), &first);
    EXPECT_EQ (&getShadowImage (30, 30, 4.0f, juce::Colours::black, 0), &getShadowImage (30, 30, 4.0f, juce::Colours::black, 2));
    // Width 0 and height -5 are raised to 1 before keying, so this call and the 1 by 1 call share
    // an image.
    EXPECT_EQ (&getShadowImage (0, -5, 4.0f, juce::Colours::black, 2), &getShadowImage (1, 1, 4.0f, juce::Colours::black, 2));
    EXPECT_NE (&getShadowImage (80, 40, 12.0f, juce::Colours::black.withAlpha (0.5f), 10), &first) << "colour is part of the key";
}

TEST (PanelPainter, ShadowImageSizeAndBlur)
{
    struct Case { int width, height, blur, expectedWidth, expectedHeight; };
    // Each side grows by 2 * (2 * blur + 6). Blur 10 adds 52. Blur 1 is raised to 2 and the 0 by
    // -3 size to 1 by 1, adding 20. Blur 300 adds 1212, so large radii are not capped.
    for (const auto& c : { Case { 100, 50, 10, 100 + 52, 50 + 52 }, Case { 0, -3, 1, 1 + 20, 1 + 20 },
                           Case { 10, 10, 300, 10 + 1212, 10 + 1212 } })
    {
        const auto image = renderShadowImage (c.width, c.height, 6.0f, juce::Colours::black, c.blur);
        EXPECT_EQ (image.getWidth(), c.expectedWidth);
        EXPECT_EQ (image.getHeight(), c.expectedHeight);
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    // A square corner keeps the source exact, so each pass can be checked against the kernel.
    const int width = 12, height = 5, radius = 3, margin = 2 * radius + 6;
    // Corner radius 0 keeps the source a hard-edged rectangle of alpha 255 at offset margin. The
    // only error left is integer rounding, allowed as 2 alpha levels.
    const auto blurred = renderShadowImage (width, height, 0.0f, juce::Colours::black, radius);
    std::vector<std::vector<double>> alpha ((size_t) blurred.getHeight(), std::vector<double> ((size_t) blurred.getWidth()));
    for (int y = margin; y < margin + height; ++y)
        for (int x = margin; x < margin + width; ++x)
            alpha[(size_t) y][(size_t) x] = 255.0;
    // Rows are blurred first, then each column of the result, giving a separable two-pass
    // reference.
    for (auto& row : alpha)
        row = triangularBlur (row, radius);
    for (int x = 0; x < blurred.getWidth(); ++x)
    {
        std::vector<double> column;
        for (auto& row : alpha)
            column.push_back (row[(size_t) x]);
        column = triangularBlur (column, radius);
        for (int y = 0; y < blurred.getHeight(); ++y)
            ASSERT_NEAR (blurred.getPixelAt (x, y).getAlpha(), column[(size_t) y], 2.0) << x << ", " << y;
    }
    // The centre sees full alpha across, but vertically only rows within 2 of it fall inside the
    // 5-pixel-tall source: 255 * 14 / 16 ≈ 223.
    EXPECT_GT (blurred.getPixelAt (margin + width / 2, margin + height / 2).getAlpha(), 150);
    EXPECT_EQ (blurred.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (PanelPainter, PaintsInsideItsBoundsAndRestoresTheGraphicsState)
{
    const juce::Colour background (0xFF3A4A5A);
    auto image = canvas (320, 200, background);
    const juce::Rectangle<float> bounds (40, 30, 240, 140);
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    {
        juce::Graphics g (image);
        // The caller's colour and opacity are set before painting so the later checks can tell
        // whether paintPanel restored them.
        g.setColour (juce::Colours::red);
        g.setOpacity (0.5f);
        paintPanel (g, bounds, style);
        EXPECT_EQ (g.getClipBounds(), image.getBounds());
        g.fillRect (0, 0, 1, 1); // still the caller's colour and opacity
    }
    vyxtest::saveScreenshot (image, "PanelPainter_defaultPanel");

    // Half-opaque red over the background gives a red channel near 0.5 * 255 + 0.5 * 0x3A ≈ 157.
    // An opaque fill would give 255, so the 150 to 230 window detects lost opacity.
    const auto red = image.getPixelAt (0, 0);
    EXPECT_GT (red.getRed(), 150);
    EXPECT_LT (red.getRed(), 230) << "half opacity survived the painting";

    // Nothing outside the bounds, nor in the corners cut off by the rounding.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Pixel centres are tested, and pixel (0, 0) is excluded because it holds the red
            // fill.
            if (! bounds.contains ((float) x + 0.5f, (float) y + 0.5f) && (x > 0 || y > 0))
            {
                ASSERT_EQ (image.getPixelAt (x, y), background) << x << ", " << y;
            }
        }
    // Both corner pixels lie inside the bounds but outside the 12-pixel rounding, so they must
    // stay untouched.
    EXPECT_EQ (image.getPixelAt (40, 30), background) << "top-left corner outside the rounding";
    EXPECT_EQ (image.getPixelAt (279, 169), background) << "bottom-right corner outside the rounding";

    // The border: the left edge is lighter than the fill just inside it.
    const auto edge = image.getPixelAt (40, 100), inside = image.getPixelAt (44, 100);
    EXPECT_GT (edge.getBrightness(), inside.getBrightness() + 0.05f);

    // Highlight band at the top, shade band at the bottom: the glass is lighter above than below.
    const auto top = image.getPixelAt (160, 34), middle = image.getPixelAt (160, 100), bottom = image.getPixelAt (160, 165);
    EXPECT_GT (top.getBrightness(), middle.getBrightness());
    EXPECT_GT (middle.getBrightness(), bottom.getBrightness());
    // A dark, nearly opaque panel over the mid-grey background.
    EXPECT_LT (middle.getBrightness(), background.getBrightness() * 0.5f);
}

TEST (PanelPainter, DegenerateBoundsPaintNothingHarmful)
{
    auto image = canvas (60, 60, juce::Colours::white);
    juce::Graphics g (image);
    // The bounds are zero-sized, smaller than a pixel, and of negative width. The calls must
    // return normally and leave the sampled pixels, well away from these bounds, unchanged.
    for (const auto& bounds : { juce::Rectangle<float> (10, 10, 0, 0), juce::Rectangle<float> (10, 10, 2, 1),
                                juce::Rectangle<float> (10, 10, -5, 8) })
        paintPanel (g, bounds, defaultPanelStyle());
    EXPECT_EQ (image.getPixelAt (30, 30), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::white);
}
