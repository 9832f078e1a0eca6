/*
 * Listens to every mouse press on the desktop while the watcher lives. It reports each press
 * except the opening one and any press on or inside the watched component.
 */
#include "ui/ClickElsewhereWatcher.h"

namespace MorUI
{
ClickElsewhereWatcher::ClickElsewhereWatcher (juce::Component& c, std::function<void (const juce::MouseEvent&)> callback)
    : watched (&c), onClickElsewhere (std::move (callback)),
      openingClick (juce::Desktop::getInstance().getMouseButtonClickCounter())
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

ClickElsewhereWatcher::~ClickElsewhereWatcher()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ClickElsewhereWatcher::mouseDown (const juce::MouseEvent& e)
{
    // The click counter recorded at construction identifies the press that opened the component.
    if (juce::Desktop::getInstance().getMouseButtonClickCounter() == openingClick)
        return;
    auto* target = watched.getComponent();
    // Once the watched component has been deleted, no more presses are reported.
    if (target == nullptr || e.eventComponent == target || target->isParentOf (e.eventComponent))
        return;
    // The callback may delete this watcher.
    const auto callback = onClickElsewhere;
    if (callback != nullptr)
        callback (e);
}
} // namespace MorUI
