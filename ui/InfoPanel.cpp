/*
 * Paints the panel's rounded background through the shared panel painter, with this class's corner
 * radius.
 */
#include "ui/InfoPanel.h"

#include "ui/PanelPainter.h"

void InfoPanel::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = cornerRadius;
    paintPanel (g, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()), style);
}
