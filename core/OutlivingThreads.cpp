#include "core/OutlivingThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace OutlivingThreads
{
namespace
{
// Shared by a thread and the registry, so that a thread still blocked when the registry is gone
// (at the process's exit) touches nothing but its own.
struct Ending
{
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
};

struct Launched
{
    std::thread thread;
    std::shared_ptr<Ending> ending;
};

struct Registry
{
    std::mutex lock;
    std::vector<Launched> threads;
    int instances = 0;
    bool keptLoaded = false;

    // Only at the process's exit, or when the library is unloaded, by which time the last
    // instance has joined every thread or kept the library loaded for one that still runs.
    ~Registry()
    {
        for (auto& launched : threads)
        {
            if (hasEnded (*launched.ending))
                launched.thread.join();
            else
                launched.thread.detach();
        }
    }

    static bool hasEnded (Ending& ending)
    {
        const std::lock_guard<std::mutex> hold (ending.lock);
        return ending.ended;
    }

    // With lock held. A thread that has said it ended has only its return left.
    void joinEnded()
    {
        const auto ended = std::stable_partition (threads.begin(), threads.end(),
                                                  [] (Launched& l) { return ! hasEnded (*l.ending); });
        for (auto it = ended; it != threads.end(); ++it)
            it->thread.join();
        threads.erase (ended, threads.end());
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// A library whose code a thread may still return into must not be unmapped: it is marked as
// never to be unloaded, which the system honours for the rest of the process.
void keepLibraryLoaded()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        reinterpret_cast<LPCWSTR> (&keepLibraryLoaded), &module);
#else
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&keepLibraryLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // never closed: that is the point
#endif
}
} // namespace

void launch (std::function<void()> work)
{
    auto ending = std::make_shared<Ending>();
    std::thread thread ([ending, work = std::move (work)]() mutable {
        work();
        work = nullptr; // what the work held goes with it, before the thread says it ended
        {
            const std::lock_guard<std::mutex> hold (ending->lock);
            ending->ended = true;
        }
        ending->changed.notify_all();
    });

    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.joinEnded();
    r.threads.push_back ({ std::move (thread), std::move (ending) });
}

bool settle (int timeoutMs)
{
    auto& r = registry();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    std::vector<std::shared_ptr<Ending>> endings;
    {
        const std::lock_guard<std::mutex> hold (r.lock);
        for (const auto& launched : r.threads)
            endings.push_back (launched.ending);
    }
    for (const auto& ending : endings)
    {
        std::unique_lock<std::mutex> hold (ending->lock);
        ending->changed.wait_until (hold, deadline, [&ending] { return ending->ended; });
    }

    const std::lock_guard<std::mutex> hold (r.lock);
    r.joinEnded();
    return r.threads.empty();
}

int count()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    return (int) r.threads.size();
}

bool libraryKeptLoaded()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    return r.keptLoaded;
}

InstanceScope::InstanceScope()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    ++r.instances;
}

InstanceScope::~InstanceScope()
{
    auto& r = registry();
    {
        const std::lock_guard<std::mutex> hold (r.lock);
        if (--r.instances > 0)
            return;
    }

    // A host may unload the library as soon as its last instance is gone.
    if (settle (settleTimeoutMs))
        return;

    const std::lock_guard<std::mutex> hold (r.lock);
    if (! r.keptLoaded)
        keepLibraryLoaded();
    r.keptLoaded = true;
}
} // namespace OutlivingThreads
