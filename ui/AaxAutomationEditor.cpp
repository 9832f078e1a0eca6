/*
 * Under the AAX wrapper, the editor lays a transparent shield over its whole area that claims a
 * left press only while the automation modifiers are held over a control linked to a parameter.
 * hitTest and mouseDown both call findAutomationParameterAt, which raises the shield's inLookup
 * flag so the editor's search sees through the shield to the control below. mouseDown stores the
 * parameter it finds, and getControlParameterIndex hands that index to the wrapper when asked
 * about the shield. Listener callbacks keep the shield sized to the editor and in front of the
 * editor's other children.
 */
#include "ui/AaxAutomationEditor.h"

#include "ui/AsyncKeyState.h"

const juce::Identifier morAaxAutomationParameter ("morAaxAutomationParameter");

namespace morAaxAutomation
{
namespace
{
bool runsUnderAax (const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_AAX;
}

bool isUsableParameterIndex (const juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();
    // A tag can hold any int, so the index is checked against the current parameter list before it
    // is reported.
    return index >= 0 && index < parameters.size() && parameters[index]->isAutomatable();
}
} // namespace

struct AutomationLookup
{
    // Gives findAutomationParameterAt access to the shield's private inLookup flag through the
    // friend declaration.
    static bool& inLookup (Editor::GestureShield& shield) { return shield.inLookup; }
};

//==============================================================================
Editor::Editor (juce::AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    // Without a shield, getGestureShield returns null and getControlParameterIndex answers -1 for
    // every component.
    if (runsUnderAax (processorToEdit))
        gestureShield = std::make_unique<GestureShield> (*this);
}

Editor::~Editor()
{
    if (gestureShield != nullptr)
    {
        removeComponentListener (gestureShield.get());
        // The shield is destroyed here, while the editor is still whole, because its destructor
        // calls removeComponentListener on the owner.
        gestureShield.reset();
    }
}

int Editor::getControlParameterIndex (juce::Component& component)
{
    // Only the shield receives the automation press, so only it carries the index stored by the
    // last mouseDown.
    if (gestureShield != nullptr && &component == gestureShield.get())
        return gestureShield->getLastHitIndex();
    return -1;
}

//==============================================================================
Editor::GestureShield::GestureShield (Editor& editorToCover) : owner (editorToCover)
{
    // The shield takes clicks itself but never passes them to children of its own.
    setInterceptsMouseClicks (true, false);
    // Keeping focus off the shield lets keys keep reaching the controls beneath it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAccessible (false);
    setVisible (true);
    owner.addAndMakeVisible (this);
    // Starts at the editor's size; componentMovedOrResized keeps it matched.
    setBounds (0, 0, owner.getWidth(), owner.getHeight());
    // Lets the shield follow the editor's resizes and changes to its children.
    owner.addComponentListener (this);
}

Editor::GestureShield::~GestureShield()
{
    owner.removeComponentListener (this);
}

bool Editor::GestureShield::hitTest (int x, int y)
{
    // While another component is modal, JUCE keeps the press from the shield as from every
    // other component of the window: nothing to test here.
    if (inLookup || ! currentAsyncKeyState().isHeld (AsyncKey::leftButton) || automationModifierState() == 0)
        return false;
    // A press with no linked control falls through to the component below, so normal clicks are
    // unaffected.
    return findAutomationParameterAt (*this, { x, y }).found;
}

void Editor::GestureShield::mouseDown (const juce::MouseEvent& event)
{
    // Cleared first so that a press that does not qualify cannot leave an earlier index behind.
    lastHitIndex = -1;
    const auto& mods = event.mods;
    const bool onlyLeftButton = mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown();
    if (automationModifierState() == 0 || ! onlyLeftButton)
        return;

    const auto hit = findAutomationParameterAt (*this, event.getPosition());
    lastHitIndex = hit.found ? hit.parameterIndex : -1;
}

void Editor::GestureShield::componentMovedOrResized (juce::Component&, bool, bool)
{
    setBounds (0, 0, owner.getWidth(), owner.getHeight());
}

void Editor::GestureShield::componentChildrenChanged (juce::Component&)
{
    // toFront changes the editor's children and calls back here; the flag stops that second call.
    if (reordering)
        return;
    // Bringing the shield forward changes the editor's children again.
    const juce::ScopedValueSetter<bool> guard (reordering, true);
    toFront (false);
}

//==============================================================================
void tagControlForAutomation (juce::Component& component, juce::AudioProcessorValueTreeState& state,
                              const juce::String& parameterId)
{
    // Outside AAX no shield exists, so tags would never be read.
    if (! runsUnderAax (state.processor))
        return;

    // Removing the old tag first means rebinding to an unknown parameter leaves no stale index.
    component.getProperties().remove (morAaxAutomationParameter);
    if (auto* parameter = state.getParameter (parameterId); parameter != nullptr && parameter->isAutomatable())
        component.getProperties().set (morAaxAutomationParameter, parameter->getParameterIndex());
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& slider)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    // The attachment is built before the tag is applied; tagging does nothing outside AAX.
    tagControlForAutomation (slider, state, parameterId);
    return attachment;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& button)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, button);
    tagControlForAutomation (button, state, parameterId);
    return attachment;
}

int automationModifierState()
{
    const auto& keys = currentAsyncKeyState();
    const bool windowsKey = keys.isHeld (AsyncKey::leftWindows) || keys.isHeld (AsyncKey::rightWindows);
    // For example, Ctrl+Windows gives 1, Ctrl+Windows+Alt gives 2, and Ctrl+Windows+Shift gives 0.
    if (! keys.isHeld (AsyncKey::control) || ! windowsKey || keys.isHeld (AsyncKey::shift)
        || keys.isHeld (AsyncKey::rightButton) || keys.isHeld (AsyncKey::middleButton))
        return 0;
    return keys.isHeld (AsyncKey::alt) ? 2 : 1;
}

AutomationHit findAutomationParameterAt (Editor::GestureShield& shield, juce::Point<int> shieldPoint)
{
    // The shield's own hit test answers false while the search runs, so the editor looks
    // through it to the control below.
    const juce::ScopedValueSetter<bool> lookup (AutomationLookup::inLookup (shield), true);

    auto& editor = shield.getOwner();
    const auto editorPoint = editor.getLocalPoint (&shield, shieldPoint);
    // With inLookup set, this returns the deepest control under the point, or the editor itself.
    auto* deepest = editor.getComponentAt (editorPoint);
    if (deepest == nullptr)
        return {};

    // Typing fields are never automation targets.
    for (auto* c = deepest; c != nullptr; c = (c == &editor ? nullptr : c->getParentComponent()))
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return {};

    AutomationHit hit;
    for (auto* c = deepest; c != nullptr && c != &editor; c = c->getParentComponent())
    {
        // A disabled control ends the search with found still false, so the shield lets the press
        // through.
        if (! c->isEnabled())
            break;

        if (auto* custom = dynamic_cast<ParameterHitTest*> (c))
        {
            // The custom component's own coordinates are used, so it can map different regions to
            // different parameters.
            hit = { true, custom->getAutomationParameterIndexAt (c->getLocalPoint (&editor, editorPoint)) };
            break;
        }
        if (const auto* tag = c->getProperties().getVarPointer (morAaxAutomationParameter))
        {
            hit = { true, static_cast<int> (*tag) };
            break;
        }
    }

    if (hit.found && ! isUsableParameterIndex (editor.processor, hit.parameterIndex))
        hit.parameterIndex = -1;
    return hit;
}
} // namespace morAaxAutomation
