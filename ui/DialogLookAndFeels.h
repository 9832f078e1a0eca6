#pragma once

#include "ui/BarButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Answers every typeface request with one of the embedded typefaces, so nothing drawn through
// it reaches a system font except through font fallback.
class MorGlobalLNF : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

// The look of the in-window dialogs: a rounded text-field background, a white outline on the
// field or button that has the focus, and no window decorations. Each dialog content owns one;
// its host uses it while the dialog is shown.
class MorDialogLookAndFeel : public MorGlobalLNF,
                             public BarButtonFocusMark
{
public:
    void drawBarButtonFocusMark (juce::Graphics& g, BarButton& button, const juce::Path& ring) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                     const juce::Image*, bool) override {}
};

namespace MorDialog
{
// The one-line text field of the name dialog; its owner may replace what Return does.
class MorDialogTextEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    // When set, runs instead of the field's own Return handling (listeners and onReturnKey).
    std::function<void()> returnHook;

    void returnPressed() override;
};
} // namespace MorDialog
