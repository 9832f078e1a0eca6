#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
class Component;
}

// JUCE reads its X connection only when the host's run loop reports the connection readable.
// Any round trip made between two such reports (a repaint's sync, a pointer or focus query)
// reads whatever input has just arrived into Xlib's own queue, and the connection no longer
// reads as readable: a key or click queued that way stays unhandled until some later event
// happens to arrive, which on a quiet screen may be never. This timer looks at that queue and,
// when input waits there, sends the window an empty message of its own, which makes the
// connection readable again so the host hands JUCE its events. The message has a type of its
// own: JUCE keeps None for a window-manager atom the display lacks (WM_PROTOCOLS, WM_TAKE_FOCUS,
// _NET_WM_PING), and would read a message of type None as the window manager's ping or focus
// offer there. Elsewhere than under X11 it does nothing. Message thread only.
class QueuedX11InputWake : private juce::Timer
{
public:
    // The window whose peer receives the wake-up message.
    explicit QueuedX11InputWake (juce::Component& window);
    ~QueuedX11InputWake() override;

    // How often the queue is looked at: a keystroke waits no longer than this.
    static constexpr int intervalMs = 30;

    // The name of the wake's message type.
    static constexpr const char* wakeMessageTypeName = "VYX_QUEUED_INPUT_WAKE";

    QueuedX11InputWake (const QueuedX11InputWake&) = delete;
    QueuedX11InputWake& operator= (const QueuedX11InputWake&) = delete;

private:
    void timerCallback() override;

    juce::Component& window;
    // The wake's message type, interned on the first wake, and the display it belongs to.
    unsigned long wakeType = 0;
    void* wakeTypeDisplay = nullptr;
};
