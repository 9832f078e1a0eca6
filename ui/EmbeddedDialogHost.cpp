/*
 * Centres a dialog's content inside a modal transition host and turns keys into results: Escape
 * gives 0, and Return gives 1. Return counts only when the content confirms on Return; otherwise
 * Ctrl+Return is needed. Tab moves the focus around the content's controls. Closing goes through
 * startClosingDialogHost, which gives the transition host a closeAndDeleteHost to run. That object
 * detaches the look-and-feel, unregisters the host from a registry parent, removes the host and
 * deletes it. registerWithParent is the matching step when a dialog opens.
 */
#include "ui/EmbeddedDialogHost.h"

#include "ui/PanelPainter.h"

#include <algorithm>

namespace MorDialog
{
MorModalContent::MorModalContent()
{
    dialogLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff4c4c4cu));
    setOpaque (false);
}

void MorModalContent::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    paintPanel (g, getLocalBounds().toFloat(), style);
}

//==============================================================================
EmbeddedDialogHost::EmbeddedDialogHost (MorModalContent* contentToOwn, std::function<void (int)> onResult)
    : Morvane::ui::ModalTransitionHost (contentToOwn), content (contentToOwn), resultCallback (std::move (onResult))
{
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    resultCallback = nullptr;
}

void EmbeddedDialogHost::setResultCallback (std::function<void (int)> onResult)
{
    resultCallback = std::move (onResult);
}

void EmbeddedDialogHost::resized()
{
    if (content == nullptr)
        return;

    // Content with no size yet gets 640×384. In a 1000×800 host it is placed at (180,208).
    const auto w = content->getWidth() > 0 ? content->getWidth() : 640;
    const auto h = content->getHeight() > 0 ? content->getHeight() : 384;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

bool EmbeddedDialogHost::acceptsConfirmation() const noexcept
{
    // Confirmation is refused only while a content that confirms only when shown is still opening.
    return content == nullptr || ! content->confirmsOnlyWhenShown() || isFullyOpen();
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // During closing, every key is consumed, so none reaches the controls below and no second
    // result is sent.
    if (isClosing())
        return true;

    // A focused button or field has already had its chance at the key; Tab must not leave the
    // dialog for the controls under it, which the dialog blocks.
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        moveFocus (! key.getModifiers().isShiftDown());
        return true;
    }

    int result = 0;
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        result = 0;
    else if (key.isKeyCode (juce::KeyPress::returnKey)
             && content != nullptr && (content->returnConfirms() || key.getModifiers().isCtrlDown()))
    {
        // A Return that arrives before the dialog is fully open is swallowed, and no result is
        // sent.
        if (! acceptsConfirmation())
            return true;
        result = 1;
    }
    else
        return false;

    // An empty callback still consumes the key.
    if (resultCallback)
        resultCallback (result);
    return true;
}

void EmbeddedDialogHost::moveFocus (bool forwards)
{
    if (content == nullptr)
        return;

    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (content);
    if (controls.empty())
        return;

    // From the host itself (the focus a dialog opens with) the first Tab goes to the first control
    // and the first Shift+Tab to the last; from the last control Tab comes round to the first.
    const auto count = static_cast<int> (controls.size());
    const auto focused = std::find_if (controls.begin(), controls.end(),
                                       [] (juce::Component* c) { return c->hasKeyboardFocus (true); });
    // For example, with four controls: Tab from index 3 gives (3+1)%4 = 0, and Shift+Tab from
    // index 0 gives (0+3)%4 = 3. Adding count − 1 instead of subtracting 1 keeps the remainder
    // from going negative.
    int next = forwards ? 0 : count - 1;
    if (focused != controls.end())
        next = (static_cast<int> (focused - controls.begin()) + (forwards ? 1 : count - 1)) % count;
    controls[static_cast<size_t> (next)]->grabKeyboardFocus();
}

//==============================================================================
void closeAndDeleteHost::operator()() const
{
    auto* hostToDelete = host.getComponent();
    if (hostToDelete == nullptr)
        return;

    // The look-and-feel belongs to the content, which goes with the host.
    hostToDelete->setLookAndFeel (nullptr);

    if (auto* owner = parent.getComponent())
    {
        // The host leaves the registry before it is removed, so the registry never holds a host
        // that has been deleted.
        if (auto* registry = dynamic_cast<DialogHostRegistry*> (owner))
            registry->unregisterDialogHost (hostToDelete);
        owner->removeChildComponent (hostToDelete);
    }

    delete hostToDelete;
}

void startClosingDialogHost (const juce::Component::SafePointer<juce::Component>& parent,
                             const juce::Component::SafePointer<juce::Component>& host)
{
    // A null host, a deleted host or one that is not a ModalTransitionHost is left as it is.
    if (auto* transitionHost = dynamic_cast<Morvane::ui::ModalTransitionHost*> (host.getComponent()))
        transitionHost->startClosing (closeAndDeleteHost { parent, host });
}

void registerWithParent (juce::Component& parent, juce::Component& host)
{
    if (auto* registry = dynamic_cast<DialogHostRegistry*> (&parent))
        registry->registerDialogHost (&host);
}
} // namespace MorDialog
