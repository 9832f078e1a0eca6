#pragma once

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

namespace vyxtest
{
// JUCE looks at the window that holds the input focus (its parent chain included) whenever it
// checks its own focus, and that window may belong to another client of the display (the test's
// own connection, a foreign top-level it made) that has just closed it; the X error that follows
// would end this process through Xlib's default handler, which JUCE replaces only in standalone
// apps.
inline int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// Without a window manager (Xvfb in the tests) the X server has never heard of the window-manager
// atoms that JUCE only looks up, never creates, and JUCE then sends atom 0 with its window
// properties and is killed by BadAtom. Interning them first, on a connection held open for the
// whole run (so the server does not reset), lets components go on the desktop as in a host.
class WindowManagerAtoms
{
public:
    explicit WindowManagerAtoms (bool wanted = true)
    {
        if (! wanted || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return;
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        XSetErrorHandler (ignoreXError);
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                            "KWM_WIN_DECORATION", "_WIN_HINTS" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

private:
    Display* display = nullptr;
};
} // namespace vyxtest
