#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Morvane::ui
{
// A dialog's message: centred, wrapped text, centred vertically when it fits and scrolled with
// a slim bar when it does not. Dialogs size themselves to getIdealHeight.
class ModalMessageLabel : public juce::Label,
                          public juce::ScrollBar::Listener
{
public:
    // The text column leaves a 10 px scroll bar and a 4 px gap at the right edge.
    static constexpr int scrollBarWidth = 10;
    static constexpr int rightMargin = 14;

    ModalMessageLabel();
    ~ModalMessageLabel() override;

    // The height the text needs at this width: the laid-out height rounded up, plus 4.
    int getIdealHeight (int width) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void colourChanged() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    const juce::ScrollBar& getScrollBar() const noexcept { return scrollBar; }

protected:
    void textWasChanged() override;

private:
    juce::AttributedString buildAttributedString() const;
    static float layoutWidthFor (int width);

    juce::TextLayout layout;
    juce::ScrollBar scrollBar { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalMessageLabel)
};
} // namespace Morvane::ui
