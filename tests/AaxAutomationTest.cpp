/*
 * Tests the AAX automation gesture: how its modifier state is read from the asynchronous key
 * state, how a point in the editor is mapped through the control tree to a parameter index, and
 * which presses the gesture shield takes. A fixture creates a processor under a chosen wrapper
 * type and an editor with a small tree of tagged, untagged and disabled controls. It puts the
 * editor in a desktop window so that mouse presses pass through a real peer. Keys are held through
 * a fake key state. Under the VST3 wrapper the same setup must leave every control untagged and
 * the editor without a shield.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "ui/AaxAutomationEditor.h"

#include "support/DesktopWindow.h"
#include "support/FakeAsyncKeyState.h"

#include <gtest/gtest.h>

namespace
{
using Key = morAaxAutomation::AsyncKey;

std::unique_ptr<CindervaleVYXAudioProcessor> makeProcessorUnder (juce::AudioProcessor::WrapperType type)
{
    // The wrapper type applies to the next processor constructed. It is set just around
    // construction and then reset to Undefined, so that later processors do not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<CindervaleVYXAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

int indexOf (CindervaleVYXAudioProcessor& processor, const juce::String& id)
{
    // The parameter is dereferenced unchecked, so id must name a parameter of the processor.
    return processor.valueTreeState.getParameter (id)->getParameterIndex();
}

// Maps its left half to one parameter and its right half to an index no processor has.
struct SplitHitArea : juce::Component, morAaxAutomation::ParameterHitTest
{
    int leftIndex = 0;
    // Worked example at width 100: a point at local x 10 answers leftIndex, while x 90 answers
    // 9999. The lookup reports 9999 as found with index -1.
    int getAutomationParameterIndexAt (juce::Point<int> p) override { return p.x < getWidth() / 2 ? leftIndex : 9999; }
};

// An editor window under a given wrapper, on the desktop, with a tree of controls:
//   knob (tagged slider)   label (untagged)   group (tagged) > field (TextEditor)
//   disabledGroup (disabled) > disabledKnob (tagged)   split (ParameterHitTest)
//   strayTag (tagged with an index out of range)   panel (tagged) > plain child
class AaxEditorFixture : public ::testing::Test
{
protected:
    // The controls lie in one row at y 10, each 100 wide, at x 10, 120, 230, 340, 450 and 560,
    // with the panel below at (10, 100). Each test point therefore falls on exactly one control.
    void build (juce::AudioProcessor::WrapperType type)
    {
        processor = makeProcessorUnder (type);
        editor = std::make_unique<morAaxAutomation::Editor> (*processor);
        editor->setSize (752, 384);
        auto& state = processor->valueTreeState;

        knob.setSliderStyle (juce::Slider::LinearHorizontal);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setBounds (10, 10, 100, 40);
        knobAttachment = morAaxAutomation::makeSliderAttachment (state, "inputGain", knob);
        label.setBounds (120, 10, 100, 40);
        group.setBounds (230, 10, 100, 40);
        field.setBounds (0, 0, 100, 40);
        group.addAndMakeVisible (field);
        morAaxAutomation::tagControlForAutomation (group, state, "toneTilt");
        disabledGroup.setBounds (340, 10, 100, 40);
        disabledKnob.setBounds (0, 0, 100, 40);
        disabledGroup.addAndMakeVisible (disabledKnob);
        disabledKnobAttachment = morAaxAutomation::makeSliderAttachment (state, "tubeMix", disabledKnob);
        // The knob is tagged before its parent is disabled; the lookup must still skip it because
        // an ancestor is disabled.
        disabledGroup.setEnabled (false);
        split.leftIndex = indexOf (*processor, "tapeMix");
        split.setBounds (450, 10, 100, 40);
        strayTag.setBounds (560, 10, 100, 40);
        strayTag.getProperties().set (morAaxAutomationParameter, 999);
        panel.setBounds (10, 100, 200, 100);
        plainChild.setBounds (50, 25, 100, 50);
        panel.addAndMakeVisible (plainChild);
        // trafoButton is never added to any component; only the tag its attachment sets is
        // checked.
        trafoButtonAttachment = morAaxAutomation::makeButtonAttachment (state, "trafoOn", trafoButton);
        // The panel is tagged by setting the property directly, and its untagged child is expected
        // to report the panel's index.
        panel.getProperties().set (morAaxAutomationParameter, indexOf (*processor, "globalMix"));

        // Only these seven are the editor's direct children; field, disabledKnob and plainChild
        // reach it through their parents.
        for (auto* c : std::initializer_list<juce::Component*> { &knob, &label, &group, &disabledGroup, &split, &strayTag, &panel })
            editor->addAndMakeVisible (c);

        // The desktop window gives the editor a peer, which pressMouse sends its events through.
        window = std::make_unique<vyxtest::DesktopWindow> (*editor);
    }

    // Teardown order: the window goes before the editor it shows, and the attachments go before
    // the processor whose state they refer to.
    void TearDown() override
    {
        window.reset();
        knobAttachment.reset();
        disabledKnobAttachment.reset();
        trafoButtonAttachment.reset();
        editor.reset();
        processor.reset();
    }

    morAaxAutomation::AutomationHit hitAt (int x, int y)
    {
        // The shield covers the whole editor, so the points are in editor coordinates.
        return morAaxAutomation::findAutomationParameterAt (*editor->getGestureShield(), { x, y });
    }

    // A press and a release 10 ms apart are sent through the peer. The message loop then runs for
    // 20 ms so that any asynchronous handling ends before the test checks.
    void pressMouse (juce::Point<float> position, juce::ModifierKeys mods)
    {
        auto* peer = window->peer();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time + 10);
        vyxtest::runMessageLoopFor (20);
    }

    // The tests rely on this fake: the keys it holds are what the modifier state and the shield's
    // hit test see.
    vyxtest::FakeAsyncKeyState keys;
    std::unique_ptr<CindervaleVYXAudioProcessor> processor;
    std::unique_ptr<morAaxAutomation::Editor> editor;
    juce::Slider knob, disabledKnob;
    juce::Label label;
    juce::Component group, disabledGroup, panel, plainChild, strayTag;
    juce::TextEditor field;
    SplitHitArea split;
    juce::ToggleButton trafoButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment, disabledKnobAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trafoButtonAttachment;
    std::unique_ptr<vyxtest::DesktopWindow> window;
};

struct ModifierCase
{
    std::vector<Key> held;
    int expected;
};

// Readable and stable test names: the keys held and the expected state.
void PrintTo (const ModifierCase& c, std::ostream* out)
{
    // The array is indexed by the key's underlying value, so its order must follow the AsyncKey
    // enumerators.
    static const char* const names[] = { "Ctrl", "Shift", "Alt", "LeftWin", "RightWin", "LeftButton", "RightButton", "MiddleButton" };
    *out << (c.held.empty() ? "nothing" : "");
    for (size_t i = 0; i < c.held.size(); ++i)
        *out << (i > 0 ? "+" : "") << names[(size_t) c.held[i]];
    *out << " gives " << c.expected;
}

class AutomationModifierTable : public ::testing::TestWithParam<ModifierCase>
{
};

TEST_P (AutomationModifierTable, ReadsTheGestureFromTheAsyncKeyState)
{
    vyxtest::FakeAsyncKeyState keys;
    keys.hold (GetParam().held);
    EXPECT_EQ (morAaxAutomation::automationModifierState(), GetParam().expected);
}

// Ctrl with either Windows key gives 1, and adding Alt gives 2. Shift, a right or middle button,
// or a missing Ctrl or Windows key gives 0. A held left button changes nothing.
INSTANTIATE_TEST_SUITE_P (
    AaxAutomation, AutomationModifierTable,
    ::testing::Values (ModifierCase { { Key::control, Key::leftWindows }, 1 },
                       ModifierCase { { Key::control, Key::rightWindows }, 1 },
                       ModifierCase { { Key::control, Key::leftWindows, Key::alt }, 2 },
                       ModifierCase { { Key::control, Key::rightWindows, Key::alt, Key::leftButton }, 2 },
                       ModifierCase { { Key::control, Key::leftWindows, Key::shift }, 0 },
                       ModifierCase { { Key::control, Key::leftWindows, Key::alt, Key::shift }, 0 },
                       ModifierCase { { Key::control, Key::leftWindows, Key::rightButton }, 0 },
                       ModifierCase { { Key::control, Key::leftWindows, Key::middleButton }, 0 },
                       ModifierCase { { Key::control }, 0 },
                       ModifierCase { { Key::leftWindows }, 0 },
                       ModifierCase { { Key::leftWindows, Key::alt }, 0 },
                       ModifierCase { {}, 0 }));

TEST (AaxAutomation, PlatformKeyStateHasNoWindowsKeyOffWindows)
{
    // No fake is in place, so the platform's own key state is read; it must show no Windows key,
    // and the gesture state stays 0.
    const auto& keys = morAaxAutomation::currentAsyncKeyState();
    EXPECT_FALSE (keys.isHeld (Key::leftWindows));
    EXPECT_FALSE (keys.isHeld (Key::rightWindows));
    EXPECT_EQ (morAaxAutomation::automationModifierState(), 0);
}

TEST_F (AaxEditorFixture, FindsTheParameterUnderAPointThroughTheControlTree)
{
    build (juce::AudioProcessor::wrapperType_AAX);
    ASSERT_NE (editor->getGestureShield(), nullptr);

    struct Case
    {
        const char* what;
        juce::Point<int> point;
        bool found;
        int index;
    };
    // Worked example: (250, 30) is 20 px into group, on field, a TextEditor, which hides its
    // parent's tag. (100, 150) lands on plainChild, which spans 60..160 by 125..175 in editor
    // coordinates, and it takes the panel's tag.
    const Case cases[] = {
        { "tagged slider", { 50, 30 }, true, indexOf (*processor, "inputGain") },
        { "untagged label", { 150, 30 }, false, -1 },
        { "text field under a tagged parent", { 250, 30 }, false, -1 },
        { "tagged slider in a disabled parent", { 380, 30 }, false, -1 },
        { "hit-test implementer, left half", { 460, 30 }, true, indexOf (*processor, "tapeMix") },
        { "hit-test implementer answering out of range", { 540, 30 }, true, -1 },
        { "tag out of range", { 600, 30 }, true, -1 },
        { "untagged child of a tagged panel", { 100, 150 }, true, indexOf (*processor, "globalMix") },
        { "editor background", { 700, 300 }, false, -1 },
    };
    for (const auto& c : cases)
    {
        const auto hit = hitAt (c.point.x, c.point.y);
        EXPECT_EQ (hit.found, c.found) << c.what;
        EXPECT_EQ (hit.parameterIndex, c.index) << c.what;
    }

    // This checks that makeButtonAttachment tagged the unshown button with trafoOn's index.
    EXPECT_EQ (static_cast<int> (trafoButton.getProperties()[morAaxAutomationParameter]), indexOf (*processor, "trafoOn"));
}

TEST_F (AaxEditorFixture, ShieldTakesOnlyTheGestureOverATarget)
{
    build (juce::AudioProcessor::wrapperType_AAX);
    auto& shield = *editor->getGestureShield();

    // The shield claims a point only while the whole gesture, left button included, is held over a
    // target. Otherwise hitTest is false and the click falls through to what lies below.
    keys.hold ({ Key::control, Key::leftWindows, Key::leftButton });
    EXPECT_TRUE (shield.hitTest (50, 30));    // tagged knob
    EXPECT_FALSE (shield.hitTest (150, 30));  // label: the click goes to what lies below
    EXPECT_FALSE (shield.hitTest (250, 30));  // text field
    EXPECT_FALSE (shield.hitTest (380, 30));  // disabled
    EXPECT_TRUE (shield.hitTest (600, 30));   // stray tag: taken, reported as no parameter

    keys.hold ({ Key::control, Key::leftWindows });
    EXPECT_FALSE (shield.hitTest (50, 30)) << "left button not held";
    keys.hold ({ Key::control, Key::leftWindows, Key::shift, Key::leftButton });
    EXPECT_FALSE (shield.hitTest (50, 30)) << "Shift lets the click through";

    // While a modal component is showing, the gesture's press reaches neither the shield nor
    // the knob below it.
    keys.hold ({ Key::control, Key::leftWindows, Key::leftButton });
    const auto knobValue = knob.getValue();
    juce::Component modal;
    modal.enterModalState (false);
    pressMouse (knob.getBounds().getCentre().toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (editor->getControlParameterIndex (shield), -1) << "a modal component is showing";
    EXPECT_EQ (knob.getValue(), knobValue);
    modal.exitModalState (0);
    // The test waits until no component is modal before the second press, so that this press is
    // not blocked as the first one was.
    vyxtest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    pressMouse (knob.getBounds().getCentre().toFloat(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (editor->getControlParameterIndex (shield), indexOf (*processor, "inputGain"));
}

TEST_F (AaxEditorFixture, GestureClickReachesTheWrapperAndNotTheKnob)
{
    build (juce::AudioProcessor::wrapperType_AAX);
    auto& shield = *editor->getGestureShield();
    const auto knobValue = knob.getValue();
    // The knob spans 10..110, so its centre (60, 30) plus 30 gives (90, 30), still on the knob.
    // The Shift press later goes to (30, 30).
    const auto knobCentre = knob.getBounds().getCentre().toFloat() + juce::Point<float> (30.0f, 0.0f);
    const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // Both gesture states, 1 without Alt and 2 with it, must record the knob's parameter on the
    // shield and leave the knob untouched.
    for (auto alt : { false, true })
    {
        keys.hold ({ Key::control, Key::leftWindows, Key::leftButton });
        if (alt)
            keys.hold ({ Key::control, Key::leftWindows, Key::leftButton, Key::alt });
        pressMouse (knobCentre, leftButton);
        EXPECT_EQ (editor->getControlParameterIndex (shield), indexOf (*processor, "inputGain"));
        EXPECT_EQ (knob.getValue(), knobValue) << "the knob saw nothing of the gesture";
        EXPECT_EQ (editor->getControlParameterIndex (knob), -1);
    }

    // With Shift the click goes through to the knob.
    keys.hold ({ Key::control, Key::leftWindows, Key::leftButton, Key::shift });
    // (away from the gesture presses, which would otherwise make this a double click that resets the knob)
    pressMouse (knobCentre - juce::Point<float> (60.0f, 0.0f), leftButton);
    EXPECT_NE (knob.getValue(), knobValue);

    // A press on the shield that is not the gesture clears the recorded index.
    keys.hold ({ Key::control, Key::leftWindows, Key::rightButton });
    // mouseDown is called directly, because without the left button hitTest refuses the point and
    // a press through the peer would never reach the shield.
    shield.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 30.0f },
                                        juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &shield, &shield, juce::Time::getCurrentTime(),
                                        { 50.0f, 30.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (editor->getControlParameterIndex (shield), -1);
}

TEST_F (AaxEditorFixture, ShieldStaysOnTopAndFollowsTheEditorSize)
{
    build (juce::AudioProcessor::wrapperType_AAX);
    auto* shield = editor->getGestureShield();
    EXPECT_EQ (shield->getBounds(), editor->getLocalBounds());
    // The shield must cover exactly the editor's area and must not want keyboard focus.
    EXPECT_FALSE (shield->getWantsKeyboardFocus());

    juce::Component lateChild;
    // A child added later, or brought to the front, must still end up below the shield.
    editor->addAndMakeVisible (lateChild);
    EXPECT_EQ (editor->getChildren().getLast(), shield);
    lateChild.toFront (false);
    EXPECT_EQ (editor->getChildren().getLast(), shield);

    editor->setSize (800, 500);
    EXPECT_EQ (shield->getBounds(), juce::Rectangle<int> (0, 0, 800, 500));
    // lateChild is removed before it goes out of scope, so the editor keeps no pointer to a
    // destroyed child.
    editor->removeChildComponent (&lateChild);
}

TEST_F (AaxEditorFixture, UntaggingWithAnUnknownIdRemovesTheOldTag)
{
    build (juce::AudioProcessor::wrapperType_AAX);
    juce::Slider other;
    // The stale tag 3 must be removed when the attachment's id names no parameter, not left behind
    // on the slider.
    other.getProperties().set (morAaxAutomationParameter, 3);
    auto attachment = morAaxAutomation::makeSliderAttachment (processor->valueTreeState, "noSuchParameter", other);
    EXPECT_FALSE (other.getProperties().contains (morAaxAutomationParameter));

    morAaxAutomation::tagControlForAutomation (other, processor->valueTreeState, "outputGain");
    EXPECT_EQ (static_cast<int> (other.getProperties()[morAaxAutomationParameter]), indexOf (*processor, "outputGain"));
}

TEST_F (AaxEditorFixture, DormantUnderTheVst3Wrapper)
{
    // Under VST3 no shield is made and no control is tagged, so every lookup gives -1.
    build (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (editor->getGestureShield(), nullptr);
    for (auto* c : std::initializer_list<juce::Component*> { &knob, &disabledKnob, &trafoButton })
        EXPECT_FALSE (c->getProperties().contains (morAaxAutomationParameter));
    for (auto* c : std::initializer_list<juce::Component*> { &knob, &label, &panel, editor.get() })
        EXPECT_EQ (editor->getControlParameterIndex (*c), -1);

    // The gesture does nothing special: the knob gets the click.
    keys.hold ({ Key::control, Key::leftWindows, Key::leftButton });
    const auto knobValue = knob.getValue();
    // (80, 30) lies on the knob, which sits at 10..110, so the click moves its value as an
    // ordinary click would.
    pressMouse ({ 80.0f, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (knob.getValue(), knobValue);
}
} // namespace
