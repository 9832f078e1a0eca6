/*
 * Implements the host's windows over Xlib on one Display that open() sets up and every other
 * function needs. Most calls end with XSync, so the server has handled the request and any error
 * has reached the error handler before the call returns. The handlers that logErrors and
 * logIOErrors install serve the whole process. For that reason they compare the Display they are
 * given with the host's own, to tell the host's connection from any other.
 */
#include "HostWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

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
    // Xlib ignores the handler's return value; returning lets the process go on after the error.
    return 0;
}

int logIOError (Display* on)
{
    std::printf ("io error on=%s thread=%s\n", on == display ? "host" : "other", currentThread());
    std::fflush (stdout);
    // After this handler returns, Xlib ends the process itself, so the host never gets past a lost
    // connection.
    return 0;
}
} // namespace

int connectionNumber() { return display != nullptr ? ConnectionNumber (display) : -1; }

bool logIOErrors()
{
    XSetIOErrorHandler (logIOError);
    return true;
}

void readUntilConnectionLost()
{
    // XNextEvent blocks until an event arrives. On a lost connection Xlib's IO error handling
    // exits, so the loop has no way out.
    for (XEvent event;;)
        XNextEvent (display, &event);
}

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

Window shownChild (Window parent)
{
    XSync (display, False);
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    // A zero result, for example when the parent no longer exists, means there is no child and
    // nothing to free.
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // If several children are viewable, the last one listed wins.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

Size sizeOf (Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

void resize (Window window, Size size)
{
    // Sizes below 1 are raised to 1, since X refuses a zero width or height.
    XResizeWindow (display, window, (unsigned) std::max (1, size.width), (unsigned) std::max (1, size.height));
    XSync (display, False);
}

void move (Window window, int x, int y)
{
    XMoveWindow (display, window, x, y);
    XSync (display, False);
}

Size screenSize()
{
    const auto screen = DefaultScreen (display);
    return { DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

bool click (int x, int y)
{
    // The pointer is moved first so that the press and release of button 1 land on whatever window
    // lies under that point.
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

std::vector<unsigned char> picture (Window window, Size size)
{
    std::vector<unsigned char> rgb;
    if (window == 0 || size.width <= 0 || size.height <= 0)
        return rgb;
    // Returns null where the server cannot read that area of the window.
    auto* image = XGetImage (display, window, 0, 0, (unsigned) size.width, (unsigned) size.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return rgb;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            // Bits 16 to 23, 8 to 15 and 0 to 7 are taken as red, green and blue; a pixel of
            // 0x336699 gives the bytes 0x33, 0x66 and 0x99.
            rgb.insert (rgb.end(), { (unsigned char) (pixel >> 16), (unsigned char) (pixel >> 8), (unsigned char) pixel });
        }
    XDestroyImage (image);
    return rgb;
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
    // Destroying the same window a second time makes the server send an error, which XSync makes
    // arrive before the function returns.
    XDestroyWindow (display, gone);
    XSync (display, False);
}

void sync()
{
    XSync (display, False);
}
} // namespace HostWindows
