#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// What a host of host/WindowOrderHost.cpp said and how it ended. It runs as a child process:
// a host that Xlib's default error handler ends, or that crashes, is seen ending, not suffered.
struct HostRun
{
    int exitCode = -1;
    std::string output;

    bool finished() const { return exitCode == 0 && output.find ("finished\n") != std::string::npos; }

    // The X errors the host's own handler was told of, on the given connection ("host" for the
    // host's own, "other" for any other), as "request=... code=..." lines.
    std::vector<std::string> errorsOn (const std::string& connection) const
    {
        std::vector<std::string> errors;
        const std::string prefix = "error on=" + connection + " ";
        for (size_t at = output.find (prefix); at != std::string::npos; at = output.find (prefix, at + 1))
            errors.push_back (output.substr (at + prefix.size(), output.find ('\n', at) - at - prefix.size()));
        return errors;
    }
};

// The host over Xlib (VYX_WINDOW_HOST) unless another build of it is given.
HostRun runHost (const std::vector<std::string>& arguments, const char* host = VYX_WINDOW_HOST)
{
    std::vector<std::string> all { host };
    all.insert (all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    HostRun run;
    int out[2];
    if (pipe2 (out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDERR_FILENO);
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, all.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (out[1]);
    if (spawned == 0)
    {
        char buffer[4096];
        for (ssize_t got; (got = read (out[0], buffer, sizeof (buffer))) != 0;)
            if (got > 0)
                run.output.append (buffer, (size_t) got);
            else if (errno != EINTR)
                break;
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    close (out[0]);
    return run;
}

std::string builtLibrary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux/Vyx.so").getFullPathName().toStdString();
}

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
        libraries.push_back (builtLibrary (bundle));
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
    std::vector<std::string> arguments { "--module", builtLibrary (vyxtest::builtVst3Bundle()) };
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
    for (const auto& library : copiesOfTheBuiltLibrary (folder, 2))
        arguments.insert (arguments.end(), { "--module", library });
    arguments.insert (arguments.end(), { "open:0", "open:1", "close:0", "close:1", "open:1", "open:0", "close:0", "close:1",
                                         "host-error", "delete:0", "delete:1", "host-error" });

    const auto run = runHost (arguments);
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

    // A library that Vyx does not load, as large as Xlib or a little smaller (sox's, installed
    // with the tests), so it fits where Xlib was.
    const std::string anotherLibrary = "dlopen:libsox.so.3";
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

        const auto run = runHost (arguments, VYX_XCB_WINDOW_HOST);
        folder.deleteRecursively();
        ASSERT_EQ (run.output.rfind ("xlib loaded: no\n", 0), 0u) << "the host loads Xlib itself:\n" << run.output;
        EXPECT_TRUE (run.finished()) << "exit code " << run.exitCode << "\n" << run.output;
        EXPECT_EQ (run.output.find ("X Error"), std::string::npos) << run.output;
        EXPECT_TRUE (run.errorsOn ("host").empty()) << run.output;
    }
}
} // namespace
