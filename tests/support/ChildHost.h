#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vyxtest
{
// What the suite's own host (host/WindowOrderHost.cpp) said and how it ended.
struct HostRun
{
    int exitCode = -1;  // the exit status, or 128 plus the signal that ended it
    int signal = 0;     // the signal that ended it, if one did
    std::string output; // its standard output and error, as they came

    bool finished() const { return exitCode == 0 && output.find ("finished\n") != std::string::npos; }

    // The rest of every line that starts with the prefix, in order.
    std::vector<std::string> linesAfter (const std::string& prefix) const;

    // The X errors the host's own handler was told of, on the given connection ("host" for the
    // host's own, "other" for any other), as "request=... code=..." lines.
    std::vector<std::string> errorsOn (const std::string& connection) const { return linesAfter ("error on=" + connection + " "); }
};

// The suite's own host as a child process: a host that exits, or dies, is seen, not suffered.
class ChildHost
{
public:
    // Starts the host with the arguments; a non-empty display replaces DISPLAY for it.
    explicit ChildHost (const std::vector<std::string>& arguments, const std::string& display = {});
    ~ChildHost();

    ChildHost (const ChildHost&) = delete;
    ChildHost& operator= (const ChildHost&) = delete;

    // Reads the host's output until it holds the line; false once the host's output has ended
    // without it.
    bool readUntilLine (const std::string& line);

    // A line on the host's standard input.
    void tell (const std::string& line);

    // Reads the rest of the output and waits for the host to end.
    HostRun finish();

    const std::string& outputSoFar() const { return run.output; }

private:
    bool readSome();

    pid_t child = 0;
    int output = -1, input = -1;
    HostRun run;
};

// Runs the host with the arguments to its end.
inline HostRun runHost (const std::vector<std::string>& arguments) { return ChildHost (arguments).finish(); }
} // namespace vyxtest
