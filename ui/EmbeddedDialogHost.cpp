#include "ui/EmbeddedDialogHost.h"

#include "ui/PanelPainter.h"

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

    const auto w = content->getWidth() > 0 ? content->getWidth() : 640;
    const auto h = content->getHeight() > 0 ? content->getHeight() : 384;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    if (isClosing())
        return true;

    int result = 0;
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        result = 0;
    else if (key.isKeyCode (juce::KeyPress::returnKey)
             && content != nullptr && (content->returnConfirms() || key.getModifiers().isCtrlDown()))
        result = 1;
    else
        return false;

    if (resultCallback)
        resultCallback (result);
    return true;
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
        if (auto* registry = dynamic_cast<DialogHostRegistry*> (owner))
            registry->unregisterDialogHost (hostToDelete);
        owner->removeChildComponent (hostToDelete);
    }

    delete hostToDelete;
}

void startClosingDialogHost (const juce::Component::SafePointer<juce::Component>& parent,
                             const juce::Component::SafePointer<juce::Component>& host)
{
    if (auto* transitionHost = dynamic_cast<Morvane::ui::ModalTransitionHost*> (host.getComponent()))
        transitionHost->startClosing (closeAndDeleteHost { parent, host });
}

void registerWithParent (juce::Component& parent, juce::Component& host)
{
    if (auto* registry = dynamic_cast<DialogHostRegistry*> (&parent))
        registry->registerDialogHost (&host);
}
} // namespace MorDialog
