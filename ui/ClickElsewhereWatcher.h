#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace MorUI
{
// Tells its owner of a mouse press anywhere outside a component, in any window this module
// shows: what a modal component learns through JUCE's modal state, without that state, which
// is one for the whole process and so shared by every plug-in instance a host keeps in it.
// The press being handled while the watcher is made (the one that opened the component) is
// not reported. The press reaches whatever it landed on as usual; the report comes after.
class ClickElsewhereWatcher : private juce::MouseListener
{
public:
    ClickElsewhereWatcher (juce::Component& watched, std::function<void (const juce::MouseEvent&)> onClickElsewhere);
    ~ClickElsewhereWatcher() override;

private:
    void mouseDown (const juce::MouseEvent& e) override;

    juce::Component::SafePointer<juce::Component> watched;
    std::function<void (const juce::MouseEvent&)> onClickElsewhere;
    int openingClick;

    JUCE_DECLARE_NON_COPYABLE (ClickElsewhereWatcher)
};
} // namespace MorUI
