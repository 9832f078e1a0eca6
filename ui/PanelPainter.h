#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// The one painter of the interface's dark glass panels: two blurred shadow layers drawn inside the
// panel's rounded outline, a vertical gradient, a highlight band at the top, a shade band at the
// bottom and a thin border. Message thread only.

struct PanelStyle
{
    juce::Colour shadow1Colour { 0x00000000 }; // alpha 0 switches the layer off
    int shadow1Blur = 52;
    float shadow1Spread = 8.0f;
    float shadow1OffsetY = 16.0f;
    juce::Colour shadow2Colour { 0x00000000 };
    int shadow2Blur = 28;
    float shadow2Spread = 2.0f;
    float shadow2OffsetY = 3.0f;
    juce::Colour fillTop { 0x00000000 };
    juce::Colour fillBottom { 0x00000000 };
    juce::Colour borderColour { 0x00000000 };
    juce::Colour highlightColour { 0x00000000 };
    juce::Colour shadeColour { 0x00000000 };
    float cornerRadius = 18.0f;
    float borderWidth = 1.0f;
};

// The info, advanced and hidden panels and the dialogs' content panels.
PanelStyle defaultPanelStyle();

// The preset browser's list: shadow, fill and glow tinted from one accent colour.
PanelStyle accentPanelStyle (juce::Colour accent);

// Paints one panel filling the bounds; nothing reaches outside them, and the graphics state
// (clip, fill, opacity) is left as it was found.
void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

// One shadow layer of paintPanel: the rounded rectangle grown by spread, moved down by offsetY and
// blurred, drawn in its own colour. A colour with alpha 0 draws nothing.
void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, juce::Colour colour,
                      int blurRadius, float spread, float offsetY);

// The shadow image for these values, rendered on the first request and kept for the life of the
// process; the reference stays valid until the process ends. Sizes below one pixel count as one,
// blur radii below 2 as 2, and corner radii that agree to a hundredth share an image.
const juce::Image& getShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

// Renders a new shadow image: a (width + 2m) x (height + 2m) picture, m = 2 * blurRadius + 6, with
// the rounded rectangle at (m, m) blurred by StackBlur (radius clamped to 2..254).
juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

// How many shadow images the cache holds (for tests and diagnostics).
std::size_t shadowImageCacheSize();
