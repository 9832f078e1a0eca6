#include "ui/InteractiveSlider.h"
#include "ui/PluxLookAndFeel.h"

#include <benchmark/benchmark.h>

// One paint of a knob with its value text showing, as while it is dragged: the picture turned
// and scaled by the look-and-feel, then the text. Range(0) picks the knob type.
static void knobPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    static const char* const types[] = { "red", "orange", "black", "white" };
    const auto* type = types[state.range (0)];
    const int size = state.range (0) < 2 ? 128 : 64;

    PluxLookAndFeel lookAndFeel;
    InteractiveSlider knob;
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.getProperties().set ("knob_type", type);
    knob.getProperties().set ("percentDisplay", true);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.37, juce::dontSendNotification);
    knob.setValueFontHeight (size > 64 ? 26.0f : 14.0f);
    knob.setBounds (0, 0, size, size);
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                  1.0f, 0, 0, 0, 0, &knob, &knob, juce::Time(), {}, juce::Time(), 1, false);
    knob.mouseDown (press);

    juce::Image image (juce::Image::ARGB, size, size, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (size / 2, size / 2));
    }

    knob.mouseUp (press);
    knob.setLookAndFeel (nullptr);
    state.SetLabel (type);
}
BENCHMARK (knobPaint)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
