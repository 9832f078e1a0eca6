#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The look-and-feel the editor installs on itself: rotary sliders are drawn as one of the
// embedded knob pictures, chosen by the slider's "knob_type" property and turned to its value;
// every font resolves to one of the embedded typefaces. Everything else is LookAndFeel_V4's.
class PluxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PluxLookAndFeel();
    ~PluxLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    // Keyed by the exact "knob_type" value; a picture that failed to decode is kept as a null image.
    std::map<juce::String, juce::Image> knobImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluxLookAndFeel)
};
