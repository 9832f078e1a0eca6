/*
 * Builds the two dialog contents, a question with one or two buttons and a name entry, styles
 * their labels and buttons alike and lays them out with fixed pixel arithmetic. showConfirmDialog
 * and showPresetNameDialog each pass showEmbeddedDialog a factory for the content, a wiring
 * function and a result handler. Wiring sets the clicks and Return to send 1 or 0 to the sink and
 * gives the host the content's look-and-feel. The question dialog's height follows its message,
 * while the name dialog has a fixed size and filters what enters its field.
 */
#include "ui/MorDialogs.h"

#include "core/PresetStore.h"
#include "ui/EmbeddedFonts.h"

namespace MorDialog
{
namespace
{
constexpr const char* brandText = "Morvane  |";
constexpr juce::uint32 headerTextArgb = 0xfff2f0e9u;
constexpr int buttonWidth = 128;
constexpr int buttonHeight = 32;
constexpr int buttonSpacing = 148;
constexpr int buttonRowFromBottom = 54;
// 148 + 128 = 276: the span from the confirm button's left edge to the cancel button's right edge,
// used to centre the pair.
constexpr int twoButtonWidth = buttonSpacing + buttonWidth;

juce::Font headerFont()       { return juce::Font (makeMontserratBoldFontNoFallback (16.0f)); }
juce::Font mediumFont (float h) { return juce::Font (makeMontserratMediumFontNoFallback (h)); }
// The message and the name field hold preset names, which may be in any script.
juce::Font userTextFont (float h) { return juce::Font (makeMontserratMediumFont (h)); }

void styleLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

void styleDialogButton (BarButton& button)
{
    button.setOutlineVisible (false);
    button.setLightText (true);
    button.setPaletteStyle();
    button.setHoverTintEnabled();
    button.setCornerRadius (12.0f);
    button.setRoundedCorners (true, true, true, true);
    button.setSize (buttonWidth, buttonHeight);
    button.setClickedByKeys (true);
}

// What enters the name field, typed, pasted or from an input method, all through the field's
// one insertion: no character that a name cannot hold, and no more than the store keeps of a
// name. A pasted megabyte would otherwise stall the field's layout and the save.
class PresetNameFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& field, const juce::String& newInput) override
    {
        // Reading stops once the field is full: a pasted megabyte costs no more than a name.
        const auto room = PresetStore::maxNameLength - (field.getTotalNumChars() - field.getHighlightedRegion().getLength());
        // The room counts selected text as free because an insertion replaces it: with 5
        // characters in the field and 2 selected, room is maxNameLength minus 3, and a room of
        // zero or less keeps nothing.
        juce::String kept;
        int keptLength = 0;
        // Characters that nameCanHold rejects are dropped without counting against the room, so
        // later valid characters can still fill it.
        for (auto p = newInput.getCharPointer(); ! p.isEmpty() && keptLength < room;)
            if (const auto c = p.getAndAdvance(); PresetStore::nameCanHold (c))
            {
                kept += c;
                ++keptLength;
            }

        return kept;
    }
};

// With contentWidth 480 and band 40 the area is 456 by 28 at (12, 6); a brand text measuring 90 px
// gives the header 100 px, and the title starts at x 112 and is 356 px wide.
void layOutHeaderAndTitle (juce::Label& header, juce::Label& title, int contentWidth, int band)
{
    const auto areaWidth = juce::jmax (contentWidth - 24, 0);
    const auto areaHeight = juce::jmax (band - 12, 0);
    const auto headerWidth = juce::jmin (areaWidth, measureTextWidth (header.getText(), headerFont()) + 10);
    header.setBounds (12, 6, headerWidth, areaHeight);
    title.setBounds (12 + headerWidth, 6, areaWidth - headerWidth, areaHeight);
}
} // namespace

int measureTextWidth (const juce::String& text, const juce::Font& font)
{
    // Rounded up so a label sized to this width never clips the last fraction of a glyph.
    return static_cast<int> (std::ceil (font.getStringWidthFloat (text)));
}

//==============================================================================
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText, ConfirmKind confirmKind)
    : confirmButton (confirmText.isNotEmpty() ? confirmText : juce::String ("OK"), mediumFont (16.0f)),
      cancelButton (cancelText.isNotEmpty() ? cancelText : juce::String ("CANCEL"), mediumFont (16.0f)),
      kind (confirmKind)
{
    styleLabel (headerLabel, brandText, headerFont(), juce::Colour (headerTextArgb), juce::Justification::centredLeft);
    styleLabel (titleLabel, title, mediumFont (16.0f), juce::Colour (headerTextArgb), juce::Justification::centredLeft);
    styleLabel (messageLabel, message, userTextFont (16.0f), juce::Colours::white, juce::Justification::centred);
    // Rebuilds the label's cached layout so that it reflects the text, font and colour just set.
    messageLabel.resized();
    addAndMakeVisible (headerLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        // The text shown is the button's name in capitals, whatever case it was given in.
        button->setButtonText (button->getName().toUpperCase());
        styleDialogButton (*button);
        addAndMakeVisible (*button);
    }
    // A hidden cancel button also makes resized centre the confirm button on its own.
    if (cancelText.isEmpty())
        cancelButton.setVisible (false);

    // Measured at the same width that resized gives the message, 480 - 28 = 452; the height is the
    // message plus 112, kept between 180 and 360, so a 62 px message gives 180 and a 300 px one
    // gives 360 with a scrolling message.
    const auto messageHeight = messageLabel.getIdealHeight (width - 28);
    setSize (width, juce::jlimit (minimumHeight, maximumHeight, messageHeight + 112));
}

void ConfirmContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The header band is 40 px, or the whole height of a shorter component.
    const auto band = juce::jmin (h, 40);
    layOutHeaderAndTitle (headerLabel, titleLabel, w, band);

    // At height 180 the message gets min(140, 80) - 12 = 68 px from y 46, ending at 114, clear of
    // the buttons at 126.
    messageLabel.setBounds (14, band + 6, juce::jmax (w - 28, 0),
                            juce::jmax (juce::jmin (h - band, juce::jmax (h - 100, 0)) - 12, 0));

    const auto total = cancelButton.isVisible() ? twoButtonWidth : buttonWidth;
    // Two buttons at width 480 give x0 = (480 - 276) / 2 = 102, so cancel sits at 250; one button
    // gives x0 = 176, and the hidden cancel's bounds do not matter.
    const auto x0 = (w - total) / 2;
    confirmButton.setBounds (x0, h - buttonRowFromBottom, buttonWidth, buttonHeight);
    cancelButton.setBounds (x0 + buttonSpacing, h - buttonRowFromBottom, buttonWidth, buttonHeight);
}

//==============================================================================
TextInputContent::TextInputContent (const juce::String& title, const juce::String& prompt, const juce::String& initialText)
    : confirmButton ("SAVE", mediumFont (16.0f)),
      cancelButton ("CANCEL", mediumFont (16.0f))
{
    styleLabel (headerLabel, brandText, headerFont(), juce::Colour (headerTextArgb), juce::Justification::centredLeft);
    styleLabel (titleLabel, title, mediumFont (16.0f), juce::Colour (headerTextArgb), juce::Justification::centredLeft);
    styleLabel (promptLabel, prompt, mediumFont (16.0f), juce::Colours::white, juce::Justification::centred);
    promptLabel.resized();
    addAndMakeVisible (headerLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (promptLabel);

    nameEditor.setMultiLine (false, false);
    // Colours first: the field keeps the text colour each piece of text was inserted with.
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2d2d2du));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000u));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000u));
    nameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd368acu).withAlpha ((juce::uint8) 0x42));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffd368acu));
    nameEditor.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    nameEditor.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838u));
    nameEditor.setFont (userTextFont (16.0f));
    nameEditor.setText (initialText, true);
    nameEditor.setJustification (juce::Justification::centred);
    addAndMakeVisible (nameEditor);

    for (auto* button : { &confirmButton, &cancelButton })
    {
        styleDialogButton (*button);
        addAndMakeVisible (*button);
    }

    // onReturn is empty until the dialog is wired, so the hook checks it on each press.
    nameEditor.returnHook = [this]
    {
        if (onReturn)
            onReturn();
    };
}

void TextInputContent::layOutHeader (int bandHeight)
{
    layOutHeaderAndTitle (headerLabel, titleLabel, getWidth(), bandHeight);
}

//==============================================================================
PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& prompt, const juce::String& initialName)
    : TextInputContent (title, prompt, initialName)
{
    // The base constructor sets no size, so the layout below runs at this fixed size.
    setSize (width, height);
    promptLabel.setFont (mediumFont (15.0f));
    // Rebuilds the prompt's layout for the 15 px font that replaces the base class's 16 px one.
    promptLabel.resized();
    confirmButton.setButtonText ("SAVE");
    // What the user sees is what gets saved.
    nameEditor.setInputFilter (new PresetNameFilter(), true);
}

void PresetNameContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto band = juce::jmin (h, 48);
    const auto areaWidth = juce::jmax (w - 24, 0);
    layOutHeader (band);

    // The prompt's height plus 12 is kept between 36 and 48, and m centres the prompt and field
    // above the buttons: at 640 by 224 with band 48 and l 48, m = (224 - 48 - 48 - 94) / 2 = 17,
    // so the prompt is at y 71, the field runs from 121 to 153 and the buttons start at 170.
    const auto l = juce::jlimit (36, 48, promptLabel.getIdealHeight (w - 24) + 12);
    const auto m = juce::jmax ((h - band - l - 94) / 2, 0);

    promptLabel.setBounds (12, band + 6 + m, areaWidth, juce::jmax (l - 12, 0));
    nameEditor.setBounds (24, band + 8 + l + m, juce::jmax (w - 48, 0), 32);

    const auto x0 = (w - twoButtonWidth) / 2;
    confirmButton.setBounds (x0, h - buttonRowFromBottom, buttonWidth, buttonHeight);
    cancelButton.setBounds (x0 + buttonSpacing, h - buttonRowFromBottom, buttonWidth, buttonHeight);
}

//==============================================================================
void wireConfirmContent (ConfirmContent* content, juce::Component* host, std::function<void (int)> sink)
{
    if (content == nullptr || host == nullptr)
        return;

    // A click that lands while a destructive question still fades in is dropped, not kept.
    content->confirmButton.onClick = [sink, safeHost = juce::Component::SafePointer<juce::Component> (host)]
    {
        // Only an EmbeddedDialogHost can hold the click back while it fades in; with any other
        // host the click confirms at once.
        if (auto* dialogHost = dynamic_cast<EmbeddedDialogHost*> (safeHost.getComponent()))
            if (! dialogHost->acceptsConfirmation())
                return;
        sink (1);
    };
    content->cancelButton.onClick = [sink] { sink (0); };
    // Set only when it differs, so a host that already uses this look-and-feel is left alone.
    if (&host->getLookAndFeel() != &content->dialogLookAndFeel)
        host->setLookAndFeel (&content->dialogLookAndFeel);
}

void wirePresetNameContent (PresetNameContent* content, juce::Component* host, std::function<void (int)> sink)
{
    if (content == nullptr || host == nullptr)
        return;

    content->confirmButton.onClick = [sink] { sink (1); };
    content->cancelButton.onClick = [sink] { sink (0); };
    host->setLookAndFeel (&content->dialogLookAndFeel);

    auto& field = content->nameEditor;
    // Focus is taken only while the field is on screen, since a component that is not showing
    // cannot take it.
    if (field.isShowing())
        field.grabKeyboardFocus();
    field.setCaretPosition (0);
    // The whole initial name is selected, so the first keystroke replaces it.
    field.setHighlightedRegion ({ 0, field.getTotalNumChars() });
    // Return in the field reports the same result as the SAVE button.
    content->onReturn = [sink] { sink (1); };
}

void showConfirmDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult, ConfirmKind kind)
{
    // The factory copies the strings and the kind into itself, so it does not depend on the
    // caller's arguments.
    showEmbeddedDialog<ConfirmContent> (
        parent,
        [title, message, confirmText, cancelText, kind] { return new ConfirmContent (title, message, confirmText, cancelText, kind); },
        [] (ConfirmContent* content, juce::Component* host, std::function<void (int)> sink)
        { wireConfirmContent (content, host, std::move (sink)); },
        [onResult = std::move (onResult)] (ConfirmContent*, int result)
        {
            // A null onResult is allowed; the result is then dropped.
            if (onResult)
                onResult (result);
        });
}

void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& prompt,
                           const juce::String& initialName, std::function<void (int, const juce::String&)> onResult)
{
    showEmbeddedDialog<PresetNameContent> (
        parent,
        [title, prompt, initialName] { return new PresetNameContent (title, prompt, initialName); },
        [] (PresetNameContent* content, juce::Component* host, std::function<void (int)> sink)
        { wirePresetNameContent (content, host, std::move (sink)); },
        [onResult = std::move (onResult)] (PresetNameContent* content, int result)
        {
            // The name is read from the field when the result arrives, and an empty string is
            // passed if no content is given.
            if (onResult)
                onResult (result, content != nullptr ? content->nameEditor.getText() : juce::String());
        });
}
} // namespace MorDialog
