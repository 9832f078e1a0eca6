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
// What the host of host/WindowOrderHost.cpp said and how it ended. It runs as a child process:
// a host that Xlib's default error handler ends is seen ending, not suffered.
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

HostRun runHost (const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { VYX_WINDOW_HOST };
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
    for (const auto* copy : { "first", "second" })
    {
        const auto bundle = folder.getChildFile (copy).getChildFile ("Vyx.vst3");
        ASSERT_TRUE (bundle.createDirectory());
        ASSERT_TRUE (vyxtest::builtVst3Bundle().copyDirectoryTo (bundle));
        arguments.insert (arguments.end(), { "--module", builtLibrary (bundle) });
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
