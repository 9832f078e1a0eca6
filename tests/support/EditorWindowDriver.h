#pragma once

#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"
#include "ui/MorDialogs.h"

#include <memory>

namespace vyxtest
{
// The editor of a processor built in this process, on the Xvfb desktop as a real window: keys
// go in through its peer's handleKeyPress and the mouse through its peer, so focus, key
// listeners, hit-testing and the dialogs' own key handling all run as they do in a host.
class EditorWindowDriver
{
public:
    explicit EditorWindowDriver (CindervaleVYXAudioProcessor& p)
        : processor (p), editor (openEditor (p)), window (std::make_unique<DesktopWindow> (*editor)), mouse (*editor)
    {
    }

    ~EditorWindowDriver()
    {
        window.reset();
        editor.reset();
    }

    CindervaleVYXAudioProcessorEditor& get() { return *editor; }

    // One key, as the window system hands it to the window.
    void press (const juce::KeyPress& key)
    {
        if (auto* peer = editor->getPeer())
            peer->handleKeyPress (key);
        runMessageLoopFor (5);
    }
    void press (juce::juce_wchar c) { press (juce::KeyPress ((int) c, juce::ModifierKeys(), c)); }
    void pressShift (int keyCode) { press (juce::KeyPress (keyCode, juce::ModifierKeys::shiftModifier, 0)); }
    void type (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            press (p.getAndAdvance());
    }

    void click (juce::Component& c) { mouse.click (c); }
    void doubleClick (juce::Component& c)
    {
        const auto at = mouse.inWindow (c, c.getLocalBounds().getCentre());
        mouse.move (at);
        mouse.press (at);
        mouse.release (at);
        mouse.press (at);
        mouse.release (at);
        runMessageLoopFor (20);
    }

    // A child of the window by the ID the editor gave it.
    juce::Component* find (const juce::String& id) { return findIn (*editor, id); }
    template <typename T>
    T& child (const juce::String& id)
    {
        return *dynamic_cast<T*> (find (id));
    }

    // The content of the dialog on top, once its opening fade has ended; null when none is open.
    MorDialog::MorModalContent* topDialog()
    {
        auto* host = dynamic_cast<MorDialog::EmbeddedDialogHost*> (EditorInternals::topDialogHost (*editor));
        return host != nullptr ? host->getContent() : nullptr;
    }

    template <typename Content = MorDialog::ConfirmContent>
    Content* waitForDialog (const juce::String& title)
    {
        Content* found = nullptr;
        runMessageLoopUntil ([&] {
            found = dynamic_cast<Content*> (topDialog());
            return found != nullptr && found->titleLabel.getText() == title && found->isShowing();
        });
        runMessageLoopFor (300); // the opening fade
        found = dynamic_cast<Content*> (topDialog()); // the one found may have gone meanwhile
        return found != nullptr && found->titleLabel.getText() == title ? found : nullptr;
    }

    bool waitUntilNoDialog() { return runMessageLoopUntil ([this] { return EditorInternals::dialogCount (*editor) == 0; }); }

    // Ctrl+A in the name field, then the new name, then Return.
    void enterName (const juce::String& name)
    {
        press (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
        type (name);
        press (juce::KeyPress (juce::KeyPress::returnKey));
    }

private:
    static juce::Component* findIn (juce::Component& parent, const juce::String& id)
    {
        for (auto* c : parent.getChildren())
        {
            if (c->getComponentID() == id)
                return c;
            if (auto* inner = findIn (*c, id))
                return inner;
        }
        return nullptr;
    }

    CindervaleVYXAudioProcessor& processor;
    std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor;
    std::unique_ptr<DesktopWindow> window;
    PeerMouse mouse;
};
} // namespace vyxtest
