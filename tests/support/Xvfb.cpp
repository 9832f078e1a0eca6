/*
 * Starts a private Xvfb and learns its display number. The constructor tries numbers in turn
 * through start, which spawns the server with a pipe's write end as its -displayfd and reads back
 * the number it reports. A mismatch or silence ends that server and moves on to the next number.
 * end signals the server and reaps it, and isRunning reflects the pid it leaves.
 */
#include "support/Xvfb.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vyxtest
{
Xvfb::Xvfb (int firstNumber, bool endsWithLastClient)
{
    // Without the binary no attempt is made, so server stays 0 and isRunning() is false.
    if (access ("/usr/bin/Xvfb", X_OK) != 0)
        return;
    // Numbers step by 7: from 20 the attempts are 20, 27, 34, … up to 363.
    for (int attempt = 0; attempt < 50; ++attempt)
        if (start (firstNumber + attempt * 7, endsWithLastClient))
            return;
}

bool Xvfb::start (int displayNumber, bool endsWithLastClient)
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;

    const auto wanted = ":" + std::to_string (displayNumber);
    const auto fdText = std::to_string (fds[1]);
    std::vector<const char*> args { "Xvfb", wanted.c_str(), "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24",
                                    "-nolisten", "tcp" };
    if (endsWithLastClient)
        args.push_back ("-terminate");
    args.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto spawned = posix_spawn (&server, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**> (args.data()), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    // The parent must drop its copy of the write end: otherwise read would never see end-of-file
    // when Xvfb exits silently, and would block.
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

    // An empty read, from a server that exited, also fails here, and end reaps it.
    if (reported != std::to_string (displayNumber))
    {
        end (SIGTERM);
        return false;
    }
    name = wanted;
    return true;
}

void Xvfb::end (int signal)
{
    if (server <= 0)
        return;
    kill (server, signal);
    int status = 0;
    // Retried only when a signal interrupts the wait; reaping keeps the child from lingering as a
    // zombie.
    while (waitpid (server, &status, 0) < 0 && errno == EINTR)
    {
    }
    server = 0;
}
} // namespace vyxtest
