#pragma once

#include "support/EditorInternals.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"
#include "ui/PresetCalloutContent.h"

#include <algorithm>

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

// The content of the open preset browser, or null.
inline MorDialog::PresetCalloutContent* presetBrowserContent (CindervaleVYXAudioProcessorEditor& editor)
{
    auto* box = EditorInternals::presetMenuBox (editor);
    return box != nullptr ? dynamic_cast<MorDialog::PresetCalloutContent*> (box->getChildComponent (0)) : nullptr;
}

// True while the browser's rows say that the list is still being read.
inline bool browserStillReading (const MorDialog::PresetCalloutContent& content)
{
    const auto& rows = content.getVisibleRows();
    return std::any_of (rows.begin(), rows.end(), [] (const auto& row) { return row.kind == MorDialog::readingPresets; });
}

// Waits until the open browser holds the list read from disk.
inline bool waitForBrowserList (CindervaleVYXAudioProcessorEditor& editor)
{
    return runMessageLoopUntil ([&editor] {
        auto* content = presetBrowserContent (editor);
        return content != nullptr && ! browserStillReading (*content);
    });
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
