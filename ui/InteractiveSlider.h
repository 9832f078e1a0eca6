#pragma once

#include "ui/ClickElsewhereWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace MorUI
{
// Inline editors close from inside their own callbacks, so they cannot be deleted there:
// they are queued here and deleted on a later turn of the message loop.
class DeferredInlineEditors : public juce::AsyncUpdater
{
public:
    DeferredInlineEditors() = default;
    ~DeferredInlineEditors() override;

    // Takes the label over and deletes it on the next message-loop turn.
    void add (std::unique_ptr<juce::Label> label);

    void handleAsyncUpdate() override;

    DeferredInlineEditors (const DeferredInlineEditors&) = delete;
    DeferredInlineEditors& operator= (const DeferredInlineEditors&) = delete;

private:
    void deleteAll();

    std::vector<std::unique_ptr<juce::Label>> labels;
};
} // namespace MorUI

// The rotary knob of the interface: Shift gives a finer drag, a value text over the knob shows
// while it is handled and fades after release, and a double-click opens an inline field for
// typing a value. The component properties "knob_type", "integerDisplay" and "percentDisplay"
// steer the value text and its parsing; the knob face is the look-and-feel's.
class InteractiveSlider : public juce::Slider, public juce::Timer
{
public:
    // While its field is open the keyboard focus belongs to the field. A host that keeps the X
    // input focus on its own top-level window (Ardour) makes JUCE's window peer see the focus
    // leave and come back on every click; on its return the peer hands the focus to whatever
    // component held it when it left (the preset display after a click on the knob), without
    // telling the field. The label then takes the focus back for the field.
    //
    // The label is not modal while it edits, unlike a plain juce::Label: JUCE's modal state is
    // one for the whole process, and a host keeps every plug-in instance in one process. A modal
    // label made JUCE bring its window to the front whenever another instance's window was
    // clicked, and the click then went to this window at the same place. A click anywhere else,
    // in any window, closes the field as a loss of focus does.
    class InlineEditLabel : public juce::Label, private juce::FocusChangeListener
    {
    public:
        // Return confirms through onConfirm; every other key is a plain text editor's.
        class InlineConfirmTextEditor : public juce::TextEditor
        {
        public:
            InlineConfirmTextEditor() = default;

            bool keyPressed (const juce::KeyPress& key) override;
            void focusGained (FocusChangeType cause) override;
            void focusLost (FocusChangeType cause) override;

            // From its gain of the focus until it is told of a loss. The window peer can move
            // JUCE's focus elsewhere without telling it, and only then does the label take the
            // focus back; a loss it is told of ends the edit.
            bool isOwedTheFocus() const noexcept { return ownsFocus && ! hasKeyboardFocus (false); }

            std::function<void()> onConfirm;

        private:
            bool ownsFocus = false;
        };

        InlineEditLabel();
        ~InlineEditLabel() override;

        // Opens the field as juce::Label::showEditor does, without the modal state.
        void showField();

        // Gives the field back the focus that JUCE moved elsewhere in its window without telling it.
        void takeBackFocusIfOwed();
        // A key that reached another control of the window while the field was owed the focus:
        // the field takes the focus back and handles the key. False when the field is not owed it.
        bool passKeyIfOwed (const juce::KeyPress& key);

        juce::Colour textColour;
        juce::Font font;

    protected:
        juce::TextEditor* createEditorComponent() override;
        void editorShown (juce::TextEditor* field) override;
        void editorAboutToBeHidden (juce::TextEditor* field) override;

    private:
        void globalFocusChanged (juce::Component* focused) override;

        std::unique_ptr<MorUI::ClickElsewhereWatcher> clicksElsewhere;
    };

    InteractiveSlider();
    ~InteractiveSlider() override;

    void setValueFontHeight (float height) noexcept { valueFontHeight = height; }

    // Closes an open inline editor at once, leaving the value as it is.
    void dismissInlineEditor();

    // For the window's owner, told of a focus change in it at once: JUCE tells the field's own
    // focus listener only on a later message, after keys already read may have gone elsewhere.
    void takeBackFieldFocusIfOwed();
    bool passKeyToOwedField (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    void timerCallback() override;

    float getValueTextAlpha() const noexcept { return valueTextAlpha; }
    bool isEditing() const noexcept { return editing; }

private:
    juce::Font getValueFont() const;
    void resetValueTextFade();
    void inlineEditorHidden (juce::Component::SafePointer<InlineEditLabel> label);
    void commitInlineEdit();
    double displayScale() const;
    void setValueAsGesture (double newValue);
    juce::MouseEvent withDragRate (const juce::MouseEvent& e);

    static std::optional<double> parseNumberStrict (const juce::String& text);

    juce::Component::SafePointer<InlineEditLabel> inlineEditor;
    MorUI::DeferredInlineEditors deferredEditors;
    bool valueTextFading = false;
    juce::int64 fadeStartMs = 0;
    float valueTextAlpha = 0.0f;
    bool editing = false;
    int dragPixels = 500;
    int fineDragPixels = 4000;
    float valueFontHeight = 18.0f;
    double valueAtEditStart = 0.0;
    bool editCommitted = false;

    // JUCE measures a drag from the press, at the sensitivity held then; when Shift changes the
    // rate mid-drag, the travel from that point on is rescaled so the value carries on from
    // where it is instead of jumping.
    bool dragIsFine = false;
    juce::Point<float> rateAnchorMouse, rateAnchorDrag, lastMouse, lastDrag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
