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
inline bool waitUntilDeleted (juce::Component::SafePointer<juce::CallOutBox>& box, int timeoutMs = conditionTimeoutMs)
{
    return runMessageLoopUntil ([&] { return box == nullptr; });
}
// Closes both menus and waits until JUCE has deleted their boxes (the state menu's after its
// fade). The delayed calls the menus leave belong to the editor and go with it.
inline void closeMenusAndSettle (CindervaleVYXAudioProcessorEditor& editor)
{
    juce::Component::SafePointer<juce::CallOutBox> browser (EditorInternals::presetMenuBox (editor));
    juce::Component::SafePointer<juce::CallOutBox> stateMenu (EditorInternals::stateMenuBox (editor));
    editor.closePresetMenu();
    editor.closeStateMenu();
    waitUntilDeleted (browser);
    waitUntilDeleted (stateMenu);
}
} // namespace vyxtest
