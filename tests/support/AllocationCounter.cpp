#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// The test binary is linked with --wrap for malloc, calloc, realloc and free (tests/CMakeLists.txt):
// every call to them from the binary's own objects, JUCE included, lands in the __wrap_ functions
// below, and __real_ reaches the C library (or a sanitizer's allocator).
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void __real_free (void*);
}

namespace
{
struct ThreadCounts
{
    bool enabled;
    std::size_t allocations;
    std::size_t deallocations;
};

// Constant-initialised and in the executable's static TLS: reading it never allocates, so the
// allocator functions may touch it.
thread_local ThreadCounts counts {};

void noteAllocation() noexcept
{
    if (counts.enabled)
        ++counts.allocations;
}

void noteDeallocation (void* pointer) noexcept
{
    if (pointer != nullptr && counts.enabled)
        ++counts.deallocations;
}

void* allocateOrNull (std::size_t size) noexcept
{
    return __real_malloc (size == 0 ? 1 : size);
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* pointer = allocateOrNull (size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    void* pointer = nullptr;
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    return posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = allocateAlignedOrNull (size, alignment))
        return pointer;
    throw std::bad_alloc();
}

void release (void* pointer) noexcept
{
    noteDeallocation (pointer);
    __real_free (pointer);
}
} // namespace

extern "C"
{
void* __wrap_malloc (std::size_t size)
{
    noteAllocation();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* pointer, std::size_t size)
{
    noteAllocation();
    return __real_realloc (pointer, size);
}

void __wrap_free (void* pointer)
{
    release (pointer);
}
}

// Replacements of the global allocation functions; plain and array forms share one path.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (size, alignment); }

void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { release (pointer); }

namespace vyxtest
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : wasEnabled (counts.enabled), savedAllocations (counts.allocations), savedDeallocations (counts.deallocations)
{
    counts = { true, 0, 0 };
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counts = { wasEnabled, savedAllocations, savedDeallocations };
}

std::size_t ScopedAllocationCounter::allocations() const noexcept
{
    return counts.allocations;
}

std::size_t ScopedAllocationCounter::deallocations() const noexcept
{
    return counts.deallocations;
}
} // namespace vyxtest
