#pragma once

#include "ui/BarButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace MorDialog
{
// The A/B slot menu opened by a right-click on A or B: the title action (copy the slot to the
// other one), "Copy state", "Paste state" and "Reset to default", as one rounded block of
// menu-item rows. A click runs the row's callback, then afterClick, with which the owner closes
// the menu. The menu holds no A/B logic of its own.
class MorStateMenu : public juce::Component
{
public:
    static constexpr int menuWidth = 160;
    static constexpr int menuHeight = 128;
    static constexpr int rowHeight = 32;

    MorStateMenu (const juce::String& title, bool pasteEnabled,
                  std::function<void()> onTitle, std::function<void()> onCopy, std::function<void()> onPaste,
                  std::function<void()> onReset, std::function<void()> afterClick);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void setupItem (BarButton& button, std::function<void()> callback,
                    bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

    BarButton titleButton;
    BarButton copyButton;
    BarButton pasteButton;
    BarButton resetButton;
    std::function<void()> afterClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorStateMenu)
};
} // namespace MorDialog
