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
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// A click that a round trip read into Xlib's queue: the connection no longer reads as
// readable, so nothing but the wake hands the click to the window.
TEST (QueuedX11InputWake, HandsTheWindowAClickThatARoundTripLeftInXlibsQueue)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());
    ClickTarget target;
    target.setSize (200, 100);
    vyxtest::DesktopWindow shown (target);
    ASSERT_TRUE (vyxtest::drainPostedMessages());
    QueuedX11InputWake wake (target);

    server.click (target.getScreenPosition() + juce::Point<int> (50, 50));
    server.sync();
    vyxtest::roundTripOnJuceConnection();
    ASSERT_GT (vyxtest::eventsQueuedOnJuceConnection(), 0) << "the click is not in Xlib's queue";
    ASSERT_FALSE (vyxtest::juceConnectionIsReadable()) << "the click would reach the window without the wake";
    ASSERT_EQ (target.presses, 0);

    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return target.presses == 1; })) << "the queued click never arrived";
}
} // namespace
