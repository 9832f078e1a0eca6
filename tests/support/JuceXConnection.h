#pragma once

#include <functional>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace vyxtest
{
// The X connection of this process's JUCE, seen from outside JUCE's event handling.

_XDisplay* juceDisplay();

// Asks for a window's parents on the connection, as JUCE's focus check does; returns whether the
// server knew the window. An X error it raises has been handled when this returns.
bool queryParentsOnJuceConnection (unsigned long window);

// A round trip on the connection, as a repaint's sync or a pointer query makes one: whatever
// input the server has already sent is read into Xlib's queue on the way.
void roundTripOnJuceConnection();

// A round trip, then every event that brought in handled at once, as a host that finds the
// connection readable has JUCE do: the server's answers to the requests made so far (a focus
// change, a map) have reached their windows when this returns.
void handleEventsOnJuceConnection();

// How many events wait in Xlib's queue, read without touching the connection.
int eventsQueuedOnJuceConnection();

// Whether the connection itself has data to read, which is what wakes JUCE's run loop.
bool juceConnectionIsReadable();

// Whether JUCE found the window manager's WM_PROTOCOLS atom on its display. Without one, JUCE
// takes every client message of type None for the window manager's.
bool juceKnowsWindowManagerProtocols();

// While it lives: counts JUCE's answers to a window manager's ping (the WM_PROTOCOLS message
// sent on to the root window), and records the X errors of the process, by request,
// instead of letting Xlib's default handler end it.
class XTrafficLog
{
public:
    XTrafficLog();
    ~XTrafficLog();

    int pingAnswers() const;
    // The major opcodes of the requests that failed.
    std::vector<int> failedRequests() const;

    XTrafficLog (const XTrafficLog&) = delete;
    XTrafficLog& operator= (const XTrafficLog&) = delete;
};

// While it lives: runs a function just before each of JUCE's own requests for a window's
// parents, with the window asked about, and records whether the server knew that window.
class JuceParentQueries
{
public:
    explicit JuceParentQueries (std::function<void (unsigned long window)> beforeEachQuery);
    ~JuceParentQueries();

    struct Query
    {
        unsigned long window;
        bool found;
    };
    std::vector<Query> queries() const;

    JuceParentQueries (const JuceParentQueries&) = delete;
    JuceParentQueries& operator= (const JuceParentQueries&) = delete;
};
} // namespace vyxtest
