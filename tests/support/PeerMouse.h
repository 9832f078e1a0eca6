#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyxtest
{
// Mouse input delivered through a window's peer, so hit-testing, mouse listeners and the
// component's own handlers run as they do for a real mouse.
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& window) : top (window) {}

    // A position given in the coordinates of any component inside the window.
    juce::Point<float> inWindow (juce::Component& c, juce::Point<int> local) const
    {
        return top.getLocalPoint (&c, local).toFloat();
    }

    void move (juce::Point<float> p) { send (p, juce::ModifierKeys()); }
    void press (juce::Point<float> p, bool right = false)
    {
        send (p, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
    }
    void release (juce::Point<float> p) { send (p, juce::ModifierKeys()); }

    void click (juce::Point<float> p, bool right = false)
    {
        move (p);
        press (p, right);
        release (p);
        runMessageLoopFor (1);
    }

    // Centre of a component inside the window.
    void click (juce::Component& c, bool right = false) { click (inWindow (c, c.getLocalBounds().getCentre()), right); }

    void wheel (juce::Point<float> p, float deltaY, bool smooth)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = false;
        if (auto* peer = top.getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, juce::Time::currentTimeMillis(), details);
    }

private:
    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::Component& top;
};
} // namespace vyxtest
