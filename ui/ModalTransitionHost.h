#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Morvane::ui
{
// A transparent layer over its parent that holds one content component: it dims everything
// below, fades the content in and out, and takes every click on its area so nothing below can
// be used while it is shown. Of several stacked hosts only one paints the dimming, so the window
// never gets darker with each dialog.
class ModalTransitionHost : public juce::Component,
                            public juce::Timer
{
public:
    static constexpr double fadeDurationMs = 250.0;
    static constexpr int timerIntervalMs = 16;
    static constexpr float maximumDimAlpha = 0.55f;

    // Takes ownership of the content, which may be null.
    explicit ModalTransitionHost (juce::Component* contentToOwn);
    ~ModalTransitionHost() override;

    // Call once, after the host has been added to its parent and sized.
    void startOpening();

    // Fades out; the completion runs once when the fade has finished and is expected to delete
    // the host. A second call while closing is ignored and its completion never runs.
    void startClosing (std::function<void()> completion);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }
    float getDimLevel() const noexcept { return dimLevel; }
    bool isDrawingDim() const noexcept { return drawsDim; }
    bool isClosing() const noexcept { return closing; }
    // The opening fade has run to its end (the content is fully shown) and closing has not begun.
    bool isFullyOpen() const noexcept { return opened && ! closing; }

private:
    void takeDimFrom (ModalTransitionHost& other);
    void handDimTo (ModalTransitionHost& other);

    std::unique_ptr<juce::Component> content;
    std::function<void()> closeCompletion;
    // The 32-bit millisecond counter wraps every 49.7 days: fades measure their time as the
    // unsigned difference from this start, which stays right across the wrap.
    juce::uint32 fadeStartMs = 0;
    float closeStartAlpha = 0.0f;
    float dimFrom = 0.0f;
    float dimLevel = 0.0f;
    bool closing = false;
    bool drawsDim = true;
    bool opened = false;
    // A fade that only brings the dimming back up (after a dialog above handed it back) and
    // leaves the content's opacity alone.
    bool dimOnlyFade = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTransitionHost)
};
} // namespace Morvane::ui
