/*
 * Animates the overlay's opacity with a small state machine. fadeInAndHold, fadeOutAndHide and
 * flash each set the mode, phase, start and target alpha and the durations, reset the elapsed time
 * and start a 16 ms timer. timerCallback then moves the component alpha toward its goal and, when
 * a phase ends, switches phase, starts the next flash pulse or stops. paint fills the bounds with
 * the colour, rounding only the chosen corners.
 */
#include "ui/EphemeralOverlay.h"

namespace
{
constexpr int transitionMs = 250;

float fadeProgress (float elapsedSeconds, int durationMs) noexcept
{
    // A duration of 0 ms behaves as 1 ms: the fade completes on the first tick.
    return juce::jlimit (0.0f, 1.0f, elapsedSeconds / (static_cast<float> (juce::jmax (durationMs, 1)) / 1000.0f));
}
} // namespace

EphemeralOverlay::EphemeralOverlay()
{
    // Neither the overlay nor its children take clicks, so everything beneath stays usable.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    // Starts hidden at zero alpha, so the first fade in rises from 0.
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

void EphemeralOverlay::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void EphemeralOverlay::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

//==============================================================================
void EphemeralOverlay::fadeInAndHold (float targetOpacity)
{
    const auto target = juce::jlimit (0.0f, 1.0f, targetOpacity);
    // Asked again for what is already under way: let the running fade finish.
    if (isVisible() && mode == holdMode && targetAlpha == target)
        return;

    mode = holdMode;
    fadeInMs = transitionMs;
    targetAlpha = target;
    elapsedSeconds = 0.0f;
    phase = fadingIn;
    // Starts from the current alpha, so a fade out that is cut off turns back without a jump.
    startAlpha = getAlpha();

    setVisible (true);
    // Raises it above its siblings without taking the keyboard focus.
    toFront (false);
    startTimer (16);
}

void EphemeralOverlay::fadeOutAndHide()
{
    fadeOutMs = transitionMs;
    startAlpha = getAlpha();

    // Already hidden or nearly transparent: hides at once and runs no timer.
    if (! isVisible() || startAlpha <= 0.001f)
    {
        stopTimer();
        setAlpha (0.0f);
        setVisible (false);
        return;
    }

    mode = hideMode;
    elapsedSeconds = 0.0f;
    phase = fadingOut;
    startTimer (16);
}

void EphemeralOverlay::flash (int fadeInMilliseconds, int fadeOutMilliseconds, float peakOpacity, int repeats)
{
    mode = flashMode;
    fadeInMs = fadeInMilliseconds;
    fadeOutMs = fadeOutMilliseconds;
    targetAlpha = juce::jlimit (0.0f, 1.0f, peakOpacity);
    repeatsLeft = repeats;
    startAlpha = 0.0f;
    elapsedSeconds = 0.0f;
    phase = fadingIn;
    // A flash always starts from zero, even when it cuts off a held dimming.
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    startTimer (16);
}

void EphemeralOverlay::timerCallback()
{
    elapsedSeconds += secondsPerTick;

    if (phase == fadingIn)
    {
        const auto t = fadeProgress (elapsedSeconds, fadeInMs);
        // Linear blend: start 0, target 0.2 and t = 0.5 give alpha 0.1.
        setAlpha (startAlpha + (targetAlpha - startAlpha) * t);
        if (t >= 1.0f)
        {
            if (mode == flashMode)
            {
                // The flash's fade out starts from its peak.
                startAlpha = targetAlpha;
                phase = fadingOut;
                elapsedSeconds = 0.0f;
            }
            else
            {
                stopTimer();
            }
        }
    }
    else
    {
        const auto t = fadeProgress (elapsedSeconds, fadeOutMs);
        setAlpha ((1.0f - t) * startAlpha);
        if (t >= 1.0f)
        {
            // With repeats = 2, the first fade out leaves 1 and pulses again, and the second
            // leaves 0 and hides; repeats of 0 or 1 give one pulse.
            --repeatsLeft;
            if (mode == flashMode && repeatsLeft > 0)
            {
                elapsedSeconds = 0.0f;
                phase = fadingIn;
                startAlpha = 0.0f;
                setAlpha (0.0f);
            }
            else
            {
                stopTimer();
                setVisible (false);
            }
        }
    }

    repaint();
}

//==============================================================================
bool EphemeralOverlay::fillsRoundedShape() const noexcept
{
    // Rounding needs a positive radius and at least one chosen corner; otherwise the plain
    // rectangle is filled.
    return cornerRadius > 0.0f && (roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight);
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    const auto bounds = getLocalBounds().toFloat();
    if (fillsRoundedShape())
    {
        juce::Path shape;
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerRadius,
                                   cornerRadius, roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (shape);
    }
    else
    {
        g.fillRect (bounds);
    }
}
