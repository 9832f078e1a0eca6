#pragma once

#include <cstdint>

namespace vyxtest
{
// What a scoped count counts.
enum class Counted
{
    // operator new in every form, and malloc, calloc, realloc and aligned allocation in builds
    // without sanitizers, which own those functions themselves
    allocations,
    // pthread_mutex_lock and pthread_mutex_trylock, which every juce::CriticalSection and
    // std::mutex goes through
    mutexLocks
};

// Counts what the calling thread does of the kind while an instance is alive; other threads
// are not counted. Instances may nest.
template <Counted kind>
class ScopedCount
{
public:
    ScopedCount() noexcept;
    ~ScopedCount();

    std::int64_t count() const noexcept;

    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;

private:
    std::int64_t start;
};

using ScopedAllocationCount = ScopedCount<Counted::allocations>;
using ScopedLockCount = ScopedCount<Counted::mutexLocks>;

// True when malloc and its relatives are counted too, not only operator new.
bool countsMalloc() noexcept;

// False in the ThreadSanitizer build, whose runtime intercepts the mutex functions itself.
bool countsMutexLocks() noexcept;

// The page faults, minor and major, that the calling thread has taken since it started. A
// minor fault is the first touch of a page the system had not mapped yet; either kind stalls
// the thread in the kernel.
std::int64_t pageFaultsOfThisThread() noexcept;
} // namespace vyxtest
