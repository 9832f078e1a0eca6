#include "support/HostedPlugin.h"
#include "support/WindowHost.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Each case runs this often, each run with a server of its own: the two ends of a connection
// racing are seen over many runs, not in one.
constexpr int runsPerCase = 20;

// What one run of a case leaves: the host's run, and the name of the display that went.
struct ServerGoneRun
{
    vyxtest::WindowHostRun host;
    std::string display;
};

// Runs the suite's host on an X server of its own with the options and the steps, one of them
// "server-gone": once the host waits for that, the server is ended, as a crash (SIGKILL) on even
// runs and as a shutdown (SIGTERM, the end of a session) on odd ones, and the host is told when
// it has gone. A host that exits while Vyx is loaded is judged by the sanitizers up to the start
// of its exit.
ServerGoneRun runUntilTheServerGoes (const std::vector<std::string>& options, const std::vector<std::string>& steps, int run)
{
    // Display numbers above those the test processes' own servers take.
    vyxtest::Xvfb server (22000 + (int) (getpid() % 20000), false);
    if (! server.isRunning())
        return { { -1, 0, "no X server started" }, {} };

    std::vector<std::string> arguments = options;
    arguments.insert (arguments.end(), { "--module", vyxtest::bundleLibrary (vyxtest::builtVst3Bundle()) });
    arguments.insert (arguments.end(), steps.begin(), steps.end());
    vyxtest::WindowHost host (arguments, VYX_WINDOW_HOST, server.displayName(), vyxtest::SanitizedExit::upToTheStartOfExit);
    const auto waits = host.readUntilLine ("waiting for the X server to go");
    server.end (run % 2 == 0 ? SIGKILL : SIGTERM);
    if (waits)
        host.tell ("gone");
    return { host.finish(), server.displayName() };
}

// Runs a case runsPerCase times; the check tells what went wrong in a run, or nothing.
void expectEveryRun (const std::vector<std::string>& options, const std::vector<std::string>& steps,
                     const std::function<std::string (const ServerGoneRun&)>& check)
{
    int signalDeaths = 0, failedRuns = 0;
    std::string firstFailure;
    for (int run = 0; run < runsPerCase; ++run)
    {
        const auto result = runUntilTheServerGoes (options, steps, run);
        if (result.host.signal != 0)
            ++signalDeaths;
        const auto why = result.host.signal != 0 ? std::string ("ended by signal ") + strsignal (result.host.signal) : check (result);
        if (! why.empty() && failedRuns++ == 0)
            firstFailure = "run " + std::to_string (run) + ": " + why + "\n" + result.host.output;
    }
    EXPECT_EQ (failedRuns, 0) << signalDeaths << " of " << runsPerCase << " runs ended by a signal, " << failedRuns
                              << " failed; the first:\n" << firstFailure;
}

std::string countOf (const std::vector<std::string>& lines, const std::string& what)
{
    return std::to_string (lines.size()) + " " + what;
}

// A host with a connection of its own exits once, by its own path: the end of its own
// connection is reported on its main thread, and the process then exits there, through Xlib's
// exit (status 1), without a signal. Nothing of Vyx's reports the end of its own connection to
// the host's handler, or exits.
std::string exitsOnceOnItsMainThread (const ServerGoneRun& run)
{
    if (run.host.exitCode != 1)
        return "exit code " + std::to_string (run.host.exitCode);
    if (auto report = run.host.threadReportBeforeExit(); ! report.empty())
        return report;
    const auto exits = run.host.linesAfter ("exit thread=");
    if (exits != std::vector<std::string> { "main" })
        return countOf (exits, "exits") + ", wanted one, on the main thread";
    return {};
}

// Vyx's window opened and closed: the ordinary state of a session whose Vyx window is closed.
const std::vector<std::string> windowOpenedAndClosed { "open:0", "close:0", "server-gone" };

//==============================================================================
TEST (XServerGone, HostWithXlibsDefaultHandlingExitsOnceByItsOwnPath)
{
    expectEveryRun ({}, windowOpenedAndClosed, [] (const ServerGoneRun& run)
    {
        if (auto why = exitsOnceOnItsMainThread (run); ! why.empty())
            return why;
        const auto reports = run.host.linesAfter ("X connection to " + run.display + " broken");
        return reports.size() == 1 ? std::string() : countOf (reports, "reports of a broken connection, wanted one");
    });
}

TEST (XServerGone, HostWhoseIOHandlerReturnsExitsOnceByItsOwnPath)
{
    expectEveryRun ({ "--io-handler" }, windowOpenedAndClosed, [] (const ServerGoneRun& run)
    {
        if (auto why = exitsOnceOnItsMainThread (run); ! why.empty())
            return why;
        const auto reports = run.host.linesAfter ("io error on=");
        return reports == std::vector<std::string> { "host thread=main" } ? std::string()
                                                                          : countOf (reports, "IO errors reported, wanted the host's own, on its main thread");
    });
}

// A batch job started from a desktop session, with DISPLAY set, that never opens a window: it
// renders on after the server has gone, finishes and unloads Vyx. Meanwhile no thread of Vyx's
// spins on the lost connection: every other thread waits again after a little CPU time, whereas a
// spinning one would spend its whole share of the rendering's time without a wait.
TEST (XServerGone, HostWithoutAConnectionOfItsOwnFinishesItsWork)
{
    expectEveryRun ({ "--no-display" }, { "process:0:100", "server-gone", "process:0:5000", "delete:0" }, [] (const ServerGoneRun& run)
    {
        if (! run.host.finished())
            return "exit code " + std::to_string (run.host.exitCode) + ", not finished";
        const auto processed = run.host.linesAfter ("processed 5000 ");
        unsigned long long mainCpu = 0, otherCpuBetweenWaits = 0;
        if (processed.size() != 1 || std::sscanf (processed[0].c_str(), "main-cpu=%llu other-cpu-between-waits=%llu", &mainCpu, &otherCpuBetweenWaits) != 2)
            return std::string ("no account of the rendering after the server went");
        constexpr unsigned long long longestStretch = 5'000'000; // 5 ms: a thousand times what a wake-up of an idle thread costs
        if (otherCpuBetweenWaits > longestStretch)
            return "a thread spent " + std::to_string (otherCpuBetweenWaits) + " ns of CPU time between waits while rendering took "
                   + std::to_string (mainCpu);
        return std::string();
    });
}
} // namespace
