#pragma once

#include "support/EditorInternals.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyxtest
{
// The first button below root (depth first) whose text is the given one, or null.
inline juce::Button* findButtonWithText (juce::Component& root, const juce::String& text)
{
    if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == text)
        return button;
    for (auto* child : root.getChildren())
        if (auto* found = findButtonWithText (*child, text))
            return found;
    return nullptr;
}

// Waits until the box is gone (JUCE deletes a dismissed call-out on a later message).
inline bool waitUntilDeleted (juce::Component::SafePointer<juce::CallOutBox>& box, int timeoutMs = 20000)
{
    return runMessageLoopUntil ([&] { return box == nullptr; }, timeoutMs);
}
// Closes both menus and waits until JUCE has deleted their boxes and has run the delayed calls
// they left (placement and hover lock after 1 ms, the state menu's dismissal after 250 ms, which
// may come after its box is already gone): a delayed call still pending when the process ends is
// reported as a leak.
inline void closeMenusAndSettle (CindervaleVYXAudioProcessorEditor& editor)
{
    juce::Component::SafePointer<juce::CallOutBox> browser (EditorInternals::presetMenuBox (editor));
    juce::Component::SafePointer<juce::CallOutBox> stateMenu (EditorInternals::stateMenuBox (editor));
    editor.closePresetMenu();
    editor.closeStateMenu();
    waitUntilDeleted (browser);
    waitUntilDeleted (stateMenu);
    runMessageLoopFor (400);
}
} // namespace vyxtest
