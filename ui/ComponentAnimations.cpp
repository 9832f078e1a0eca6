#include "ui/ComponentAnimations.h"

#include <vector>

namespace MorUI
{
namespace
{
void collect (juce::Component& c, std::vector<juce::Component::SafePointer<juce::Component>>& out)
{
    out.emplace_back (&c);
    for (auto* child : c.getChildren())
        collect (*child, out);
}
} // namespace

void finishAnimationsWithin (juce::ComponentAnimator& animator, juce::Component& root)
{
    // Gathered first: ending an animation shows, hides or moves its component, and the
    // callbacks that run may change the tree being walked. A fade-out's stand-in image lies
    // inside the root beside its component, and goes with that component's animation.
    std::vector<juce::Component::SafePointer<juce::Component>> components;
    collect (root, components);
    for (auto& c : components)
        if (auto* component = c.getComponent(); component != nullptr && animator.isAnimating (component))
            animator.cancelAnimation (component, true);
}
} // namespace MorUI
