/*
 * Implements the rotary knob's drag rate, its fading value text and its inline value field, and a
 * queue that deletes closed fields later. A press shows the value text at full. A release starts a
 * hold timer, whose callback then switches to fast ticks that fade the text out. A double-click
 * builds an InlineEditLabel over the knob. Return closes it through commitInlineEdit; any other
 * close goes through inlineEditorHidden, which reverts an uncommitted change and hands the label
 * to deferredEditors. Text and value convert through getTextFromValue and getValueFromText, both
 * scaled by displayScale and steered by component flags.
 */
#include "ui/InteractiveSlider.h"

#include "ui/EmbeddedFonts.h"
#include "ui/UiClock.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
// The value text's phases after a release: full for valueTextHoldMs, then a fade over
// valueTextFadeMs, repainted every valueTextFadeTickMs.
constexpr int valueTextHoldMs = 2500;
constexpr int valueTextFadeTickMs = 33;
constexpr float valueTextFadeMs = 500.0f;

// A property never set reads as a void var, which converts to false, so an absent flag means off.
bool readFlag (const juce::Component& c, const char* name)
{
    return static_cast<bool> (c.getProperties()[name]);
}
} // namespace

//==============================================================================
namespace MorUI
{
DeferredInlineEditors::~DeferredInlineEditors()
{
    // Cancelled first so no queued handleAsyncUpdate runs against an object being destroyed.
    cancelPendingUpdate();
    deleteAll();
}

void DeferredInlineEditors::add (std::unique_ptr<juce::Label> label)
{
    if (label == nullptr)
        return;
    labels.push_back (std::move (label));
    // Several adds before the next message turn coalesce into one update that deletes them all.
    triggerAsyncUpdate();
}

void DeferredInlineEditors::handleAsyncUpdate()
{
    // The callbacks are cut before deletion so a label being destroyed cannot call back into the
    // slider that queued it.
    for (auto& label : labels)
    {
        label->onEditorShow = nullptr;
        label->onEditorHide = nullptr;
    }
    deleteAll();
}

void DeferredInlineEditors::deleteAll()
{
    // Moved out first: deleting a label must not find itself still in the list.
    auto doomed = std::move (labels);
    labels.clear();
    doomed.clear();
}
} // namespace MorUI

//==============================================================================
bool InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::keyPressed (const juce::KeyPress& key)
{
    // Only an editor given an onConfirm handles Return itself; one without hands it to the plain
    // TextEditor.
    if (onConfirm != nullptr && key == juce::KeyPress::returnKey)
    {
        // Confirming hides the label's editor, which deletes this text editor: nothing of it may be
        // touched once the callback has run, not even the callback itself.
        const auto confirm = onConfirm;
        confirm();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::focusGained (FocusChangeType cause)
{
    // ownsFocus records that JUCE told this editor it has the focus; isOwedTheFocus compares it
    // with the real focus to spot a silent move.
    ownsFocus = true;
    juce::TextEditor::focusGained (cause);
}

void InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::focusLost (FocusChangeType cause)
{
    ownsFocus = false;
    juce::TextEditor::focusLost (cause);
}

InteractiveSlider::InlineEditLabel::InlineEditLabel() : juce::Label ({}, {})
{
}

InteractiveSlider::InlineEditLabel::~InlineEditLabel()
{
    // Repeats editorAboutToBeHidden's cleanup, so a label deleted while its field is still open
    // leaves no listener or watcher pointing at it.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    clicksElsewhere.reset();
}

void InteractiveSlider::InlineEditLabel::showField()
{
    showEditor();
    // juce::Label enters JUCE's modal state while it edits; nothing of it stays in that state,
    // or every other instance's window in the host process would be blocked by this one.
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void InteractiveSlider::InlineEditLabel::editorShown (juce::TextEditor* field)
{
    // Registered only while the field is open; editorAboutToBeHidden and the destructor unregister
    // it.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // A press anywhere else closes the field as a loss of focus does, changes discarded. The
    // press itself then goes on to what it landed on, in this window or another.
    clicksElsewhere = std::make_unique<MorUI::ClickElsewhereWatcher> (*this, [this] (const juce::MouseEvent&) {
        // Escape's handler closes the field and drops the typed text, the same close a loss of
        // focus gives, so inlineEditorHidden sees an uncommitted edit.
        if (auto* open = getCurrentTextEditor())
            textEditorEscapeKeyPressed (*open);
    });
    juce::Label::editorShown (field);
}

void InteractiveSlider::InlineEditLabel::editorAboutToBeHidden (juce::TextEditor* field)
{
    // Both hooks go before the field does, so neither fires for a field that is closing.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    clicksElsewhere.reset();
    juce::Label::editorAboutToBeHidden (field);
}

void InteractiveSlider::InlineEditLabel::globalFocusChanged (juce::Component*)
{
    takeBackFocusIfOwed();
}

void InteractiveSlider::InlineEditLabel::takeBackFocusIfOwed()
{
    // Only a component of this window can have been given the focus behind the field's back:
    // the peer that does it hands back the focus its own window had.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* field = dynamic_cast<InlineConfirmTextEditor*> (getCurrentTextEditor());
    // The focus is taken back only when every condition holds: the field exists and is owed the
    // focus, something else is focused, that something is not inside the field, and it lives in
    // the same top-level window.
    if (field != nullptr && field->isOwedTheFocus() && focused != nullptr && focused != field
        && ! field->isParentOf (focused) && focused->getTopLevelComponent() == getTopLevelComponent())
        field->grabKeyboardFocus();
}

bool InteractiveSlider::InlineEditLabel::passKeyIfOwed (const juce::KeyPress& key)
{
    auto* field = dynamic_cast<InlineConfirmTextEditor*> (getCurrentTextEditor());
    if (field == nullptr || ! field->isOwedTheFocus())
        return false;
    // The field takes the focus first, so the key is handled as if it had been typed into it.
    field->grabKeyboardFocus();
    // Return may close the edit and delete the field: nothing of it is touched afterwards.
    return field->keyPressed (key);
}

juce::TextEditor* InteractiveSlider::InlineEditLabel::createEditorComponent()
{
    auto* field = new InlineConfirmTextEditor();
    field->setMultiLine (false);
    // No right-click menu: JUCE's is modal, the very process-wide state the field stays out of,
    // and its window lies outside the field, so choosing an item closed the field first. The
    // clipboard keys (Ctrl+X, C, V, A) stay.
    field->setPopupMenuEnabled (false);
    // textColour and font are read here, so mouseDoubleClick sets them before showField creates
    // the field. The transparent background and outlines leave only the text and caret drawn over
    // the knob.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId })
        field->setColour (id, juce::Colours::transparentBlack);
    for (auto id : { (int) juce::TextEditor::textColourId, (int) juce::TextEditor::highlightedTextColourId,
                     (int) juce::CaretComponent::caretColourId })
        field->setColour (id, textColour);
    field->setJustification (juce::Justification::centred);
    field->setFont (font);
    // setFont covers newly typed text; applyFontToAllText also restyles any text already present.
    field->applyFontToAllText (font);
    return field;
}

//==============================================================================
InteractiveSlider::InteractiveSlider()
{
    // No built-in text box: paint draws the value text itself, and the inline field takes the
    // place of typing into a box.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

InteractiveSlider::~InteractiveSlider()
{
    // The timer stops first so no fade tick repaints during teardown; dismissInlineEditor then
    // deletes an open field directly.
    stopTimer();
    dismissInlineEditor();
}

void InteractiveSlider::dismissInlineEditor()
{
    if (auto* label = inlineEditor.getComponent())
    {
        // Cleared first so any hiding of the field from here on cannot reach inlineEditorHidden,
        // which would revert the value and queue this label for a second deletion.
        label->onEditorHide = nullptr;
        label->setEditable (false, false, true);
        removeChildComponent (label);
        inlineEditor = nullptr;
        delete label;
    }

    if (editing)
    {
        editing = false;
        // Ends the edit with the value text fully shown and no fade pending.
        resetValueTextFade();
    }
}

void InteractiveSlider::takeBackFieldFocusIfOwed()
{
    if (auto* label = inlineEditor.getComponent())
        label->takeBackFocusIfOwed();
}

bool InteractiveSlider::passKeyToOwedField (const juce::KeyPress& key)
{
    auto* label = inlineEditor.getComponent();
    return label != nullptr && label->passKeyIfOwed (key);
}

//==============================================================================
juce::MouseEvent InteractiveSlider::withDragRate (const juce::MouseEvent& e)
{
    const auto style = getSliderStyle();
    // Only the rotary drag styles outside velocity mode measure drags against the sensitivity;
    // every other style gets the event unchanged.
    const bool dragUsesSensitivity = (style == RotaryHorizontalDrag || style == RotaryVerticalDrag
                                      || style == RotaryHorizontalVerticalDrag)
                                     && ! getVelocityBasedMode();
    if (! dragUsesSensitivity)
        return e;

    const bool fine = e.mods.isShiftDown();
    // When Shift changes, the anchors move to the last point, so travel made before the change
    // keeps its old rate.
    if (fine != dragIsFine)
    {
        dragIsFine = fine;
        rateAnchorMouse = lastMouse;
        rateAnchorDrag = lastDrag;
    }

    const auto rate = (float) (fine ? fineDragPixels : dragPixels);
    // Example: the press set sensitivity 500. With Shift now down the rate is 4000, giving a ratio
    // of 500 / 4000 = 0.125, so 80 px of mouse travel past the anchor moves the position JUCE sees
    // by 10 px. If Shift has not changed since the press, the ratio is 1 and the position comes
    // out as it came in.
    const auto ratio = (float) getMouseDragSensitivity() / rate;
    lastMouse = e.position;
    lastDrag = rateAnchorDrag + (e.position - rateAnchorMouse) * ratio;
    return e.withNewPosition (lastDrag);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    // The sensitivity JUCE holds for the whole drag is fixed here, from Shift at the press;
    // withDragRate rescales travel from it.
    dragIsFine = e.mods.isShiftDown();
    setMouseDragSensitivity (dragIsFine ? fineDragPixels : dragPixels);
    rateAnchorMouse = rateAnchorDrag = lastMouse = lastDrag = e.position;

    juce::Slider::mouseDown (e);
    // A press stops any hold or fade and brings the value text back at full alpha.
    resetValueTextFade();
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDrag (withDragRate (e));
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    // Restarts the hold: after valueTextHoldMs, timerCallback begins the fade.
    stopTimer();
    valueTextFading = false;
    startTimer (valueTextHoldMs);
}

//==============================================================================
void InteractiveSlider::timerCallback()
{
    // The first tick after the hold switches the timer to fade ticks and records the fade's start.
    if (! valueTextFading)
    {
        valueTextFading = true;
        fadeStartMs = (juce::int64) MorUI::nowMs();
        startTimer (valueTextFadeTickMs);
        return;
    }

    // Unsigned difference, so a wrap of the millisecond counter mid-fade does no harm.
    const auto elapsed = (float) (juce::uint32) (MorUI::nowMs() - (juce::uint32) fadeStartMs);
    // Example: 250 ms into the fade, alpha is 1 - 250 / 500 = 0.5. From 500 ms on it is clamped to
    // 0 and the timer stops.
    valueTextAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - elapsed / valueTextFadeMs);
    repaint();

    if (elapsed >= valueTextFadeMs)
    {
        stopTimer();
        valueTextAlpha = 0.0f;
        repaint();
    }
}

void InteractiveSlider::resetValueTextFade()
{
    stopTimer();
    valueTextFading = false;
    // Full alpha with no timer keeps the text shown until the next release starts a hold.
    valueTextAlpha = 1.0f;
    repaint();
}

//==============================================================================
juce::Font InteractiveSlider::getValueFont() const
{
    const auto type = getProperties()["knob_type"].toString();
    // Knob types "black" and "white" get one typeface; every other value, including none, gets the
    // other.
    return type == "black" || type == "white" ? makeMontserratMediumFontNoFallback (valueFontHeight)
                                              : makeJostFont (valueFontHeight);
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    // While the field is open its own text shows, and a fully faded value text is not drawn at
    // all.
    if (editing || valueTextAlpha <= 0.0f)
        return;

    const auto base = findColour (juce::Slider::textBoxTextColourId);
    // The colour's own alpha is scaled, so a translucent text colour fades from its own level.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) base.getAlpha() * valueTextAlpha));
    g.setColour (base.withAlpha ((juce::uint8) alpha));
    g.setFont (getValueFont());

    auto text = getTextFromValue (getValue());
    // Also catches a "-0.00" from a textFromValueFunction, whose output getTextFromValue passes on
    // unchanged.
    if (text == "-0.00")
        text = "0.00";
    g.drawText (text, getLocalBounds(), juce::Justification (36), false);
}

//==============================================================================
double InteractiveSlider::displayScale() const
{
    const bool percent = readFlag (*this, "percentDisplay");
    const auto lo = getMinimum();
    const auto hi = juce::jmax (getMaximum(), lo);
    // Example: with "percentDisplay" on a 0–1 range, 0.25 shows as 25.00; on a 0–2 range the flag
    // is ignored and the scale stays 1. The small margin over 1 lets a maximum a hair above 1
    // still count.
    return percent && lo >= 0.0 && hi <= 1.000000001 ? 100.0 : 1.0;
}

juce::String InteractiveSlider::getTextFromValue (double value)
{
    // A function set on the slider takes over formatting entirely, including scale, rounding and
    // suffix.
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    const auto shown = value * displayScale();
    juce::String text;
    if (readFlag (*this, "integerDisplay"))
    {
        // Kept inside what an int64 holds; no knob comes near it.
        constexpr double limit = 9.0e18;
        text = juce::String ((juce::int64) std::nearbyint (juce::jlimit (-limit, limit, shown)));
    }
    else
    {
        // Two decimals; a tiny negative can round to "-0.00", which is shown as "0.00".
        text = juce::String (shown, 2);
        if (text == "-0.00")
            text = "0.00";
    }

    const auto suffix = getTextValueSuffix();
    return suffix.isEmpty() ? text : text + suffix;
}

double InteractiveSlider::getValueFromText (const juce::String& text)
{
    // Text that cannot be read returns the current value, so a bad entry leaves the knob where it
    // is.
    const auto current = getValue();

    auto trimmed = text.trim();
    const auto suffix = getTextValueSuffix();
    // The suffix is matched without regard to case, and a '%' is then dropped too, so "50%" and
    // "50 %" both read as 50.
    if (suffix.isNotEmpty() && trimmed.endsWithIgnoreCase (suffix))
        trimmed = trimmed.dropLastCharacters (suffix.length()).trim();
    if (trimmed.endsWithChar ('%'))
        trimmed = trimmed.dropLastCharacters (1).trim();
    if (trimmed.isEmpty())
        return current;

    const auto parsed = parseNumberStrict (trimmed);
    if (! parsed)
        return current;

    const auto scale = displayScale();
    const auto lo = getMinimum();
    const auto hi = juce::jmax (getMaximum(), lo);

    // Clamped in the shown unit before rounding, so a huge typed number cannot overflow.
    const auto shown = juce::jlimit (lo * scale, hi * scale, *parsed);
    // Example: on a 0–1 percent range, "12.345" stays within 0–100, and 12.345 / 100 = 0.12345
    // rounds to 0.12. With "integerDisplay", "12.6" rounds to 13 and gives 0.13.
    const auto v = readFlag (*this, "integerDisplay") ? std::nearbyint (shown) / scale
                                                      : std::round (shown / scale * 100.0) / 100.0;
    return juce::jlimit (lo, hi, v);
}

std::optional<double> InteractiveSlider::parseNumberStrict (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // Accepts only digits, a sign in first place and one decimal mark, either '.' or ','. So "1,5"
    // and "-3" pass, while "1.2.3", "1,2.3", "3-" and "1e5" fail.
    int points = 0, commas = 0, index = 0;
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.')
            ++points;
        else if (c == ',')
            ++commas;
        else if ((c == '+' || c == '-') && index == 0)
            continue;
        else
            return std::nullopt;
    }
    if (points > 1 || commas > 1 || (points > 0 && commas > 0))
        return std::nullopt;

    // std::from_chars never consults the C locale, so a host running with a comma decimal
    // separator still reads "1.5"; it takes no leading '+'.
    auto digits = trimmed.replaceCharacter (',', '.').toStdString();
    // After the scan a '+' can only be the first character, so dropping one character removes it.
    if (! digits.empty() && digits.front() == '+')
        digits.erase (0, 1);

    double value = 0.0;
    const auto* begin = digits.data();
    const auto* end = begin + digits.size();
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::fixed);
    // A lone sign or a lone decimal mark passes the scan but fails here, as does any trailing text
    // that from_chars did not consume.
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

//==============================================================================
void InteractiveSlider::setValueAsGesture (double newValue)
{
    // A typed value is one whole gesture for the host, as a drag is, so automation in touch,
    // latch or write mode records it.
    const juce::Slider::ScopedDragNotification gesture (*this);
    // Synchronous, so listeners see the new value while the gesture is still open.
    setValue (newValue, juce::sendNotificationSync);
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // A second double-click while the field is open does nothing.
    if (editing)
        return;

    dismissInlineEditor();
    editing = true;
    // Hides the value text at once; paint skips it while editing.
    valueTextAlpha = 0.0f;
    repaint();
    // Kept so an edit closed without Return can put the value back.
    valueAtEditStart = getValue();
    editCommitted = false;

    const auto textColour = findColour (juce::Slider::textBoxTextColourId);
    const auto font = getValueFont();

    auto* label = new InlineEditLabel();
    label->textColour = textColour;
    label->font = font;
    addAndMakeVisible (label);
    inlineEditor = label;

    const auto f = juce::roundToInt (font.getHeight());
    // Example: a knob 60 px high with an 18 px font gets a label 20 px high at y = (60 - 18 - 2) /
    // 2 = 20, centred vertically.
    label->setBounds (0, juce::jmax (0, (getHeight() - f - 2) / 2), getWidth(), juce::jmax (0, f + 2));
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textColourId, textColour);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (font);
    // The field opens blank; confirming it blank leaves the value unchanged, because
    // getValueFromText returns the current value.
    label->setText ({}, juce::dontSendNotification);
    // The third argument makes a loss of focus discard the typed text rather than apply it.
    label->setEditable (true, true, true);

    label->showField();

    // The cast fails only if the label made some other editor; the field then has no Return
    // confirmation.
    if (auto* editor = dynamic_cast<InlineEditLabel::InlineConfirmTextEditor*> (label->getCurrentTextEditor()))
    {
        editor->grabKeyboardFocus();
        editor->setCaretPosition (0);
        editor->setBorder ({});
        editor->setJustification (juce::Justification::centred);
        // Example: with the 20 px label and an 18 px font, the top indent is (20 - 18) * 0.5 = 1
        // px.
        editor->setIndents (0, juce::jmax (0, juce::roundToInt (((float) label->getHeight() - font.getHeight()) * 0.5f)));
        editor->onConfirm = [this] { commitInlineEdit(); };
    }

    // The SafePointer lets inlineEditorHidden tell whether the label still exists when the
    // callback runs.
    label->onEditorHide = [this, safeLabel = juce::Component::SafePointer<InlineEditLabel> (label)]
    { inlineEditorHidden (safeLabel); };
}

void InteractiveSlider::commitInlineEdit()
{
    // No open field means the edit already ended, so there is nothing to commit.
    auto* label = inlineEditor.getComponent();
    if (label == nullptr)
        return;

    const auto* editor = label->getCurrentTextEditor();
    const auto typed = editor != nullptr ? editor->getText().trim() : juce::String();
    const auto v = getValueFromText (typed);
    // An unchanged value sends no gesture to the host.
    if (v != getValue())
        setValueAsGesture (v);

    // Tells inlineEditorHidden, which the hideEditor below triggers, to keep the new value rather
    // than revert it.
    editCommitted = true;

    // The value's listeners may have closed the editor already.
    if (auto* stillOpen = inlineEditor.getComponent())
        stillOpen->hideEditor (true);
}

void InteractiveSlider::inlineEditorHidden (juce::Component::SafePointer<InlineEditLabel> label)
{
    // Any close without Return, such as Escape, a click elsewhere or a loss of focus, restores the
    // value from the edit's start if it moved.
    if (! editCommitted && getValue() != valueAtEditStart)
        setValueAsGesture (valueAtEditStart);

    stopTimer();
    inlineEditor = nullptr;
    editing = false;
    valueTextFading = false;
    valueTextAlpha = 1.0f;
    repaint();
    // Behaves like a release: the value text shows at full and fades after the hold.
    startTimer (valueTextHoldMs);

    // The label is still inside its own hideEditor: it is only detached here and deleted later.
    if (auto* closing = label.getComponent())
    {
        removeChildComponent (closing);
        closing->setVisible (false);
        // Ownership passes to deferredEditors, which deletes the label on a later message turn,
        // after hideEditor has returned.
        deferredEditors.add (std::unique_ptr<juce::Label> (closing));
    }
}
