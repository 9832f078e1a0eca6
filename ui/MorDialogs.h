#pragma once

#include "ui/BarButton.h"
#include "ui/DialogLookAndFeels.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/ModalMessageLabel.h"

#include <functional>

namespace MorDialog
{
// The width of a text set on one line in a font, rounded up to whole pixels.
int measureTextWidth (const juce::String& text, const juce::Font& font);

// What confirming a question does: a destructive one (overwriting, deleting) takes no
// confirmation, by key or click, until it is fully shown; cancelling always acts at once.
enum class ConfirmKind
{
    plain,
    destructive
};

// A title, a message and one or two buttons: every question and message of the preset flows.
class ConfirmContent : public MorModalContent
{
public:
    static constexpr int width = 480;
    static constexpr int minimumHeight = 180;
    static constexpr int maximumHeight = 360;

    // An empty confirm text shows "OK"; an empty cancel text leaves only the confirm button.
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText,
                    ConfirmKind kind = ConfirmKind::plain);

    void resized() override;
    bool confirmsOnlyWhenShown() const override { return kind == ConfirmKind::destructive; }

    juce::Label headerLabel;
    juce::Label titleLabel;
    Morvane::ui::ModalMessageLabel messageLabel;
    BarButton confirmButton;
    BarButton cancelButton;

private:
    const ConfirmKind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmContent)
};

// A title, a prompt, a one-line name field and two buttons; the base of the name dialog.
class TextInputContent : public MorModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText);

    // Run when Return is pressed in the name field.
    std::function<void()> onReturn;

    juce::Label headerLabel;
    juce::Label titleLabel;
    Morvane::ui::ModalMessageLabel promptLabel;
    MorDialogTextEditor nameEditor;
    BarButton confirmButton;
    BarButton cancelButton;

    bool returnConfirms() const override { return true; }

protected:
    // Header and title share the header area: the brand text as wide as it needs, the title the rest.
    void layOutHeader (int bandHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputContent)
};

// The "Save Preset" name dialog.
class PresetNameContent : public TextInputContent
{
public:
    static constexpr int width = 640;
    static constexpr int height = 224;

    PresetNameContent (const juce::String& title, const juce::String& prompt, const juce::String& initialName);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameContent)
};

void wireConfirmContent (ConfirmContent* content, juce::Component* host, std::function<void (int)> sink);
void wirePresetNameContent (PresetNameContent* content, juce::Component* host, std::function<void (int)> sink);

// Shows a message with one or two buttons over the parent; reports 1 (confirm, Return) or
// 0 (cancel, Escape) once.
void showConfirmDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult, ConfirmKind kind = ConfirmKind::plain);

// Shows the name dialog over the parent; reports 1 ("SAVE", Return) or 0 ("CANCEL") once, with
// the name exactly as typed.
void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& prompt,
                           const juce::String& initialName, std::function<void (int, const juce::String&)> onResult);
} // namespace MorDialog
