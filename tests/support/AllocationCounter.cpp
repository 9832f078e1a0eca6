/*
 * Counts, per thread, heap allocations and mutex locks made while a ScopedCount of that kind is
 * open. It does this by replacing the global operator new and delete forms and, in glibc builds
 * without sanitizers, malloc, calloc, realloc, aligned_alloc and memalign; when
 * VYX_COUNT_MUTEX_LOCKS is set, it also interposes pthread_mutex_lock and pthread_mutex_trylock.
 * Each counted entry bumps the calling thread's ThreadTally, which counts only while a scope is
 * open, and then forwards to glibc's __libc_ functions, std::malloc, posix_memalign or the next
 * pthread definition. A ScopedCount snapshots the tally when it is built and reports the growth
 * since. pageFaultsOfThisThread reads the thread's fault counters from getrusage.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <sys/resource.h>

// Replaces the global allocation functions of the test binary so that tests can prove code
// allocation-free. Counting is per thread and only while a ScopedAllocationCount is alive.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VYX_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VYX_COUNT_MALLOC 0
 #endif
#endif
#ifndef VYX_COUNT_MALLOC
 #if defined(__GLIBC__)
  // Only glibc provides the __libc_ entry points declared below, so any other C library counts
  // operator new alone.
  #define VYX_COUNT_MALLOC 1
 #else
  #define VYX_COUNT_MALLOC 0
 #endif
#endif

#if VYX_COUNT_MALLOC
// The glibc entry points behind malloc and friends; ours count and forward to them.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}
#endif

namespace
{
// operator new counts itself, so it allocates below the counted malloc.
void* rawAllocate (std::size_t size) noexcept
{
#if VYX_COUNT_MALLOC
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void* rawAllocateAligned (std::size_t alignment, std::size_t size) noexcept
{
#if VYX_COUNT_MALLOC
    // The fallback turns posix_memalign's error code into nullptr, so the caller throws bad_alloc
    // on failure.
    return __libc_memalign (alignment, size);
#else
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
#endif
}

// Per thread and per kind: how many scopes are open and how many events were seen in them.
struct ThreadTally
{
    // This is a nesting depth, while events only ever grows. Scopes compare snapshots of events
    // instead of resetting it.
    int activeScopes = 0;
    std::int64_t events = 0;

    void note() noexcept
    {
        if (activeScopes > 0)
            ++events;
    }
};

// Indexed by the value of Counted: 0 for allocations, 1 for mutexLocks. Being thread_local, it
// needs no atomics, and other threads never touch it.
thread_local ThreadTally tallies[2];

inline ThreadTally& tallyOf (vyxtest::Counted kind) noexcept
{
    return tallies[static_cast<int> (kind)];
}

inline void noteAllocation() noexcept
{
    tallyOf (vyxtest::Counted::allocations).note();
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    // A zero-size request is raised to one byte so that operator new still returns a distinct
    // non-null pointer.
    if (auto* p = rawAllocate (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // posix_memalign needs a multiple of sizeof(void*). On a 64-bit target, align_val_t(4) becomes
    // 8.
    const auto align = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    if (auto* p = rawAllocateAligned (align, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace vyxtest
{
template <Counted kind>
ScopedCount<kind>::ScopedCount() noexcept : start (tallyOf (kind).events)
{
    ++tallyOf (kind).activeScopes;
}

template <Counted kind>
ScopedCount<kind>::~ScopedCount()
{
    // events is left untouched, so an enclosing scope still counts everything that happened inside
    // this one.
    --tallyOf (kind).activeScopes;
}

template <Counted kind>
std::int64_t ScopedCount<kind>::count() const noexcept
{
    // If events was 10 at construction and three allocations follow, events is 13 and this returns
    // 3.
    return tallyOf (kind).events - start;
}

template class ScopedCount<Counted::allocations>;
template class ScopedCount<Counted::mutexLocks>;

bool countsMalloc() noexcept { return VYX_COUNT_MALLOC != 0; }

std::int64_t pageFaultsOfThisThread() noexcept
{
    rusage usage {};
    // RUSAGE_THREAD is specific to Linux. A failing call is reported as -1, never as a count.
    if (getrusage (RUSAGE_THREAD, &usage) != 0)
        return -1;
    return static_cast<std::int64_t> (usage.ru_minflt) + static_cast<std::int64_t> (usage.ru_majflt);
}
} // namespace vyxtest

#if VYX_COUNT_MALLOC
extern "C"
{

void* malloc (std::size_t size) noexcept
{
    // Every call is counted before forwarding, whatever its arguments or result.
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
}
#endif

// The plain and array forms share one helper, so each form counts exactly once.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse the throwing helper and turn bad_alloc into nullptr.
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, a); } catch (...) { return nullptr; }
}

// Every operator new above takes its memory from a malloc or memalign relative, which free
// accepts. The size and alignment arguments are therefore ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

//==============================================================================
// Mutex locks: pthread_mutex_lock and pthread_mutex_trylock are interposed and forwarded to
// the next definition, found with dlsym. Not in the ThreadSanitizer build, whose runtime
// intercepts them itself and must keep seeing every lock.
#ifndef VYX_COUNT_MUTEX_LOCKS
 #define VYX_COUNT_MUTEX_LOCKS 0
#endif

namespace vyxtest
{
// The macro defaults to 0, so lock interposition is off unless the build defines it.
bool countsMutexLocks() noexcept { return VYX_COUNT_MUTEX_LOCKS != 0; }
} // namespace vyxtest

#if VYX_COUNT_MUTEX_LOCKS
 #include <dlfcn.h>
 #include <pthread.h>

namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);

// glibc takes its own loader lock inside dlsym through an internal call, so looking up the
// next definition never comes back here.
MutexFunction nextDefinition (std::atomic<MutexFunction>& slot, const char* name) noexcept
{
    // The acquire load pairs with the release store below. Two threads may both look the function
    // up, but they store the same pointer.
    if (auto* f = slot.load (std::memory_order_acquire))
        return f;
    auto* f = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
    // With no next definition there is nothing that can take the lock, so the process stops.
    if (f == nullptr)
        std::abort();
    slot.store (f, std::memory_order_release);
    return f;
}

std::atomic<MutexFunction> nextLock { nullptr };
std::atomic<MutexFunction> nextTryLock { nullptr };

inline void noteLock() noexcept
{
    tallyOf (vyxtest::Counted::mutexLocks).note();
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // The lock is noted before forwarding, so a lock that blocks is counted, and so is a trylock
    // whether or not it succeeds.
    noteLock();
    return nextDefinition (nextLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    noteLock();
    return nextDefinition (nextTryLock, "pthread_mutex_trylock") (mutex);
}
#endif
