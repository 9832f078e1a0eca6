#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The component property (an int, the parameter's index in the processor's parameter list)
// that links a control to its parameter for the host's automation click.
extern const juce::Identifier morAaxAutomationParameter;

namespace morAaxAutomation
{
// For a component that maps points inside itself to parameters rather than carrying the tag.
class ParameterHitTest
{
public:
    virtual ~ParameterHitTest() = default;

    // The parameter index at a point in this component's own coordinates (-1 for none).
    virtual int getAutomationParameterIndexAt (juce::Point<int> localPoint) = 0;
};

// Base class of the plug-in editor. Under an AAX host it lays a transparent shield over the
// whole window that catches Ctrl+Windows clicks on tagged controls and reports their parameter
// to the wrapper, which opens the parameter's automation lane in the host. Under any other
// wrapper the layer is dormant.
class Editor : public juce::AudioProcessorEditor
{
public:
    class GestureShield;

    explicit Editor (juce::AudioProcessor& processor);
    ~Editor() override;

    int getControlParameterIndex (juce::Component& component) override;

    // The shield, or null when the processor does not run under the AAX wrapper.
    GestureShield* getGestureShield() const noexcept { return gestureShield.get(); }

private:
    std::unique_ptr<GestureShield> gestureShield;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

class Editor::GestureShield : public juce::Component,
                              public juce::ComponentListener
{
public:
    explicit GestureShield (Editor& editorToCover);
    ~GestureShield() override;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;

    int getLastHitIndex() const noexcept { return lastHitIndex; }
    Editor& getOwner() const noexcept { return owner; }

private:
    friend struct AutomationLookup;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component& component) override;

    int lastHitIndex = -1;
    Editor& owner;
    bool inLookup = false;
    bool reordering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};

// Marks a control with its parameter's index, under the AAX wrapper only; an old tag is removed
// first, and an unknown or non-automatable parameter leaves the control untagged.
void tagControlForAutomation (juce::Component& component, juce::AudioProcessorValueTreeState& state,
                              const juce::String& parameterId);

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                          juce::Slider& slider);

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                          juce::Button& button);

// 0: no automation gesture; 1: Ctrl+Windows held (no Shift, no right or middle button);
// 2: the same with Alt.
int automationModifierState();

struct AutomationHit
{
    bool found = false;
    int parameterIndex = -1;
};

// The parameter under a point in the shield's coordinates. Found with index -1 means the point
// lies on a control whose tag is not a usable parameter: the shield still takes the click.
AutomationHit findAutomationParameterAt (Editor::GestureShield& shield, juce::Point<int> shieldPoint);
} // namespace morAaxAutomation
