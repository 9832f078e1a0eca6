#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace vyxtest
{
// What the suite's own VST3 host (host/WindowOrderHost.cpp) said and how it ended. It runs as a
// child process: a host that Xlib's default error handler ends, or that crashes, is seen ending,
// not suffered.
struct WindowHostRun
{
    int exitCode = -1;  // the exit status, or 128 plus the signal that ended it
    int signal = 0;     // the signal that ended it, if one did
    std::string output; // its standard output and error, as they came

    bool finished() const { return exitCode == 0 && output.find ("finished\n") != std::string::npos; }

    // The X errors the host's own handler was told of, on the given connection ("host" for the
    // host's own, "other" for any other), as "request=... code=..." lines.
    std::vector<std::string> errorsOn (const std::string& connection) const;

    // The rest of every line that starts with the prefix, in order.
    std::vector<std::string> linesAfter (const std::string& prefix) const;

    // ThreadSanitizer's first report before the host began to exit (its "exit begins" line), or
    // nothing.
    std::string threadReportBeforeExit() const;
};

// What the sanitizers judge of the host's process as it ends.
enum class SanitizedExit
{
    // All of it, the leak check at exit included.
    whole,
    // All but the leak check. JUCE loads Xlib and the X extension libraries with its window
    // system and unloads them with it: what those libraries allocated for themselves is then held
    // by nothing still loaded, and the check would report it against code that is no longer there
    // ("<unknown module>"). Where a host unloads them, the check is Xlib's to pass, not Vyx's.
    withoutLeakCheckAsXLibrariesAreUnloaded,
    // All up to the start of its exit. A host that ends through exit() with Vyx still loaded (as
    // Xlib ends one whose connection is lost) leaves JUCE's threads running while the exit
    // handlers destroy the statics those threads use, and ThreadSanitizer reports every such use,
    // hundreds a run, all of them exit()'s own. ThreadSanitizer then reports without halting the
    // host and leaves exit()'s status as Xlib's (1), and a test looks for its reports before the
    // host's "exit begins" line (WindowHostRun::threadReportBeforeExit).
    upToTheStartOfExit
};

// The host started as a child process, for a test that talks to it while it runs: reads its
// output up to a line and tells it lines on its standard input.
class WindowHost
{
public:
    // Starts the host with the arguments: the host over Xlib unless another build of it is given
    // (VYX_XCB_WINDOW_HOST, over XCB alone); a non-empty display replaces DISPLAY for it.
    explicit WindowHost (const std::vector<std::string>& arguments, const char* host = VYX_WINDOW_HOST,
                         const std::string& display = {}, SanitizedExit sanitizedExit = SanitizedExit::whole);
    ~WindowHost();

    WindowHost (const WindowHost&) = delete;
    WindowHost& operator= (const WindowHost&) = delete;

    // Reads the host's output until it holds the line; false once the host's output has ended
    // without it.
    bool readUntilLine (const std::string& line);

    // A line on the host's standard input.
    void tell (const std::string& line);

    // Reads the rest of the output and waits for the host to end.
    WindowHostRun finish();

private:
    bool readSome();

    pid_t child = 0;
    int output = -1, input = -1;
    WindowHostRun run;
};

// Runs the host with the arguments and waits for it to end.
WindowHostRun runWindowHost (const std::vector<std::string>& arguments, const char* host = VYX_WINDOW_HOST,
                            SanitizedExit sanitizedExit = SanitizedExit::whole);

// The plug-in library inside a Vyx.vst3 bundle, as a host loads it.
std::string bundleLibrary (const juce::File& bundle);
} // namespace vyxtest
