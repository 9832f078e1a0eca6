#pragma once

#include "ui/DialogLookAndFeels.h"
#include "ui/ModalTransitionHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace MorDialog
{
// Base of every dialog content: a dark glass panel. Its look-and-feel is used by the dialog's
// host (and so by every label, button and field of the dialog) while the dialog is shown.
class MorModalContent : public juce::Component
{
public:
    MorModalContent();

    void paint (juce::Graphics& g) override;

    // Whether Return pressed while the host has the focus confirms the dialog.
    virtual bool returnConfirms() const { return true; }

    // Whether the dialog takes a confirmation only once its opening fade has ended, so that a
    // bounced or doubled key or click cannot answer a question the user has not yet seen.
    virtual bool confirmsOnlyWhenShown() const { return false; }

    MorDialogLookAndFeel dialogLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorModalContent)
};

// A window that keeps in-window dialogs stacked on top of its own children implements this;
// a dialog shown over it registers its host when it opens and unregisters it just before the
// host is removed and deleted. Hosts still registered when the window goes are the window's to
// delete (they then report nothing).
class DialogHostRegistry
{
public:
    virtual ~DialogHostRegistry() = default;
    virtual void registerDialogHost (juce::Component* host) = 0;
    virtual void unregisterDialogHost (juce::Component* host) = 0;
};

// Centres one content over the whole parent, turns Escape and Return into results, keeps Tab and
// Shift+Tab among its own controls and swallows every key while it fades out.
class EmbeddedDialogHost : public Morvane::ui::ModalTransitionHost
{
public:
    EmbeddedDialogHost (MorModalContent* contentToOwn, std::function<void (int)> onResult);
    ~EmbeddedDialogHost() override;

    void setResultCallback (std::function<void (int)> onResult);

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    MorModalContent* getContent() const noexcept { return content; }

    // False while a content that confirms only when shown is still fading in.
    bool acceptsConfirmation() const noexcept;

private:
    void moveFocus (bool forwards);

    MorModalContent* content;
    std::function<void (int)> resultCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
};

// The completion that ends a dialog after its closing fade: unregisters, removes and deletes the
// host (whose destructor deletes the content).
struct closeAndDeleteHost
{
    juce::Component::SafePointer<juce::Component> parent;
    juce::Component::SafePointer<juce::Component> host;

    void operator()() const;
};

// Starts the closing fade of a dialog's host with closeAndDeleteHost as its completion.
void startClosingDialogHost (const juce::Component::SafePointer<juce::Component>& parent,
                             const juce::Component::SafePointer<juce::Component>& host);

// The result sink of one shown dialog; every copy shares the done flag, so only the first result
// of a dialog counts, whichever button, key or field produced it.
template <typename ContentType>
struct deliverDialogResult
{
    juce::Component::SafePointer<juce::Component> parent;
    juce::Component::SafePointer<juce::Component> content;
    juce::Component::SafePointer<juce::Component> host;
    std::function<void (ContentType*, int)> onResult;
    std::shared_ptr<std::atomic<bool>> doneFlag;

    void operator() (int result) const
    {
        if (doneFlag->exchange (true))
            return;
        if (host == nullptr || parent == nullptr)
            return;

        startClosingDialogHost (parent, host);

        // At the start of the fade-out, while the content and what was typed still exist; a
        // dialog shown from here takes over the dimming.
        if (onResult)
            if (auto* typedContent = dynamic_cast<ContentType*> (content.getComponent()))
                onResult (typedContent, result);
    }
};

// Registers the host with the parent when the parent keeps dialogs stacked.
void registerWithParent (juce::Component& parent, juce::Component& host);

// Shows a content made by makeContent over the parent in a new host and reports one result to
// onResult. Nothing is shown (and nothing is ever reported) without a parent or a content.
template <typename ContentType>
void showEmbeddedDialog (juce::Component* parent,
                         std::function<ContentType*()> makeContent,
                         std::function<void (ContentType*, juce::Component*, std::function<void (int)>)> wire,
                         std::function<void (ContentType*, int)> onResult)
{
    if (parent == nullptr || ! makeContent)
        return;

    auto* content = makeContent();
    if (content == nullptr)
        return;

    juce::Component::SafePointer<juce::Component> safeParent (parent);
    juce::Component::SafePointer<juce::Component> safeContent (content);
    auto doneFlag = std::make_shared<std::atomic<bool>> (false);

    auto* host = new EmbeddedDialogHost (content, {});
    juce::Component::SafePointer<juce::Component> safeHost (host);

    std::function<void (int)> sink =
        deliverDialogResult<ContentType> { safeParent, safeContent, safeHost, std::move (onResult), doneFlag };
    host->setResultCallback (sink);

    parent->addAndMakeVisible (host);
    host->setBounds (0, 0, parent->getWidth(), parent->getHeight());
    host->toFront (true);
    // Only a component on screen can hold the focus (a parent drawn off screen, as in a picture, has none).
    if (host->isShowing())
        host->grabKeyboardFocus();

    registerWithParent (*parent, *host);
    host->startOpening();

    if (wire)
        wire (content, host, sink);
}
} // namespace MorDialog
