#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MorUI
{
// Ends at once every animation the animator runs on the root or on any component inside it,
// each moved to where its animation would have ended. JUCE's desktop animator is one for the
// whole process, which a host shares among every plug-in instance it keeps: cancelling all of
// its animations would also cut short the fades of other instances' windows.
void finishAnimationsWithin (juce::ComponentAnimator& animator, juce::Component& root);
} // namespace MorUI
