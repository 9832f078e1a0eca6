#pragma once

#include <functional>

// Threads that may outlive the object that started them. A reading of a folder on a network
// share that hangs cannot be stopped, and a window must close without waiting for it; yet no
// such thread may run the plug-in's code after a host has unloaded the plug-in's library. Every
// plug-in instance holds an InstanceScope: the end of the last one, after which a host may unload
// the library at once, waits a moment for the threads (they have been told to stop) and joins
// them; if one still runs then, it is blocked in the file system, and the library stays loaded for
// the rest of the process so that the thread never returns into unmapped code.
namespace OutlivingThreads
{
// How long the last instance's end waits for threads still running.
constexpr int settleTimeoutMs = 100;

// Runs work on a thread of its own. The caller never waits for it: the thread is joined here,
// once it has ended. What work captures must be its own (shared ownership), never its starter's.
void launch (std::function<void()> work);

// Waits up to timeoutMs for every thread launched here to end and joins those that ended. True
// when none runs any more.
bool settle (int timeoutMs);

// Threads launched and not yet joined.
int count();

// True once a thread still ran at the last instance's end, so the library was kept loaded.
bool libraryKeptLoaded();

// Held by every plug-in instance, first of its members, so that it ends last.
class InstanceScope
{
public:
    InstanceScope();
    ~InstanceScope();

    InstanceScope (const InstanceScope&) = delete;
    InstanceScope& operator= (const InstanceScope&) = delete;
};
} // namespace OutlivingThreads
