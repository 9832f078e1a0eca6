#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace MorUI
{
// The typefaces and the panel shadow cache are kept until the process ends on purpose: a module
// can be unloaded in any order relative to the platform's font and graphics machinery, and an
// object destroyed after it would crash. Builds that count JUCE objects (JUCE_CHECK_MEMORY_LEAKS,
// the debug and sanitizer builds) would report those objects as leaks at exit and bury real leaks,
// so in those builds alone they are dropped during static destruction.
//
// JUCE's counters are themselves statics, created with the first object of each class; a list
// destroyed after a counter makes that counter see the objects alive. Each keeper therefore holds
// its own list as a function-local static that it creates only after its first objects exist, so
// that the list is destroyed first.
class LeakCheckedExitRelease
{
public:
    LeakCheckedExitRelease() = default;
    LeakCheckedExitRelease (const LeakCheckedExitRelease&) = delete;
    LeakCheckedExitRelease& operator= (const LeakCheckedExitRelease&) = delete;

    ~LeakCheckedExitRelease()
    {
        for (auto it = releases.rbegin(); it != releases.rend(); ++it)
            (*it)();
    }

    // Runs release at exit in leak-checked builds; does nothing in the others.
    void add (std::function<void()> release)
    {
#if JUCE_CHECK_MEMORY_LEAKS
        releases.push_back (std::move (release));
#else
        juce::ignoreUnused (release);
#endif
    }

private:
    std::vector<std::function<void()>> releases;
};
} // namespace MorUI
