#include "ui/QueuedX11InputWake.h"

#include "support/DesktopWindow.h"
#include "support/JuceXConnection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

namespace
{
struct ClickTarget : juce::Component
{
    ClickTarget() { setSize (200, 100); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// A window with the wake, and a click on it that a round trip read into Xlib's queue.
struct WindowWithAQueuedClick
{
    explicit WindowWithAQueuedClick (vyxtest::XServer& server)
    {
        server.click (target.getScreenPosition() + juce::Point<int> (50, 50));
        server.sync();
        vyxtest::roundTripOnJuceConnection();
    }

    ClickTarget target;
    vyxtest::DesktopWindow shown { target };
    const bool shownDrained = vyxtest::drainPostedMessages();
    QueuedX11InputWake wake { target };
};

// A click that a round trip read into Xlib's queue: the connection no longer reads as
// readable, so nothing but the wake hands the click to the window.
TEST (QueuedX11InputWake, HandsTheWindowAClickThatARoundTripLeftInXlibsQueue)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());
    WindowWithAQueuedClick window (server);
    ASSERT_TRUE (window.shownDrained);
    auto& target = window.target;
    ASSERT_GT (vyxtest::eventsQueuedOnJuceConnection(), 0) << "the click is not in Xlib's queue";
    ASSERT_FALSE (vyxtest::juceConnectionIsReadable()) << "the click would reach the window without the wake";
    ASSERT_EQ (target.presses, 0);

    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return target.presses == 1; })) << "the queued click never arrived";
}

// Run on its own, this suite has its X server as a host sees it without a window manager: no
// window-manager atom interned ahead of JUCE and no handler of the tests that hides X errors
// (see support/TestMain.cpp). JUCE then keeps None for WM_PROTOCOLS and _NET_WM_PING and takes
// a client message of type None for the window manager's ping, which it answers.
TEST (BareDisplay, TheQueuedInputWakeIsNoWindowManagerMessage)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());
    ASSERT_FALSE (vyxtest::juceKnowsWindowManagerProtocols())
        << "the display has window-manager atoms: run this suite alone (--gtest_filter=BareDisplay.*)";

    const vyxtest::XTrafficLog log;
    {
        WindowWithAQueuedClick window (server);
        ASSERT_TRUE (window.shownDrained);
        auto& target = window.target;
        ASSERT_GT (vyxtest::eventsQueuedOnJuceConnection(), 0) << "the click is not in Xlib's queue";

        EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return target.presses == 1; })) << "the queued click never arrived";
        // The wake came after the click: once nothing waits on the connection, JUCE has handled it.
        vyxtest::roundTripOnJuceConnection();
        EXPECT_TRUE (vyxtest::runMessageLoopUntil ([] {
            return vyxtest::eventsQueuedOnJuceConnection() == 0 && ! vyxtest::juceConnectionIsReadable();
        }));
        EXPECT_EQ (log.pingAnswers(), 0) << "JUCE took the wake for the window manager's ping";
    }
    // Errors of the window's last requests arrive while the log still takes them.
    vyxtest::roundTripOnJuceConnection();
    ASSERT_TRUE (vyxtest::drainPostedMessages());

    // JUCE's own window properties fail here for want of the atoms; the wake's requests never do.
    constexpr int internAtomRequest = 16, sendEventRequest = 25;
    for (const auto request : log.failedRequests())
    {
        EXPECT_NE (request, internAtomRequest);
        EXPECT_NE (request, sendEventRequest);
    }
}
} // namespace
