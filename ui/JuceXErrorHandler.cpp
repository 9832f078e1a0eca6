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

// The error this thread is passing on to the previous handler, while it does.
thread_local const XErrorEvent* passingOn = nullptr;

int swallowJuceConnectionErrors (::Display* display, XErrorEvent* error)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    // The same error back while we pass it on: the handler we chain to (another owner that saved
    // ours when it installed its own and passes errors on to it) leads back to us. Passed on again
    // it would go round for ever on the failing thread, with Xlib's display lock held. Every
    // handler of the circle has seen it; the one beneath, which none of them remembers any more,
    // cannot be reached, so it ends here.
    if (passingOn == error)
        return 0;

    // Xlib hands out its default handler when none was set, so there is always one to pass on to.
    // It is kept after the last editor has gone: a host that chained ours may still call it.
    const auto previous = installation().previous.load();
    if (previous == nullptr)
        return 0;

    const auto* outer = passingOn;
    passingOn = error;
    const auto result = previous (display, error);
    passingOn = outer;
    return result;
}
} // namespace
#endif

JuceXErrorHandler::JuceXErrorHandler()
{
   #if JUCE_LINUX || JUCE_BSD
    // Not necessarily on the message thread: JUCE's VST3 wrapper builds the editor when the host
    // asks for the view, on the host's thread, before the host has handed over the run loop that
    // makes that thread the message thread; it holds the message manager's lock meanwhile, as it
    // does when it deletes the editor. That lock is what keeps the count below to one thread.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // Opening JUCE's connection here, if no window has yet, also loads the Xlib calls used below.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    shared = true;
    auto& installed = installation();
    if (installed.holders++ != 0)
        return;

    // Ours found in place although no editor held it: something saved it while an editor was open
    // and put it back after the last one closed (a host's error trap spanning the close, another
    // plug-in restoring what it found). It was put back over the handler it sat on then, which is
    // still the one remembered; taking ours as the one to pass on to would loop for ever.
    const auto found = juce::X11Symbols::getInstance()->xSetErrorHandler (swallowJuceConnectionErrors);
    if (found != swallowJuceConnectionErrors)
        installed.previous = found;
   #endif
}

JuceXErrorHandler::~JuceXErrorHandler()
{
   #if JUCE_LINUX || JUCE_BSD
    if (! shared || --installation().holders > 0)
        return;

    // Xlib tells which handler is in place only by replacing it. One that something set over ours
    // meanwhile goes straight back and stays: it may be a trap that puts ours back when it ends, or
    // another owner that passes errors on to ours, so ours keeps passing them on to the one it
    // remembers.
    auto* x = juce::X11Symbols::getInstance();
    const auto current = x->xSetErrorHandler (installation().previous.load());
    if (current != swallowJuceConnectionErrors)
        x->xSetErrorHandler (current);
   #endif
}
