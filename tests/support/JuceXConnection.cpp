// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/JuceXConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <poll.h>

namespace vyxtest
{
namespace
{
::Display* juceDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}
} // namespace

void roundTripOnJuceConnection()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSync (juceDisplay(), False);
}

int eventsQueuedOnJuceConnection()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return juce::X11Symbols::getInstance()->xEventsQueued (juceDisplay(), QueuedAlready);
}

bool juceConnectionIsReadable()
{
    pollfd connection { juce::X11Symbols::getInstance()->xConnectionNumber (juceDisplay()), POLLIN, 0 };
    return ::poll (&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0;
}
} // namespace vyxtest
