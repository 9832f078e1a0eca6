// Draws the window's pictures: the four knob images and the background, into resources/images,
// plus mock-ups of the whole window for a person to look at before committing new art.
//
// Rerun after changing this file (from the repository root; any configured build folder works):
//
//     cmake --build build/release --target vyx_art
//     build/release/tools/art/vyx_art resources/images build/release/art
//
// The first argument is where the five PNGs go, the second where the mock-ups go
// (window-100.png, window-200.png, window-panels-100.png, knobs-100.png, knobs-200.png). The output is the same on every
// run: the texture noise comes from a fixed seed. Text is set in the embedded typefaces.
//
// The art follows the window's fixed layout (752 x 384, drawn at twice that size) and one light
// from the top left. The knob pictures are rotated by the look-and-feel, so their own shading is
// radially symmetric and the pointer is their only asymmetric mark; everything that must stay lit
// from the top left (each knob's cup, its shadow, the tick marks) is in the background.

#include "ui/EmbeddedFonts.h"
#include "ui/PanelPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr int windowWidth = 752;
constexpr int windowHeight = 384;
constexpr int artScale = 2;
constexpr float topBarHeight = 64.0f;

// JUCE's default rotary range, which the knobs keep: 144 degrees either side of straight up.
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

// The outer radius of every knob picture, as a share of its size.
constexpr float knobRadiusShare = 122.0f / 256.0f;

namespace Palette
{
const juce::Colour lightText { 0xFFF2F0E9 };
const juce::Colour darkest { 0xFF1C1C1C };
const juce::Colour buttonBase { 0xFF2D2D2D };
const juce::Colour accent { 0xFFEC5A37 };
const juce::Colour ledOff { 0xE64C4C4C };
const juce::Colour ledLow { 0xFFFFFFFF };
const juce::Colour ledMid { 0xFFF15A29 };
const juce::Colour ledTop { 0xFFBE1E2D };
} // namespace Palette

struct KnobLook
{
    const char* fileName;
    const char* key;
    int size;
    juce::Colour capCentre, capEdge, skirtInner, skirtOuter, pointer;
    float knurlDarkAlpha, knurlLightAlpha, textureAlpha;
    float pointerInner, pointerWidth; // design units of the 256-pixel drawing
};

const KnobLook knobLooks[] = {
    { "PLUX_Knob_Red.png", "red", 256, juce::Colour (0xFFD63C33), juce::Colour (0xFFB3251F), juce::Colour (0xFF8F1D19),
      juce::Colour (0xFF5E110F), Palette::lightText, 0.30f, 0.09f, 0.030f, 99.0f, 9.0f },
    { "PLUX_Knob_Orange.png", "orange", 256, juce::Colour (0xFFF6803F), juce::Colour (0xFFDD5B22), juce::Colour (0xFFAD4619),
      juce::Colour (0xFF72290C), Palette::lightText, 0.30f, 0.09f, 0.030f, 99.0f, 9.0f },
    { "PLUX_Knob_Black.png", "black", 128, juce::Colour (0xFF38383D), juce::Colour (0xFF242428), juce::Colour (0xFF1F1F23),
      juce::Colour (0xFF101012), Palette::lightText, 0.45f, 0.08f, 0.030f, 84.0f, 13.0f },
    { "PLUX_Knob_White.png", "white", 128, juce::Colour (0xFFF6F4EE), juce::Colour (0xFFDEDAD1), juce::Colour (0xFFC9C5BC),
      juce::Colour (0xFF9C988F), Palette::darkest, 0.20f, 0.30f, 0.035f, 84.0f, 13.0f },
};

struct KnobPlace
{
    const char* caption;
    const char* look;
    juce::Rectangle<float> bounds; // window units
};

const KnobPlace knobPlaces[] = {
    { "TUBE", "red", { 48, 144, 128, 128 } },
    { "TAPE", "orange", { 208, 144, 128, 128 } },
    { "TONE", "white", { 368, 176, 64, 64 } },
    { "INPUT", "black", { 448, 120, 64, 64 } },
    { "OUTPUT", "black", { 448, 232, 64, 64 } },
};

const juce::Rectangle<float> logoArea { 32, 0, 128, 64 };
const juce::Rectangle<float> meterBounds { 648, 72, 48, 272 };

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

juce::Path ring (juce::Point<float> centre, float inner, float outer)
{
    juce::Path path;
    path.addEllipse (circle (centre, outer));
    path.addEllipse (circle (centre, inner));
    path.setUsingNonZeroWinding (false);
    return path;
}

juce::ColourGradient radialGradient (juce::Point<float> centre, float radius,
                                     std::initializer_list<std::pair<float, juce::Colour>> stops)
{
    const auto first = *stops.begin();
    const auto last = *(stops.end() - 1);
    juce::ColourGradient gradient (first.second, centre, last.second, centre.translated (radius, 0.0f), true);
    for (const auto& stop : stops)
        if (stop.first > 0.0f && stop.first < 1.0f)
            gradient.addColour (stop.first, stop.second);
    return gradient;
}

// The knob as seen from straight above. Designed on a 256-pixel square and scaled to the size.
juce::Image drawKnob (const KnobLook& look)
{
    juce::Image image (juce::Image::ARGB, look.size, look.size, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) look.size / 256.0f));
    const juce::Point<float> c (128.0f, 128.0f);
    juce::Random random (0x5eed0000 + look.size + (int) look.capCentre.getARGB());

    // Skirt: the knurled outer ring, darker toward its rim.
    g.setGradientFill (radialGradient (c, 122.0f, { { 0.0f, look.skirtInner }, { 0.82f, look.skirtInner },
                                                    { 0.93f, look.skirtInner.interpolatedWith (look.skirtOuter, 0.5f) },
                                                    { 1.0f, look.skirtOuter } }));
    g.fillEllipse (circle (c, 122.0f));

    const int knurls = 72;
    for (int i = 0; i < knurls; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) knurls;
        const auto half = juce::MathConstants<float>::pi / (float) knurls;
        auto line = [&] (float a, juce::Colour colour, float width) {
            const auto direction = juce::Point<float> (std::sin (a), -std::cos (a));
            g.setColour (colour);
            g.drawLine ({ c + direction * 104.5f, c + direction * 119.5f }, width);
        };
        line (angle, juce::Colours::black.withAlpha (look.knurlDarkAlpha), 2.4f);
        line (angle + half, juce::Colours::white.withAlpha (look.knurlLightAlpha), 1.6f);
    }

    // A soft rim that separates the knob from whatever lies under it, and the skirt's top chamfer.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (ring (c, 119.5f, 122.0f));
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.fillPath (ring (c, 102.0f, 104.0f));

    // The groove between skirt and cap.
    g.setGradientFill (radialGradient (c, 102.0f, { { 0.0f, juce::Colours::black.withAlpha (0.55f) },
                                                    { 0.94f, juce::Colours::black.withAlpha (0.55f) },
                                                    { 1.0f, juce::Colours::black.withAlpha (0.0f) } }));
    g.fillPath (ring (c, 96.0f, 102.0f));

    // Cap: gently domed, with a spun finish of concentric rings.
    g.setGradientFill (radialGradient (c, 97.0f, { { 0.0f, look.capCentre },
                                                   { 0.55f, look.capCentre.interpolatedWith (look.capEdge, 0.45f) },
                                                   { 1.0f, look.capEdge } }));
    g.fillEllipse (circle (c, 97.0f));
    for (float r = 3.0f; r < 94.0f; r += 1.25f)
    {
        const auto shade = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        g.setColour (shade.withAlpha (random.nextFloat() * look.textureAlpha));
        g.drawEllipse (circle (c, r), 0.9f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillPath (ring (c, 94.5f, 97.0f));
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillPath (ring (c, 93.0f, 94.5f));

    // Pointer: straight up, from the rim inward, clear of the value text over the cap.
    const auto w = look.pointerWidth;
    const juce::Rectangle<float> pointer (c.x - w * 0.5f, c.y - 118.5f, w, 118.5f - look.pointerInner);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (pointer.expanded (w * 0.18f), w * 0.68f);
    g.setColour (look.pointer);
    g.fillRoundedRectangle (pointer, w * 0.5f);
    return image;
}

//==============================================================================
// Fine horizontal brushing, at most about 2 % either way, so large flat areas do not band.
void brush (juce::Image& image, juce::Rectangle<int> area, float amount, juce::int64 seed)
{
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::vector<float> row ((size_t) area.getWidth());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto rowShade = (random.nextFloat() - 0.5f) * amount * 0.8f;
        float smooth = 0.0f;
        for (auto& value : row)
        {
            smooth = smooth * 0.92f + (random.nextFloat() - 0.5f) * 0.08f * 6.0f;
            value = rowShade + smooth * amount;
        }
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto colour = pixels.getPixelColour (x, y);
            const auto delta = row[(size_t) (x - area.getX())];
            auto shade = [delta] (juce::uint8 channel) {
                return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) channel * (1.0f + delta)));
            };
            pixels.setPixelColour (x, y, juce::Colour (shade (colour.getRed()), shade (colour.getGreen()),
                                                       shade (colour.getBlue()), colour.getAlpha()));
        }
    }
}

// A recess: its outline darker where the light from the top left cannot reach (top and left
// inner walls) and lit along the bottom-right lip.
void drawRecessRim (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> box, float width)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), box.getTopLeft(),
                                             juce::Colours::white.withAlpha (0.10f), box.getBottomRight(), false));
    g.strokePath (outline, juce::PathStrokeType (width));
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& outline, juce::Point<int> offset, int blur, float alpha)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);
    juce::Path frame;
    frame.addRectangle (outline.getBounds().expanded (40.0f));
    frame.addPath (outline);
    frame.setUsingNonZeroWinding (false);
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), blur, offset).drawForPath (g, frame);
}

juce::Font captionFont (float height)
{
    return makeMontserratBoldFont (height).withExtraKerningFactor (0.16f);
}

// Text centred by its drawn outline (not its advance, which ends in tracking after the last
// letter), with a soft shadow below it as if pressed into the plate under a light from above.
void drawCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Colour colour)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (area.getCentreX() - bounds.getCentreX(),
                                                             area.getCentreY() - bounds.getCentreY()));
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 2, { 0, 1 }).drawForPath (g, path);
    g.setColour (colour);
    g.fillPath (path);
}

void drawKnobSeat (juce::Graphics& g, const KnobPlace& place)
{
    const auto centre = place.bounds.getCentre();
    const auto radius = place.bounds.getWidth() * knobRadiusShare;
    const bool big = place.bounds.getWidth() > 100.0f;

    // The cup the knob sits in, and the knob's own shadow falling into it to the bottom right.
    const auto cupRadius = radius + (big ? 6.0f : 4.0f);
    juce::Path cup;
    cup.addEllipse (circle (centre, cupRadius));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF141416), centre.translated (-cupRadius, -cupRadius),
                                             juce::Colour (0xFF1E1E21), centre.translated (cupRadius, cupRadius), false));
    g.fillPath (cup);
    drawInnerShadow (g, cup, { 1, 2 }, big ? 6 : 4, 0.8f);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (cup);
        juce::Path knob;
        knob.addEllipse (circle (centre, radius));
        juce::DropShadow (juce::Colours::black.withAlpha (0.85f), big ? 10 : 6, { big ? 3 : 2, big ? 6 : 4 }).drawForPath (g, knob);
    }
    drawRecessRim (g, cup, circle (centre, cupRadius), 1.0f);

    // Scale: ticks over the knob's travel, the ends and the centre longer.
    const int ticks = big ? 11 : 7;
    // Kept tight to the cup: the two big knobs stand only 32 px apart.
    const auto tickInner = cupRadius + (big ? 3.5f : 3.0f);
    for (int i = 0; i < ticks; ++i)
    {
        const auto t = (float) i / (float) (ticks - 1);
        const auto angle = rotaryStart + t * (rotaryEnd - rotaryStart);
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const auto length = major ? (big ? 6.0f : 4.5f) : (big ? 3.5f : 2.5f);
        const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
        g.setColour (Palette::lightText.withAlpha (major ? 0.55f : 0.28f));
        g.drawLine ({ centre + direction * tickInner, centre + direction * (tickInner + length) }, big ? 1.5f : 1.25f);
    }

    const auto fontHeight = big ? 12.5f : 10.5f;
    const auto captionTop = place.bounds.getBottom() + (big ? 7.0f : 5.0f);
    drawCentredText (g, place.caption, captionFont (fontHeight),
                     { place.bounds.getX() - 20.0f, captionTop, place.bounds.getWidth() + 40.0f, fontHeight + 2.0f },
                     Palette::lightText.withAlpha (0.82f));
}

void drawMeterWell (juce::Graphics& g)
{
    // The LEDs fill 165 px in the middle of the meter's bounds; the well holds them with an even margin.
    const auto well = juce::Rectangle<float> (meterBounds.getX(), 115.0f, meterBounds.getWidth(), 186.0f);
    juce::Path outline;
    outline.addRoundedRectangle (well, 10.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF121214), well.getTopLeft(),
                                             juce::Colour (0xFF19191C), well.getBottomRight(), false));
    g.fillPath (outline);
    drawInnerShadow (g, outline, { 1, 2 }, 6, 0.85f);
    drawRecessRim (g, outline, well, 1.0f);
}

// A raised plate that carries the controls. Its left and right edges are those of the info and
// advanced panels, which open over it.
void drawFaceplate (juce::Graphics& g)
{
    const juce::Rectangle<float> plate (8.0f, 74.0f, 736.0f, 300.0f);
    juce::Path outline;
    outline.addRoundedRectangle (plate, 14.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 10, { 1, 3 }).drawForPath (g, outline);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF303034), plate.getX(), plate.getY(),
                                             juce::Colour (0xFF232326), plate.getX(), plate.getBottom(), false));
    g.fillPath (outline);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 260.0f, 160.0f,
                                             juce::Colours::black.withAlpha (0.22f), 900.0f, 560.0f, true));
    g.fillPath (outline);
    // Lit top-left edge, shaded bottom-right edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.13f), plate.getX(), plate.getY(),
                                             juce::Colours::white.withAlpha (0.0f), plate.getX() + 120.0f, plate.getBottom(), false));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // A groove that sets the meter apart from the knobs.
    const float x = 580.0f, top = 104.0f, bottom = 344.0f;
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (x - 0.5f, top, 1.0f, bottom - top);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (x + 0.5f, top, 0.5f, bottom - top);
}

juce::Image drawBackground()
{
    juce::Image image (juce::Image::ARGB, windowWidth * artScale, windowHeight * artScale, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) artScale));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2C2C30), 0.0f, topBarHeight,
                                                 juce::Colour (0xFF1F1F22), 0.0f, (float) windowHeight, false));
        g.fillRect (0.0f, 0.0f, (float) windowWidth, (float) windowHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1A1A1D), 0.0f, 0.0f,
                                                 juce::Colour (0xFF151517), 0.0f, topBarHeight, false));
        g.fillRect (0.0f, 0.0f, (float) windowWidth, topBarHeight);
    }
    brush (image, image.getBounds(), 0.022f, 0x5eedba5e);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) artScale));

    // Light from the top left: the faceplate falls off toward its lower corners.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 220.0f, 150.0f,
                                             juce::Colours::black.withAlpha (0.30f), 900.0f, 520.0f, true));
    g.fillRect (0.0f, topBarHeight, (float) windowWidth, (float) windowHeight - topBarHeight);

    // Top bar: its lower edge, the shadow it casts and the lit edge of the faceplate under it.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, topBarHeight,
                                             juce::Colours::transparentBlack, 0.0f, topBarHeight + 10.0f, false));
    g.fillRect (0.0f, topBarHeight, (float) windowWidth, 10.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, topBarHeight - 1.0f, (float) windowWidth, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, topBarHeight, (float) windowWidth, 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.fillRect (0.0f, 0.0f, (float) windowWidth, 0.5f);

    // Logo.
    drawCentredText (g, "Vyx", makeJostFont (38.0f), logoArea.withTrimmedBottom (3.0f), Palette::lightText);
    g.setColour (Palette::accent);
    g.fillRoundedRectangle (logoArea.getCentreX() - 14.0f, 50.0f, 28.0f, 2.5f, 1.25f);

    drawFaceplate (g);
    for (const auto& place : knobPlaces)
        drawKnobSeat (g, place);
    drawMeterWell (g);
    return image;
}

//==============================================================================
// Draws a knob picture the way the knob look-and-feel does: rotated about its centre, scaled to
// fit the bounds and centred in them.
void drawKnobAt (juce::Graphics& g, const juce::Image& knob, juce::Rectangle<float> bounds, float position)
{
    const auto angle = rotaryStart + position * (rotaryEnd - rotaryStart);
    const auto iw = (float) knob.getWidth(), ih = (float) knob.getHeight();
    const auto s = juce::jmin (bounds.getHeight() / ih, bounds.getWidth() / iw);
    g.drawImageTransformed (knob, juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                                      .scaled (s)
                                      .translated (bounds.getX() + (bounds.getWidth() - s * iw) * 0.5f,
                                                   bounds.getY() + (bounds.getHeight() - s * ih) * 0.5f));
}

// The window as a host shows it, with stand-ins for the widgets other parts of the code paint
// (top-bar buttons, preset display, meter LEDs, value texts), to judge the art in place.
juce::Image drawWindowMockup (const juce::Image& background, const std::vector<juce::Image>& knobs, int scale)
{
    juce::Image image (juce::Image::ARGB, windowWidth * scale, windowHeight * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.drawImage (background, { 0.0f, 0.0f, (float) windowWidth, (float) windowHeight }, juce::RectanglePlacement::fillDestination);

    auto button = [&] (juce::Rectangle<float> r, const juce::String& text, juce::Colour fill, juce::Colour ink, float fontHeight) {
        g.setColour (fill);
        g.fillRoundedRectangle (r, 12.0f);
        g.setColour (ink);
        g.setFont (makeMontserratMediumFont (fontHeight));
        g.drawText (text, r, juce::Justification::centred, false);
    };
    g.setColour (Palette::buttonBase);
    g.fillRect (juce::Rectangle<float> (172, 15, 344, 34));
    button ({ 172, 15, 34, 34 }, "<", Palette::buttonBase, Palette::lightText, 18.0f);
    g.setColour (juce::Colour (0xFF232325));
    g.fillRect (juce::Rectangle<float> (206, 15, 276, 34));
    g.setColour (Palette::lightText);
    g.setFont (makeMontserratMediumFont (16.0f));
    g.drawText ("Factory/Default", juce::Rectangle<float> (206, 15, 276, 34), juce::Justification::centred, false);
    button ({ 482, 15, 34, 34 }, ">", Palette::buttonBase, Palette::lightText, 18.0f);
    button ({ 528, 15, 34, 34 }, "A", Palette::accent, juce::Colours::white, 18.0f);
    button ({ 562, 15, 34, 34 }, "B", Palette::buttonBase, Palette::lightText, 18.0f);
    button ({ 608, 15, 34, 34 }, "+", Palette::buttonBase, Palette::lightText, 23.0f);
    button ({ 654, 15, 50, 34 }, "BYP", Palette::buttonBase, Palette::lightText, 18.0f);

    const float positions[] = { 0.42f, 0.68f, 0.5f, 0.5f, 0.33f };
    for (size_t i = 0; i < std::size (knobPlaces); ++i)
    {
        const auto& place = knobPlaces[i];
        size_t lookIndex = 0;
        while (juce::String (knobLooks[lookIndex].key) != place.look)
            ++lookIndex;
        drawKnobAt (g, knobs[lookIndex], place.bounds, positions[i]);
    }
    // Value texts as the knobs draw them while handled.
    g.setColour (juce::Colours::white);
    g.setFont (makeJostFont (26.0f));
    g.drawText ("42.00%", knobPlaces[0].bounds, juce::Justification::centred, false);
    g.drawText ("100.00%", knobPlaces[1].bounds, juce::Justification::centred, false);
    g.setFont (makeMontserratMediumFont (14.0f));
    g.drawText ("-12.50", knobPlaces[4].bounds, juce::Justification::centred, false);
    g.setColour (juce::Colours::black);
    g.drawText ("50%", knobPlaces[2].bounds, juce::Justification::centred, false);

    // The meter's LEDs, laid out as the meter lays them out, lit to about -9 dBFS.
    const float e = 17.0f, d = 1.5f;
    const auto left = meterBounds.getX() + (meterBounds.getWidth() - 2.0f - (2.0f * e + d)) * 0.5f + 1.0f;
    const auto top = meterBounds.getY() + (meterBounds.getHeight() - 2.0f - (8.0f * d + 9.0f * e)) * 0.5f + 1.0f;
    for (int column = 0; column < 2; ++column)
        for (int i = 0; i < 9; ++i)
        {
            const juce::Rectangle<float> led (left + (float) column * (e + d) + 0.08f, top + (e + d) * (float) (8 - i) + 0.08f, e - 0.16f, e - 0.16f);
            g.setColour (Palette::ledOff);
            g.fillEllipse (led);
            const auto lit = i < 5 - column ? 1.0f : (i == 5 - column ? 0.5f : 0.0f);
            if (lit > 0.0f)
            {
                g.setColour ((i < 5 ? Palette::ledLow : (i < 8 ? Palette::ledMid : Palette::ledTop)).withAlpha (lit));
                g.fillEllipse (led);
            }
        }
    return image;
}

// The window with the info and advanced panels open over the art, as glass panels of the painter.
juce::Image drawPanelsMockup (const juce::Image& window)
{
    auto image = window.createCopy();
    juce::Graphics g (image);
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    for (const auto& bounds : { juce::Rectangle<float> (8, 72, 240, 288), juce::Rectangle<float> (504, 72, 240, 296) })
    {
        paintPanel (g, bounds, style);
        for (int i = 0; i < 3; ++i)
        {
            const auto button = juce::Rectangle<float> (bounds.getX() + 56.0f, bounds.getY() + (bounds.getX() < 100 ? 152.0f : 24.0f) + 40.0f * (float) i, 128.0f, 32.0f);
            g.setColour (Palette::buttonBase);
            g.fillRoundedRectangle (button, 12.0f);
            g.setColour (juce::Colours::white);
            g.setFont (makeMontserratMediumFont (14.0f));
            g.drawText (juce::StringArray { "MANUAL", "WEBSITE", "SHORTCUTS" }[i], button, juce::Justification::centred, false);
        }
    }
    return image;
}

// Each knob at three positions on the window's own background colour, at 100 % and 200 %.
juce::Image drawKnobSheet (const std::vector<juce::Image>& knobs, int scale)
{
    const int cell = 140;
    juce::Image image (juce::Image::ARGB, cell * 3 * scale, cell * (int) knobs.size() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.fillAll (juce::Colour (0xFF27272A));
    for (size_t row = 0; row < knobs.size(); ++row)
        for (int column = 0; column < 3; ++column)
        {
            const auto size = knobs[row].getWidth() == 256 ? 128.0f : 64.0f;
            const auto cellBounds = juce::Rectangle<float> ((float) (column * cell), (float) ((int) row * cell), (float) cell, (float) cell);
            drawKnobAt (g, knobs[row], cellBounds.withSizeKeepingCentre (size, size), (float) column * 0.5f);
        }
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vyx_art <folder for the resource PNGs> <folder for the mock-ups>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto resourceFolder = cwd.getChildFile (argv[1]);
    const auto mockupFolder = cwd.getChildFile (argv[2]);
    if (! resourceFolder.createDirectory() || ! mockupFolder.createDirectory())
    {
        std::cerr << "cannot create the output folders\n";
        return 1;
    }

    bool ok = true;
    std::vector<juce::Image> knobs;
    for (const auto& look : knobLooks)
    {
        knobs.push_back (drawKnob (look));
        ok = writePng (knobs.back(), resourceFolder.getChildFile (look.fileName)) && ok;
    }
    const auto background = drawBackground();
    ok = writePng (background, resourceFolder.getChildFile ("VYX_BG.png")) && ok;

    const auto window = drawWindowMockup (background, knobs, 1);
    ok = writePng (window, mockupFolder.getChildFile ("window-100.png")) && ok;
    ok = writePng (drawPanelsMockup (window), mockupFolder.getChildFile ("window-panels-100.png")) && ok;
    ok = writePng (drawWindowMockup (background, knobs, 2), mockupFolder.getChildFile ("window-200.png")) && ok;
    ok = writePng (drawKnobSheet (knobs, 1), mockupFolder.getChildFile ("knobs-100.png")) && ok;
    ok = writePng (drawKnobSheet (knobs, 2), mockupFolder.getChildFile ("knobs-200.png")) && ok;
    return ok ? 0 : 1;
}
