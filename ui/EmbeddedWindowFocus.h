#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MorUI
{
// True when the window system's keyboard focus has moved out of the component's window to
// another window of the same top-level window (the host's window the plug-in's window is
// embedded in, or the focus window a GTK host keeps in it) while the pointer rests over the
// part of the component's window that shows (no host window stacked over it or clipping it
// there): the host took the focus as the answer to a click in this window, not because the
// user went elsewhere. False wherever that cannot be asked (no peer, no X).
bool hostTookFocusFromUnderPointer (const juce::Component& c);
} // namespace MorUI
