// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/QueuedX11InputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

QueuedX11InputWake::QueuedX11InputWake (juce::Component& windowToWake) : window (windowToWake)
{
   #if JUCE_LINUX || JUCE_BSD
    startTimer (intervalMs);
   #endif
}

QueuedX11InputWake::~QueuedX11InputWake()
{
    stopTimer();
}

void QueuedX11InputWake::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Events can also wait one step earlier, read by XCB (which carries Xlib's traffic) along
    // with a reply but not yet handed to Xlib. QueuedAfterReading moves those over too, and
    // reads the connection without blocking; it sends no request.
    if (x->xEventsQueued (display, QueuedAfterReading) == 0)
        return;

    if (wakeTypeDisplay != display)
    {
        wakeType = x->xInternAtom (display, wakeMessageTypeName, False);
        wakeTypeDisplay = display;
    }

    // A client message of a type JUCE does not know: it arrives, wakes the run loop and is ignored.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) peer->getNativeHandle();
    wake.xclient.message_type = (Atom) wakeType;
    wake.xclient.format = 32;
    x->xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush (display);
   #endif
}
