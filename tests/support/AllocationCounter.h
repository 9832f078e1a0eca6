#pragma once

#include <cstdint>

namespace vyxtest
{
// Counts the heap allocations (operator new in every form, and malloc, calloc, realloc and
// aligned allocation in builds without sanitizers, which own those functions themselves) that
// the calling thread makes while an instance is alive. Instances may nest.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::int64_t count() const noexcept;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    std::int64_t start;
};

// True when malloc and its relatives are counted too, not only operator new.
bool countsMalloc() noexcept;

// Counts the mutex locks (pthread_mutex_lock and pthread_mutex_trylock, which every
// juce::CriticalSection and std::mutex goes through) that the calling thread takes while an
// instance is alive. Instances may nest.
class ScopedLockCount
{
public:
    ScopedLockCount() noexcept;
    ~ScopedLockCount();

    std::int64_t count() const noexcept;

    ScopedLockCount (const ScopedLockCount&) = delete;
    ScopedLockCount& operator= (const ScopedLockCount&) = delete;

private:
    std::int64_t start;
};

// False in the ThreadSanitizer build, whose runtime intercepts the mutex functions itself.
bool countsMutexLocks() noexcept;
} // namespace vyxtest
