#include "ui/PluxLookAndFeel.h"

#include "ui/EmbeddedFonts.h"

#include "VyxResources.h"

namespace
{
struct KnobPicture
{
    const char* key;
    const char* resourceName;
};

constexpr KnobPicture knobPictures[] = { { "red", "PLUX_Knob_Red_png" },
                                         { "orange", "PLUX_Knob_Orange_png" },
                                         { "black", "PLUX_Knob_Black_png" },
                                         { "white", "PLUX_Knob_White_png" } };

// A picture missing from the resource table or failing to decode gives a null image, and
// sliders of that type are drawn as JUCE's arc.
juce::Image loadKnobPicture (const char* resourceName)
{
    int size = 0;
    const auto* data = VyxResources::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

PluxLookAndFeel::PluxLookAndFeel()
{
    preloadEmbeddedTypefaces();
    for (const auto& picture : knobPictures)
        knobImages[picture.key] = loadKnobPicture (picture.resourceName);
}

PluxLookAndFeel::~PluxLookAndFeel()
{
    knobImages.clear();
}

juce::Typeface::Ptr PluxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadEmbeddedTypefaces();
    if (auto typeface = chooseEmbeddedTypeface (font))
        return typeface;
    return getMontserratMediumTypeface();
}

void PluxLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    const auto type = slider.getProperties()["knob_type"].toString();
    const auto found = knobImages.find (type);
    if (found == knobImages.end() || ! found->second.isValid() || found->second.getWidth() < 1
        || found->second.getHeight() < 1)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                                rotaryEndAngle, slider);
        return;
    }

    if (g.getClipBounds().isEmpty())
        return;

    // The knob fills the slider's whole bounds, whatever area the slider hands in.
    const auto& image = found->second;
    const auto iw = (float) image.getWidth();
    const auto ih = (float) image.getHeight();
    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto scale = juce::jmin (h / ih, w / iw);

    const auto transform = juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                               .scaled (scale)
                               .translated ((w - scale * iw) * 0.5f, (h - scale * ih) * 0.5f);
    g.drawImageTransformed (image, transform, false);
}
