#pragma once

#include "core/StopFlag.h"

#include <algorithm>
#include <atomic>
#include <iterator>

// Sorts a random-access range as std::stable_sort does, in steps between which a raised stop flag
// is looked at: tens of thousands of presets take a while to sort, and a reading of the preset
// folders that is told to stop has to stop within moments. A stopped sort leaves the elements in
// no defined order.
template <typename Iterator, typename Less>
void sortUnlessStopped (Iterator first, Iterator last, Less less, const std::atomic<bool>* stop)
{
    using Distance = typename std::iterator_traits<Iterator>::difference_type;
    const Distance size = std::distance (first, last);
    constexpr Distance run = 1024;

    for (Distance start = 0; start < size && ! isStopRaised (stop); start += run)
        std::stable_sort (first + start, first + std::min (start + run, size), less);

    // Sorted runs are merged pairwise, widest last; the widest merge is one pass over the range.
    for (Distance width = run; width < size && ! isStopRaised (stop); width *= 2)
        for (Distance start = 0; start + width < size && ! isStopRaised (stop); start += 2 * width)
            std::inplace_merge (first + start, first + start + width, first + std::min (start + 2 * width, size), less);
}
