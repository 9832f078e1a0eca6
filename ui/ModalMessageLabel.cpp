/*
 * Lays the label's text out as one centred, character-wrapped TextLayout in a column narrower than
 * the component by rightMargin, and keeps the scroll bar's range at the laid-out height plus 4.
 * The text is shown centred when it fits and shifted up by the scroll position when it does not.
 * resized rebuilds the cached layout that paint draws, so every change of text, colour or size
 * goes through resized before the repaint.
 */
#include "ui/ModalMessageLabel.h"

namespace Morvane::ui
{
namespace
{
// Serves as the height limit for layouts, so the text is never cut short and the measured height
// is all that it needs.
constexpr float unlimitedHeight = 10000000.0f;
} // namespace

ModalMessageLabel::ModalMessageLabel() : juce::Label ({}, {})
{
    setEditable (false, false, false);
    addChildComponent (scrollBar);
    scrollBar.setAutoHide (true);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffffu));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0x00000000u));
    scrollBar.setSingleStepSize (20.0);
    scrollBar.addListener (this);
}

ModalMessageLabel::~ModalMessageLabel()
{
    scrollBar.removeListener (this);
}

// Clamped to 1 so a component narrower than the margin still lays out: width 10 gives a 1 px
// column, not a negative one.
float ModalMessageLabel::layoutWidthFor (int width)
{
    return static_cast<float> (juce::jmax (width - rightMargin, 1));
}

juce::AttributedString ModalMessageLabel::buildAttributedString() const
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setLineSpacing (0.0f);
    text.setWordWrap (juce::AttributedString::byChar);
    text.append (getText(), getFont(), findColour (juce::Label::textColourId));
    return text;
}

int ModalMessageLabel::getIdealHeight (int width) const
{
    juce::TextLayout measured;
    measured.createLayout (buildAttributedString(), layoutWidthFor (width), unlimitedHeight);
    // The 4 matches the padding that resized adds to the scroll range: a layout 57.2 px tall gives
    // 58 + 4 = 62.
    return static_cast<int> (std::ceil (measured.getHeight())) + 4;
}

void ModalMessageLabel::resized()
{
    layout.createLayout (buildAttributedString(), layoutWidthFor (getWidth()), unlimitedHeight);
    const auto textHeight = static_cast<double> (layout.getHeight());
    const auto height = static_cast<double> (getHeight());

    scrollBar.setBounds (getWidth() - scrollBarWidth, 0, scrollBarWidth, getHeight());
    // The upper limit is never below the visible height, so the bar's range can always hold it:
    // text 300 px in 200 px gives limits 0 to 304 with 200 shown, and the bar appears.
    scrollBar.setRangeLimits (0.0, juce::jmax (textHeight + 4.0, height));
    // Keeps the current scroll start while the visible size follows the new height.
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), height);
    scrollBar.setVisible (textHeight + 4.0 > height);
}

void ModalMessageLabel::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, 0, juce::jmax (getWidth() - rightMargin, 0), getHeight());

    const auto textHeight = layout.getHeight();
    // Scrolled text moves up by the range start; text that fits is centred, and the max keeps its
    // top from going above the component.
    const auto y = scrollBar.isVisible() ? -static_cast<float> (scrollBar.getCurrentRangeStart())
                                         : juce::jmax ((static_cast<float> (getHeight()) - textHeight) * 0.5f, 0.0f);
    layout.draw (g, { 0.0f, y, layoutWidthFor (getWidth()), textHeight });
}

void ModalMessageLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Swallowed when nothing scrolls, so the wheel never reaches what lies behind the dialog.
    if (! scrollBar.isVisible())
        return;

    // Pixels per unit of wheel delta; a positive deltaY lowers the range start, which shows
    // earlier text.
    const auto step = wheel.isSmooth ? 512.0 : 140.0;
    scrollBar.setCurrentRangeStart (scrollBar.getCurrentRangeStart() - static_cast<double> (wheel.deltaY) * step);
}

void ModalMessageLabel::colourChanged()
{
    // The text colour is baked into the attributed string, so the layout must be rebuilt before it
    // shows.
    resized();
    repaint();
}

void ModalMessageLabel::textWasChanged()
{
    // New text always starts scrolled to the top.
    scrollBar.setCurrentRange (0.0, scrollBar.getCurrentRangeSize());
    resized();
    repaint();
}

void ModalMessageLabel::scrollBarMoved (juce::ScrollBar*, double)
{
    repaint();
}
} // namespace Morvane::ui
