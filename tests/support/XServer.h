#pragma once

// Include after gtest and JUCE: X11 defines macros (None, Status) that clash with their names.

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace vyxtest
{
// The test's own connection to the X server: it reads back what the server shows and sends
// input through the XTest extension, as a user's mouse and keyboard would arrive.
class XServer
{
public:
    XServer() : display (XOpenDisplay (nullptr)) {}
    ~XServer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The connection itself, as a host's own traffic with the server goes over one of its own.
    Display* connection() const { return display; }

    // The window's pixels as the server composes them, child windows (the plug-in's own) included.
    juce::Image grab (juce::ComponentPeer& peer, int width, int height)
    {
        return grab ((Window) (juce::pointer_sized_int) peer.getNativeHandle(), { width, height });
    }

    // The pixels of an area of a window (in its own coordinates), windows inside it included.
    // The area must lie on the screen and inside every ancestor of the window: the server
    // refuses to read a part that a parent clips away.
    juce::Image grab (Window window, juce::Rectangle<int> area)
    {
        XSync (display, False);
        auto* xImage = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                  (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (xImage == nullptr)
            return {};
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (xImage, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                               (juce::uint8) (p & 0xff)));
                }
        }
        XDestroyImage (xImage);
        return image;
    }

    // Where the server has the peer's window on the screen now.
    juce::Point<int> screenPositionOf (juce::ComponentPeer& peer)
    {
        return screenPositionOf ((Window) (juce::pointer_sized_int) peer.getNativeHandle());
    }

    juce::Point<int> screenPositionOf (Window window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y };
    }

    // The peer's window is mapped and so are all its ancestors: it shows on the screen.
    bool isViewable (juce::ComponentPeer& peer) { return isViewable ((Window) (juce::pointer_sized_int) peer.getNativeHandle()); }

    // The plug-in's own window shows inside the host's window that embeds it: the host maps it
    // some time after its own window, and input can only reach it once it shows.
    bool showsEmbeddedWindow (juce::ComponentPeer& hostPeer) { return embeddedWindowOf (hostPeer) != 0; }

    // The plug-in's own window inside the host's window that embeds it; 0 while none shows.
    Window embeddedWindowOf (juce::ComponentPeer& hostPeer)
    {
        XSync (display, False);
        for (const auto embedder : childrenOf ((Window) (juce::pointer_sized_int) hostPeer.getNativeHandle()))
            for (const auto plugin : childrenOf (embedder))
                if (isViewable (plugin))
                    return plugin;
        return 0;
    }

    // Draws over an area of another program's window, then has the server tell that program the
    // area needs drawing again, as it does when a window that covered the area goes away. The
    // program reads that after every event the server sent it before.
    void drawOverAndExpose (Window window, juce::Rectangle<int> area)
    {
        auto gc = XCreateGC (display, window, 0, nullptr);
        XSetForeground (display, gc, 0xff00ff);
        XFillRectangle (display, window, gc, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight());
        XFreeGC (display, gc);
        XClearArea (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), True);
        XSync (display, False);
    }

    // Returns once the server has handled every request sent so far: input sent before has
    // reached the windows it went to.
    void sync() { XSync (display, False); }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
    }

    // Button 1 is the left button, 3 the right one; two clicks at once make a double-click.
    void click (juce::Point<int> screen, unsigned int button = 1, int clicks = 1)
    {
        moveTo (screen);
        for (int i = 0; i < clicks; ++i)
        {
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
        }
        XFlush (display);
    }

    // Wheel notches at a point: button 4 scrolls up, 5 down.
    void wheel (juce::Point<int> screen, int notchesDown)
    {
        moveTo (screen);
        const unsigned int button = notchesDown > 0 ? 5 : 4;
        for (int i = 0; i < std::abs (notchesDown); ++i)
        {
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
        }
        XFlush (display);
    }

    void type (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }

    // A key pressed while a modifier key (XK_Shift_L, XK_Control_L) is held.
    void typeWith (KeySym modifier, KeySym key)
    {
        const auto held = XKeysymToKeycode (display, modifier);
        XTestFakeKeyEvent (display, held, True, CurrentTime);
        type (key);
        XTestFakeKeyEvent (display, held, False, CurrentTime);
        XFlush (display);
    }

    // A top-level window of another program, as a host's own window is: the plug-in's window
    // can be put inside it, and it can take the input focus back, as Ardour's window does.
    Window createTopLevel (int width, int height)
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width,
                                                 (unsigned) height, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        return window;
    }

    // The focus window GTK keeps in each of its top-level windows (an unseen 1 x 1 child): GTK
    // gives it the input focus when the window manager offers the window the focus, and the
    // program's own key bindings read the keys it gets. Its key presses are read back with
    // keyPressesAt.
    Window createFocusWindow (Window topLevel)
    {
        XSetWindowAttributes attributes {};
        attributes.event_mask = KeyPressMask;
        const auto window = XCreateWindow (display, topLevel, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                           CWEventMask, &attributes);
        XMapWindow (display, window);
        XSync (display, False);
        return window;
    }

    // A window of the host's own inside one of its windows, placed in the parent's coordinates and
    // stacked over its siblings: a pane that clips what it holds, or (white, and reading the
    // presses and key presses that reach it) the window a toolkit makes for a text field.
    Window createChild (Window parent, juce::Rectangle<int> bounds, bool readsInput = false)
    {
        XSetWindowAttributes attributes {};
        attributes.event_mask = readsInput ? KeyPressMask | ButtonPressMask : NoEventMask;
        attributes.background_pixel = readsInput ? WhitePixel (display, DefaultScreen (display)) : BlackPixel (display, DefaultScreen (display));
        const auto window = XCreateWindow (display, parent, bounds.getX(), bounds.getY(), (unsigned) bounds.getWidth(),
                                           (unsigned) bounds.getHeight(), 0, CopyFromParent, InputOutput, CopyFromParent,
                                           CWEventMask | CWBackPixel, &attributes);
        XMapRaised (display, window);
        XSync (display, False);
        return window;
    }

    // The time of the last button press that reached the window since the last call; 0 for none.
    Time lastPressAt (Window window)
    {
        XSync (display, False);
        Time time = 0;
        XEvent event;
        while (XCheckWindowEvent (display, window, ButtonPressMask, &event))
            time = event.xbutton.time;
        return time;
    }

    // How many key presses reached the window since the last call.
    int keyPressesAt (Window window)
    {
        XSync (display, False);
        int presses = 0;
        XEvent event;
        while (XCheckWindowEvent (display, window, KeyPressMask, &event))
            ++presses;
        return presses;
    }

    void destroyWindow (Window window)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    // A toolkit answering a click asks for the focus with the click's time; CurrentTime is now.
    void focus (Window window, Time time = CurrentTime)
    {
        XSetInputFocus (display, window, RevertToParent, time);
        XSync (display, False);
    }

    Window focusedWindow()
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused;
    }

    // True once the server sends key presses to a window inside the peer's (the plug-in's own):
    // keys typed before that, or while the host's window itself holds the focus, go elsewhere.
    bool hasKeyboardFocusInside (juce::ComponentPeer& peer)
    {
        XSync (display, False);
        const auto window = (Window) (juce::pointer_sized_int) peer.getNativeHandle();
        auto focus = focusedWindow();
        if (focus == window)
            return false;
        while (focus != 0 && focus != PointerRoot)
        {
            if (focus == window)
                return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree (children);
            if (parent == root)
                return false;
            focus = parent;
        }
        return false;
    }

private:
    bool isViewable (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    std::vector<Window> childrenOf (Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return {};
        std::vector<Window> result (children, children + count);
        if (children != nullptr)
            XFree (children);
        return result;
    }

    Display* display;
};

// Share of pixels whose colour differs by more than a small tolerance, inside an area.
inline double differingShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    if (area.isEmpty())
        area = a.getBounds();
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8
                || std::abs (p.getBlue() - q.getBlue()) > 8)
                ++differing;
        }
    return differing / (double) (area.getWidth() * area.getHeight());
}
} // namespace vyxtest
