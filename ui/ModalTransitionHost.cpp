#include "ui/ModalTransitionHost.h"

#include "ui/UiClock.h"

namespace Morvane::ui
{
namespace
{
float smoothstep (float t)
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

ModalTransitionHost::ModalTransitionHost (juce::Component* contentToOwn) : content (contentToOwn)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        content->setAlpha (0.0f);
    }
}

ModalTransitionHost::~ModalTransitionHost()
{
    stopTimer();
    // The look-and-feel may belong to the content, which goes next.
    setLookAndFeel (nullptr);
    closeCompletion = nullptr;
    content.reset();
}

void ModalTransitionHost::startOpening()
{
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* other = dynamic_cast<ModalTransitionHost*> (child); other != nullptr && other != this && other->drawsDim)
                takeDimFrom (*other);

    dimLevel = dimFrom;
    dimOnlyFade = false;
    fadeStartMs = MorUI::nowMs();
    startTimer (timerIntervalMs);
}

void ModalTransitionHost::takeDimFrom (ModalTransitionHost& other)
{
    dimFrom = other.dimLevel;
    other.drawsDim = false;
    other.repaint();
}

void ModalTransitionHost::startClosing (std::function<void()> completion)
{
    if (closing)
        return;

    closing = true;
    closeCompletion = std::move (completion);
    closeStartAlpha = content != nullptr ? content->getAlpha() : 0.0f;
    dimFrom = dimLevel;

    if (auto* parent = getParentComponent(); parent != nullptr && drawsDim)
    {
        const auto& children = parent->getChildren();
        for (int i = children.size(); --i >= 0;)
            if (auto* other = dynamic_cast<ModalTransitionHost*> (children.getUnchecked (i));
                other != nullptr && other != this && ! other->closing)
            {
                handDimTo (*other);
                break;
            }
    }

    if (content != nullptr)
        content->setEnabled (false);

    dimOnlyFade = false;
    fadeStartMs = MorUI::nowMs();
    startTimer (timerIntervalMs);
}

void ModalTransitionHost::handDimTo (ModalTransitionHost& other)
{
    other.drawsDim = true;
    other.dimLevel = dimLevel;
    other.dimFrom = dimLevel;
    drawsDim = false;

    // A host whose opening fade has already ended has no running fade to carry the handed-back
    // level up again: when this host closes during its own opening, that level is below full and
    // the host below would stay half dimmed. Bring it back to full on a fade of its own.
    if (! other.isTimerRunning() && other.dimLevel < 1.0f)
    {
        other.dimOnlyFade = true;
        other.fadeStartMs = MorUI::nowMs();
        other.startTimer (timerIntervalMs);
    }
    other.repaint();
}

void ModalTransitionHost::paint (juce::Graphics& g)
{
    if (! drawsDim)
        return;

    const auto dim = juce::Colours::black.withAlpha (dimLevel * maximumDimAlpha);
    if (dim.getAlpha() == 0)
        return;

    g.setColour (dim);
    g.fillAll();
}

void ModalTransitionHost::timerCallback()
{
    const auto elapsedMs = static_cast<juce::uint32> (MorUI::nowMs() - fadeStartMs);
    const auto t = static_cast<float> (juce::jlimit (0.0, 1.0, static_cast<double> (elapsedMs) / fadeDurationMs));
    const auto e = smoothstep (t);

    if (content != nullptr && ! dimOnlyFade)
        content->setAlpha (closing ? (1.0f - e) * closeStartAlpha : e);

    dimLevel = closing ? (1.0f - e) * dimFrom : dimFrom + (1.0f - dimFrom) * e;
    repaint();

    if (t < 1.0f)
        return;

    stopTimer();
    dimOnlyFade = false;
    if (! closing)
        opened = true;
    if (closing)
    {
        // The completion deletes this host: nothing of it may be touched after the call.
        auto completion = std::move (closeCompletion);
        closeCompletion = nullptr;
        if (completion)
            completion();
    }
}
} // namespace Morvane::ui
