// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/JuceXErrorHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>

struct _xError; // Xlib's error as read from the wire

namespace
{
using WireToError = Bool (*) (::Display*, XErrorEvent*, _xError*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);

// Xlib calls this for every error read from JUCE's connection before it tells the process's
// handler: false leaves the handler out.
Bool reportToNoHandler (::Display*, XErrorEvent*, _xError*)
{
    return False;
}

// JUCE loads Xlib itself rather than linking it, and keeps it loaded while its window system exists.
// Looked up again for every editor, never kept: JUCE unloads Xlib with its window system when the
// last instance goes, and unless the host itself has it loaded, the next instance's Xlib is loaded
// anew, wherever there is room then.
SetWireToError findSetWireToError()
{
    SetWireToError function = nullptr;
    if (void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        function = reinterpret_cast<SetWireToError> (dlsym (xlib, "XESetWireToError"));
        dlclose (xlib);
    }
    return function;
}
} // namespace
#endif

JuceXErrorHandler::JuceXErrorHandler()
{
   #if JUCE_LINUX || JUCE_BSD
    // Opening JUCE's connection here, if no window has yet, also loads Xlib.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    const auto setWireToError = findSetWireToError();
    jassert (setWireToError != nullptr);
    if (setWireToError == nullptr)
        return;

    // Every code an error can carry, core and extension alike: JUCE never asks for the report of
    // one. Set again for every editor, which costs nothing, as JUCE may have closed and reopened
    // its connection since the last.
    for (int code = 0; code < 256; ++code)
        setWireToError (display, code, reportToNoHandler);
   #endif
}
