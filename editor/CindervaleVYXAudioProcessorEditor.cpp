/*
 * Builds and runs the plugin window: the main knobs, an advanced panel, a hidden panel toggled by
 * G, an info panel with a full-window click catcher, a top bar of preset and A/B slot buttons, and
 * dimmer and flash overlays. Parameter listeners may run on any thread, so parameterChanged only
 * sets atomic flags and raises the poller; handleAsyncUpdate then applies them on the message
 * thread. Slot names, modified flags and baselines are mirrored from the processor, and
 * changeListenerCallback re-reads all of them when the processor broadcasts. After any change to a
 * panel, menu or dialog, restackOverlays sets the stacking order again. The destructor sets
 * closing and tears down in a fixed order, and most handlers return early once closing is set.
 */
#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"
#include "editor/PresetNameText.h"
#include "ui/ComponentAnimations.h"
#include "ui/DialogLookAndFeels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/UiClock.h"

#include <VyxResources.h>

#include <algorithm>
#include <cmath>

using morAaxAutomation::makeButtonAttachment;
using morAaxAutomation::makeSliderAttachment;
using morAaxAutomation::tagControlForAutomation;

namespace
{
// Fully opaque white in ARGB form, used as the text or background entry of the palettes below.
constexpr juce::uint32 white = 0xffffffff;

// Call-out boxes with this look-and-feel show only their content: no frame, no arrow, no border.
class TransparentCalloutLaf_Global : public MorGlobalLNF
{
public:
    // Drawing nothing here, together with a zero border, leaves only the box's content on screen.
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    // A border of zero lets the content fill the whole box.
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};

// Paints the logo hitbox as a dark rounded highlight that follows the hitbox's hover fade.
class MorvaneHitboxLNF : public juce::LookAndFeel_V4
{
public:
    // The hitbox's own fade value sets the strength, so its highlight fades in and out over time.
    // Any other button gets the full highlight, and only while hovered or pressed.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isOver, bool isDown) override
    {
        float amount = 0.0f;
        if (auto* hitbox = dynamic_cast<InfoPanelToggleHitbox*> (&button))
        {
            // A fade value at or below 0.001 draws nothing, so a finished fade-out leaves no faint
            // rectangle.
            amount = hitbox->getHoverAmount();
            if (amount <= 0.001f)
                return;
        }
        else if (isOver || isDown)
        {
            amount = 1.0f;
        }
        else
        {
            return;
        }

        // Full hover is 80 % opacity. For example, amount 0.5 gives alpha 0.4 and byte round(0.4 ×
        // 255) = 102. The byte is clamped to 0..255.
        const auto alpha = amount * 0.8f;
        const auto alphaByte = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f));
        g.setColour (juce::Colour (0xff1c1c1c).withAlpha ((juce::uint8) alphaByte));
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
    }

    // No label is drawn. The hitbox's text is also emptied in the constructor.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

// Letter and arrow keys that reach the editor become editor commands, unless a text field has
// the focus or the user switched the shortcuts off.
class InfoKeyListener : public juce::KeyListener
{
public:
    // The editor is held through a SafePointer, so a listener that outlives the editor sees null
    // and passes every key on.
    explicit InfoKeyListener (CindervaleVYXAudioProcessorEditor* e) : editor (e) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (editor == nullptr || CindervaleVYXAudioProcessorEditor::isTextEntryFocused())
            return false;
        // The dialog hosts pass on every key but Escape and Return.
        if (editor->isDialogOpen() || ! editor->shortcutsEnabled())
            return false;

        // Only these six letters are commands. Any other character falls through to the arrow
        // check below.
        switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
        {
            case 'i': editor->handleCommandMessage (EditorCommandId::toggleAdvancedPanel); return true;
            case 'a': editor->handleCommandMessage (EditorCommandId::switchSlot); return true;
            case 'b': editor->handleCommandMessage (EditorCommandId::toggleBypass); return true;
            case 'c': editor->handleCommandMessage (EditorCommandId::copySlot); return true;
            case 'm': editor->handleCommandMessage (EditorCommandId::toggleTrafo); return true;
            case 'p': editor->handleCommandMessage (EditorCommandId::togglePresetMenu); return true;
            default: break;
        }

        // Arrow keys act only with Shift held. A plain arrow is passed on.
        if (! key.getModifiers().isShiftDown())
            return false;
        if (key.getKeyCode() == juce::KeyPress::rightKey)
        {
            editor->handleCommandMessage (EditorCommandId::nextPreset);
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::leftKey)
        {
            editor->handleCommandMessage (EditorCommandId::previousPreset);
            return true;
        }
        return false;
    }

private:
    juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor> editor;
};

void configureTwoDecimalPercentDisplay (juce::Slider& slider);
void configureIntegerDisplay (juce::Slider& slider);
void configurePercentDisplay (juce::Slider& slider);

// Only the decimal places and the suffix are applied to the slider here. The two flags are stored
// as named slider properties under the keys given.
void configureDisplay (juce::Slider& slider, int decimalPlaces, const juce::String& suffix, bool integerDisplay,
                       bool percentDisplay)
{
    slider.setNumDecimalPlacesToDisplay (decimalPlaces);
    // The suffix is set only when it differs, so an unchanged suffix does not cause a text
    // refresh.
    if (slider.getTextValueSuffix() != suffix)
        slider.setTextValueSuffix (suffix);
    slider.getProperties().set ("integerDisplay", integerDisplay);
    slider.getProperties().set ("percentDisplay", percentDisplay);
}

// Two decimals, no suffix, percent flag on, integer flag off.
void configureTwoDecimalPercentDisplay (juce::Slider& slider) { configureDisplay (slider, 2, {}, false, true); }
// No decimals and no suffix; integer flag on, percent flag off.
void configureIntegerDisplay (juce::Slider& slider) { configureDisplay (slider, 0, {}, true, false); }
// No decimals, a "%" suffix, and both flags on.
void configurePercentDisplay (juce::Slider& slider) { configureDisplay (slider, 0, "%", true, true); }

// Returns its argument unchanged.
juce::Font font (juce::Font f) { return f; }

juce::String trimmed (const juce::String& s) { return s.trim(); }

// One opener for the whole process, created on first use. It stays empty until setOpener installs
// a function.
EditorLinks::Opener& linkOpener()
{
    static EditorLinks::Opener opener;
    return opener;
}
} // namespace

// The previous opener is returned, so a caller can put it back later.
EditorLinks::Opener EditorLinks::setOpener (Opener newOpener)
{
    auto previous = std::move (linkOpener());
    linkOpener() = std::move (newOpener);
    return previous;
}

void EditorLinks::open (const juce::URL& address)
{
    // An empty opener falls back to the system's default browser.
    if (auto& opener = linkOpener())
        opener (address);
    else
        address.launchInDefaultBrowser();
}

//==============================================================================
ButtonPalette toggleButtonPalette (bool on) noexcept
{
    // Each palette is background, text, hover (ARGB), in the order applyButtonPalette reads them.
    // The off palette is shared with the shortcuts and clip-mode buttons.
    return on ? ButtonPalette { 0xffec5a37, white, 0xfff07b5f } : ButtonPalette { 0xff2d2d2d, white, 0xff4c4c4c };
}

ButtonPalette shortcutsButtonPalette (bool on) noexcept
{
    // Same off palette as the toggles, with a different on palette.
    return on ? ButtonPalette { 0xffd368ac, white, 0xffdc91c2 } : ButtonPalette { 0xff2d2d2d, white, 0xff4c4c4c };
}

ButtonPalette clipModePalette (int index) noexcept
{
    // Out-of-range indices are clamped: -1 uses the first palette and 3 the last. The last palette
    // swaps background and text: light background, coloured text.
    switch (juce::jlimit (0, 2, index))
    {
        case 0: return { 0xff2d2d2d, white, 0xff4c4c4c };
        case 1: return { 0xffec5a37, white, 0xfff07b5f };
        default: return { white, 0xffec5a37, 0xfff49c87 };
    }
}

//==============================================================================
InfoPanelToggleHitbox::InfoPanelToggleHitbox() = default;

InfoPanelToggleHitbox::~InfoPanelToggleHitbox()
{
    // Stops the fade timer so no callback can reach a destroyed hitbox.
    stopTimer();
}

void InfoPanelToggleHitbox::setHoverTarget (float target)
{
    // Each fade starts from the current amount, so a hover that reverses mid-fade goes on smoothly
    // from where it was.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = juce::Time::getMillisecondCounter();
    // The timer runs at 16 ms until timerCallback finds the fade finished.
    startTimer (16);
}

void InfoPanelToggleHitbox::timerCallback()
{
    // Unsigned difference: correct across the counter's wrap.
    const auto elapsed = juce::Time::getMillisecondCounter() - hoverStartMs;
    // t is the fraction of the fade time that has passed, clamped to 0..1.
    const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) hoverFadeMs);
    // Smoothstep easing: t = 0.25 gives 0.25² × 2.5 = 0.156 of the way, and t = 0.5 gives 0.5.
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * t * t * (3.0f - 2.0f * t);
    // The timer stops at t = 1, and the final frame is still repainted below.
    if (t >= 1.0f)
        stopTimer();
    repaint();
}

void InfoPanelToggleHitbox::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    // Entering starts a fade toward full highlight.
    setHoverTarget (1.0f);
}

void InfoPanelToggleHitbox::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // Leaving starts a fade back to zero.
    setHoverTarget (0.0f);
}

void InfoPanelToggleHitbox::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    // A press also aims for full highlight, so a press without a prior enter still lights the box.
    setHoverTarget (1.0f);
}

void InfoPanelToggleHitbox::mouseUp (const juce::MouseEvent& e)
{
    // Release leaves the hover target as it is; only mouseExit fades it out.
    juce::Button::mouseUp (e);
}

//==============================================================================
InfoPanelClickAwayOverlay::InfoPanelClickAwayOverlay()
{
    // Transparent, so the window shows through the catcher.
    setOpaque (false);
    // The catcher takes clicks itself but has no children that would take them.
    setInterceptsMouseClicks (true, false);
    // A click on it leaves keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
}

void InfoPanelClickAwayOverlay::mouseDown (const juce::MouseEvent&)
{
    // With no handler set, the click is swallowed and nothing happens.
    if (onMouseDown)
        onMouseDown();
}

//==============================================================================
CindervaleVYXAudioProcessorEditor::CindervaleVYXAudioProcessorEditor (CindervaleVYXAudioProcessor& p)
    : morAaxAutomation::Editor (p),
      poller ([this] { handleAsyncUpdate(); }),
      audioProcessor (p),
      presetStore (p.presetStore.get()),
      presetDisplay ("Default", font (makeMontserratMediumFont (17.0f))),
      prevPresetButton ("<", font (makeMontserratMediumFontNoFallback (18.0f))),
      nextPresetButton (">", font (makeMontserratMediumFontNoFallback (18.0f))),
      slotAButton ("A", font (makeMontserratMediumFontNoFallback (18.0f))),
      slotBButton ("B", font (makeMontserratMediumFontNoFallback (18.0f))),
      advancedButton ("+", font (makeMontserratMediumFontNoFallback (23.0f))),
      bypassButton ("BYP", font (makeMontserratMediumFontNoFallback (18.0f))),
      manualButton ("MANUAL", font (makeMontserratMediumFontNoFallback (15.0f))),
      websiteButton ("WEBSITE", font (makeMontserratMediumFontNoFallback (15.0f))),
      shortcutsButton ("SHORTCUTS", font (makeMontserratMediumFontNoFallback (15.0f))),
      clipModeButton ("SAFE", font (makeMontserratMediumFontNoFallback (15.0f))),
      trafoButton ("TRAFO", font (makeMontserratMediumFontNoFallback (15.0f))),
      toneOrderButton ("TONE: PRE", font (makeMontserratMediumFontNoFallback (15.0f))),
      v3Button ("V3 OFF", font (makeMontserratMediumFontNoFallback (15.0f))),
      tanh27Button ("TANH27 ON", font (makeMontserratMediumFontNoFallback (15.0f))),
      outputMeter (p)
{
    // All attachments and listeners below refer to this parameter state.
    auto& state = audioProcessor.valueTreeState;

    // Component IDs name the widgets for tests and debugging; nothing else reads them.
    const std::pair<juce::Component*, const char*> ids[] = {
        { &tubeMixKnob, "tubeMixKnob" },         { &tapeMixKnob, "tapeMixKnob" },
        { &inputGainKnob, "inputGainKnob" },     { &toneTiltKnob, "toneTiltKnob" },
        { &outputGainKnob, "outputGainKnob" },   { &lowCutKnob, "lowCutKnob" },
        { &globalMixKnob, "globalMixKnob" },     { &highCutKnob, "highCutKnob" },
        { &presetDisplay, "presetDisplay" },     { &prevPresetButton, "prevPresetButton" },
        { &nextPresetButton, "nextPresetButton" }, { &slotAButton, "slotAButton" },
        { &slotBButton, "slotBButton" },         { &advancedButton, "advancedButton" },
        { &bypassButton, "bypassButton" },       { &infoPanel, "infoPanel" },
        { &infoHitbox, "infoHitbox" },           { &infoClickAway, "infoClickAway" },
        { &advancedPanel, "advancedPanel" },     { &hiddenPanel, "hiddenPanel" },
        { &manualButton, "manualButton" },       { &websiteButton, "websiteButton" },
        { &shortcutsButton, "shortcutsButton" }, { &clipModeButton, "clipModeButton" },
        { &trafoButton, "trafoButton" },         { &toneOrderButton, "toneOrderButton" },
        { &v3Button, "v3Button" },               { &tanh27Button, "tanh27Button" },
        { &v3AmountKnob, "v3AmountKnob" },       { &v3AmountLabel, "v3AmountLabel" },
        { &trafoDriveKnob, "trafoDriveKnob" },   { &trafoDriveLabel, "trafoDriveLabel" },
        { &lowCutLabel, "lowCutLabel" },         { &mixLabel, "mixLabel" },
        { &highCutLabel, "highCutLabel" },       { &bypassDimmer, "bypassDimmer" },
        { &presetFlashOverlay, "presetFlashOverlay" }, { &clickFlashOverlay, "clickFlashOverlay" },
        { &outputMeter, "outputMeter" },         { &versionLabel, "versionLabel" },
    };
    // Each ID from the table is set on its widget.
    for (const auto& [component, id] : ids)
        component->setComponentID (id);

    // The limiter-mode button is the one parameter control without an attachment.
    tagControlForAutomation (clipModeButton, state, ParamIDs::clipMode);

    // Set on the editor, so children that have no look-and-feel of their own inherit it.
    setLookAndFeel (&pluxLookAndFeel);
    // Kept for call-out boxes created later; it is reset in the destructor after every box has
    // dropped it.
    calloutLookAndFeel = std::make_unique<TransparentCalloutLaf_Global>();
    // The processor's broadcasts now reach changeListenerCallback. The destructor removes this
    // again.
    audioProcessor.addChangeListener (this);

    // A picture that is missing or cannot be decoded leaves the image null: paint then draws nothing.
    int backgroundSize = 0;
    // The size is checked too, so a resource with no bytes is never handed to the image decoder.
    if (const auto* data = VyxResources::getNamedResource ("VYX_BG_png", backgroundSize); data != nullptr && backgroundSize > 0)
        backgroundImage = juce::ImageCache::getFromMemory (data, backgroundSize);

    // One row per main knob. attachment is the knob's index in sliderAttachments: 0..4 here, with
    // 5..7 used by the advanced knobs.
    struct MainKnob
    {
        InteractiveSlider& knob;
        const char* type;
        float fontHeight;
        void (*display) (juce::Slider&);
        const char* parameterId;
        int attachment;
    };
    // A null display function keeps the slider's default text settings for that knob.
    const MainKnob mainKnobs[] = {
        { tubeMixKnob, "red", 26.0f, configureTwoDecimalPercentDisplay, ParamIDs::tubeMix, 3 },
        { tapeMixKnob, "orange", 26.0f, configureTwoDecimalPercentDisplay, ParamIDs::tapeMix, 4 },
        { inputGainKnob, "black", 14.0f, nullptr, ParamIDs::inputGain, 0 },
        { toneTiltKnob, "white", 14.0f, configurePercentDisplay, ParamIDs::toneTilt, 1 },
        { outputGainKnob, "black", 14.0f, nullptr, ParamIDs::outputGain, 2 },
    };
    for (const auto& k : mainKnobs)
    {
        addMainKnob (k.knob, k.type, k.fontHeight);
        if (k.display != nullptr)
            k.display (k.knob);
        // Each display function runs before its attachment is made.
        sliderAttachments[(size_t) k.attachment] = makeSliderAttachment (state, k.parameterId, k.knob);
        // The tone knob's text turns black, overriding the white that addMainKnob set.
        if (&k.knob == &toneTiltKnob)
            toneTiltKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    }

    // The attachments installed the parameters' own texts; the main knobs show two decimals
    // and no suffix instead (the tone knob's percent sign goes too), whatever their properties say.
    for (auto* knob : { &tubeMixKnob, &tapeMixKnob, &toneTiltKnob, &inputGainKnob, &outputGainKnob })
    {
        // This has to run after the attachments above. updateText shows the new format at once, so
        // 0.5 reads "0.50".
        knob->setTextValueSuffix ({});
        knob->textFromValueFunction = [] (double value) { return juce::String (value, 2); };
        knob->updateText();
    }

    // Each panel is added as a child but starts hidden. Non-opaque, so what lies behind it shows
    // through.
    for (auto* panel : { &advancedPanel, &hiddenPanel, &infoPanel })
    {
        addAndMakeVisible (*panel);
        panel->setOpaque (false);
        panel->setVisible (false);
    }
    // Added hidden: the catcher is shown only while the info panel is open.
    addChildComponent (infoClickAway);
    infoClickAway.onMouseDown = [this] { onClickAway(); };

    addAndMakeVisible (infoHitbox);
    // All four text and button colours are transparent, so only the hitbox look-and-feel's hover
    // highlight is ever seen.
    infoHitbox.setButtonText ({});
    for (auto colourId : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                           juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        infoHitbox.setColour (colourId, juce::Colours::transparentBlack);
    // Clicking the logo leaves keyboard focus where it was.
    infoHitbox.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<MorvaneHitboxLNF>();
    // The look-and-feel is owned here and detached in the destructor before it is freed.
    infoHitbox.setLookAndFeel (hitboxLookAndFeel.get());
    infoHitbox.onClick = [this] { toggleInfoPanel(); };

    // This button has no attachment. buttonClicked steps the parameter, and refreshClipModeButton
    // follows every change.
    advancedPanel.addAndMakeVisible (clipModeButton);
    clipModeButton.addListener (this);
    // Both buttons go into the advanced panel and toggle on click, so the attachment sees each
    // click as a parameter change.
    addParameterToggleButton (trafoButton, ParamIDs::trafoOn, trafoAttachment);
    addParameterToggleButton (toneOrderButton, ParamIDs::tonePost, toneOrderAttachment);

    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
    {
        // These three live in the info panel, and their clicks go to buttonClicked.
        infoPanel.addAndMakeVisible (*button);
        button->addListener (this);
    }

    // The advanced knobs use sliderAttachments 5, 6 and 7. Black value text overrides addKnob's
    // white.
    addAdvancedKnob (lowCutKnob, "white", 16.0f);
    configureIntegerDisplay (lowCutKnob);
    lowCutKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    sliderAttachments[5] = makeSliderAttachment (state, ParamIDs::outLowCutFreq, lowCutKnob);

    addAdvancedKnob (globalMixKnob, "white", 16.0f);
    configurePercentDisplay (globalMixKnob);
    globalMixKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    sliderAttachments[6] = makeSliderAttachment (state, ParamIDs::globalMix, globalMixKnob);

    addAdvancedKnob (highCutKnob, "white", 16.0f);
    configureIntegerDisplay (highCutKnob);
    highCutKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    sliderAttachments[7] = makeSliderAttachment (state, ParamIDs::outHighCutFreq, highCutKnob);

    const auto setUpLabel = [] (juce::Label& label, const juce::String& text) {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font (makeMontserratMediumFontNoFallback (16.0f)));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centred);
    };
    setUpLabel (lowCutLabel, "hpf");
    setUpLabel (mixLabel, "mix");
    setUpLabel (highCutLabel, "lpf");
    // The version string is baked in at build time. The label lets clicks pass through to what
    // lies beneath it.
    versionLabel.setText (juce::String ("Vyx v") + JucePlugin_VersionString, juce::dontSendNotification);
    versionLabel.setFont (font (makeMontserratBoldFontNoFallback (16.0f)));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffec5a37));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);
    for (auto* label : { &lowCutLabel, &mixLabel, &highCutLabel, &versionLabel })
        advancedPanel.addAndMakeVisible (*label);

    addHiddenPanelKnob (v3AmountKnob, "white", 14.0f);
    // This knob is not a parameter. Range 0..5 in steps of 0.01, and Alt+double-click returns it
    // to 1.0.
    v3AmountKnob.setRange (0.0, 5.0, 0.01);
    v3AmountKnob.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    // Set without notification, so reading the processor's value does not write it straight back.
    v3AmountKnob.setValue (audioProcessor.getV3Amount(), juce::dontSendNotification);
    // Every user change goes straight to the processor.
    v3AmountKnob.onValueChange = [this] { audioProcessor.setV3Amount ((float) v3AmountKnob.getValue()); };

    // Every opening of the window sets the transformer drive to 100 %.
    addHiddenPanelKnob (trafoDriveKnob, "white", 14.0f);
    configurePercentDisplay (trafoDriveKnob);
    trafoDriveKnob.setRange (50.0, 150.0, 1.0);
    trafoDriveKnob.setValue (100.0, juce::dontSendNotification);
    trafoDriveKnob.onValueChange = [this] { audioProcessor.setTrafoDrive ((float) trafoDriveKnob.getValue()); };
    // The value above was set without notification, so onValueChange never fired. The processor
    // has to be told the 100 % here.
    audioProcessor.setTrafoDrive (100.0f);

    for (auto* button : { &v3Button, &tanh27Button })
    {
        hiddenPanel.addAndMakeVisible (*button);
        button->addListener (this);
        // Clicking these leaves keyboard focus where it was, so the letter shortcuts keep reaching
        // the editor.
        button->setWantsKeyboardFocus (false);
    }
    setUpLabel (v3AmountLabel, "v3 amt");
    setUpLabel (trafoDriveLabel, "trafo");
    for (auto* label : { &v3AmountLabel, &trafoDriveLabel })
    {
        label->setInterceptsMouseClicks (false, false);
        hiddenPanel.addAndMakeVisible (*label);
    }

    addTopBarButton (prevPresetButton, false);
    prevPresetButton.setLightText (true);
    prevPresetButton.setWantsKeyboardFocus (false);
    addTopBarButton (nextPresetButton, false);
    nextPresetButton.setLightText (true);
    nextPresetButton.setWantsKeyboardFocus (false);
    addTopBarButton (presetDisplay, false);
    presetDisplay.setTextJustification (juce::Justification::centred);
    presetDisplay.setLightText (true);
    // The preset display acts on mouse down rather than on release.
    presetDisplay.setTriggeredOnMouseDown (true);
    presetDisplay.getProperties().set ("isPresetDisplay", true);
    addTopBarButton (slotAButton, false);
    addTopBarButton (slotBButton, false);
    // Exactly one slot button is active, following the processor's live slot.
    slotAButton.setActive (audioProcessor.isStateA.load());
    slotBButton.setActive (! audioProcessor.isStateA.load());
    // A right click opens the state menu for that slot: index 0 for A, 1 for B.
    slotAButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (0, slotAButton); };
    slotBButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (1, slotBButton); };
    addTopBarButton (advancedButton, true);
    // By the time onClick runs, the button has already flipped its toggle, and toggleAdvancedPanel
    // reads that new state.
    advancedButton.onClick = [this] { toggleAdvancedPanel(); };
    addTopBarButton (bypassButton, true);
    // userPressTracker records which of these buttons the mouse pressed. buttonClicked uses that
    // to tell user clicks from attachment updates.
    for (auto* button : { &bypassButton, &trafoButton, &toneOrderButton })
        button->addMouseListener (&userPressTracker, false);

    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                          &advancedButton, &bypassButton })
    {
        button->setOutlineVisible (false);
        button->setMenuItemStyle();
        button->setCornerRadius (12.0f);
        button->setRoundedCorners (true, true, true, true);
    }
    // Only the outer corners stay round: previous and A on the left, next and B on the right. The
    // square-cornered preset display sits between previous and next.
    prevPresetButton.setRoundedCorners (true, false, true, false);
    slotAButton.setRoundedCorners (true, false, true, false);
    nextPresetButton.setRoundedCorners (false, true, false, true);
    slotBButton.setRoundedCorners (false, true, false, true);
    presetDisplay.setCornerRadius (0.0f);
    presetDisplay.setRoundedCorners (false, false, false, false);
    for (auto* button : { &prevPresetButton, &nextPresetButton, &slotAButton, &slotBButton, &bypassButton })
        button->setFont (font (makeMontserratMediumFontNoFallback (18.0f)));
    advancedButton.setFont (font (makeMontserratMediumFontNoFallback (23.0f)));

    for (auto* button : { &clipModeButton, &trafoButton, &toneOrderButton, &v3Button, &tanh27Button, &manualButton,
                          &websiteButton, &shortcutsButton })
    {
        button->setOutlineVisible (false);
        button->setPaletteStyle();
        button->setCornerRadius (12.0f);
        button->setRoundedCorners (true, true, true, true);
    }
    // Each button starts with the off palette. refreshShortcutsButton then repaints the shortcuts
    // button to match the processor's switch.
    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
        applyButtonPalette (*button, shortcutsButtonPalette (false));
    refreshShortcutsButton();

    // Made after setClickingTogglesState, so a click flips the bypass parameter through this
    // attachment.
    bypassAttachment = makeButtonAttachment (state, ParamIDs::bypassOn, bypassButton);

    // The dimmer never takes a click: the controls under it stay usable while bypassed.
    addChildComponent (bypassDimmer);
    bypassDimmer.setInterceptsMouseClicks (false, false);
    bypassDimmer.setFillColour (juce::Colours::black);
    bypassDimmer.setCornerRadius (0.0f);
    // White overlay, added hidden.
    addChildComponent (presetFlashOverlay);
    presetFlashOverlay.setFillColour (juce::Colours::white);
    presetFlashOverlay.setCornerRadius (0.0f);
    presetFlashOverlay.setRoundedCorners (false, false, false, false);
    addAndMakeVisible (outputMeter);
    // Non-opaque, so the background shows around the meter.
    outputMeter.setOpaque (false);

    // The list is read while the window opens; the browser shows it when it is there.
    rescanPresets();

    // A slot without a name gets the default preset's, and the processor learns it too.
    for (int slot = 0; slot < 2; ++slot)
        slotNameMirror[slot] = trimmed (audioProcessor.getSlotPresetName (slot));
    // If either slot has no name, each empty one takes the default name. Both names are then
    // written to the processor, the unchanged one included.
    if (slotNameMirror[0].isEmpty() || slotNameMirror[1].isEmpty())
    {
        const auto name = defaultPresetNameNow();
        for (auto& mirror : slotNameMirror)
            if (mirror.isEmpty())
                mirror = name;
        audioProcessor.setSlotPresetName (0, slotNameMirror[0]);
        audioProcessor.setSlotPresetName (1, slotNameMirror[1]);
    }

    // Loaded once here; handleAsyncUpdate and takeSlotStateFromProcessor keep them current later.
    for (int slot = 0; slot < 2; ++slot)
        slotModifiedMirror[slot] = audioProcessor.slotDirty[slot].load();

    // trackedIds keeps the processor's order. trackedIndex, built below, maps each ID to its
    // position.
    for (const auto& id : audioProcessor.trackedParameterIds)
        trackedIds.push_back (id);

    refreshPresetDisplay();

    // An editor opened while bypassed shows the dimmer at once, without a fade.
    if (auto* bypass = state.getParameter (ParamIDs::bypassOn))
    {
        // Normalised values above 0.5 count as on. Setting lastBypassApplied here keeps the first
        // async update from starting a second fade.
        const bool on = bypass->getValue() > 0.5f;
        bypassOnState = on;
        lastBypassApplied = on;
        bypassDimmer.setAlpha (on ? 0.8f : 0.0f);
        bypassDimmer.setVisible (on);
    }

    // Applies the bypass state to the button and restacks. The dimmer's alpha was already set
    // directly above.
    resyncBypassView();
    refreshClipModeButton();
    refreshToggleButtons();

    // The key listener holds the editor only through a SafePointer.
    keyListener = std::make_unique<InfoKeyListener> (this);
    addKeyListener (keyListener.get());

    // parameterChanged uses the index only to test whether an ID is tracked, so it has to be
    // complete before any listener is added.
    trackedIndex.clear();
    for (size_t i = 0; i < trackedIds.size(); ++i)
        trackedIndex[trackedIds[i]] = (int) i;

    // Mirrors are filled for both slots before the listeners start writing flags about them.
    for (int slot = 0; slot < 2; ++slot)
        takeSlotStateFromProcessor (slot);

    // For a slot without a baseline this may give it a name and, for the live slot, a baseline.
    refreshSlotView (0);
    refreshSlotView (1);

    // From here on parameterChanged may run on any thread.
    for (const auto& id : trackedIds)
        if (state.getParameter (id) != nullptr)
            state.addParameterListener (id, this);
    // Bypass has a listener of its own. parameterChanged handles it before any tracked-ID check.
    if (state.getParameter (ParamIDs::bypassOn) != nullptr)
        state.addParameterListener (ParamIDs::bypassOn, this);

    // Sizing triggers resized, which places every child, the hidden ones too.
    setSize (editorWidth, editorHeight);

    // The poller runs handleAsyncUpdate every 16 ms as well as when raised, which also lets passed
    // deadlines be cleared.
    poller.startTimer (16);
}

CindervaleVYXAudioProcessorEditor::~CindervaleVYXAudioProcessorEditor()
{
    // Teardown runs in a fixed order so that no timer, listener or late callback reaches a
    // half-destroyed editor. No refresh runs from here on.
    poller.stop();

    // Dialogs still open go without reporting a result.
    for (auto& weak : dialogHosts)
    {
        // A host that is already gone is skipped. Each live one loses its look-and-feel before it
        // is removed and deleted.
        if (auto* host = weak.get())
        {
            host->setLookAndFeel (nullptr);
            removeChildComponent (host);
            delete host;
        }
    }
    dialogHosts.clear();
    // With no dialog recorded, nothing from here on treats a dialog as open.
    dialogCount = 0;
    topDialogHost = nullptr;

    // Set before menus, animations and listeners go, so every handler that checks it returns early
    // from here on.
    closing = true;
    // A reading of the preset folders in progress is told to stop and let go: the window never
    // waits for the disk to close, and nothing the reading finds reaches it.
    presetListReader.cancel();

    // With closing set, this deletes the state menu box at once instead of fading it.
    closeStateMenu();
    // A menu still fading out goes now; the other pending calls served this editor only.
    menuDismissals.runPendingNow();
    // Any other timed call is dropped before it can run.
    delayedCalls.cancelAll();

    // Animations are cut to their end state so none touches a component after this point.
    animator.cancelAllAnimations (true);
    MorUI::finishAnimationsWithin (juce::Desktop::getInstance().getAnimator(), *this);

    // A pending AsyncUpdater call is dropped.
    cancelPendingUpdate();

    // Callbacks and listeners are cleared so no late click reaches a half-destroyed editor.
    infoHitbox.onClick = nullptr;
    advancedButton.onClick = nullptr;
    v3AmountKnob.onValueChange = nullptr;
    trafoDriveKnob.onValueChange = nullptr;
    slotAButton.onRightClick = nullptr;
    slotBButton.onRightClick = nullptr;
    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                          &advancedButton, &bypassButton, &manualButton, &websiteButton, &shortcutsButton,
                          &clipModeButton, &trafoButton, &toneOrderButton, &v3Button, &tanh27Button })
        button->removeListener (this);

    // The attachments go while their sliders and buttons still exist.
    for (auto& attachment : sliderAttachments)
        attachment.reset();
    bypassAttachment.reset();
    trafoAttachment.reset();
    toneOrderAttachment.reset();

    // An open value field is closed before its knob is destroyed.
    for (auto* knob : { &tubeMixKnob, &tapeMixKnob, &inputGainKnob, &toneTiltKnob, &outputGainKnob, &lowCutKnob,
                        &globalMixKnob, &highCutKnob })
        knob->dismissInlineEditor();

    // Removing a parameter listener waits for a call in flight on another thread.
    audioProcessor.removeChangeListener (this);
    // No more change broadcasts reach the editor. The parameter listeners are removed next.
    auto& state = audioProcessor.valueTreeState;
    for (const auto& id : trackedIds)
        state.removeParameterListener (id, this);
    state.removeParameterListener (ParamIDs::bypassOn, this);

    // The press tracker and the key listener come off before the listener object is freed.
    for (auto* button : { &bypassButton, &trafoButton, &toneOrderButton })
        button->removeMouseListener (&userPressTracker);
    removeKeyListener (keyListener.get());
    keyListener.reset();

    // The component listener comes off first; closePresetMenu then deletes the box, since closing
    // is set.
    if (auto* box = presetMenuCallout.getComponent())
    {
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        closePresetMenu();
    }
    // The state menu box was already deleted by closeStateMenu above.
    stateMenuCallout = nullptr;
    // Boxes that closed earlier wait for a later message to delete themselves.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<MorUI::OverlayCallOutBox*> (getChildComponent (i)))
        {
            // Children are walked from last to first, so the indices left to visit stay valid as
            // each box is deleted.
            box->setLookAndFeel (nullptr);
            delete box;
        }

    // The look-and-feels go last, once every component that used one has let go of it.
    calloutLookAndFeel.reset();
    infoHitbox.setLookAndFeel (nullptr);
    hitboxLookAndFeel.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::addKnob (juce::Component& parent, InteractiveSlider& knob,
                                                 const juce::String& knobType, float fontHeight,
                                                 juce::Colour valueTextColour)
{
    // Rotary drag in both directions, no text box. knob_type and the value font height travel with
    // the knob for its drawing.
    parent.addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.setValueFontHeight (fontHeight);
    knob.setColour (juce::Slider::textBoxTextColourId, valueTextColour);
}

void CindervaleVYXAudioProcessorEditor::addMainKnob (InteractiveSlider& knob, const juce::String& knobType, float fontHeight)
{
    // Main knobs sit on the editor with white value text.
    addKnob (*this, knob, knobType, fontHeight, juce::Colours::white);
}

void CindervaleVYXAudioProcessorEditor::addAdvancedKnob (InteractiveSlider& knob, const juce::String& knobType, float fontHeight)
{
    // Advanced knobs sit in the advanced panel. Callers may change the text colour afterward.
    addKnob (advancedPanel, knob, knobType, fontHeight, juce::Colours::white);
}

void CindervaleVYXAudioProcessorEditor::addHiddenPanelKnob (InteractiveSlider& knob, const juce::String& knobType,
                                                            float fontHeight)
{
    // Hidden-panel knobs use black value text.
    addKnob (hiddenPanel, knob, knobType, fontHeight, juce::Colours::black);
}

void CindervaleVYXAudioProcessorEditor::addParameterToggleButton (
    BarButton& button, const char* parameterId,
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    // Every such button goes into the advanced panel and flips its toggle on click, so the
    // attachment sees the click.
    advancedPanel.addAndMakeVisible (button);
    button.addListener (this);
    button.setClickingTogglesState (true);
    attachment = makeButtonAttachment (audioProcessor.valueTreeState, parameterId, button);
}

void CindervaleVYXAudioProcessorEditor::addTopBarButton (BarButton& button, bool clickingTogglesState)
{
    // Only the buttons marked to toggle flip their own state when clicked.
    addAndMakeVisible (button);
    button.addListener (this);
    if (clickingTogglesState)
        button.setClickingTogglesState (true);
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::paint (juce::Graphics& g)
{
    // A null background image is not drawn, which leaves the window unpainted.
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void CindervaleVYXAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The top bar is laid out from the right. Width W puts bypass at W−98, advanced at W−144, B at
    // W−190, A at W−224 touching B, and next at W−270. Previous ends at 206, where the preset
    // display starts. The display stretches to next, giving it width W−476.
    prevPresetButton.setBounds (172, 15, 34, 34);
    bypassButton.setBounds (w - 98, 15, 50, 34);
    advancedButton.setBounds (bypassButton.getX() - 46, 15, 34, 34);
    slotBButton.setBounds (advancedButton.getX() - 46, 15, 34, 34);
    slotAButton.setBounds (slotBButton.getX() - 34, 15, 34, 34);
    nextPresetButton.setBounds (slotAButton.getX() - 46, 15, 34, 34);
    presetDisplay.setBounds (206, 15, nextPresetButton.getX() - 206, 34);

    // Main knob positions and sizes are fixed and do not follow the window size.
    tubeMixKnob.setBounds (48, 144, 128, 128);
    tapeMixKnob.setBounds (208, 144, 128, 128);
    toneTiltKnob.setBounds (368, 176, 64, 64);
    inputGainKnob.setBounds (448, 120, 64, 64);
    outputGainKnob.setBounds (448, 232, 64, 64);

    infoHitbox.setBounds (32, 0, 128, 64);
    infoPanel.setBounds (8, 72, 240, 288);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);

    advancedPanel.setBounds (504, 72, 240, 296);
    // The hidden panel covers the advanced panel exactly. Its children reuse the same local
    // positions.
    hiddenPanel.setBounds (advancedPanel.getBounds());
    clipModeButton.setBounds (56, 24, 128, 32);
    trafoButton.setBounds (56, 64, 128, 32);
    toneOrderButton.setBounds (56, 104, 128, 32);
    lowCutKnob.setBounds (16, 152, 64, 64);
    globalMixKnob.setBounds (88, 152, 64, 64);
    highCutKnob.setBounds (160, 152, 64, 64);
    lowCutLabel.setBounds (16, 224, 64, 16);
    mixLabel.setBounds (88, 224, 64, 16);
    highCutLabel.setBounds (160, 224, 64, 16);
    v3AmountKnob.setBounds (16, 152, 64, 64);
    v3AmountLabel.setBounds (16, 224, 64, 16);
    trafoDriveKnob.setBounds (160, 152, 64, 64);
    trafoDriveLabel.setBounds (160, 224, 64, 16);
    v3Button.setBounds (56, 24, 128, 32);
    tanh27Button.setBounds (56, 64, 128, 32);
    versionLabel.setBounds (16, 256, 208, 16);

    outputMeter.setBounds (648, 72, 48, 272);
    // The dimmer covers everything below the 64-pixel top bar. jmax keeps its height at zero when
    // the window is shorter than that.
    bypassDimmer.setBounds (0, 64, w, juce::jmax (0, h - 64));
    // The click catcher spans the whole window, so a click anywhere outside the info panel reaches
    // it.
    infoClickAway.setBounds (0, 0, w, h);

    // An open dialog host is stretched to the new size and kept on top.
    if (dialogCount > 0)
        if (auto* host = topDialogHost.getComponent())
        {
            host->setBounds (0, 0, w, h);
            bringDialogHostToFront (*host);
        }
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::showPanelWithFade (juce::Component& panel)
{
    // A fade-out still running would hide the panel again when it ends, and JUCE's fade-in does
    // nothing on a panel that is visible at full opacity: the old fade goes first.
    animator.cancelAnimation (&panel, false);
    panel.toFront (false);
    panel.setVisible (true);
    // A 250 ms fade from transparent to full opacity.
    animator.fadeIn (&panel, 250);
}

void CindervaleVYXAudioProcessorEditor::hidePanelWithFade (juce::Component& panel)
{
    // This is the same call the animator's fade-out makes: a proxy image fades over 250 ms. A
    // panel not on screen is only hidden.
    if (panel.isShowing())
        animator.animateComponent (&panel, panel.getBounds(), 0.0f, 250, true, 1.0, 1.0);
    // The panel itself is hidden at once, so isVisible reads false during the fade.
    panel.setVisible (false);
}

void CindervaleVYXAudioProcessorEditor::toggleInfoPanel()
{
    // The panel's visibility decides which way the toggle goes.
    if (infoPanel.isVisible())
    {
        hidePanelWithFade (infoPanel);
        // The catcher keeps taking clicks while the panel fades out.
        delayedCalls.after (310, [this] { hideClickAwayIfInfoClosed(); });
    }
    else
    {
        // The catcher is shown before the panel, so restackOverlays finds both visible and puts
        // the catcher just behind the panel.
        infoClickAway.setVisible (true);
        showPanelWithFade (infoPanel);
    }
    // Both branches end by restacking, so the panel and catcher land in their places.
    restackOverlays();
}

void CindervaleVYXAudioProcessorEditor::hideClickAwayIfInfoClosed()
{
    // Checked again when the timer fires: if the panel was reopened within the 310 ms, the catcher
    // stays.
    if (! infoPanel.isVisible())
        infoClickAway.setVisible (false);
}

void CindervaleVYXAudioProcessorEditor::closeInfoPanelForMenu()
{
    // The panel and its click catcher lie above the menus: a menu opened under them could only be
    // clicked away. The catcher goes at once, not after the panel's fade, so the menu's first
    // click reaches it.
    if (infoPanel.isVisible())
        hidePanelWithFade (infoPanel);
    // Hidden whether or not the panel was open.
    infoClickAway.setVisible (false);
}

void CindervaleVYXAudioProcessorEditor::onClickAway()
{
    // A click is ignored while closing, while a dialog is open, or once the panel is hidden. A
    // panel that is fading out already reads as hidden.
    if (closing || dialogCount > 0 || ! infoPanel.isVisible())
        return;
    toggleInfoPanel();
}

void CindervaleVYXAudioProcessorEditor::toggleAdvancedPanel()
{
    // The button already flipped its state, so a true value here means the panel should now open.
    // The label reads "-" while open and "+" while closed.
    const bool open = advancedButton.getToggleState();
    advancedButton.setButtonText (open ? "-" : "+");
    if (open)
        showPanelWithFade (advancedPanel);
    else
        hidePanelWithFade (advancedPanel);
    restackOverlays();
}

void CindervaleVYXAudioProcessorEditor::toggleHiddenPanel()
{
    // The hidden panel shows and hides at once, with no fade.
    hiddenPanelOpen = ! hiddenPanelOpen;
    hiddenPanel.setVisible (hiddenPanelOpen);
    if (hiddenPanelOpen)
        hiddenPanel.toFront (false);
    restackOverlays();
}

void CindervaleVYXAudioProcessorEditor::bringDialogHostToFront (juce::Component& host)
{
    // JUCE's toFront (true) focuses the host itself, which would take the focus away from the
    // name field a user is typing into: a child that has the focus keeps it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Only a focused descendant of the host counts. The host being focused itself still lets
    // toFront take focus.
    const bool childHasFocus = focused != nullptr && focused != &host && host.isParentOf (focused);
    host.toFront (! childHasFocus);
}

// The order of the toFront calls sets the stacking from bottom to top: dimmer, hitbox, advanced
// panel, hidden panel, open menus, click catcher, info panel, then the top dialog host.
void CindervaleVYXAudioProcessorEditor::restackOverlays()
{
    if (dialogCount > 0)
    {
        // With a dialog open the dimmer goes at once, its fade cut short by the direct alpha and
        // visibility calls.
        bypassDimmer.fadeOutAndHide();
        bypassDimmer.setAlpha (0.0f);
        bypassDimmer.setVisible (false);
    }
    if (bypassDimmer.isVisible())
        bypassDimmer.toFront (false);

    infoHitbox.toFront (false);

    if (advancedPanel.isVisible())
        advancedPanel.toFront (false);
    if (hiddenPanel.isVisible())
        hiddenPanel.toFront (false);

    // Each open menu comes forward and takes the keyboard focus.
    for (auto* box : { presetMenuCallout.getComponent(), stateMenuCallout.getComponent() })
        if (box != nullptr && box->isShowing())
            box->toFront (true);

    if (infoClickAway.isVisible())
        infoClickAway.toFront (false);

    if (infoPanel.isVisible())
    {
        // Tucking the catcher just behind the panel lets the panel receive its own clicks while
        // clicks elsewhere hit the catcher.
        infoPanel.toFront (false);
        if (infoClickAway.isVisible())
            infoClickAway.toBehind (&infoPanel);
    }

    if (dialogCount > 0)
        if (auto* host = topDialogHost.getComponent())
            bringDialogHostToFront (*host);
}

void CindervaleVYXAudioProcessorEditor::registerDialogHost (juce::Component* host)
{
    // The newest host is always the top one. dialogCount always equals the list's size.
    topDialogHost = host;
    dialogHosts.emplace_back (host);
    dialogCount = (int) dialogHosts.size();
    if (auto* top = topDialogHost.getComponent())
    {
        top->setBounds (0, 0, getWidth(), getHeight());
        top->toFront (true);
        // The new dialog takes keyboard focus so its Escape and Return reach it.
        top->grabKeyboardFocus();
    }
    // A dialog hides the dimmer; resyncBypassView brings it back after the last dialog closes.
    resyncBypassView();
}

void CindervaleVYXAudioProcessorEditor::unregisterDialogHost (juce::Component* host)
{
    // Hosts that were already deleted are dropped along with the one being removed.
    dialogHosts.erase (std::remove_if (dialogHosts.begin(), dialogHosts.end(),
                                       [host] (const juce::WeakReference<juce::Component>& weak) {
                                           return weak.get() == nullptr || weak.get() == host;
                                       }),
                       dialogHosts.end());
    // The last remaining host becomes the top, or none when the list is empty.
    topDialogHost = dialogHosts.empty() ? nullptr : dialogHosts.back().get();
    dialogCount = (int) dialogHosts.size();
    restackOverlays();
    resyncBypassView();
}

void CindervaleVYXAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    // Only call-out boxes matter here, and nothing is done during teardown.
    if (closing || dynamic_cast<juce::CallOutBox*> (&component) == nullptr)
        return;
    // The hover lock is cleared on a later message. clearMenuHoverLock does nothing if the preset
    // menu is still showing.
    delayedCalls.after (1, [this] { clearMenuHoverLock(); });
}

void CindervaleVYXAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    // During teardown the destructor handles the boxes itself.
    if (closing)
        return;
    // Both references are cleared here before the box goes, so nothing holds a pointer to it.
    if (presetMenuCallout.getComponent() == &component)
        presetMenuCallout = nullptr;
    if (stateMenuCallout.getComponent() == &component)
        stateMenuCallout = nullptr;
    clearMenuHoverLock();
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // This may run on any thread, so only atomics are written here and the poller is raised.
    // Bypass returns early and never marks the preset as modified.
    if (parameterID == ParamIDs::bypassOn)
    {
        bypassOnState.store (newValue > 0.5f, std::memory_order_release);
        bypassPending.store (true, std::memory_order_release);
        poller.raise();
        return;
    }
    // The tone-order and transformer toggles, and the clip mode below, go on to the modified check
    // after setting their flag.
    if (parameterID == ParamIDs::trafoOn || parameterID == ParamIDs::tonePost)
    {
        togglesPending.store (true, std::memory_order_release);
        poller.raise();
    }
    if (parameterID == ParamIDs::clipMode)
    {
        clipModePending.store (true, std::memory_order_release);
        poller.raise();
    }

    // This returns true while the hold-off deadline is still ahead, so changes in that window
    // (such as the 60 ms after a slot switch) do not flag the display.
    if (EditorDeadline::forgetIfPassed (holdOffUntil, MorUI::nowMs()))
        return;

    // Parameters that are not tracked never mark a preset as modified.
    if (trackedIndex.find (parameterID) == trackedIndex.end())
        return;

    const int slot = audioProcessor.isStateA.load() ? 0 : 1;
    // A slot with no baseline has nothing to compare against, so nothing is flagged.
    if (! slotHasBaselineMirror[slot].load (std::memory_order_relaxed))
        return;

    // Which listener JUCE calls first is not ours to rely on (it calls the newest first), so the
    // processor's verdict on the modified state is read later, on the message thread.
    displayPending.store (true, std::memory_order_release);
    poller.raise();
}

void CindervaleVYXAudioProcessorEditor::handleAsyncUpdate()
{
    // No view work runs once teardown has begun.
    if (closing)
        return;

    // Each flag is cleared before its work runs, so a raise that comes during the work is handled
    // on the next call.
    if (bypassPending.exchange (false))
    {
        const bool on = bypassOnState.load (std::memory_order_acquire);
        // The dimmer fades only on a real change. Stacking is redone either way.
        if (on != lastBypassApplied)
        {
            lastBypassApplied = on;
            if (on)
                bypassDimmer.fadeInAndHold (0.8f);
            else
                bypassDimmer.fadeOutAndHide();
        }
        restackOverlays();
    }

    if (clipModePending.exchange (false))
        refreshClipModeButton();

    if (togglesPending.exchange (false))
        refreshToggleButtons();

    if (displayPending.exchange (false))
    {
        const int slot = liveSlot();
        // The processor's modified flag is read only here, on the message thread, after every
        // listener has run.
        slotModifiedMirror[slot] = audioProcessor.slotDirty[slot].load();
        refreshPresetDisplay();
    }

    // Runs on every call, so deadlines are cleared soon after they pass.
    forgetPassedDeadlines();
}

void CindervaleVYXAudioProcessorEditor::forgetPassedDeadlines()
{
    const auto now = MorUI::nowMs();
    bool ahead = false;
    for (auto* deadline : { &holdOffUntil, &presetMenuReopenBlockedUntil })
        ahead = EditorDeadline::forgetIfPassed (*deadline, now) || ahead;
    if (ahead)
        poller.raise();
}

void CindervaleVYXAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the processor's own broadcasts are handled.
    if (closing || source != static_cast<juce::ChangeBroadcaster*> (&audioProcessor))
        return;

    // A host restore, a slot operation or the processor's recompute: the processor holds the
    // truth on names, flags, baselines, the live slot and the shortcuts switch.
    if (auto* bypass = audioProcessor.valueTreeState.getParameter (ParamIDs::bypassOn))
        bypassOnState = bypass->getValue() > 0.5f;
    // Both slots are re-read whole, since a broadcast may have changed either one.
    for (int slot = 0; slot < 2; ++slot)
        takeSlotStateFromProcessor (slot);
    refreshSlotButtons();

    resyncBypassView();
    refreshClipModeButton();
    refreshToggleButtons();
    refreshShortcutsButton();
    refreshPresetDisplay();
    repaint();
}

void CindervaleVYXAudioProcessorEditor::resyncBypassView()
{
    if (closing)
        return;

    // Takes the stored bypass state without any fade check, so the view follows it even if it had
    // been applied before.
    const bool on = bypassOnState.load();
    lastBypassApplied = on;
    bypassButton.setToggleState (on, juce::dontSendNotification);

    // The dimmer shows only when bypass is on and no dialog is open.
    if (dialogCount < 1 && on)
        bypassDimmer.fadeInAndHold (0.8f);
    else
        bypassDimmer.fadeOutAndHide();

    restackOverlays();
}

int CindervaleVYXAudioProcessorEditor::getClipModeIndex() const
{
    auto* p = audioProcessor.valueTreeState.getParameter (ParamIDs::clipMode);
    // A missing parameter reads as index 0.
    if (p == nullptr)
        return 0;
    int index;
    // A choice parameter gives its index directly. Any other kind is converted back from its
    // normalised value and rounded. The result is clamped to 0..2.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        index = choice->getIndex();
    else
        index = juce::roundToInt (p->convertFrom0to1 (p->getValue()));
    return juce::jlimit (0, 2, index);
}

void CindervaleVYXAudioProcessorEditor::applyButtonPalette (BarButton& button, const ButtonPalette& palette)
{
    button.setCustomColours (juce::Colour (palette.background), juce::Colour (palette.text));
    // The hover colour's ARGB bits are stored as an int property, next to the background and text
    // colours.
    button.getProperties().set ("hoverARGB", (int) palette.hover);
    button.repaint();
}

void CindervaleVYXAudioProcessorEditor::refreshClipModeButton()
{
    const int i = getClipModeIndex();
    // The text follows the same clamped index as the palette: 0 "OFF", 1 "SAFE", 2 "AGGRO".
    static const char* const texts[] = { "OFF", "SAFE", "AGGRO" };
    clipModeButton.setButtonText (texts[juce::jlimit (0, 2, i)]);
    applyButtonPalette (clipModeButton, clipModePalette (i));
}

void CindervaleVYXAudioProcessorEditor::refreshToggleButtons()
{
    auto& state = audioProcessor.valueTreeState;
    const auto isOn = [&state] (const char* id) {
        auto* p = state.getParameter (id);
        // A missing parameter reads as off. Otherwise a normalised value above 0.5 counts as on.
        return p != nullptr && p->getValue() > 0.5f;
    };

    applyButtonPalette (trafoButton, toggleButtonPalette (isOn (ParamIDs::trafoOn)));

    const bool post = isOn (ParamIDs::tonePost);
    toneOrderButton.setButtonText (post ? "TONE: POST" : "TONE: PRE");
    applyButtonPalette (toneOrderButton, toggleButtonPalette (post));

    // V3 and TANH27 are processor settings, not parameters, so they are read from the processor.
    const bool v3 = audioProcessor.isV3Enabled();
    v3Button.setButtonText (v3 ? "V3 ON" : "V3 OFF");
    applyButtonPalette (v3Button, toggleButtonPalette (v3));

    // Set without notification, so onValueChange does not send the value back to the processor.
    v3AmountKnob.setValue (audioProcessor.getV3Amount(), juce::dontSendNotification);

    const bool tanh27 = audioProcessor.isTanh27Enabled();
    // When off, the label drops the "ON" rather than saying "OFF".
    tanh27Button.setButtonText (tanh27 ? "TANH27 ON" : "TANH27");
    applyButtonPalette (tanh27Button, toggleButtonPalette (tanh27));
}

void CindervaleVYXAudioProcessorEditor::refreshShortcutsButton()
{
    const bool on = audioProcessor.uiShortcutsEnabled.load();
    // Set without notification, so the button does not report a click.
    shortcutsButton.setToggleState (on, juce::dontSendNotification);
    applyButtonPalette (shortcutsButton, shortcutsButtonPalette (on));
}

void CindervaleVYXAudioProcessorEditor::refreshPresetDisplay()
{
    const int slot = liveSlot();
    auto name = trimmed (slotNameMirror[slot]);
    // An empty name falls back to the default preset's name, and the mirror keeps it.
    if (name.isEmpty())
    {
        name = defaultPresetNameNow();
        slotNameMirror[slot] = name;
    }

    juce::String folder, leaf;
    // For a path that splits into folder and leaf, only the leaf is shown. A modified slot gets "
    // *", and the text is padded with a space on each side, so text T becomes " T * ".
    auto text = presetDisplayText (splitPresetPath (name, folder, leaf) ? leaf : name);
    if (slotModifiedMirror[slot].load())
        text << " *";
    presetDisplay.setButtonText (" " + text + " ");
}

void CindervaleVYXAudioProcessorEditor::extendHoldOff (int ms)
{
    const auto now = MorUI::nowMs();
    // The hold-off moves to now + ms. The poller is raised so forgetPassedDeadlines clears the
    // deadline once it passes.
    EditorDeadline::raise (holdOffUntil, now, EditorDeadline::after (now, ms));
    poller.raise();
}

//==============================================================================
int CindervaleVYXAudioProcessorEditor::liveSlot() const noexcept
{
    // Slot 0 is A and slot 1 is B, following the processor's atomic flag.
    return audioProcessor.isStateA.load() ? 0 : 1;
}

void CindervaleVYXAudioProcessorEditor::takeSlotStateFromProcessor (int slot)
{
    // Clamped first, so an out-of-range slot reads slot 0 or 1 and never indexes past the arrays.
    slot = CindervaleVYXAudioProcessor::clampSlot (slot);
    slotNameMirror[slot] = audioProcessor.getSlotPresetName (slot);
    slotModifiedMirror[slot] = audioProcessor.slotDirty[slot].load();
    slotHasBaselineMirror[slot] = audioProcessor.slotHasBaseline[slot].load();
    // All numTracked baseline values are copied one by one with relaxed atomics, not as a single
    // snapshot.
    for (int k = 0; k < numTracked; ++k)
        slotBaselineMirror[slot][k].store (audioProcessor.slotBaseline[slot][(size_t) k].load (std::memory_order_relaxed),
                                           std::memory_order_relaxed);
}

void CindervaleVYXAudioProcessorEditor::refreshSlotButtons()
{
    const bool a = audioProcessor.isStateA.load();
    slotAButton.setActive (a);
    slotBButton.setActive (! a);
}

void CindervaleVYXAudioProcessorEditor::refreshSlotView (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    // A slot that has a baseline needs only a display refresh.
    if (slotHasBaselineMirror[slot].load())
    {
        refreshPresetDisplay();
        return;
    }

    if (trimmed (slotNameMirror[slot]).isEmpty())
    {
        auto name = trimmed (defaultPresetNameNow());
        // If even the default name is empty, the literal path "Factory/Default" is used. The
        // processor learns that name too.
        if (name.isEmpty())
            name = "Factory/Default";
        slotNameMirror[slot] = name;
        audioProcessor.setSlotPresetName (slot, name);
    }

    // The processor takes a baseline from the live parameters, which belong to the live slot only:
    // a parked slot without one gets its own when it goes live (the switch takes it).
    if (slot == liveSlot())
        audioProcessor.ensureSlotBaseline (slot);

    // The mirror copies the baseline after any ensure call, so a new baseline is included.
    for (int k = 0; k < numTracked; ++k)
        slotBaselineMirror[slot][k].store (audioProcessor.slotBaseline[slot][(size_t) k].load());
    slotModifiedMirror[slot] = audioProcessor.slotDirty[slot].load();
    slotHasBaselineMirror[slot] = audioProcessor.slotHasBaseline[slot].load();

    refreshPresetDisplay();
}

void CindervaleVYXAudioProcessorEditor::syncSlotFromProcessor (int slot)
{
    // Clamped, so 5 reads slot 1 and −1 reads slot 0.
    const int s = juce::jlimit (0, 1, slot);
    juce::String name;
    {
        // stateLock is taken before presetNameLock, and both are released before any mirror or
        // view is touched.
        const juce::ScopedLock stateLock (audioProcessor.stateLock);
        const juce::ScopedLock nameLock (audioProcessor.presetNameLock);
        name = audioProcessor.slotPresetName[s];
    }
    slotNameMirror[s] = name;
    slotModifiedMirror[s] = audioProcessor.slotDirty[s].load();
    slotHasBaselineMirror[s] = audioProcessor.slotHasBaseline[s].load();
    for (int k = 0; k < numTracked; ++k)
        slotBaselineMirror[s][k].store (audioProcessor.slotBaseline[s][(size_t) k].load());
    refreshPresetDisplay();
}

void CindervaleVYXAudioProcessorEditor::flashButton (juce::Component& button, float strength)
{
    // Round corners and radius 12 by default. A bar button passes on its own shape, so the flash
    // matches it.
    float radius = 12.0f;
    bool tl = true, tr = true, bl = true, br = true;
    if (auto* bar = dynamic_cast<BarButton*> (&button))
    {
        radius = bar->getCornerRadius();
        bar->getRoundedCorners (tl, tr, bl, br);
    }

    clickFlashOverlay.setFillColour (juce::Colours::white);
    clickFlashOverlay.setCornerRadius (radius);
    clickFlashOverlay.setRoundedCorners (tl, tr, bl, br);
    // The overlay moves to the button's parent, so the button's bounds can be used in the same
    // coordinates.
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    if (clickFlashOverlay.getParentComponent() != parent)
        parent->addChildComponent (clickFlashOverlay);
    clickFlashOverlay.setBounds (button.getBounds());
    clickFlashOverlay.toFront (false);
    // The strength is clamped to 0..1 before the flash.
    clickFlashOverlay.flash (60, 260, juce::jlimit (0.0f, 1.0f, strength), 1);

    // The dialog host is brought forward again so the flash never covers an open dialog.
    if (dialogCount >= 1)
        if (auto* host = topDialogHost.getComponent())
            bringDialogHostToFront (*host);
}

void CindervaleVYXAudioProcessorEditor::flashSlotButton (int slot)
{
    // Any slot outside 0..1 means the slot that is not live: with A live, B flashes.
    if (slot < 0 || slot > 1)
        slot = audioProcessor.isStateA.load() ? 1 : 0;
    auto& button = slot == 0 ? slotAButton : slotBButton;

    bool tl = true, tr = true, bl = true, br = true;
    button.getRoundedCorners (tl, tr, bl, br);
    clickFlashOverlay.setFillColour (juce::Colours::white);
    clickFlashOverlay.setCornerRadius (button.getCornerRadius());
    clickFlashOverlay.setRoundedCorners (tl, tr, bl, br);
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    if (clickFlashOverlay.getParentComponent() != parent)
        parent->addChildComponent (clickFlashOverlay);
    clickFlashOverlay.setBounds (button.getBounds());
    clickFlashOverlay.toFront (false);
    // A fixed strength of 0.4 is used here, unlike flashButton's caller-given strength.
    clickFlashOverlay.flash (60, 260, 0.4f, 2);

    if (dialogCount >= 1)
        if (auto* host = topDialogHost.getComponent())
            bringDialogHostToFront (*host);
}

void CindervaleVYXAudioProcessorEditor::closeStateMenu()
{
    // Off the message thread, the call is posted back to the message thread and this call ends.
    if (! isMessageThreadElsePost (&CindervaleVYXAudioProcessorEditor::closeStateMenu))
        return;

    if (auto* box = stateMenuCallout.getComponent())
    {
        // Any fade still running on the box is cancelled without moving it to its end state.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, false);
        box->removeComponentListener (this);
        // The box stops taking clicks at once, even while it fades out.
        box->setInterceptsMouseClicks (false, false);
        if (closing)
        {
            box->setLookAndFeel (nullptr);
            delete box;
        }
        else
        {
            if (box->isShowing())
                juce::Desktop::getInstance().getAnimator().fadeOut (box, 250);
            box->setVisible (false);
            // The box goes once the fade has ended. Its SafePointer turns null if the box was
            // deleted in the meantime.
            menuDismissals.after (250, [this, safeBox = juce::Component::SafePointer<MorUI::OverlayCallOutBox> (box)] {
                if (auto* fadedBox = safeBox.getComponent())
                {
                    // Its fade ends before it goes: JUCE finds a fade by its component, so one
                    // whose component is gone could no longer be ended with this window.
                    juce::Desktop::getInstance().getAnimator().cancelAnimation (fadedBox, true);
                    fadedBox->setLookAndFeel (nullptr);
                    // The editor's destructor runs this at once: nothing may outlive it.
                    if (closing)
                        delete fadedBox;
                    else
                        fadedBox->dismissLater();
                }
            });
        }
    }
    // The reference is cleared in every branch, so no box is treated as open afterward.
    stateMenuCallout = nullptr;
}

bool CindervaleVYXAudioProcessorEditor::isMessageThreadElsePost (void (CindervaleVYXAudioProcessorEditor::*closer)())
{
    // With no message manager there is nothing to post to, and the call is dropped.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return false;
    if (mm->isThisTheMessageThread())
        return true;
    // Nothing is posted once closing. A posted call checks its SafePointer, so it does nothing if
    // the editor is gone by then.
    if (! closing)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor> (this), closer] {
            if (auto* editor = safe.getComponent())
                (editor->*closer)();
        });
    return false;
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::closePresetMenu()
{
    if (! isMessageThreadElsePost (&CindervaleVYXAudioProcessorEditor::closePresetMenu))
        return;

    if (auto* box = presetMenuCallout.getComponent())
    {
        // Unlike the state menu, this box's animation is cut to its end state and the box is
        // dismissed with no fade.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        if (closing)
            delete box;
        else
            box->dismissLater();
    }
    presetMenuCallout = nullptr;
    // The content is forgotten together with its box.
    presetMenuContent = nullptr;

    // The hover locks of the three preset buttons are cleared.
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);

    // While closing, only a repaint is asked for, without reading the mouse position.
    if (closing)
        for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
            button->repaint();
    else
        updateTopBarHover();
}

void CindervaleVYXAudioProcessorEditor::togglePresetMenu()
{
    if (closing)
        return;
    // Closing also blocks a reopen for 220 ms. A toggle that comes within that time, such as the
    // display's press just after a close, leaves the menu shut.
    if (presetMenuCallout != nullptr)
    {
        closePresetMenu();
        blockPresetMenuReopen();
    }
    else if (! isPresetMenuReopenBlocked())
    {
        showPresetMenu();
    }
}

bool CindervaleVYXAudioProcessorEditor::isPresetMenuReopenBlocked() const
{
    // True while the 220 ms block is still ahead of now.
    return EditorDeadline::isAhead (MorUI::nowMs(), presetMenuReopenBlockedUntil.load());
}

void CindervaleVYXAudioProcessorEditor::blockPresetMenuReopen()
{
    presetMenuReopenBlockedUntil = EditorDeadline::after (MorUI::nowMs(), 220);
    // The poller is raised so forgetPassedDeadlines clears the block once it passes.
    poller.raise();
}

void CindervaleVYXAudioProcessorEditor::clearMenuHoverLock()
{
    // The lock stays as long as the preset menu is on screen.
    if (auto* box = presetMenuCallout.getComponent(); box != nullptr && box->isShowing())
        return;
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);
    updateTopBarHover();
}

void CindervaleVYXAudioProcessorEditor::updateTopBarHover()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    // Only buttons the mouse is not over fade out. A hovered button keeps its highlight.
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        if (! button->getScreenBounds().contains (mouse))
            button->setHoverTarget (0.0f);
}

//==============================================================================
bool CindervaleVYXAudioProcessorEditor::isTextEntryFocused()
{
    // Walking up the parents means any component inside a TextEditor counts as text entry too.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;

    // A knob's open value field counts even when the host's window system has left JUCE's focus
    // elsewhere in its window: the field takes it back, and the keys typed are meant for it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // The editor is found from the focused component itself or from the nearest editor among its
    // parents.
    auto* editor = dynamic_cast<CindervaleVYXAudioProcessorEditor*> (focused);
    if (editor == nullptr && focused != nullptr)
        editor = focused->findParentComponentOfClass<CindervaleVYXAudioProcessorEditor>();
    return editor != nullptr && editor->isKnobFieldOpen();
}

std::array<InteractiveSlider*, 10> CindervaleVYXAudioProcessorEditor::allKnobs() noexcept
{
    // All ten knobs, those of the hidden panel included, which keyPressed and focusGained walk.
    return { &tubeMixKnob, &tapeMixKnob, &inputGainKnob, &toneTiltKnob, &outputGainKnob,
             &lowCutKnob, &globalMixKnob, &highCutKnob, &v3AmountKnob, &trafoDriveKnob };
}

bool CindervaleVYXAudioProcessorEditor::isKnobFieldOpen()
{
    // True if any knob has its value field open.
    for (const auto* knob : allKnobs())
        if (knob->isEditing())
            return true;
    return false;
}

void CindervaleVYXAudioProcessorEditor::focusGained (FocusChangeType)
{
    // The knobs go away after the destructor's own work, and focus moves as they do.
    if (closing)
        return;
    // Every knob may take back a field focus it is owed.
    for (auto* knob : allKnobs())
        knob->takeBackFieldFocusIfOwed();
}

void CindervaleVYXAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType cause)
{
    // A focus move among the children is handled the same way as the editor gaining focus.
    focusGained (cause);
}

bool CindervaleVYXAudioProcessorEditor::shortcutsEnabled() const noexcept
{
    return audioProcessor.uiShortcutsEnabled.load();
}

bool CindervaleVYXAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Typed into an open value field while the window's focus sat elsewhere behind its back.
    if (! closing)
        for (auto* knob : allKnobs())
            if (knob->passKeyToOwedField (key))
                return true;
    if (! closing && MorUI::OverlayCallOutBox::passKeyToOpenBox (*this, key))
        return true;
    // G is ignored while typing or while a dialog is open.
    if (isTextEntryFocused() || isDialogOpen())
        return false;
    if (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()) == 'g')
    {
        toggleHiddenPanel();
        return true;
    }
    return false;
}

void CindervaleVYXAudioProcessorEditor::switchToSlot (int target)
{
    // Both menus show the slot that was live (its tick, its delete row, its menu title).
    closePresetMenu();
    closeStateMenu();
    // The 60 ms hold-off keeps the parameter changes from the switch itself from marking the new
    // slot as modified.
    extendHoldOff (60);
    if (target == 0)
        audioProcessor.switchToSlotA();
    else
        audioProcessor.switchToSlotB();
    // The buttons are set at once, without waiting for the processor's broadcast.
    slotAButton.setActive (target == 0);
    slotBButton.setActive (target != 0);
    // A live slot without a baseline gets one here.
    refreshSlotView (liveSlot());
    refreshPresetDisplay();
}

void CindervaleVYXAudioProcessorEditor::flipParameterInGesture (const char* parameterId)
{
    if (auto* p = audioProcessor.valueTreeState.getParameter (parameterId))
    {
        p->beginChangeGesture();
        // The normalised value is flipped across 0.5: 0.3 becomes 1.0 and 0.7 becomes 0.0. The
        // gesture makes the host record one edit.
        p->setValueNotifyingHost (p->getValue() < 0.5f ? 1.0f : 0.0f);
        p->endChangeGesture();
    }
}

void CindervaleVYXAudioProcessorEditor::stepPreset (int direction)
{
    if (presetStore == nullptr)
        return;
    // A step asked for while the first list is still being read waits for it, not the window.
    if (! presetEntriesScanned)
    {
        // Only the latest direction is kept. A scan is started only if none is running.
        pendingPresetStep = direction;
        if (! presetListReader.isReading())
            rescanPresets();
        return;
    }
    // An empty list does nothing.
    if (presetEntries.empty())
        return;

    auto name = trimmed (slotNameMirror[liveSlot()]);
    // A slot with no name steps from the first entry.
    if (name.isEmpty())
        name = presetEntries.front().path;

    int index = -1;
    for (size_t i = 0; i < presetEntries.size(); ++i)
        if (presetEntries[i].path == name)
        {
            index = (int) i;
            break;
        }

    // A preset whose file went away behind the window is stepped over, so one gone file never
    // stands between the user and the rest of the list.
    const int n = (int) presetEntries.size();
    // A name not in the list counts as index 0, so next goes to entry 1 and previous to the last
    // entry.
    const int from = juce::jmax (index, 0);
    for (int step = 1; step <= n; ++step)
    {
        // The index wraps both ways. With 5 entries, from 0 and direction −1, ((0 − 1) % 5 + 5) %
        // 5 = 4. At most n candidates are tried, which can come back to the current entry.
        const auto& candidate = presetEntries[(size_t) (((from + step * direction) % n + n) % n)];
        if (candidate.file.isLoadable())
        {
            loadPreset (candidate.path);
            return;
        }
    }
    // When no entry can be loaded, the list is read again.
    rescanPresets();
}

void CindervaleVYXAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (closing)
        return;

    switch (commandId)
    {
        case EditorCommandId::toggleAdvancedPanel:
        {
            // The button is flipped here by hand, and the panel follows its old state. A panel
            // that is not on screen is hidden without a fade.
            const bool wasOpen = advancedButton.getToggleState();
            advancedButton.setToggleState (! wasOpen, juce::sendNotificationSync);
            advancedButton.setButtonText (wasOpen ? "+" : "-");
            if (! wasOpen)
                showPanelWithFade (advancedPanel);
            else if (advancedPanel.isShowing())
                hidePanelWithFade (advancedPanel);
            else
                advancedPanel.setVisible (false);
            restackOverlays();
            break;
        }
        case EditorCommandId::switchSlot:
            // Goes to whichever slot is not live.
            switchToSlot (audioProcessor.isStateA.load() ? 1 : 0);
            break;
        case EditorCommandId::toggleBypass:
            flipParameterInGesture (ParamIDs::bypassOn);
            break;
        case EditorCommandId::copySlot:
        {
            const int live = liveSlot();
            // The live slot is copied over the other one. Only on success is the target's mirror
            // updated and its button flashed.
            if (audioProcessor.copySlot (live, 1 - live))
            {
                syncSlotFromProcessor (1 - live);
                flashSlotButton (1 - live);
            }
            break;
        }
        case EditorCommandId::toggleTrafo:
            flipParameterInGesture (ParamIDs::trafoOn);
            break;
        case EditorCommandId::togglePresetMenu:
            togglePresetMenu();
            break;
        case EditorCommandId::nextPreset:
            // Preset steps go through buttonClicked, so they flash just like a mouse click.
            buttonClicked (&nextPresetButton);
            break;
        case EditorCommandId::previousPreset:
            buttonClicked (&prevPresetButton);
            break;
        default:
            break;
    }
}

void CindervaleVYXAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (closing)
        return;

    // The parameter toggles are also "clicked" by their attachments on every change of their
    // parameter (automation, B, M, loads, A/B): only the one the mouse pressed flashes.
    const bool attachmentDriven = button == &bypassButton || button == &trafoButton || button == &toneOrderButton;
    const bool pressedByUser = ! attachmentDriven || userPressTracker.pressed.getComponent() == button;
    if (button != &presetDisplay && pressedByUser && dynamic_cast<BarButton*> (button) != nullptr)
        flashButton (*button, 0.4f);

    if (button == &slotAButton)
        switchToSlot (0);
    else if (button == &slotBButton)
        switchToSlot (1);
    else if (button == &prevPresetButton)
        stepPreset (-1);
    else if (button == &nextPresetButton)
        stepPreset (1);
    else if (button == &presetDisplay)
        togglePresetMenu();
    else if (button == &manualButton)
        EditorLinks::open (juce::URL (EditorLinks::manualAddress));
    else if (button == &websiteButton)
        EditorLinks::open (juce::URL (EditorLinks::websiteAddress));
    else if (button == &shortcutsButton)
    {
        // The processor's shortcuts switch is flipped, and the button follows it at once.
        audioProcessor.uiShortcutsEnabled = ! audioProcessor.uiShortcutsEnabled.load();
        refreshShortcutsButton();
    }
    else if (button == &clipModeButton)
    {
        // The clip mode cycles 0 → 1 → 2 → 0; from 2, (2 + 1) % 3 = 0.
        const int next = (getClipModeIndex() + 1) % 3;
        if (auto* p = audioProcessor.valueTreeState.getParameter (ParamIDs::clipMode))
        {
            p->beginChangeGesture();
            // The index is turned into a normalised value, and the gesture makes the host record
            // one edit.
            p->setValueNotifyingHost (p->convertTo0to1 ((float) juce::jlimit (0, 2, next)));
            p->endChangeGesture();
        }
        refreshClipModeButton();
    }
    else if (button == &v3Button)
    {
        // Each toggle is flipped on the processor, and then all toggle buttons are refreshed.
        audioProcessor.setV3Enabled (! audioProcessor.isV3Enabled());
        refreshToggleButtons();
    }
    else if (button == &tanh27Button)
    {
        audioProcessor.setTanh27Enabled (! audioProcessor.isTanh27Enabled());
        refreshToggleButtons();
    }
}
