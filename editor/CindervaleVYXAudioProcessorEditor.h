#pragma once

#include "core/MessageThreadPoller.h"
#include "core/MillisecondDeadline.h"
#include "editor/PresetBrowserRows.h"
#include "editor/PresetList.h"
#include "editor/PresetListReader.h"
#include "ui/AaxAutomationEditor.h"
#include "ui/BarButton.h"
#include "ui/DelayedCalls.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"
#include "ui/InteractiveSlider.h"
#include "ui/JuceXErrorHandler.h"
#include "ui/LEDBar.h"
#include "ui/OverlayCallOutBox.h"
#include "ui/PluxLookAndFeel.h"
#include "ui/PresetCalloutContent.h"
#include "ui/QueuedX11InputWake.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CindervaleVYXAudioProcessor;
class PresetStore;

//==============================================================================
// The invisible button over the logo that opens and closes the info panel. Its highlight
// fades in and out over 250 ms; the look-and-feel reads hoverAmount to paint it.
class InfoPanelToggleHitbox : public juce::TextButton,
                              private juce::Timer
{
public:
    InfoPanelToggleHitbox();
    ~InfoPanelToggleHitbox() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void setHoverTarget (float target);
    float getHoverAmount() const noexcept { return hoverAmount; }

    static constexpr int hoverFadeMs = 250;

private:
    void timerCallback() override;

    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanelToggleHitbox)
};

// The full-window catcher behind the open info panel: a click anywhere else closes the panel,
// and nothing under the catcher receives that click.
class InfoPanelClickAwayOverlay : public juce::Component
{
public:
    InfoPanelClickAwayOverlay();

    std::function<void()> onMouseDown;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanelClickAwayOverlay)
};

// Background, text and hover colours of a palette-style BarButton, applied together.
struct ButtonPalette
{
    juce::uint32 background;
    juce::uint32 text;
    juce::uint32 hover;
};

ButtonPalette toggleButtonPalette (bool on) noexcept;
ButtonPalette shortcutsButtonPalette (bool on) noexcept;
ButtonPalette clipModePalette (int index) noexcept;

namespace EditorDeadline = MillisecondDeadline;

// The editor's command identifiers: keyboard shortcuts arrive as these commands.
namespace EditorCommandId
{
enum : int
{
    editorCommandBase = 0xA7E0,
    toggleAdvancedPanel = 0xA7E1,
    switchSlot = 0xA7E2,
    toggleBypass = 0xA7E3,
    copySlot = 0xA7E4,
    toggleTrafo = 0xA7E5,
    togglePresetMenu = 0xA7EA,
    nextPreset = 0xA7EB,
    previousPreset = 0xA7EC
};
} // namespace EditorCommandId

// The maker's pages behind MANUAL and WEBSITE, and the one place that hands an address to the
// system's browser: tests put their own opener here so that no browser ever starts.
namespace EditorLinks
{
// The same site as the company web address the plug-in declares to hosts (plugin/CMakeLists.txt).
inline constexpr const char* manualAddress = "https://morvane.invalid/manuals/vyx";
inline constexpr const char* websiteAddress = "https://morvane.invalid";

using Opener = std::function<void (const juce::URL&)>;

// Replaces the opener; an empty one puts back the default browser. Returns the previous one.
Opener setOpener (Opener newOpener);
void open (const juce::URL& address);
} // namespace EditorLinks

//==============================================================================
// The plug-in window, 752 x 384. It owns every widget, binds the knobs and toggles to the
// parameters, mirrors the processor's A/B slot state for the preset display and tears itself
// down in a fixed order so that no timer, listener or callback reaches a half-destroyed editor.
class CindervaleVYXAudioProcessorEditor : public morAaxAutomation::Editor,
                                          public juce::Button::Listener,
                                          public juce::ChangeListener,
                                          public juce::ComponentListener,
                                          public juce::AudioProcessorValueTreeState::Listener,
                                          public juce::AsyncUpdater,
                                          public MorDialog::DialogHostRegistry
{
public:
    explicit CindervaleVYXAudioProcessorEditor (CindervaleVYXAudioProcessor& processor);
    ~CindervaleVYXAudioProcessorEditor() override;

    static constexpr int editorWidth = 752;
    static constexpr int editorHeight = 384;
    static constexpr int numTracked = 11;

    //==============================================================================
    // juce::Component
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    // juce::Button::Listener
    void buttonClicked (juce::Button*) override;

    // The processor's change message: slot, dirty-flag and state changes.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The call-out boxes the editor opens.
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    // Any thread, the audio thread included: no lock, no allocation, no message.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Run by the poller on the message thread; never triggered as an asynchronous update.
    void handleAsyncUpdate() override;

    //==============================================================================
    // Panels and stacking
    void toggleInfoPanel();
    void toggleAdvancedPanel();
    void toggleHiddenPanel();
    void restackOverlays();

    // The in-window dialog framework registers every dialog host it shows over the editor and
    // unregisters it when its closing fade has ended.
    void registerDialogHost (juce::Component* host) override;
    void unregisterDialogHost (juce::Component* host) override;

    //==============================================================================
    // Refresh from the processor
    void resyncBypassView();
    void refreshClipModeButton();
    void refreshToggleButtons();
    void refreshShortcutsButton();
    void refreshPresetDisplay();
    void extendHoldOff (int ms);
    // Clears the deadlines that have passed; while one is still ahead the poller comes back to
    // it, so none is left standing until the counter's wrap makes it look ahead again.
    void forgetPassedDeadlines();
    int getClipModeIndex() const;
    static void applyButtonPalette (BarButton& button, const ButtonPalette& palette);

    //==============================================================================
    // Buttons, commands and keyboard

    // True while the focused component, or one of its parents, is a text field, or while a
    // knob's value field is open in the editor that holds the focus, wherever in it JUCE left it.
    static bool isTextEntryFocused();
    bool isKnobFieldOpen();
    // A host's window system can move the focus to a control here behind an open value field's
    // back; the field takes it back before any key reaches that control.
    void focusGained (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    std::array<InteractiveSlider*, 10> allKnobs() noexcept;
    bool shortcutsEnabled() const noexcept;
    // A shortcut under an open dialog would act on state the dialog is asking about.
    bool isDialogOpen() const noexcept { return dialogCount > 0; }

    //==============================================================================
    // Preset list

    // Starts reading the preset folders afresh, away from the message thread; the list, and an
    // open browser, are filled when the reading is done.
    void rescanPresets();
    // For a flow that needs the list as it is on disk: waits a moment for the reading in
    // progress (one is started when no list has been read yet) and takes its list if it is
    // there by then. Each reading is waited for once at most: no step of the window waits long
    // on a folder that hangs. presetEntriesScanned tells whether any list was read.
    void waitForPresetList();
    static constexpr int presetListPatienceMs = 80;
    // The name a slot without one gets: from the list, once one could be read.
    juce::String defaultPresetNameNow();

    //==============================================================================
    // A/B in the editor
    void refreshSlotView (int slot);
    void syncSlotFromProcessor (int slot);
    void showStateMenu (int slot, juce::Component& anchor);
    void closeStateMenu();
    void flashSlotButton (int slot);
    void flashButton (juce::Component& button, float strength);

    //==============================================================================
    // Preset browser
    void showPresetMenu();
    void closePresetMenu();
    void togglePresetMenu();
    bool isPresetMenuReopenBlocked() const;
    void blockPresetMenuReopen();
    void clearMenuHoverLock();
    void updateTopBarHover();

    // The call-out closers may be entered on any thread. Off the message thread this posts the
    // call there (unless the window is closing) and returns false; on it, it returns true.
    bool isMessageThreadElsePost (void (CindervaleVYXAudioProcessorEditor::*closer)());

    //==============================================================================
    // Preset flows
    // knownFile: the preset's file when the caller has it (a save just wrote it), which the list
    // being read may not hold yet.
    void loadPreset (const juce::String& presetPath, const PresetFile& knownFile = {});
    void showSavePresetDialog();
    // What the save dialog offers: the live preset's own name and, for the user's own preset,
    // its file, which the save goes to when the offered name is kept.
    struct SaveProposal
    {
        juce::String text;
        juce::String presetName;
        PresetFile file;
    };
    SaveProposal saveProposal();
    void savePresetDialogFinished (int result, const juce::String& text, const SaveProposal& proposal);
    void saveUserPresetAndLoad (const PresetFile& target, const juce::String& presetName);
    void confirmDeleteCurrentPreset();
    // The name is the one the confirmation showed, taken when it opened.
    void deletePresetDialogFinished (int result, const juce::String& presetName);

private:
    friend struct EditorInternals; // the tests' view of the editor's state

    void addMainKnob (InteractiveSlider& knob, const juce::String& knobType, float fontHeight);
    void addAdvancedKnob (InteractiveSlider& knob, const juce::String& knobType, float fontHeight);
    void addHiddenPanelKnob (InteractiveSlider& knob, const juce::String& knobType, float fontHeight);
    void addKnob (juce::Component& parent, InteractiveSlider& knob, const juce::String& knobType, float fontHeight,
                  juce::Colour valueTextColour);
    void addParameterToggleButton (BarButton& button, const char* parameterId,
                                   std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment);
    void addTopBarButton (BarButton& button, bool clickingTogglesState);
    void hideClickAwayIfInfoClosed();
    void closeInfoPanelForMenu();
    void onClickAway();
    void showPanelWithFade (juce::Component& panel);
    void hidePanelWithFade (juce::Component& panel);
    void bringDialogHostToFront (juce::Component& host);
    void refreshSlotButtons();
    void switchToSlot (int target);
    void flipParameterInGesture (const char* parameterId);
    void stepPreset (int direction);
    void presetListRead (PresetListing&& listing);
    PresetBrowserRows currentPresetBrowserRows() const;
    void takeSlotStateFromProcessor (int slot);
    int liveSlot() const noexcept;
    void flashPresetDisplay();
    void showMessageDialog (const juce::String& title, const juce::String& message);

    // Marks the parameter toggle the mouse is pressing: their attachments also "click" them on
    // every parameter change, and only a user's click flashes.
    struct UserPressTracker : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override { pressed = e.eventComponent; }
        void mouseUp (const juce::MouseEvent&) override { pressed = nullptr; }
        juce::Component::SafePointer<juce::Component> pressed;
    };

    //==============================================================================
    // First of the members, so JUCE's X connection keeps its errors to itself before anything the
    // editor builds asks X anything.
    JuceXErrorHandler juceXErrorHandler;

    Morvane::rt::MessageThreadPoller poller;

    juce::String slotNameMirror[2] { "Default", "Default" };
    std::atomic<bool> slotModifiedMirror[2] {};
    std::atomic<float> slotBaselineMirror[2][numTracked] {};
    std::atomic<bool> slotHasBaselineMirror[2] {};
    std::vector<juce::String> trackedIds;
    std::unordered_map<juce::String, int> trackedIndex;
    std::atomic<juce::uint32> holdOffUntil { 0 };

    CindervaleVYXAudioProcessor& audioProcessor;
    PluxLookAndFeel pluxLookAndFeel;
    juce::Image backgroundImage;
    PresetStore* presetStore = nullptr;
    std::vector<PresetEntry> presetEntries;
    bool presetEntriesScanned = false;
    // The browser's rows for presetEntries, built with them by the reader.
    std::vector<MorDialog::PresetCalloutItem> presetListRows;
    // Let go by the destructor before anything it reports to goes; its reading may outlive the
    // window but never reaches it.
    PresetListReader presetListReader { [this] (PresetListing&& listing) { presetListRead (std::move (listing)); } };
    // A step asked for before any list was read, taken once the list is there.
    int pendingPresetStep = 0;
    std::map<juce::String, bool> folderExpansion;

    std::atomic<bool> displayPending { false };
    std::atomic<bool> bypassPending { false };
    std::atomic<bool> togglesPending { false };
    std::atomic<bool> clipModePending { false };
    std::atomic<bool> bypassOnState { false };

    int dialogCount = 0;
    juce::Component::SafePointer<juce::Component> topDialogHost;
    std::vector<juce::WeakReference<juce::Component>> dialogHosts;

    InteractiveSlider tubeMixKnob, tapeMixKnob, inputGainKnob, toneTiltKnob, outputGainKnob, lowCutKnob, globalMixKnob,
        highCutKnob;

    juce::Component::SafePointer<MorUI::OverlayCallOutBox> presetMenuCallout;
    juce::Component::SafePointer<MorDialog::PresetCalloutContent> presetMenuContent;
    juce::Component::SafePointer<MorUI::OverlayCallOutBox> stateMenuCallout;
    std::atomic<juce::uint32> presetMenuReopenBlockedUntil { 0 };
    // The editor's own delayed calls, which go with it; a closed menu's dismissal after its fade
    // is kept apart because the editor's teardown runs it at once instead of dropping it.
    DelayedCalls delayedCalls, menuDismissals;
    // Keys and clicks that a round trip left in Xlib's queue reach the window all the same.
    QueuedX11InputWake queuedInputWake { *this };

    std::unique_ptr<juce::KeyListener> keyListener;
    UserPressTracker userPressTracker;
    std::unique_ptr<juce::LookAndFeel> calloutLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> hitboxLookAndFeel;

    // Set first thing by the destructor; late callbacks on any thread read it.
    std::atomic<bool> closing { false };

    BarButton presetDisplay, prevPresetButton, nextPresetButton, slotAButton, slotBButton, advancedButton, bypassButton;
    InfoPanel infoPanel;
    InfoPanelToggleHitbox infoHitbox;
    InfoPanelClickAwayOverlay infoClickAway;
    InfoPanel advancedPanel, hiddenPanel;
    BarButton manualButton, websiteButton, shortcutsButton, clipModeButton, trafoButton, toneOrderButton, v3Button,
        tanh27Button;

    InteractiveSlider v3AmountKnob;
    juce::Label v3AmountLabel;
    InteractiveSlider trafoDriveKnob;
    juce::Label trafoDriveLabel;

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 8> sliderAttachments;
    juce::Label lowCutLabel, mixLabel, highCutLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment, trafoAttachment,
        toneOrderAttachment;

    EphemeralOverlay bypassDimmer, presetFlashOverlay, clickFlashOverlay;
    bool lastBypassApplied = false;
    LEDBar outputMeter;
    juce::Label versionLabel;
    juce::ComponentAnimator animator;
    bool hiddenPanelOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindervaleVYXAudioProcessorEditor)
};
