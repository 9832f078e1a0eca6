#include "ui/DialogLookAndFeels.h"

#include "ui/EmbeddedFonts.h"

namespace
{
constexpr float dialogCornerSize = 12.0f;
} // namespace

juce::Typeface::Ptr MorGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = chooseEmbeddedTypeface (font))
        return typeface;
    return getMontserratMediumTypeface();
}

void MorDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The field's own colour wins over the look-and-feel's.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), dialogCornerSize);
}

void MorDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, static_cast<float> (width - 1), static_cast<float> (height - 1), dialogCornerSize);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void MorDialogLookAndFeel::drawBarButtonFocusMark (juce::Graphics& g, BarButton&, const juce::Path& ring)
{
    // The white ring of the focused name field, so focus looks alike on every control of a dialog,
    // with a soft pink rim inside it that ties it to the buttons' hover tint.
    g.setColour (juce::Colour (0xffd368acu).withAlpha (0.55f));
    g.strokePath (ring, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white);
    g.strokePath (ring, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

namespace MorDialog
{
void MorDialogTextEditor::returnPressed()
{
    if (returnHook)
        returnHook();
    else
        juce::TextEditor::returnPressed();
}
} // namespace MorDialog
