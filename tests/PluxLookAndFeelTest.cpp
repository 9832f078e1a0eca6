/*
 * Paints sliders through PluxLookAndFeel into off-screen images and checks them pixel for pixel
 * against knob pictures from the resource table, drawn under hand-built transforms. It also checks
 * the fallback to JUCE's own drawing and the typeface lookup. Each picture test builds a rotary
 * slider set up as the editor does and paints it with one look-and-feel. A last test lays every
 * knob type out on a sheet and saves it as a screenshot to look at.
 */
#include "support/Screenshots.h"
#include "ui/EmbeddedFonts.h"
#include "ui/InteractiveSlider.h"
#include "ui/PluxLookAndFeel.h"

#include "VyxResources.h"

#include <gtest/gtest.h>

namespace
{
// Rotary range from 1.2π to 2.8π, a sweep of 1.6π; the expected transforms below take their angles
// from these same constants, so changing them moves both sides.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

juce::Image embeddedPicture (const char* resourceName)
{
    int size = 0;
    const auto* data = VyxResources::getNamedResource (resourceName, size);
    // A missing resource gives an invalid image rather than a crash, and the picture test catches
    // it with isValid.
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// A rotary slider as the editor sets its knobs up, painted on its own into a transparent image.
juce::Image paintSlider (juce::LookAndFeel& lookAndFeel, int width, int height, double position,
                         const juce::var& knobType)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setRange (0.0, 1.0);
    slider.setValue (position, juce::dontSendNotification);
    // A void type leaves the property unset, so the fallback test also covers a slider with no
    // knob_type at all.
    if (! knobType.isVoid())
        slider.getProperties().set ("knob_type", knobType);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, width, height);

    // Cleared to transparent so only painted pixels carry alpha, which opaqueBounds relies on.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
    }
    // Detached before returning so the slider no longer points at the caller's look-and-feel when
    // it is destroyed.
    slider.setLookAndFeel (nullptr);
    return image;
}

juce::Image drawTransformed (const juce::Image& picture, int width, int height, const juce::AffineTransform& t)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.drawImageTransformed (picture, t, false);
    return image;
}

// Exact colour match with no tolerance, so an expected picture must be drawn by the same renderer
// with the same transform; images of different size never match.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

// Smallest rectangle holding every pixel with non-zero alpha; an all-transparent image gives an
// empty rectangle.
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}
} // namespace

TEST (PluxLookAndFeel, KnobPictureFillsTheSliderTurnedToItsValue)
{
    PluxLookAndFeel lookAndFeel;
    const auto red = embeddedPicture ("PLUX_Knob_Red_png");
    const auto white = embeddedPicture ("PLUX_Knob_White_png");
    ASSERT_TRUE (red.isValid() && white.isValid()) << "the knob pictures are in the resource table";
    ASSERT_EQ (red.getBounds(), juce::Rectangle<int> (256, 256));
    ASSERT_EQ (white.getBounds(), juce::Rectangle<int> (128, 128));

    // 128 x 64, red: the 256 x 256 picture at a quarter, 64 px high, in the horizontal middle.
    for (const auto position : { 0.0, 0.5, 1.0 })
    {
        const auto angle = startAngle + (float) position * (endAngle - startAngle);
        // Rotates about the picture's centre (128, 128), scales 256 px down to 64 px, then shifts
        // right by (128 - 64) / 2 = 32 to centre it horizontally; at position 0.5 the angle is
        // 1.2π + 0.8π = 2π.
        const auto expected = drawTransformed (
            red, 128, 64, juce::AffineTransform::rotation (angle, 128.0f, 128.0f).scaled (0.25f).translated (32.0f, 0.0f));
        const auto painted = paintSlider (lookAndFeel, 128, 64, position, "red");
        EXPECT_TRUE (samePixels (painted, expected)) << "at " << position;
        // No painted pixel may fall outside the centred 64 x 64 square.
        EXPECT_TRUE (juce::Rectangle<int> (32, 0, 64, 64).contains (opaqueBounds (painted))) << "at " << position;
    }

    // White at 0.5: turned to the middle of the rotary range, scaled to fit a 64 x 100 slider and centred.
    const auto middle = startAngle + 0.5f * (endAngle - startAngle);
    // The 128 px picture scaled by 0.5 becomes 64 px and fills the width; vertically it is centred
    // by (100 - 64) / 2 = 18.
    const auto expected = drawTransformed (
        white, 64, 100, juce::AffineTransform::rotation (middle, 64.0f, 64.0f).scaled (0.5f).translated (0.0f, 18.0f));
    EXPECT_TRUE (samePixels (paintSlider (lookAndFeel, 64, 100, 0.5, "white"), expected));
}

TEST (PluxLookAndFeel, UnknownWrongCaseOrMissingKnobTypeDrawsJuceArc)
{
    PluxLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 plain;
    // Matching is exact and case-sensitive: a capitalised, unknown, space-padded, missing or
    // numeric type must paint exactly as LookAndFeel_V4 does.
    for (const auto& type : { juce::var ("Red"), juce::var ("green"), juce::var ("RED "), juce::var(), juce::var (3) })
        EXPECT_TRUE (samePixels (paintSlider (lookAndFeel, 80, 80, 0.3, type), paintSlider (plain, 80, 80, 0.3, type)))
            << type.toString();
    // Shows the comparison can tell the two drawings apart, so the passes above carry weight.
    EXPECT_FALSE (samePixels (paintSlider (lookAndFeel, 80, 80, 0.3, "red"), paintSlider (plain, 80, 80, 0.3, "red")));
}

TEST (PluxLookAndFeel, EveryFontResolvesToAnEmbeddedTypeface)
{
    PluxLookAndFeel lookAndFeel;
    // A family that is not embedded, and the default font, resolve to Montserrat Medium; the check
    // compares typeface pointers.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain)),
               getMontserratMediumTypeface());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f)), getMontserratMediumTypeface());
    // Bold Montserrat gets its own face, while plain Jost resolves to the Black face.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Montserrat", 12.0f, juce::Font::bold)),
               getMontserratBoldTypeface());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Jost", 12.0f, juce::Font::plain)), getJostBlackTypeface());
}

//==============================================================================
// Every knob type at its minimum, middle and maximum, with the value text the editor shows.
TEST (PluxLookAndFeel, KnobSheetScreenshot)
{
    PluxLookAndFeel lookAndFeel;

    struct Knob
    {
        const char* type;
        int size;
        float fontHeight;
        juce::Colour textColour;
        bool integer, percent;
        const char* suffix;
        double lo, hi;
    };
    // One row of the sheet per type: size is the slider's square edge, and lo and hi are its
    // range; black spans -24 to 24 and shows no percent.
    const Knob knobs[] = {
        { "red", 128, 26.0f, juce::Colours::white, false, true, "", 0.0, 1.0 },
        { "orange", 128, 26.0f, juce::Colours::white, false, true, "", 0.0, 1.0 },
        { "black", 64, 14.0f, juce::Colours::white, false, false, "", -24.0, 24.0 },
        { "white", 64, 14.0f, juce::Colours::black, true, true, "%", 0.0, 1.0 },
    };

    // Each cell is 144 px, wider than the largest knob, so a 128 px knob sits 8 px in from each
    // edge.
    constexpr int cell = 144;
    juce::Component sheet;
    sheet.setSize (cell * 3, cell * 4);
    sheet.setLookAndFeel (&lookAndFeel);
    std::vector<std::unique_ptr<InteractiveSlider>> sliders;

    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const auto& k = knobs[row];
            auto& knob = *sliders.emplace_back (std::make_unique<InteractiveSlider>());
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.getProperties().set ("knob_type", k.type);
            knob.getProperties().set ("integerDisplay", k.integer);
            knob.getProperties().set ("percentDisplay", k.percent);
            knob.setTextValueSuffix (k.suffix);
            knob.setRange (k.lo, k.hi);
            // Columns 0, 1 and 2 put the value at lo, the middle and hi; for black that is -24, 0
            // and 24.
            knob.setValue (k.lo + 0.5 * column * (k.hi - k.lo), juce::dontSendNotification);
            knob.setValueFontHeight (k.fontHeight);
            knob.setColour (juce::Slider::textBoxTextColourId, k.textColour);
            sheet.addAndMakeVisible (knob);
            // Centred in its cell: a 64 px knob in column 1, row 2 starts at (144 + 40, 288 + 40).
            knob.setBounds (column * cell + (cell - k.size) / 2, row * cell + (cell - k.size) / 2, k.size, k.size);

            // Handled once, so the value text shows as it does while the knob is held.
            const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 1.0f, 1.0f },
                                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &knob, &knob,
                                          juce::Time(), { 1.0f, 1.0f }, juce::Time(), 1, false);
            knob.mouseDown (press);
            // The screenshot shows value text only if the press made it fully opaque.
            ASSERT_EQ (knob.getValueTextAlpha(), 1.0f);
        }
    }

    juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    {
        juce::Graphics g (image);
        // A dark fill, so both the white and the black value texts stay readable.
        g.fillAll (juce::Colour (0xff2d2d2d));
        sheet.paintEntireComponent (g, false);
    }
    // Each press is answered with a release before the sheet and sliders go away.
    for (auto& knob : sliders)
        knob->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), { 1.0f, 1.0f }, {}, 1.0f, 0, 0, 0, 0,
                         knob.get(), knob.get(), juce::Time(), { 1.0f, 1.0f }, juce::Time(), 1, false });
    sheet.setLookAndFeel (nullptr);

    // Passes when the image has been written to a file.
    EXPECT_TRUE (vyxtest::saveScreenshot (image, "knobs").existsAsFile());
}
