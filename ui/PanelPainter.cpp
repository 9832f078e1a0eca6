/*
 * Paints the glass panels and renders their shadows. paintPanel clips to the rounded outline,
 * draws two shadow layers through drawPanelShadow, then the gradient fill, the highlight and shade
 * bands and the border. Each shadow is a blurred image fetched from a process-wide map keyed by
 * size, corner radius, blur and colour, so repeated paints reuse one rendered bitmap instead of
 * blurring again. New images are made by filling the rounded rectangle into a padded ARGB image
 * and running StackBlur over it, rows first and then columns, with multiplier and shift tables
 * built once on first use.
 */
#include "ui/PanelPainter.h"

#include "ui/LeakCheckedExitRelease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace
{
// Blur radii are clamped to this range; the upper bound is also the last index of the StackBlur
// tables.
constexpr int minimumBlurRadius = 2;
constexpr int maximumStackBlurRadius = 254;

int nearest (float value) { return juce::roundToInt (value); }

// Padding around the shape so the blur has room to fade out before the image edge: a blur of 52
// gets a margin of 110 pixels on every side.
int shadowMargin (int blurRadius) { return 2 * blurRadius + 6; }

//==============================================================================
// StackBlur (Mario Klingemann). Each output is the triangular-weighted sum of 2r + 1 neighbours,
// whose weights add up to (r + 1)^2; the division is a multiply and a shift from the published
// tables, which hold for every radius the smallest shift s giving 2^s / (r + 1)^2 > 256 and the
// multiplier 2^s / (r + 1)^2 rounded up. They are built here from that rule.
struct StackBlurTables
{
    // Indexed by radius; multiplier and shift together stand in for a division by (r + 1)^2.
    std::array<std::uint32_t, maximumStackBlurRadius + 1> multiplier {};
    std::array<std::uint8_t, maximumStackBlurRadius + 1> shift {};

    StackBlurTables()
    {
        for (int r = 0; r <= maximumStackBlurRadius; ++r)
        {
            // For r = 2 the weights add up to 9, so s grows until 2^s exceeds 2304, which gives s
            // = 12 and a multiplier of ceil(4096 / 9) = 456.
            const auto weightSum = (std::uint64_t) (r + 1) * (std::uint64_t) (r + 1);
            int s = 0;
            while ((std::uint64_t { 1 } << s) <= 256 * weightSum)
                ++s;
            shift[(size_t) r] = (std::uint8_t) s;
            multiplier[(size_t) r] = (std::uint32_t) (((std::uint64_t { 1 } << s) + weightSum - 1) / weightSum);
        }
    }
};

const StackBlurTables& stackBlurTables()
{
    // Built on the first blur and shared by every later one.
    static const StackBlurTables tables;
    return tables;
}

// Blurs one line of count pixels, step bytes apart, in place; all four bytes of each pixel alike.
// Pixels beyond either end repeat the end pixel.
void stackBlurLine (std::uint8_t* line, int count, int step, int radius, std::vector<std::uint32_t>& stack)
{
    const auto& tables = stackBlurTables();
    const std::uint64_t multiplier = tables.multiplier[(size_t) radius];
    const int shift = tables.shift[(size_t) radius];
    const int div = 2 * radius + 1;
    const int last = count - 1;
    // The stack is a ring of 2r + 1 pixels, four bytes each, holding the window currently summed;
    // the caller's vector is reused so each line does not allocate again.
    stack.assign ((size_t) div * 4, 0);

    auto pixel = [line, step] (int index) { return line + (std::ptrdiff_t) index * step; };

    std::uint64_t sum[4] {}, sumIn[4] {}, sumOut[4] {};
    // Left half of the window: the first pixel repeated r + 1 times with weights 1 to r + 1, all
    // counted in sumOut, the pixels at or before the centre.
    for (int i = 0; i <= radius; ++i)
    {
        const auto* p = pixel (0);
        for (int c = 0; c < 4; ++c)
        {
            stack[(size_t) (i * 4 + c)] = p[c];
            sum[c] += (std::uint64_t) p[c] * (std::uint64_t) (i + 1);
            sumOut[c] += p[c];
        }
    }
    // Right half: pixels 1 to r, clamped to the last pixel on lines shorter than the radius, with
    // weights r down to 1, counted in sumIn.
    for (int i = 1; i <= radius; ++i)
    {
        const auto* p = pixel (std::min (i, last));
        for (int c = 0; c < 4; ++c)
        {
            stack[(size_t) ((i + radius) * 4 + c)] = p[c];
            sum[c] += (std::uint64_t) p[c] * (std::uint64_t) (radius + 1 - i);
            sumIn[c] += p[c];
        }
    }

    int stackPointer = radius;
    int sourceIndex = std::min (radius, last);
    for (int x = 0; x < count; ++x)
    {
        auto* out = pixel (x);
        for (int c = 0; c < 4; ++c)
            out[c] = (std::uint8_t) std::min<std::uint64_t> (255, (sum[c] * multiplier) >> shift);

        // The slot r places behind the centre in the ring holds the window's oldest pixel, the one
        // that leaves as the window slides one step on.
        int stackStart = stackPointer + div - radius;
        if (stackStart >= div)
            stackStart -= div;
        auto* leaving = &stack[(size_t) stackStart * 4];

        // Past the end of the line the last pixel keeps entering, which is how the far edge
        // repeats.
        if (sourceIndex < last)
            ++sourceIndex;
        const auto* entering = pixel (sourceIndex);
        // One slide: every left-half weight drops by one (subtract sumOut), the leaving pixel's
        // slot takes the entering one, and every right-half weight rises by one (add the grown
        // sumIn).
        for (int c = 0; c < 4; ++c)
        {
            sum[c] -= sumOut[c];
            sumOut[c] -= leaving[c];
            leaving[c] = entering[c];
            sumIn[c] += entering[c];
            sum[c] += sumIn[c];
        }

        // The new centre pixel moves from the right-half sum to the left-half sum, ready for the
        // next step.
        if (++stackPointer >= div)
            stackPointer = 0;
        const auto* centre = &stack[(size_t) stackPointer * 4];
        for (int c = 0; c < 4; ++c)
        {
            sumOut[c] += centre[c];
            sumIn[c] -= centre[c];
        }
    }
}

void stackBlur (juce::Image& image, int radius)
{
    radius = juce::jlimit (minimumBlurRadius, maximumStackBlurRadius, radius);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // stackBlurLine walks four bytes per pixel, so only four-byte pixel formats are blurred
    // correctly.
    jassert (pixels.pixelStride == 4);

    std::vector<std::uint32_t> stack;
    // Horizontal pass over each row, then a vertical pass over each column with the line stride as
    // step; the two one-dimensional passes make the two-dimensional blur, and both share one stack
    // buffer.
    for (int y = 0; y < pixels.height; ++y)
        stackBlurLine (pixels.getLinePointer (y), pixels.width, pixels.pixelStride, radius, stack);
    for (int x = 0; x < pixels.width; ++x)
        stackBlurLine (pixels.getPixelPointer (x, 0), pixels.height, pixels.lineStride, radius, stack);
}

//==============================================================================
struct ShadowKey
{
    // The corner radius is stored in hundredths so float radii that round alike share one key;
    // argb carries both colour and alpha.
    int width, height, cornerHundredths, blurRadius;
    juce::uint32 argb;

    bool operator< (const ShadowKey& other) const
    {
        // Lexicographic order over all five fields, the strict weak ordering std::map needs.
        return std::tie (width, height, cornerHundredths, blurRadius, argb)
             < std::tie (other.width, other.height, other.cornerHundredths, other.blurRadius, other.argb);
    }
};

using ShadowImageCache = std::map<ShadowKey, juce::Image>;

// Created on the first shadow and never freed: see LeakCheckedExitRelease.
ShadowImageCache& shadowImageCache()
{
    // A pointer that is never deleted, so no destructor of the map runs during static teardown;
    // images are released only through the exit hook below.
    static auto* const cache = new ShadowImageCache();
    return *cache;
}

void releaseCacheAtExitInLeakCheckedBuild()
{
    // Created after the first image exists, so it outlives none of JUCE's image counters.
    static MorUI::LeakCheckedExitRelease list;
    // The comma expression registers the clearing lambda on the first call only; later calls find
    // added already initialised and do nothing.
    static const bool added = (list.add ([] { shadowImageCache().clear(); }), true);
    juce::ignoreUnused (added);
}
} // namespace

//==============================================================================
PanelStyle defaultPanelStyle()
{
    // Sets every field, including second-layer blur and spread values (32 and 4) that differ from
    // PanelStyle's own defaults (28 and 2).
    PanelStyle style;
    style.shadow1Colour = juce::Colours::black.withAlpha (0.48f);
    style.shadow1Blur = 52;
    style.shadow1Spread = 8.0f;
    style.shadow1OffsetY = 16.0f;
    style.shadow2Colour = juce::Colours::black.withAlpha (0.23f);
    style.shadow2Blur = 32;
    style.shadow2Spread = 4.0f;
    style.shadow2OffsetY = 5.0f;
    style.fillTop = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    style.fillBottom = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    style.borderColour = juce::Colours::white.withAlpha (0.2f);
    style.highlightColour = juce::Colours::white.withAlpha (0.1f);
    style.shadeColour = juce::Colours::black.withAlpha (0.24f);
    style.cornerRadius = 18.0f;
    style.borderWidth = 1.0f;
    return style;
}

PanelStyle accentPanelStyle (juce::Colour accent)
{
    PanelStyle style;
    style.shadow1Colour = juce::Colours::black.withAlpha (0.30f);
    style.shadow1Blur = 36;
    style.shadow1Spread = 5.0f;
    style.shadow1OffsetY = 10.0f;
    // Only the second shadow layer is tinted from the accent; the first stays black.
    style.shadow2Colour = accent.brighter (0.24f).withAlpha (0.14f);
    style.shadow2Blur = 24;
    style.shadow2Spread = 2.0f;
    style.shadow2OffsetY = 2.0f;
    style.fillTop = accent.brighter (0.16f).withAlpha (0.9f);
    style.fillBottom = accent.darker (0.24f).withAlpha (0.84f);
    style.borderColour = juce::Colours::white.withAlpha (0.18f);
    style.highlightColour = juce::Colours::white.withAlpha (0.03f);
    style.shadeColour = juce::Colours::black.withAlpha (0.18f);
    style.cornerRadius = 18.0f;
    style.borderWidth = 1.0f;
    return style;
}

void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto r = style.cornerRadius;

    // Everything is clipped to the panel's outline: a panel without area shows nothing, and JUCE
    // rejects rectangles of negative size.
    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h, r);

    // Restores the caller's clip, fill and opacity when the function returns.
    const juce::Graphics::ScopedSaveState savedState (g);
    // Shadows reach beyond the bounds, but only what falls inside the outline is drawn.
    g.reduceClipRegion (outline);

    drawPanelShadow (g, bounds, r, style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1OffsetY);
    drawPanelShadow (g, bounds, r, style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2OffsetY);

    g.setGradientFill (juce::ColourGradient (style.fillTop, x, y, style.fillBottom, x, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, r);

    // Inset by 1.5 pixels on each side so the highlight and shade bands sit inside the border.
    const auto x1 = x + 1.5f, y1 = y + 1.5f;
    const auto w3 = std::max (0.0f, w - 3.0f), h3 = std::max (0.0f, h - 3.0f);
    const auto cx = x1 + w3 / 2.0f;

    // The highlight covers the top 46 percent and the shade the bottom 52 percent, each capped at
    // the inset height: for h = 100 the highlight is 46 pixels from y + 1.5 and the shade 52
    // pixels ending at y + 98.5.
    const auto highlightHeight = std::min (h3, 0.46f * h);
    if (w3 > 0.0f && highlightHeight > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (style.highlightColour, cx, y1,
                                                 style.highlightColour.withAlpha (0.0f), cx, y1 + highlightHeight, false));
        g.fillRect (x1, y1, w3, highlightHeight);
    }

    const auto shadeHeight = std::min (h3, 0.52f * h);
    const auto shadeTop = y1 + h3 - shadeHeight;
    if (w3 > 0.0f && shadeHeight > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (style.shadeColour.withAlpha (0.0f), cx, shadeTop,
                                                 style.shadeColour, cx, shadeTop + shadeHeight, false));
        g.fillRect (x1, shadeTop, w3, shadeHeight);
    }

    g.setColour (style.borderColour);
    // The half-pixel inset centres the stroke on the panel's edge pixels.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), r, style.borderWidth);
}

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour colour,
                      int blurRadius, float spread, float offsetY)
{
    // A transparent layer returns before any image is looked up or rendered.
    if (colour.getAlpha() == 0)
        return;

    const auto blur = std::max (minimumBlurRadius, blurRadius);
    const auto margin = shadowMargin (blur);
    // Spread grows the shape on every side: a 200 x 100 panel with spread 8 asks for a 216 x 116
    // shadow.
    const auto width = std::max (1, nearest (std::max (0.0f, bounds.getWidth() + 2.0f * spread)));
    const auto height = std::max (1, nearest (std::max (0.0f, bounds.getHeight() + 2.0f * spread)));

    const auto& image = getShadowImage (width, height, cornerRadius, colour, blur);

    // The image carries the layer's colour and alpha; whatever opacity the caller left set must not
    // scale it again.
    const juce::Graphics::ScopedSaveState savedState (g);
    g.setOpacity (1.0f);
    // The image moves up and left by spread plus its margin so the unblurred shape covers the
    // grown panel, then down by offsetY: with spread 8, blur 52 and offset 16, a panel at (0, 0)
    // draws its shadow at (-118, -102).
    g.drawImageAt (image, nearest (bounds.getX() - spread) - margin, nearest (bounds.getY() - spread + offsetY) - margin);
}

const juce::Image& getShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    // The key applies the same clamps renderShadowImage does, so requests that render alike share
    // one entry.
    const ShadowKey key { std::max (1, width), std::max (1, height), nearest (cornerRadius * 100.0f),
                          std::max (minimumBlurRadius, blurRadius), colour.getARGB() };

    auto& cache = shadowImageCache();
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    // std::map keeps element addresses stable, so the returned reference survives later
    // insertions.
    auto& image = cache.emplace (key, renderShadowImage (key.width, key.height, cornerRadius, colour, key.blurRadius))
                      .first->second;
    // Called after every insertion, but the hook is registered only once, on the first.
    releaseCacheAtExitInLeakCheckedBuild();
    return image;
}

juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    width = std::max (1, width);
    height = std::max (1, height);
    const auto blur = std::max (minimumBlurRadius, blurRadius);
    const auto margin = shadowMargin (blur);

    // Cleared to transparent on creation, so the margin starts at alpha zero and only the blur
    // spreads colour into it.
    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true, juce::NativeImageType());
    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, (float) width, (float) height, cornerRadius);
    }
    stackBlur (image, blur);
    return image;
}

std::size_t shadowImageCacheSize()
{
    return shadowImageCache().size();
}
