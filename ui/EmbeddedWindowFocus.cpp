// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/EmbeddedWindowFocus.h"

namespace MorUI
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The window's parent, or 0 at the root (or when the server no longer knows the window).
::Window parentOf (::Display* display, ::Window w)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x->xQueryTree (display, w, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        x->xFree (children);
    return parent == root ? 0 : parent;
}

// The window itself and its ancestors below the root, innermost first; the last is the
// top-level window (a window manager's frame where one reparents).
juce::Array<::Window> windowAndAncestors (::Display* display, ::Window w)
{
    juce::Array<::Window> chain;
    for (; w != 0 && chain.size() < 64; w = parentOf (display, w))
        chain.add (w);
    return chain;
}
} // namespace
#endif

bool hostTookFocusFromUnderPointer (const juce::Component& c)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = c.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return false;

    const auto own = (::Window) peer->getNativeHandle();
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    ::Window focus = 0;
    int revertTo = 0;
    x->xGetInputFocus (display, &focus, &revertTo);
    if (focus == None || focus == PointerRoot)
        return false;

    const auto focusChain = windowAndAncestors (display, focus);
    const auto ownChain = windowAndAncestors (display, own);
    if (focusChain.contains (own) || focusChain.isEmpty() || ownChain.isEmpty()
        || focusChain.getLast() != ownChain.getLast())
        return false;

    // The pointer counts as over this window only where the window shows: a host's window stacked
    // over it, or the part a host's narrower parent clips away, belongs to the host, and a click
    // there is the host's. Asked for the pointer, X names the child of the parent whose visible
    // part (or a visible inferior's) holds it, by stacking order and clipping; that is this window
    // exactly when the pointer is over it or over a window inside it. The window is no top-level
    // here (the focus went to another window of its top-level), so it has a parent.
    const auto parent = ownChain[1];
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, parentX = 0, parentY = 0;
    unsigned int buttons = 0;
    return x->xQueryPointer (display, parent, &root, &child, &rootX, &rootY, &parentX, &parentY, &buttons) != 0
           && child == own;
#else
    juce::ignoreUnused (c);
    return false;
#endif
}
} // namespace MorUI
