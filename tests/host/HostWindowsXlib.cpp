#include "HostWindows.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace HostWindows
{
namespace
{
Display* display = nullptr;

int logError (Display* on, XErrorEvent* error)
{
    std::printf ("error on=%s request=%d code=%d\n", on == display ? "host" : "other",
                 (int) error->request_code, (int) error->error_code);
    std::fflush (stdout);
    return 0;
}
} // namespace

bool open()
{
    display = XOpenDisplay (nullptr);
    return display != nullptr;
}

void logErrors()
{
    XSetErrorHandler (logError);
}

Window createShown()
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 450, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}

bool showsChild (Window parent)
{
    XSync (display, False);
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return false;
    bool shows = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            shows = true;
    }
    if (children != nullptr)
        XFree (children);
    return shows;
}

void destroy (Window window)
{
    XDestroyWindow (display, window);
    XSync (display, False);
}

void failOnHostConnection()
{
    const auto gone = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (display, gone);
    XDestroyWindow (display, gone);
    XSync (display, False);
}

void sync()
{
    XSync (display, False);
}
} // namespace HostWindows
