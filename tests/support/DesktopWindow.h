#pragma once

#include "support/JuceXConnection.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyxtest
{
// Puts a component on the desktop (the tests run under Xvfb) as a real window with a peer,
// brings it to front with keyboard focus and waits until it is showing and JUCE has handled the
// X server's answer to the focus request. Fades, focus and hit-testing through the peer only
// behave as in a host once this is done: a FocusIn left in Xlib's queue and handled later, in
// the middle of a test, hands the keyboard focus back to whatever had it when the test last
// took the window's focus away.
// Removes the window again when it goes out of scope.
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& c) : component (c)
    {
        component.setVisible (true);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.toFront (true);
        runMessageLoopUntil ([this] { return component.isShowing() && component.getPeer() != nullptr; });
        component.grabKeyboardFocus();
        handleEventsOnJuceConnection();
        drainPostedMessages();
    }

    ~DesktopWindow()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
    }

    juce::ComponentPeer* peer() const { return component.getPeer(); }

    DesktopWindow (const DesktopWindow&) = delete;
    DesktopWindow& operator= (const DesktopWindow&) = delete;

private:
    juce::Component& component;
};
} // namespace vyxtest
