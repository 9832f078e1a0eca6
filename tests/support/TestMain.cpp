#include "support/FreshHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Each test process gets an X server of its own, so windows, keyboard focus and the foreground
// check that call-out boxes make never depend on what a test running beside it does on a
// shared display. Xvfb picks a free display number and reports it through -displayfd.
// VYX_TEST_SHARED_DISPLAY=1 keeps the display the process was given.
class PrivateDisplay
{
public:
    explicit PrivateDisplay (bool wanted)
    {
        if (! wanted || std::getenv ("VYX_TEST_SHARED_DISPLAY") != nullptr || access ("/usr/bin/Xvfb", X_OK) != 0)
            return;

        // Display numbers from 1000 up, never :0: a program without DISPLAY (the plug-in inside
        // the Ardour check, through JUCE's fallback) would otherwise connect to this server and
        // lose its connection when this process ends. A number another process took first just
        // makes that Xvfb exit, and the next one is tried.
        const auto first = 1000 + (int) (getpid() % 20000);
        for (int attempt = 0; attempt < 50; ++attempt)
            if (start (first + attempt * 7))
                return;
    }

    // The server is not stopped here: a plug-in loaded by a test may still talk to it while the
    // process shuts down, and an X connection lost then ends in exit() from another thread.
    // Started with -terminate, the server ends by itself once its last client has gone.
    ~PrivateDisplay() = default;

private:
    bool start (int displayNumber)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;

        const auto name = ":" + std::to_string (displayNumber);
        const auto fdText = std::to_string (fds[1]);
        const char* args[] = { "Xvfb", name.c_str(), "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-terminate", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto spawned = posix_spawn (&server, "/usr/bin/Xvfb", &actions, nullptr,
                                          const_cast<char**> (args), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);
        if (! spawned)
        {
            close (fds[0]);
            server = 0;
            return false;
        }

        // Xvfb writes the number once it accepts connections; it exits without a word when the
        // number is taken.
        std::string reported;
        char c = 0;
        while (read (fds[0], &c, 1) == 1 && c != '\n')
            reported += c;
        close (fds[0]);

        if (reported != std::to_string (displayNumber))
        {
            stop();
            return false;
        }
        setenv ("DISPLAY", name.c_str(), 1);
        return true;
    }

    void stop()
    {
        if (server <= 0)
            return;
        kill (server, SIGTERM);
        int status = 0;
        waitpid (server, &status, 0);
        server = 0;
    }

    pid_t server = 0;
};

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
    const PrivateDisplay display (! ::testing::GTEST_FLAG (list_tests));
    // The suite BareDisplay, run on its own, keeps the display as JUCE finds it without a window
    // manager, with Xlib's own handling of X errors: the help below would hide what it tests.
    const auto bareDisplay = std::string (::testing::GTEST_FLAG (filter)).rfind ("BareDisplay.", 0) == 0;
    const vyxtest::WindowManagerAtoms atoms (! bareDisplay);
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
