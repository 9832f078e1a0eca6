#include "support/HostedPlugin.h"
#include "support/WindowHost.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <string>
#include <vector>

namespace
{
using vyxtest::bundleLibrary;
using vyxtest::runWindowHost;

// The built library copied into the given folder as that many bundles of their own: each copy is
// a library of its own when loaded, with its own JUCE.
std::vector<std::string> copiesOfTheBuiltLibrary (const juce::File& folder, int copies)
{
    std::vector<std::string> libraries;
    for (int i = 0; i < copies; ++i)
    {
        const auto bundle = folder.getChildFile ("copy" + juce::String (i)).getChildFile ("Vyx.vst3");
        if (! bundle.createDirectory() || ! vyxtest::builtVst3Bundle().copyDirectoryTo (bundle))
            ADD_FAILURE() << "cannot copy the bundle to " << bundle.getFullPathName();
        libraries.push_back (bundleLibrary (bundle));
    }
    return libraries;
}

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
    std::vector<std::string> arguments { "--module", bundleLibrary (vyxtest::builtVst3Bundle()) };
    arguments.insert (arguments.end(), steps.begin(), steps.end());

    const auto withDefaultHandler = runWindowHost (arguments);
    EXPECT_TRUE (withDefaultHandler.finished()) << "exit code " << withDefaultHandler.exitCode << "\n" << withDefaultHandler.output;

    arguments.insert (arguments.begin(), "--log-errors");
    const auto withOwnHandler = runWindowHost (arguments);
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
    for (const auto& library : copiesOfTheBuiltLibrary (folder, 2))
        arguments.insert (arguments.end(), { "--module", library });
    arguments.insert (arguments.end(), { "open:0", "open:1", "close:0", "close:1", "open:1", "open:0", "close:0", "close:1",
                                         "host-error", "delete:0", "delete:1", "host-error" });

    const auto run = runWindowHost (arguments);
    folder.deleteRecursively();
    EXPECT_TRUE (run.finished()) << "exit code " << run.exitCode << "\n" << run.output;
    EXPECT_EQ (run.errorsOn ("host"), std::vector<std::string> (2, xDestroyWindowBadWindow)) << run.output;
    EXPECT_TRUE (run.errorsOn ("other").empty()) << run.output;
}

// A host whose toolkit talks to the X server through XCB alone never loads Xlib: the Xlib of
// Vyx's JUCE is then the only one in the process, loaded with the first instance's window and
// unloaded when the last instance goes. Another plug-in or library loaded before Vyx is added
// again may take the place where it was, and the new instance's Xlib is loaded elsewhere. Vyx's
// window, opened again, must reach only the Xlib loaded now: a call to where the old one was
// runs whatever lies there, and an X error of JUCE's that then goes unheld reaches Xlib's default
// handler, which prints it and ends the host. Vyx is removed as a host removes a plug-in, with
// its module kept loaded or unloaded too; with two copies of Vyx, the copy opened second finds
// the Xlib that the other copy's JUCE loaded.
TEST (BareDisplay, VyxAddedAgainOpensItsWindowInAHostWithoutXlib)
{
    // Held while the host runs: the server ends, or forgets every atom, once its last client has gone.
    const vyxtest::XServer display;
    ASSERT_TRUE (display.isOpen());
    ASSERT_FALSE (hasWindowManagerAtoms (display.connection()))
        << "the display has window-manager atoms: run this suite alone (--gtest_filter=BareDisplay.*)";

    // A library that Vyx does not load, as large as Xlib or a little smaller (ALSA's, installed
    // with the build's dependencies), so it fits where Xlib was. It starts no threads and keeps
    // nothing that the sanitizers' leak check at the host's exit would report.
    const std::string anotherLibrary = "dlopen:libasound.so.2";
    struct Case
    {
        const char* name;
        int copies;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        { "instance deleted, module kept", 1,
          { "open:0", "close:0", "delete:0", anotherLibrary, "open:0", "close:0", "delete:0" } },
        { "instance deleted, module unloaded", 1,
          { "open:0", "close:0", "delete:0", "unload:0", anotherLibrary, "open:0", "close:0", "delete:0" } },
        { "two copies of Vyx", 2,
          { "open:0", "open:1", "close:0", "close:1", "delete:0", "delete:1", anotherLibrary,
            "open:1", "open:0", "close:1", "close:0", "delete:1", "delete:0" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = juce::File::createTempFile ("vyx-added-again");
        ASSERT_TRUE (folder.createDirectory());
        std::vector<std::string> arguments { "--log-errors" };
        for (const auto& library : copiesOfTheBuiltLibrary (folder, c.copies))
            arguments.insert (arguments.end(), { "--module", library });
        arguments.insert (arguments.end(), c.steps.begin(), c.steps.end());

        const auto run = runWindowHost (arguments, VYX_XCB_WINDOW_HOST, vyxtest::SanitizedExit::withoutLeakCheckAsXLibrariesAreUnloaded);
        folder.deleteRecursively();
        ASSERT_EQ (run.output.rfind ("xlib loaded: no\n", 0), 0u) << "the host loads Xlib itself:\n" << run.output;
        EXPECT_TRUE (run.finished()) << "exit code " << run.exitCode << "\n" << run.output;
        EXPECT_EQ (run.output.find ("X Error"), std::string::npos) << run.output;
        EXPECT_TRUE (run.errorsOn ("host").empty()) << run.output;
    }
}
} // namespace
