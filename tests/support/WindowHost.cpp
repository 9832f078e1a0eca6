#include "support/WindowHost.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vyxtest
{
std::vector<std::string> WindowHostRun::linesAfter (const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < output.size();)
    {
        const auto end = output.find ('\n', at);
        const auto line = output.substr (at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind (prefix, 0) == 0)
            lines.push_back (line.substr (prefix.size()));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> WindowHostRun::errorsOn (const std::string& connection) const
{
    return linesAfter ("error on=" + connection + " ");
}

WindowHost::WindowHost (const std::vector<std::string>& arguments, const char* host, const std::string& display,
                        LeakCheck leakCheck)
{
    std::vector<std::string> all { host };
    all.insert (all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto replaced = [&] (const std::string& variable) {
        return (variable.rfind ("DISPLAY=", 0) == 0 && ! display.empty())
            || (variable.rfind ("ASAN_OPTIONS=", 0) == 0 && leakCheck == LeakCheck::noneAsXLibrariesAreUnloaded);
    };
    std::vector<std::string> environment;
    std::string sanitizerOptions;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string variable (*e);
        if (variable.rfind ("ASAN_OPTIONS=", 0) == 0)
            sanitizerOptions = variable.substr (std::strlen ("ASAN_OPTIONS="));
        if (! replaced (variable))
            environment.push_back (variable);
    }
    if (! display.empty())
        environment.push_back ("DISPLAY=" + display);
    if (leakCheck == LeakCheck::noneAsXLibrariesAreUnloaded)
        environment.push_back ("ASAN_OPTIONS=" + sanitizerOptions + ":detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    int out[2], in[2];
    if (pipe2 (out, O_CLOEXEC) != 0)
        return;
    if (pipe2 (in, O_CLOEXEC) != 0)
    {
        close (out[0]);
        close (out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDERR_FILENO);
    const auto spawned = posix_spawn (&child, all.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    close (out[1]);
    close (in[0]);
    if (spawned != 0)
    {
        child = 0;
        close (out[0]);
        close (in[1]);
        return;
    }
    output = out[0];
    input = in[1];
}

WindowHost::~WindowHost()
{
    finish();
}

bool WindowHost::readSome()
{
    if (output < 0)
        return false;
    char buffer[4096];
    for (;;)
    {
        const auto got = read (output, buffer, sizeof (buffer));
        if (got > 0)
        {
            run.output.append (buffer, (size_t) got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        close (output);
        output = -1;
        return false;
    }
}

bool WindowHost::readUntilLine (const std::string& line)
{
    const auto whole = line + "\n";
    while (run.output.rfind (whole, 0) != 0 && run.output.find ("\n" + whole) == std::string::npos)
        if (! readSome())
            return false;
    return true;
}

void WindowHost::tell (const std::string& line)
{
    if (input < 0)
        return;
    const auto text = line + "\n";
    // A host that has already gone leaves no reader: the write fails, and the signal it raises
    // is held back and taken away, not delivered to this process.
    sigset_t brokenPipe, previous;
    sigemptyset (&brokenPipe);
    sigaddset (&brokenPipe, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &brokenPipe, &previous);
    if (write (input, text.data(), text.size()) < 0 && errno == EPIPE)
    {
        const timespec noWait {};
        sigtimedwait (&brokenPipe, nullptr, &noWait);
    }
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

WindowHostRun WindowHost::finish()
{
    while (readSome())
    {
    }
    if (input >= 0)
    {
        close (input);
        input = -1;
    }
    if (child > 0)
    {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
        child = 0;
        run.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + run.signal;
    }
    return run;
}
WindowHostRun runWindowHost (const std::vector<std::string>& arguments, const char* host, LeakCheck leakCheck)
{
    return WindowHost (arguments, host, {}, leakCheck).finish();
}

std::string bundleLibrary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux/Vyx.so").getFullPathName().toStdString();
}
} // namespace vyxtest
