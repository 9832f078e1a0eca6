// JUCE's X11 window system and its Xlib bindings are declared only where this is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/JuceXConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <mutex>
#include <poll.h>

namespace vyxtest
{
::Display* juceDisplay()
{
    // The display of JUCE's own X window system, the connection that the rest of these helpers
    // work on.
    return juce::XWindowSystem::getInstance()->getDisplay();
}

bool queryParentsOnJuceConnection (unsigned long window)
{
    // The query and the sync run under JUCE's X lock, so they do not interleave with JUCE's own
    // use of the display.
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    const auto found = x->xQueryTree (juceDisplay(), (::Window) window, &root, &parent, &children, &count) != 0;
    // Xlib allocates the child list, so it has to be freed even though only the result is kept.
    if (children != nullptr)
        x->xFree (children);
    // The sync makes any X error from the query reach the installed error handler before this
    // returns.
    x->xSync (juceDisplay(), False);
    return found;
}

void roundTripOnJuceConnection()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Passing False keeps queued events; the round trip only ensures the server has handled every
    // request sent so far and that its events have been read into Xlib's queue.
    juce::X11Symbols::getInstance()->xSync (juceDisplay(), False);
}

void handleEventsOnJuceConnection()
{
    // Without a display there is no connection to drain.
    if (juceDisplay() == nullptr)
        return;
    roundTripOnJuceConnection();
    // Runs the callback JUCE registered for the connection's file descriptor now, so events
    // already in Xlib's queue are dispatched here rather than on a later message-loop pass.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (juceDisplay()));
}

int eventsQueuedOnJuceConnection()
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // QueuedAlready counts only events already read, without reading the socket or flushing.
    return juce::X11Symbols::getInstance()->xEventsQueued (juceDisplay(), QueuedAlready);
}

bool juceKnowsWindowManagerProtocols()
{
    // None means JUCE holds no atom for WM_PROTOCOLS.
    return juce::XWindowSystem::getInstance()->getAtoms().protocols != None;
}

namespace
{
// Process-wide state shared by the hooks and XTrafficLog. The counter is atomic; the failure list
// is guarded by the mutex; the originals are kept so the hooks can be removed.
struct TrafficState
{
    std::atomic<int> toTheRoot { 0 };
    std::mutex mutex;
    std::vector<int> failed;
    decltype (juce::X11Symbols::xSendEvent) originalSend = nullptr;
    XErrorHandler originalHandler = nullptr;
};

TrafficState& traffic()
{
    static TrafficState state;
    return state;
}

// Every call is passed on unchanged; it is counted only when it is a WM_PROTOCOLS client message
// aimed at the default screen's root window.
Status recordingSendEvent (::Display* display, ::Window window, Bool propagate, long mask, XEvent* event)
{
    auto* x = juce::X11Symbols::getInstance();
    // JUCE answers a window manager's ping by sending the WM_PROTOCOLS message on to the root.
    if (event != nullptr && event->type == ClientMessage
        && event->xclient.message_type == juce::XWindowSystem::getInstance()->getAtoms().protocols
        && window == x->xRootWindow (display, x->xDefaultScreen (display)))
        ++traffic().toTheRoot;
    return traffic().originalSend (display, window, propagate, mask, event);
}

int recordingErrorHandler (::Display*, XErrorEvent* error)
{
    const std::lock_guard<std::mutex> lock (traffic().mutex);
    // Keeps the code of the request that failed.
    traffic().failed.push_back ((int) error->request_code);
    // Returning 0 lets Xlib carry on after the error.
    return 0;
}
} // namespace

// Installs both hooks by swapping function pointers in JUCE's X11 symbol table. The destructor
// puts back what this constructor saved, so logs that overlap must end in the reverse order of
// their creation.
XTrafficLog::XTrafficLog()
{
    auto* x = juce::X11Symbols::getInstance();
    traffic().toTheRoot = 0;
    traffic().failed.clear();
    traffic().originalSend = x->xSendEvent;
    x->xSendEvent = recordingSendEvent;
    traffic().originalHandler = x->xSetErrorHandler (recordingErrorHandler);
}

XTrafficLog::~XTrafficLog()
{
    auto* x = juce::X11Symbols::getInstance();
    x->xSendEvent = traffic().originalSend;
    x->xSetErrorHandler (traffic().originalHandler);
}

int XTrafficLog::pingAnswers() const
{
    return traffic().toTheRoot.load();
}

std::vector<int> XTrafficLog::failedRequests() const
{
    const std::lock_guard<std::mutex> lock (traffic().mutex);
    // Returns a copy taken under the lock, so the caller never holds the shared list.
    return traffic().failed;
}

namespace
{
struct ParentQueryState
{
    // Called unconditionally before every query, so the constructor must be given a callable
    // function.
    std::function<void (unsigned long)> before;
    mutable std::mutex mutex;
    std::vector<JuceParentQueries::Query> queries;
    decltype (juce::X11Symbols::xQueryTree) originalQuery = nullptr;
};

ParentQueryState& parentQueries()
{
    static ParentQueryState state;
    return state;
}

Status watchedQueryTree (::Display* display, ::Window window, ::Window* root, ::Window* parent, ::Window** children,
                         unsigned int* count)
{
    auto& state = parentQueries();
    // Runs before the real query, so a test can change the window, for example destroy it, just
    // before JUCE asks about it.
    state.before ((unsigned long) window);
    const auto status = state.originalQuery (display, window, root, parent, children, count);
    const std::lock_guard<std::mutex> lock (state.mutex);
    // Records the window together with whether the real query succeeded.
    state.queries.push_back ({ (unsigned long) window, status != 0 });
    return status;
}
} // namespace

JuceParentQueries::JuceParentQueries (std::function<void (unsigned long)> beforeEachQuery)
{
    auto& state = parentQueries();
    state.before = std::move (beforeEachQuery);
    state.queries.clear();
    auto* x = juce::X11Symbols::getInstance();
    state.originalQuery = x->xQueryTree;
    x->xQueryTree = watchedQueryTree;
}

JuceParentQueries::~JuceParentQueries()
{
    // Restores the query function that the constructor replaced.
    juce::X11Symbols::getInstance()->xQueryTree = parentQueries().originalQuery;
}

std::vector<JuceParentQueries::Query> JuceParentQueries::queries() const
{
    const std::lock_guard<std::mutex> lock (parentQueries().mutex);
    return parentQueries().queries;
}

bool juceConnectionIsReadable()
{
    // A zero timeout makes the poll return at once.
    pollfd connection { juce::X11Symbols::getInstance()->xConnectionNumber (juceDisplay()), POLLIN, 0 };
    // True when bytes wait on the socket that Xlib has not read yet.
    return ::poll (&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0;
}
} // namespace vyxtest
