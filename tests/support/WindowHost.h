#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vyxtest
{
// What the suite's own VST3 host (host/WindowOrderHost.cpp) said and how it ended. It runs as a
// child process: a host that Xlib's default error handler ends, or that crashes, is seen ending,
// not suffered.
struct WindowHostRun
{
    int exitCode = -1;
    std::string output;

    bool finished() const { return exitCode == 0 && output.find ("finished\n") != std::string::npos; }

    // The X errors the host's own handler was told of, on the given connection ("host" for the
    // host's own, "other" for any other), as "request=... code=..." lines.
    std::vector<std::string> errorsOn (const std::string& connection) const;

    // The rest of every line that starts with the prefix, in order.
    std::vector<std::string> linesAfter (const std::string& prefix) const;
};

// Runs the host with the arguments and waits for it to end: the host over Xlib unless another
// build of it is given (VYX_XCB_WINDOW_HOST, over XCB alone).
WindowHostRun runWindowHost (const std::vector<std::string>& arguments, const char* host = VYX_WINDOW_HOST);

// The plug-in library inside a Vyx.vst3 bundle, as a host loads it.
std::string bundleLibrary (const juce::File& bundle);
} // namespace vyxtest
