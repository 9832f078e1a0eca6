#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/AllocationCounter.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/EditorLayout.h"
#include "support/MessageLoop.h"
#include "support/SlotState.h"
#include "ui/MorDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Internals = EditorInternals;
using vyxtest::displayText;
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = vyxtest::openEditor (processor);
        ASSERT_NE (editor, nullptr);
    }

    juce::AudioProcessorParameter& parameter (const char* id) { return *processor.valueTreeState.getParameter (id); }

    // Waits (on the real poller and change messages) until the preset display shows text.
    bool displayBecomes (const juce::String& text)
    {
        return runMessageLoopUntil ([&] { return displayText (*editor) == text; });
    }

    CindervaleVYXAudioProcessor processor;
    std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor;
};

// Tests whose fades, focus or clicks need the window on the (Xvfb) desktop.
class EditorOnDesktop : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        window = std::make_unique<vyxtest::DesktopWindow> (*editor);
        ASSERT_NE (window->peer(), nullptr);
    }

    void TearDown() override { window.reset(); }

    // A left click through the window's peer, so hit-testing runs as for a real mouse.
    void clickAt (juce::Point<float> position, juce::Point<float> dragBy = {}, bool thenRunTheLoop = true)
    {
        auto* peer = window->peer();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto none = juce::ModifierKeys();
        auto time = juce::Time::currentTimeMillis();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (source, position, none, 0.0f, 0.0f, time);
        peer->handleMouseEvent (source, position, left, 0.0f, 0.0f, time += 10);
        if (dragBy != juce::Point<float>())
            for (int step = 1; step <= 4; ++step)
                peer->handleMouseEvent (source, position + dragBy * (float) step / 4.0f, left, 0.0f, 0.0f, time += 10);
        peer->handleMouseEvent (source, position + dragBy, none, 0.0f, 0.0f, time += 10);
        if (thenRunTheLoop)
            runMessageLoopFor (20);
    }

    std::unique_ptr<vyxtest::DesktopWindow> window;
};

//==============================================================================
TEST_F (EditorWindow, OpensAtItsSizeWithPanelsHiddenAndFullTransformerDrive)
{
    EXPECT_EQ (editor->getWidth(), 752);
    EXPECT_EQ (editor->getHeight(), 384);
    for (juce::Component* panel : { &Internals::infoPanel (*editor), &Internals::advancedPanel (*editor),
                                    &Internals::hiddenPanel (*editor),
                                    static_cast<juce::Component*> (&Internals::infoClickAway (*editor)) })
        EXPECT_FALSE (panel->isVisible()) << panel->getComponentID();
    EXPECT_FALSE (Internals::advancedButton (*editor).getToggleState());
    EXPECT_EQ (Internals::advancedButton (*editor).getButtonText(), "+");
    EXPECT_EQ (displayText (*editor), " Default ");
    EXPECT_EQ (Internals::clipModeButton (*editor).getButtonText(), "SAFE");
    EXPECT_EQ (Internals::toneOrderButton (*editor).getButtonText(), "TONE: PRE");

    // The main knobs show two decimals and no suffix; the advanced ones the parameters' texts.
    EXPECT_EQ (Internals::knob (*editor, "toneTiltKnob").getTextFromValue (50.0), "50.00");
    EXPECT_EQ (Internals::knob (*editor, "inputGainKnob").getTextFromValue (-3.456), "-3.46");
    EXPECT_EQ (Internals::knob (*editor, "tubeMixKnob").getTextFromValue (40.0), "40.00");
    EXPECT_EQ (Internals::knob (*editor, "lowCutKnob").getTextFromValue (0.0), "Off");
    EXPECT_EQ (Internals::knob (*editor, "trafoDriveKnob").getValue(), 100.0);

    // Every opening of the window sets the transformer drive to 100; closing keeps it.
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 100.0f);
    processor.setTrafoDrive (120.0f);
    editor.reset();
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 120.0f);
    editor = vyxtest::openEditor (processor);
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 100.0f);
    editor.reset();
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 100.0f);
}

TEST_F (EditorWindow, EveryControlSitsWhereTheLayoutSays)
{
    EXPECT_EQ (vyxtest::layoutMismatches (*editor).joinIntoString ("\n"), "");

    // A window shorter than the top bar gives the dimmer no height, never a negative one.
    editor->setSize (752, 40);
    EXPECT_EQ (Internals::bypassDimmer (*editor).getHeight(), 0);
}

TEST_F (EditorWindow, OpeningWhileBypassedShowsTheDimmerAtOnce)
{
    parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f);
    editor = vyxtest::openEditor (processor);
    auto& dimmer = Internals::bypassDimmer (*editor);
    EXPECT_TRUE (dimmer.isVisible());
    EXPECT_NEAR (dimmer.getAlpha(), 0.8f, 0.01f);
    EXPECT_TRUE (Internals::bypassButton (*editor).getToggleState());
}

//==============================================================================
TEST_F (EditorOnDesktop, AClickOnAKnobWhileTheInfoPanelIsOpenOnlyClosesThePanel)
{
    editor->toggleInfoPanel();
    ASSERT_TRUE (Internals::infoPanel (*editor).isVisible());
    // The TAPE knob's centre lies right of the info panel.
    auto& tape = Internals::knob (*editor, "tapeMixKnob");
    const auto centre = tape.getBounds().getCentre().toFloat();
    ASSERT_FALSE (Internals::infoPanel (*editor).getBounds().contains (centre.toInt()));
    const auto before = tape.getValue();

    // Press on the knob and drag upward, as to turn it.
    clickAt (centre, { 0.0f, -60.0f });

    EXPECT_FALSE (Internals::infoPanel (*editor).isVisible());
    EXPECT_EQ (tape.getValue(), before);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! Internals::infoClickAway (*editor).isVisible(); }));

    // With the panel gone the same drag turns the knob.
    clickAt (centre, { 0.0f, -60.0f });
    EXPECT_GT (tape.getValue(), before);
}

TEST_F (EditorOnDesktop, APanelReopenedWhileItFadesOutStaysOpen)
{
    // The "+" button through the peer, and the info panel through its toggle.
    const auto plus = Internals::advancedButton (*editor).getBounds().getCentre().toFloat();
    struct Case
    {
        const char* name;
        std::function<void()> toggle;
        juce::Component& panel;
    };
    const Case cases[] = {
        // No message runs between the clicks: the closing fade is still under way at the reopen.
        { "advanced", [&] { clickAt (plus, {}, false); }, Internals::advancedPanel (*editor) },
        { "info", [&] { editor->toggleInfoPanel(); }, Internals::infoPanel (*editor) },
    };

    auto& animator = Internals::animator (*editor);
    for (const auto& c : cases)
    {
        const auto fadeEnds = [&] { return runMessageLoopUntil ([&] { return ! animator.isAnimating (&c.panel); }); };

        c.toggle(); // the first opening shows the panel at once
        ASSERT_TRUE (c.panel.isVisible()) << c.name;
        c.toggle(); // closing: a 250 ms fade through a proxy image
        EXPECT_FALSE (c.panel.isVisible()) << c.name;
        EXPECT_TRUE (animator.isAnimating (&c.panel)) << c.name;
        c.toggle(); // reopened while the old fade still runs
        ASSERT_TRUE (fadeEnds()) << c.name;
        runMessageLoopFor (50);
        EXPECT_TRUE (c.panel.isVisible()) << c.name;
        EXPECT_EQ (c.panel.getAlpha(), 1.0f) << c.name;

        // A later closing and opening fades in again from nothing.
        c.toggle();
        ASSERT_TRUE (fadeEnds()) << c.name;
        c.toggle();
        EXPECT_TRUE (c.panel.isVisible()) << c.name;
        EXPECT_LT (c.panel.getAlpha(), 1.0f) << c.name;
        ASSERT_TRUE (fadeEnds()) << c.name;
        EXPECT_EQ (c.panel.getAlpha(), 1.0f) << c.name;
        c.toggle();
        ASSERT_TRUE (fadeEnds()) << c.name;
    }
    EXPECT_EQ (Internals::advancedButton (*editor).getButtonText(), "+");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! Internals::infoClickAway (*editor).isVisible(); }));
}

TEST_F (EditorOnDesktop, DialogHostsStayOnTopInTheOrderTheyOpened)
{
    parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Internals::bypassDimmer (*editor).getAlpha() > 0.79f; }));
    editor->toggleInfoPanel();

    auto* first = new juce::Component();
    auto* second = new juce::Component();
    for (auto* host : { first, second })
    {
        editor->addAndMakeVisible (host);
        editor->registerDialogHost (host);
    }
    EXPECT_EQ (Internals::dialogCount (*editor), 2);
    EXPECT_EQ (Internals::topDialogHost (*editor), second);
    EXPECT_EQ (second->getBounds(), editor->getLocalBounds());
    EXPECT_EQ (editor->getChildren().getLast(), second);
    // A dialog brings its own dimming: the bypass dimmer goes at once.
    EXPECT_FALSE (Internals::bypassDimmer (*editor).isVisible());

    // Restacking (here through the advanced panel) keeps the top dialog above everything.
    Internals::advancedButton (*editor).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (editor->getChildren().getLast(), second);

    // A click that reaches the click-away catcher while a dialog is registered changes nothing.
    Internals::infoClickAway (*editor).onMouseDown();
    EXPECT_TRUE (Internals::infoPanel (*editor).isVisible());

    editor->removeChildComponent (second);
    editor->unregisterDialogHost (second);
    delete second;
    EXPECT_EQ (Internals::dialogCount (*editor), 1);
    EXPECT_EQ (Internals::topDialogHost (*editor), first);
    EXPECT_FALSE (Internals::bypassDimmer (*editor).isVisible());

    // A host the editor still holds when it closes is deleted with it.
    juce::Component::SafePointer<juce::Component> remaining (first);
    window.reset();
    editor.reset();
    EXPECT_EQ (remaining.getComponent(), nullptr);
}

TEST_F (EditorOnDesktop, TypingIntoTheNameDialogWhileTheHostAutomatesBypassStaysInTheField)
{
    // Slot B carries a name of its own, so a slot copy (the C shortcut) would show.
    processor.setSlotPresetName (1, "User/Other");

    int results = 0;
    juce::String typed;
    MorDialog::showPresetNameDialog (editor.get(), "Save Preset", "Name your preset", "", [&] (int r, const juce::String& name) {
        results += r;
        typed = name;
    });
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (field, nullptr);
    ASSERT_EQ (Internals::dialogCount (*editor), 1);

    const auto type = [this] (juce::juce_wchar c) {
        window->peer()->handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    };
    type ('n');

    // The host automates bypass meanwhile: the refresh restacks the overlays.
    std::thread automation ([this] { parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f); });
    automation.join();
    Internals::tickPoller (*editor);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    type ('c');

    // Relayout and a slot flash bring the dialog up again, and leave the focus where it is too.
    editor->resized();
    editor->flashSlotButton (1);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    type ('a');

    EXPECT_EQ (field->getText(), "nca");
    EXPECT_EQ (processor.getSlotPresetName (1), "User/Other");
    EXPECT_TRUE (processor.isStateA.load());

    // Return saves with the name as typed; the dialog fades out and unregisters.
    window->peer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (results, 1);
    EXPECT_EQ (typed, "nca");
    EXPECT_TRUE (runMessageLoopUntil ([this] { return Internals::dialogCount (*editor) == 0; }));
}

TEST_F (EditorWindow, ClosingTheWindowWithADialogOpenDropsItsResult)
{
    bool called = false;
    MorDialog::showConfirmDialog (editor.get(), "Preset not loaded", "We couldn't load this preset. Please try again.",
                                  "OK", "", [&] (int) { called = true; });
    ASSERT_EQ (Internals::dialogCount (*editor), 1);
    juce::Component::SafePointer<juce::Component> host (Internals::topDialogHost (*editor));
    editor.reset();
    EXPECT_EQ (host.getComponent(), nullptr);
    EXPECT_TRUE (vyxtest::drainPostedMessages()); // nothing the window left behind reports it later
    EXPECT_FALSE (called);
}

TEST_F (EditorOnDesktop, LetterKeysAreCommandsUnlessTheShortcutsAreOff)
{
    const auto press = [this] (juce::juce_wchar c) {
        window->peer()->handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    };

    press ('A');
    EXPECT_FALSE (processor.isStateA.load());
    EXPECT_TRUE (Internals::slotButton (*editor, 1).isActive());
    press ('i');
    EXPECT_TRUE (Internals::advancedPanel (*editor).isVisible());
    EXPECT_EQ (Internals::advancedButton (*editor).getButtonText(), "-");
    press ('m');
    EXPECT_LT (parameter (ParamIDs::trafoOn).getValue(), 0.5f); // Default has the transformer on

    // SHORTCUTS off: letters do nothing, but g still shows the hidden panel.
    Internals::shortcutsButton (*editor).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor.uiShortcutsEnabled.load(); }));
    press ('a');
    EXPECT_FALSE (processor.isStateA.load());
    press ('g');
    EXPECT_TRUE (Internals::hiddenPanel (*editor).isVisible());
    press ('G');
    EXPECT_FALSE (Internals::hiddenPanel (*editor).isVisible());
}

// Under a host that keeps the X focus on its own top-level (Ardour), the window loses and regains
// the focus around each click, and on regaining it JUCE's peer gives the keyboard focus back to
// the component that had it when the window lost it, even though a knob's value field took it
// in between. The field's keys, typed at once or after the message loop has run, stay the field's.
TEST_F (EditorOnDesktop, AKnobsOpenFieldKeepsItsKeysWhenTheWindowHandsTheFocusBackElsewhere)
{
    auto* peer = window->peer();
    auto& tube = Internals::knob (*editor, "tubeMixKnob");
    const auto centre = editor->getLocalPoint (&tube, tube.getLocalBounds().getCentre()).toFloat();
    const auto type = [peer] (juce::juce_wchar c) { peer->handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c)); };
    const auto focusedField = [] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()); };

    for (const bool loopRunsFirst : { false, true })
    {
        SCOPED_TRACE (loopRunsFirst ? "typed after the message loop has run" : "typed at once");
        const auto typed = loopRunsFirst ? juce::String ("40") : juce::String ("75");

        // A click on an empty spot leaves the focus on a button; then the window loses the focus.
        clickAt ({ 360.0f, 340.0f });
        auto* stale = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (stale, nullptr);
        peer->handleFocusLoss();

        // The two presses make a double-click only within JUCE's double-click time: running the
        // loop between them can take longer than that on a loaded machine.
        clickAt (centre, {}, false);
        clickAt (centre);
        ASSERT_TRUE (tube.isEditing());
        ASSERT_NE (focusedField(), nullptr);

        peer->handleFocusGain();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), stale);
        EXPECT_TRUE (CindervaleVYXAudioProcessorEditor::isTextEntryFocused());
        if (loopRunsFirst)
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return focusedField() != nullptr; }))
                << "the open field did not take the focus back";
        }

        for (auto c : typed + "bm")
            type (c);
        EXPECT_NE (focusedField(), nullptr);
        EXPECT_LT (parameter (ParamIDs::bypassOn).getValue(), 0.5f) << "B in the open field toggled bypass";
        EXPECT_GT (parameter (ParamIDs::trafoOn).getValue(), 0.5f) << "M in the open field toggled the transformer";

        for (int i = 0; i < 2; ++i)
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (tube.isEditing());
        EXPECT_NEAR (tube.getValue(), typed.getDoubleValue(), 1.0e-9);
        runMessageLoopFor (20);
    }
}

TEST_F (EditorOnDesktop, TheDimmerComesBackWhenTheLastDialogCloses)
{
    parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Internals::bypassDimmer (*editor).isVisible(); }));

    auto host = std::make_unique<juce::Component>();
    editor->addAndMakeVisible (*host);
    editor->registerDialogHost (host.get());
    EXPECT_FALSE (Internals::bypassDimmer (*editor).isVisible());

    editor->removeChildComponent (host.get());
    editor->unregisterDialogHost (host.get());
    auto& dimmer = Internals::bypassDimmer (*editor);
    EXPECT_TRUE (dimmer.isVisible());
    EXPECT_LT (dimmer.getAlpha(), 0.8f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dimmer.getAlpha() > 0.79f; }));
}

//==============================================================================
TEST_F (EditorWindow, TheModifiedMarkFollowsEveryChangeAndItsUndo)
{
    // One click on TRAFO marks the preset modified; undoing it clears the mark. Likewise a knob
    // turned away and back.
    auto& trafo = Internals::trafoButton (*editor);
    auto& tube = Internals::knob (*editor, "tubeMixKnob");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* expected;
    };
    const Step steps[] = {
        { "trafo toggled", [&] { trafo.setToggleState (! trafo.getToggleState(), juce::sendNotificationSync); }, " Default * " },
        { "trafo back", [&] { trafo.setToggleState (! trafo.getToggleState(), juce::sendNotificationSync); }, " Default " },
        { "tube turned", [&] { tube.setValue (40.0, juce::sendNotificationSync); }, " Default * " },
        { "tube further", [&] { tube.setValue (60.0, juce::sendNotificationSync); }, " Default * " },
        { "tube back", [&] { tube.setValue (0.0, juce::sendNotificationSync); }, " Default " },
    };
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_TRUE (displayBecomes (step.expected)) << step.what << ": " << displayText (*editor);
        // and stays so once every tick and change message has run
        runMessageLoopFor (100);
        EXPECT_EQ (displayText (*editor), step.expected) << step.what;
    }
}

TEST (EditorOpening, TakesTheLiveSlotsMissingBaselineAndNamesEmptySlots)
{
    CindervaleVYXAudioProcessor processor;
    processor.setSlotPresetName (1, "  ");
    ASSERT_FALSE (processor.slotHasBaseline[0].load() || processor.slotHasBaseline[1].load());

    auto editor = vyxtest::openEditor (processor);
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (processor.getSlotPresetName (slot), "Factory/Default");
        EXPECT_EQ (Internals::slotName (*editor, slot), "Factory/Default");
    }
    EXPECT_TRUE (processor.slotHasBaseline[0].load());
    EXPECT_TRUE (Internals::slotHasBaseline (*editor, 0));
    // The live parameters are A's: the parked slot takes its baseline when it goes live.
    EXPECT_FALSE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (Internals::slotHasBaseline (*editor, 1));
}

TEST_F (EditorWindow, AnExpiredHoldOffNoLongerHidesTheModifiedMark)
{
    // A deadline the millisecond counter passed 2^30 ms ago, even when it lies above the
    // current count in unsigned terms (as one set just before the counter wrapped does). It stays
    // passed however long the machine takes to get to the check.
    const auto now = juce::Time::getMillisecondCounter();
    Internals::holdOffUntil (*editor) = now + 0xC0000000u;
    parameter (ParamIDs::trafoOn).setValueNotifyingHost (0.0f);
    EXPECT_TRUE (displayBecomes (" Default * ")) << displayText (*editor);

    // A running hold-off (an A/B switch's, here made long) keeps parameterChanged off the display.
    runMessageLoopFor (50);
    editor->extendHoldOff (60000);
    parameter (ParamIDs::trafoOn).setValueNotifyingHost (1.0f);
    EXPECT_FALSE (Internals::displayPending (*editor));
}

TEST (EditorDeadline, ComparesAcrossTheCounterWrap)
{
    struct Case
    {
        juce::uint32 now, deadline;
        bool ahead;
    };
    const Case cases[] = {
        { 1000, 0, false },               // no deadline
        { 1000, 1060, true },             { 1000, 1000, false },       { 1000, 999, false },
        { 0xfffffff0u, 0x2cu, true },     // set just before the wrap, read just before it
        { 5u, 0xfffffff0u, false },       // set before the wrap, read after it: passed
        { 5u, 0x2cu, true },              // set before the wrap, still ahead after it
        { 0x10u, 0x80000011u, false },    // more than half the range away counts as passed
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditorDeadline::isAhead (c.now, c.deadline), c.ahead) << std::hex << c.now << " " << c.deadline;

    EXPECT_EQ (EditorDeadline::after (0xffffffc4u, 60), 1u); // never 0, which means none
    EXPECT_EQ (EditorDeadline::after (100, 0), 101u);

    // Raising keeps a later deadline that is still ahead, and replaces one that has passed.
    std::atomic<juce::uint32> deadline { 0xfffffff0u };
    EditorDeadline::raise (deadline, 0xffffff00u, 0xffffff3cu);
    EXPECT_EQ (deadline.load(), 0xfffffff0u);
    EditorDeadline::raise (deadline, 5u, 65u);
    EXPECT_EQ (deadline.load(), 65u);
    EditorDeadline::raise (deadline, 10u, 100u);
    EXPECT_EQ (deadline.load(), 100u);
}

TEST_F (EditorWindow, BypassFromAnotherThreadMovesTheDimmerOnTheNextTick)
{
    auto& dimmer = Internals::bypassDimmer (*editor);
    ASSERT_FALSE (dimmer.isVisible());

    std::thread host ([this] { parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f); });
    host.join();
    Internals::tickPoller (*editor);
    EXPECT_TRUE (dimmer.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dimmer.getAlpha() > 0.79f; }));

    // Toggled off and on again before a tick: the dimmer stays as it is.
    std::thread twice ([this] {
        parameter (ParamIDs::bypassOn).setValueNotifyingHost (0.0f);
        parameter (ParamIDs::bypassOn).setValueNotifyingHost (1.0f);
    });
    twice.join();
    Internals::tickPoller (*editor);
    runMessageLoopFor (100);
    EXPECT_NEAR (dimmer.getAlpha(), 0.8f, 0.01f);

    std::thread off ([this] { parameter (ParamIDs::bypassOn).setValueNotifyingHost (0.0f); });
    off.join();
    Internals::tickPoller (*editor);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! dimmer.isVisible(); }));
}

TEST_F (EditorWindow, AHostRestoreWithTheWindowOpenShowsTheRestoredState)
{
    CindervaleVYXAudioProcessor other;
    vyxtest::configureBothSlots (other);
    other.handleAsyncUpdate(); // the recompute of the modified flags
    const auto blob = vyxtest::stateOf (other);
    ASSERT_TRUE (other.slotDirty[1].load());

    vyxtest::restore (processor, blob);
    ASSERT_FALSE (processor.isStateA.load());

    const auto expectedLeaf = juce::String::fromUTF8 ("B\xc3\xa9ta & \"quotes\" <x>");
    EXPECT_TRUE (displayBecomes (" " + expectedLeaf + " * ")) << displayText (*editor);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return Internals::slotButton (*editor, 1).isActive(); }));
    EXPECT_FALSE (Internals::slotButton (*editor, 0).isActive());
    EXPECT_FALSE (Internals::shortcutsButton (*editor).getToggleState());
    EXPECT_TRUE (Internals::bypassButton (*editor).getToggleState());
    EXPECT_EQ (Internals::clipModeButton (*editor).getButtonText(), "AGGRO");
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (Internals::slotName (*editor, slot), processor.getSlotPresetName (slot));
        EXPECT_EQ (Internals::slotModified (*editor, slot), processor.slotDirty[slot].load());
        EXPECT_EQ (Internals::slotHasBaseline (*editor, slot), processor.slotHasBaseline[slot].load());
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ (Internals::slotBaseline (*editor, slot, k), processor.slotBaseline[slot][(size_t) k].load());
    }
}

TEST_F (EditorWindow, ParameterChangedNeitherAllocatesNorLocks)
{
    int64_t allocations = 0, locks = 0;
    std::thread audio ([&] {
        const char* ids[] = { "bypassOn", "inputGain", "outputGain", "trafoOn", "outLowCutFreq", "outHighCutFreq",
                              "globalMix", "clipMode", "tonePost", "toneTilt", "tubeMix", "tapeMix", "unknown" };
        const juce::String names[] = { ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6],
                                       ids[7], ids[8], ids[9], ids[10], ids[11], ids[12] };
        const vyxtest::ScopedAllocationCount allocationCount;
        const vyxtest::ScopedLockCount lockCount;
        for (int round = 0; round < 50; ++round)
            for (const auto& id : names)
                editor->parameterChanged (id, (float) (round % 2));
        allocations = allocationCount.count();
        locks = lockCount.count();
    });
    audio.join();
    EXPECT_EQ (allocations, 0);
    if (vyxtest::countsMutexLocks())
    {
        EXPECT_EQ (locks, 0);
    }
}

// Checks nothing itself: it means something under the sanitizers, where a data race between the
// automation and the window's listeners (ThreadSanitizer) or a use of a freed window
// (AddressSanitizer) fails it; a plain build catches only a crash.
TEST (EditorLifetime, AutomationOnAnotherThreadWhileTheWindowOpensAndCloses)
{
    CindervaleVYXAudioProcessor processor;
    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        auto& state = processor.valueTreeState;
        juce::AudioProcessorParameter* targets[] = { state.getParameter ("tubeMix"), state.getParameter ("bypassOn"),
                                                     state.getParameter ("trafoOn"), state.getParameter ("clipMode") };
        float value = 0.0f;
        while (! stop.load())
        {
            value = value > 0.9f ? 0.0f : value + 0.13f;
            for (auto* p : targets)
                p->setValueNotifyingHost (value);
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        auto editor = vyxtest::openEditor (processor);
        runMessageLoopFor (i % 5 == 0 ? 20 : 1);
    }
    stop = true;
    automation.join();
}

TEST_F (EditorWindow, APresetFolderWithALinkLoopStillOpens)
{
    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Morvane/Vyx/Presets/User");
    ASSERT_TRUE (user.getChildFile ("Loop").createDirectory());
    user.getChildFile ("Loop/Lead.mor").replaceWithText ("x");
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("Loop/Back"), true));

    editor.reset();
    editor = vyxtest::openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (displayText (*editor), " Default ");
}
} // namespace
