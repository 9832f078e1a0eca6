#pragma once

#include <cstddef>

namespace vyxtest
{
// Counts the heap allocations and frees made by the calling thread while an instance lives.
// Global operator new/delete are replaced and the C allocator (malloc, calloc, realloc, free)
// is wrapped at link time, so JUCE's HeapBlock and MemoryBlock are seen as well. Other threads
// are never counted. Counters nest: an inner one starts at zero and the outer one resumes
// (without the inner one's counts) when it ends. Read the counts on the counting thread.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    bool wasEnabled;
    std::size_t savedAllocations, savedDeallocations;
};
} // namespace vyxtest
