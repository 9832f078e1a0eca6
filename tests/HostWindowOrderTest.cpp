#include "support/ChildHost.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <string>
#include <vector>

namespace
{
using vyxtest::runHost;

const std::string xDestroyWindowBadWindow = "request=" + std::to_string (X_DestroyWindow) + " code=" + std::to_string (BadWindow);

// Whether the server knows WM_STATE, a window manager's property that JUCE looks for on its
// windows and never creates.
bool hasWindowManagerAtoms (Display* display) { return XInternAtom (display, "WM_STATE", True) != None; }

// Runs the host over the built bundle with the given steps, once with Xlib's default error
// handler in place and once with a handler of the host's that records what it is told.
void expectNoneOfVyxsXErrorsReachTheHost (const std::vector<std::string>& steps)
{
    // Held while the host runs: the server ends, or forgets every atom, once its last client has gone.
    const vyxtest::XServer display;
    ASSERT_TRUE (display.isOpen());
    ASSERT_FALSE (hasWindowManagerAtoms (display.connection()))
        << "the display has window-manager atoms: run this suite alone (--gtest_filter=BareDisplay.*)";
    std::vector<std::string> arguments { "--module", vyxtest::vst3LibraryIn() };
    arguments.insert (arguments.end(), steps.begin(), steps.end());

    const auto withDefaultHandler = runHost (arguments);
    EXPECT_TRUE (withDefaultHandler.finished()) << "exit code " << withDefaultHandler.exitCode << "\n" << withDefaultHandler.output;

    arguments.insert (arguments.begin(), "--log-errors");
    const auto withOwnHandler = runHost (arguments);
    EXPECT_TRUE (withOwnHandler.finished()) << "exit code " << withOwnHandler.exitCode << "\n" << withOwnHandler.output;
    EXPECT_TRUE (withOwnHandler.errorsOn ("other").empty()) << withOwnHandler.output;
    EXPECT_TRUE (withOwnHandler.errorsOn ("host").empty()) << withOwnHandler.output;
}

//==============================================================================
// Run on its own, this suite has its X server as a host sees it without a window manager (see
// support/TestMain.cpp); the host's child process shares it.

// Hosts that close fast destroy the window they embedded the view in before removing the view:
// JUCE then asks about its windows, which went with it, while the editor and the wrapper's own
// window are torn down.
TEST (BareDisplay, HostDestroysTheWindowBeforeRemovingTheView)
{
    expectNoneOfVyxsXErrorsReachTheHost ({ "open:0", "destroy-then-close:0", "delete:0" });
}

// An ordinary close: JUCE asks for the window manager's WM_STATE, which nobody created.
TEST (BareDisplay, HostRemovesTheViewThenDestroysItsWindow)
{
    expectNoneOfVyxsXErrorsReachTheHost ({ "open:0", "close:0", "delete:0" });
}

// Two installed versions of Vyx in one process: two files, so two libraries, each with its own
// JUCE. Windows of both open and close out of step; once every one has closed, and once both
// instances are gone, an X error of the host's own is the host's handler's to see.
TEST (BareDisplay, TwoCopiesOfVyxLeaveTheHostsOwnXErrorsToTheHostsHandler)
{
    // Held while the host runs: the server ends, or forgets every atom, once its last client has gone.
    const vyxtest::XServer display;
    ASSERT_TRUE (display.isOpen());
    const auto folder = juce::File::createTempFile ("vyx-two-copies");
    ASSERT_TRUE (folder.createDirectory());
    std::vector<std::string> arguments { "--log-errors" };
    for (const auto* copy : { "first", "second" })
    {
        const auto bundle = folder.getChildFile (copy).getChildFile ("Vyx.vst3");
        ASSERT_TRUE (bundle.createDirectory());
        ASSERT_TRUE (vyxtest::builtVst3Bundle().copyDirectoryTo (bundle));
        arguments.insert (arguments.end(), { "--module", vyxtest::vst3LibraryIn (bundle) });
    }
    arguments.insert (arguments.end(), { "open:0", "open:1", "close:0", "close:1", "open:1", "open:0", "close:0", "close:1",
                                         "host-error", "delete:0", "delete:1", "host-error" });

    const auto run = runHost (arguments);
    folder.deleteRecursively();
    EXPECT_TRUE (run.finished()) << "exit code " << run.exitCode << "\n" << run.output;
    EXPECT_EQ (run.errorsOn ("host"), std::vector<std::string> (2, xDestroyWindowBadWindow)) << run.output;
    EXPECT_TRUE (run.errorsOn ("other").empty()) << run.output;
}
} // namespace
