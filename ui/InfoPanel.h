#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A plain panel in the interface's dark glass look; the window uses one each for the info, the
// advanced and the hidden options and puts its own children on them.
class InfoPanel : public juce::Component
{
public:
    InfoPanel() = default;

    void paint (juce::Graphics&) override;

    static constexpr float cornerRadius = 12.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
