/*
 * Starts a host program as a child process, with stdout and stderr on one pipe and stdin on
 * another, and gathers what it prints into a WindowHostRun. The constructor builds argv and an
 * environment copied from this process with DISPLAY and the sanitizer options replaced. readSome
 * and readUntilLine pull output in, tell sends the host a line, and finish drains the output,
 * closes stdin, reaps the child and records how it ended. The destructor calls finish, so a host
 * that is still running is waited for there. The run's helpers then pick lines out by prefix.
 */
#include "support/WindowHost.h"

#include <algorithm>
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
// Splits on newlines, counting a last line that has none. For output "a=1\nb=2\na=3" and prefix
// "a=", this gives {"1", "3"}.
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

std::string WindowHostRun::threadReportBeforeExit() const
{
    // Without the exit marker, find gives npos, which is larger than any position, so a report
    // then always counts. Only the report's first line is returned.
    const auto report = output.find ("WARNING: ThreadSanitizer");
    if (report == std::string::npos || report > output.find ("\nexit begins "))
        return {};
    return output.substr (report, output.find ('\n', report) - report);
}

std::vector<std::string> WindowHostRun::errorsOn (const std::string& connection) const
{
    return linesAfter ("error on=" + connection + " ");
}

WindowHost::WindowHost (const std::vector<std::string>& arguments, const char* host, const std::string& display,
                        SanitizedExit sanitizedExit)
{
    std::vector<std::string> all { host };
    all.insert (all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // The sanitizers' options are the suite's, with what this host's exit asks added after them.
    std::vector<std::pair<std::string, std::string>> options { { "DISPLAY=", display },
                                                               { "ASAN_OPTIONS=", "" },
                                                               { "TSAN_OPTIONS=", "" } };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string variable (*e);
        // Variables that start with one of the three prefixes are held back. DISPLAY keeps this
        // process's value only when no display was given. The sanitizer values become the base
        // that the additions below extend.
        const auto option = std::find_if (options.begin(), options.end(), [&] (const auto& o) { return variable.rfind (o.first, 0) == 0; });
        if (option == options.end())
            environment.push_back (variable);
        else if (option->first != "DISPLAY=" || display.empty())
            option->second = variable.substr (option->first.size());
    }
    // The additions begin with ':', so they follow the suite's options. An option whose value ends
    // up empty is not written at all, so an empty display with no DISPLAY inherited leaves the
    // child without one.
    if (sanitizedExit == SanitizedExit::withoutLeakCheckAsXLibrariesAreUnloaded)
        options[1].second += ":detect_leaks=0";
    if (sanitizedExit == SanitizedExit::upToTheStartOfExit)
        options[2].second += ":halt_on_error=0:exitcode=1";
    for (const auto& [name, value] : options)
        if (! value.empty())
            environment.push_back (name + value);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // Close-on-exec keeps the parent's pipe ends out of the child; the descriptors that dup2
    // places on 0, 1 and 2 do not carry that flag.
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
    // stderr shares the stdout pipe, so sanitizer reports and the host's lines arrive interleaved
    // in one output string.
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDERR_FILENO);
    const auto spawned = posix_spawn (&child, all.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    // The parent drops the child's ends, so read sees end of file once the child and its own
    // descendants have closed theirs.
    close (out[1]);
    close (in[0]);
    if (spawned != 0)
    {
        // A failed spawn leaves child at 0, so finish only drains and returns the empty run.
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
        // Returns after the first chunk. An interrupted read is retried, while end of file or any
        // other error closes the pipe, so later calls return false at once.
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
    // The line matches only as a whole line, either at the start or right after a newline and
    // followed by its own newline. "ready" therefore does not match "ready2" or a "ready" still
    // missing its newline.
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
    // SIGPIPE is blocked for this thread only; the zero-timeout wait takes the pending signal
    // before the old mask comes back, so it is never delivered.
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
    // Output is drained before waiting, so a host that prints a lot at exit cannot block on a full
    // pipe. Closing stdin then gives a host that reads it end of file.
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
        // A host killed by a signal reports 128 plus the signal as its exit code, as a shell
        // would.
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + run.signal;
    }
    return run;
}
WindowHostRun runWindowHost (const std::vector<std::string>& arguments, const char* host, SanitizedExit sanitizedExit)
{
    // An empty display leaves the host on this process's DISPLAY.
    return WindowHost (arguments, host, {}, sanitizedExit).finish();
}

std::string bundleLibrary (const juce::File& bundle)
{
    // The path is built whether or not the file exists.
    return bundle.getChildFile ("Contents/x86_64-linux/Vyx.so").getFullPathName().toStdString();
}
} // namespace vyxtest
