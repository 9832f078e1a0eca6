#include "support/FreshHome.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// Each test process gets an X server of its own, so windows, keyboard focus and the foreground
// check that call-out boxes make never depend on what a test running beside it does on a
// shared display. VYX_TEST_SHARED_DISPLAY=1 keeps the display the process was given.
//
// Display numbers from 1000 up, never :0: a program without DISPLAY (the plug-in inside the
// Ardour check, through JUCE's fallback) would otherwise connect to this server and lose its
// connection when this process ends.
//
// The server is not stopped at the end: a plug-in loaded by a test may still talk to it while the
// process shuts down, and an X connection lost then ends in exit() from another thread. Started to
// end with its last client, the server ends by itself once that has gone.
void startPrivateDisplay()
{
    if (std::getenv ("VYX_TEST_SHARED_DISPLAY") != nullptr)
        return;
    static vyxtest::Xvfb server (1000 + (int) (getpid() % 20000), true);
    if (server.isRunning())
        setenv ("DISPLAY", server.displayName().c_str(), 1);
}
} // namespace

// Last among the headers: Xlib's macros would clash with the ones above.
#include "support/WindowManagerAtoms.h"


int main (int argc, char** argv)
{
    const vyxtest::FreshHome home;
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (CTest's discovery) needs no display.
    if (! ::testing::GTEST_FLAG (list_tests))
        startPrivateDisplay();
    // The suite BareDisplay, run on its own, keeps the display as JUCE finds it without a window
    // manager, with Xlib's own handling of X errors: the help below would hide what it tests.
    const auto bareDisplay = std::string (::testing::GTEST_FLAG (filter)).rfind ("BareDisplay.", 0) == 0;
    const vyxtest::WindowManagerAtoms atoms (! bareDisplay);
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
