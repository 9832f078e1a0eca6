#pragma once

#include <atomic>

// A long task on a reading thread (a walk of the preset folders, a sort of what it found) looks
// at its stop flag between steps; a task given none is never stopped.
inline bool isStopRaised (const std::atomic<bool>* stop) noexcept
{
    return stop != nullptr && stop->load (std::memory_order_relaxed);
}
