#include "ui/OverlayCallOutBox.h"

#include "ui/EmbeddedWindowFocus.h"

namespace MorUI
{
OverlayCallOutBox::OverlayCallOutBox (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area, juce::Component& parent)
    : detail::OwnedCallOutContent { std::move (c) }, juce::CallOutBox (*ownedContent, area, &parent),
      clicksElsewhere (*this, [this] (const juce::MouseEvent&) { inputAttemptWhenModal(); })
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

OverlayCallOutBox::~OverlayCallOutBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    cancelPendingUpdate();
    // The content goes first, while the box it sits in still exists.
    removeChildComponent (ownedContent.get());
    ownedContent.reset();
}

OverlayCallOutBox& OverlayCallOutBox::launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                              juce::Component& parent)
{
    jassert (content != nullptr);
    auto* box = new OverlayCallOutBox (std::move (content), area, parent);
    box->setVisible (true);
    box->grabKeyboardFocus();
    return *box;
}

void OverlayCallOutBox::dismissLater()
{
    setVisible (false);
    triggerAsyncUpdate();
}

void OverlayCallOutBox::inputAttemptWhenModal()
{
    dismissLater();
}

bool OverlayCallOutBox::passKeyToOpenBox (juce::Component& parent, const juce::KeyPress& key)
{
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<OverlayCallOutBox*> (child); box != nullptr && box->isShowing())
            // A key the box uses may close it: the walk ends there, and a key it does not use
            // changed nothing.
            if (box->keyPressed (key))
                return true;
    return false;
}

void OverlayCallOutBox::globalFocusChanged (juce::Component*)
{
    // A focus the user moved to another window, or to the host's own controls around this one
    // (the pointer is there, not here), stays where it went.
    if (isShowing() && ! hasKeyboardFocus (true) && hostTookFocusFromUnderPointer (*this))
        grabKeyboardFocus();
}

void OverlayCallOutBox::handleAsyncUpdate()
{
    delete this;
}
} // namespace MorUI
