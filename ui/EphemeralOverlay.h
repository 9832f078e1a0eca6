#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A click-through cover of flat colour that animates its own opacity (the component alpha):
// it fades in and stays (the bypass dimmer), fades out and hides, or flashes a number of
// times (the pulse over a clicked button). The animation advances a fixed 1/60 s per 16 ms
// tick, so a busy message thread slows a flash down rather than skipping it.
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    enum Mode
    {
        flashMode = 0,
        holdMode = 1,
        hideMode = 2
    };

    enum Phase
    {
        fadingIn = 0,
        fadingOut = 1
    };

    EphemeralOverlay();
    ~EphemeralOverlay() override;

    void setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    void setFillColour (juce::Colour colour);
    void setCornerRadius (float radius);

    // Fades in over 250 ms to the opacity and stays there.
    void fadeInAndHold (float targetOpacity);
    // Fades out over 250 ms from the current opacity and hides.
    void fadeOutAndHide();
    // Pulses in and out `repeats` times, then hides.
    void flash (int fadeInMilliseconds, int fadeOutMilliseconds, float peakOpacity, int repeats);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    int getMode() const noexcept { return mode; }
    int getPhase() const noexcept { return phase; }
    int getRepeatsLeft() const noexcept { return repeatsLeft; }
    float getTargetAlpha() const noexcept { return targetAlpha; }
    juce::Colour getFillColour() const noexcept { return fillColour; }

    static constexpr float secondsPerTick = 1.0f / 60.0f;

private:
    bool fillsRoundedShape() const noexcept;

    int mode = flashMode;
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float targetAlpha = 0.2f;
    float startAlpha = 0.0f;
    float elapsedSeconds = 0.0f;
    int phase = fadingIn;
    int repeatsLeft = 0;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    juce::Colour fillColour { 0x33FFFFFF };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};
