// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/JuceXErrorHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The process's one installation. The handler runs on whichever thread made the failing request,
// the host's own threads included, so what it reads is atomic.
struct Installation
{
    int holders = 0;
    std::atomic<XErrorHandler> previous { nullptr };
};

Installation& installation()
{
    static Installation shared;
    return shared;
}

int swallowJuceConnectionErrors (::Display* display, XErrorEvent* error)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    // Xlib hands out its default handler when none was set, so there is always one to pass on to.
    // It is kept after the last editor has gone: a host that chained ours may still call it.
    const auto previous = installation().previous.load();
    return previous != nullptr ? previous (display, error) : 0;
}
} // namespace
#endif

JuceXErrorHandler::JuceXErrorHandler()
{
   #if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_THREAD
    // Opening JUCE's connection here, if no window has yet, also loads the Xlib calls used below.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    shared = true;
    auto& installed = installation();
    if (installed.holders++ == 0)
        installed.previous = juce::X11Symbols::getInstance()->xSetErrorHandler (swallowJuceConnectionErrors);
   #endif
}

JuceXErrorHandler::~JuceXErrorHandler()
{
   #if JUCE_LINUX || JUCE_BSD
    if (! shared || --installation().holders > 0)
        return;

    // Xlib tells which handler is in place only by replacing it: one the host set meanwhile goes
    // straight back.
    auto* x = juce::X11Symbols::getInstance();
    const auto current = x->xSetErrorHandler (installation().previous.load());
    if (current != swallowJuceConnectionErrors)
        x->xSetErrorHandler (current);
   #endif
}
