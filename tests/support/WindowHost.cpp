#include "support/WindowHost.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vyxtest
{
std::vector<std::string> WindowHostRun::linesAfter (const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < output.size();)
    {
        auto end = output.find ('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare (start, prefix.size(), prefix) == 0)
            lines.push_back (output.substr (start + prefix.size(), end - start - prefix.size()));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> WindowHostRun::errorsOn (const std::string& connection) const
{
    return linesAfter ("error on=" + connection + " ");
}

WindowHostRun runWindowHost (const std::vector<std::string>& arguments, const char* host)
{
    std::vector<std::string> all { host };
    all.insert (all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    WindowHostRun run;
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

std::string bundleLibrary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux/Vyx.so").getFullPathName().toStdString();
}
} // namespace vyxtest
