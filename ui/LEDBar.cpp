/*
 * Drives a two-column LED meter from the processor's meter feed, polled by a 16 ms timer. Each
 * tick reads the latest levels and block counter, and falls to silence when no new block arrives
 * for a while. It smooths each column's shown level so that it rises at once and falls at a
 * bounded rate. It then eases each LED's brightness toward a target derived from that level. paint
 * draws the discs placed by layoutLeds, which resized reruns before resetting the levels. One
 * constructor follows the processor's current output channel count; the other uses a fixed count.
 */
#include "ui/LEDBar.h"

#include "core/CindervaleVYXAudioProcessor.h"

#include <cmath>

LEDBar::LEDBar (CindervaleVYXAudioProcessor& p)
    : feed (p.meterFeed), processor (&p)
{
    resetLevels();
    startTimer (16);
}

// Without a processor, the channel count given here is used for the bar's whole life.
LEDBar::LEDBar (const OutputMeterFeed& meterFeed, int numOutputChannels)
    : feed (meterFeed), fixedOutputChannels (numOutputChannels)
{
    resetLevels();
    startTimer (16);
}

LEDBar::~LEDBar()
{
    stopTimer();
}

int LEDBar::currentOutputChannels() const noexcept
{
    // A single output channel makes the right column mirror the left.
    return processor != nullptr ? processor->getTotalNumOutputChannels() : fixedOutputChannels;
}

void LEDBar::resetLevels() noexcept
{
    levelDbLeft = OutputMeterFeed::silenceDb;
    levelDbRight = OutputMeterFeed::silenceDb;
    for (int i = 0; i < numLeds; ++i)
        brightnessLeft[i] = brightnessRight[i] = 0.0f;
    // Starting from the feed's present count means a block counted before this reset is not taken
    // for new activity.
    lastBlockCount = feed.blockCounter.load (std::memory_order_acquire);
    staleTicks = 0;
}

void LEDBar::resized()
{
    layoutLeds();
    resetLevels();
    repaint();
}

//==============================================================================
void LEDBar::timerCallback()
{
    if (updateFromFeed())
        repaint();
}

bool LEDBar::updateFromFeed() noexcept
{
    // Levels first, counter last: a counter that moved then stands for these levels or
    // an earlier block's, which only shifts the display by one block.
    auto left = feed.levelDb[0].load (std::memory_order_acquire);
    auto right = currentOutputChannels() > 1 ? feed.levelDb[1].load (std::memory_order_acquire) : left;
    const auto counter = feed.blockCounter.load (std::memory_order_acquire);

    // An unchanged counter means no block arrived since the last tick; after staleTicksToSilence
    // such ticks, both columns read as silence.
    if (counter == lastBlockCount)
    {
        // Counting stops at the limit: a host that stops calling the processor for hours
        // must keep reading as silence rather than wrap the count around.
        if (staleTicks < staleTicksToSilence)
            ++staleTicks;
        if (staleTicks >= staleTicksToSilence)
            left = right = OutputMeterFeed::silenceDb;
    }
    else
    {
        lastBlockCount = counter;
        staleTicks = 0;
    }

    const auto follow = [] (float incoming, float& shown)
    {
        // A non-finite level reads as silence, so neither NaN nor infinity reaches the brightness
        // math.
        if (! std::isfinite (incoming))
            incoming = OutputMeterFeed::silenceDb;
        // The shown level rises at once but falls by at most fallPerTickDb per tick. For example,
        // a drop from -6 to -30 dB shows -6 minus fallPerTickDb after one tick.
        shown = incoming >= shown ? incoming : juce::jmax (incoming, shown - fallPerTickDb);
    };
    follow (left, levelDbLeft);
    follow (right, levelDbRight);

    const auto leftChanged = updateLedBrightness (levelDbLeft, brightnessLeft);
    const auto rightChanged = updateLedBrightness (levelDbRight, brightnessRight);
    // Both columns are updated before the results are combined, so one column's change cannot skip
    // the other's update.
    return leftChanged || rightChanged;
}

float LEDBar::targetBrightness (int led, float x) const noexcept
{
    const auto threshold = thresholdsDb[led];
    // An LED is fully lit once the level reaches its own threshold; the lowest LED has no partial
    // range.
    if (x >= threshold)
        return 1.0f;
    if (led == 0)
        return 0.0f;

    const auto below = thresholdsDb[led - 1];
    if (! (x > below && x < threshold))
        return 0.0f;

    // Between the previous LED's threshold and this one, u runs from 0 to 1 and is eased by
    // smoothstep: u = 0.5 gives s = 0.5, and u = 0.25 gives s = 0.15625.
    const auto u = juce::jlimit (0.0f, 1.0f, (x - below) / juce::jmax (threshold - below, 0.001f));
    const auto s = u * u * (3.0f - 2.0f * u);
    // Below partialFloor the LED stays dark; above it, s maps linearly onto partialMin to
    // partialMax, capped at partialMax.
    if (s < partialFloor)
        return 0.0f;
    return juce::jlimit (0.0f, partialMax, (s - partialFloor) / (1.0f - partialFloor) * (partialMax - partialMin) + partialMin);
}

bool LEDBar::updateLedBrightness (float levelDb, float (&brightness)[numLeds]) const noexcept
{
    auto changed = false;
    for (int i = 0; i < numLeds; ++i)
    {
        const auto target = targetBrightness (i, levelDb);
        const auto current = brightness[i];
        // Each tick moves brightness a fraction of the way to its target, by attack when rising
        // and release when falling, and snaps to the target within snapEpsilon so it settles
        // exactly.
        auto next = current + (target - current) * (target > current ? attack : release);
        if (std::abs (next - target) < snapEpsilon)
            next = target;
        next = juce::jlimit (0.0f, 1.0f, next);
        brightness[i] = next;
        // Changes no larger than repaintEpsilon do not trigger a repaint.
        if (std::abs (next - current) > repaintEpsilon)
            changed = true;
    }
    return changed;
}

//==============================================================================
void LEDBar::layoutLeds() noexcept
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // 165 px is one column at full size: nine 17 px discs with 1.5 px between them.
    const auto scale = juce::jmin (juce::jmax (0.0f, height - 2.0f) / 165.0f, 1.0f);
    // Example: an 84 px tall bar gives scale 82 / 165 ≈ 0.497, so discs are about 8.5 px and gaps
    // about 0.75 px; from 167 px up, the scale stays 1.
    const auto disc = 17.0f * scale;
    const auto gap = 1.5f * scale;
    const auto pitch = disc + gap;

    // The two columns together span two discs and one gap, centred in the width inside a 1 px
    // margin; topY centres the nine-disc column the same way.
    const auto leftX = (juce::jmax (0.0f, width - 2.0f) - (2.0f * disc + gap)) * 0.5f + 1.0f;
    const auto rightX = leftX + disc + gap;
    const auto topY = (juce::jmax (0.0f, height - 2.0f) - (8.0f * gap + 9.0f * disc)) * 0.5f + 1.0f;

    for (int i = 0; i < numLeds; ++i)
    {
        // Index 0 is placed lowest, so the LEDs fill upward as the level rises.
        const auto y = topY + pitch * static_cast<float> (numLeds - 1 - i);
        ledBoundsLeft[i] = { leftX, y, disc, disc };
        ledBoundsRight[i] = { rightX, y, disc, disc };
    }
    layoutValid = true;
}

void LEDBar::paint (juce::Graphics& g)
{
    // Covers a paint that comes before the first resized.
    if (! layoutValid)
        layoutLeds();

    const juce::Colour unlit (unlitArgb);
    const auto paintColumn = [&] (const juce::Rectangle<float> (&bounds)[numLeds], const float (&brightness)[numLeds])
    {
        for (int i = 0; i < numLeds; ++i)
        {
            const auto& led = bounds[i];
            // Each disc is inset by 0.08 px on every side within its cell.
            const auto size = juce::jmax (0.0f, led.getWidth() - 0.16f);
            const juce::Rectangle<float> disc (led.getX() + 0.08f, led.getY() + 0.08f, size, size);
            g.setColour (unlit);
            g.fillEllipse (disc);

            // The unlit disc is always drawn; the lit colour goes over it with the brightness as
            // alpha, and a near-zero brightness skips that second fill.
            const auto b = juce::jlimit (0.0f, 1.0f, brightness[i]);
            if (b > 0.001f)
            {
                // Indices 0 to 4 use lowColour, 5 to 7 use midColour, and higher ones use
                // topColour.
                const auto lit = i <= 4 ? lowColour : (i <= 7 ? midColour : topColour);
                g.setColour (lit.withAlpha (b));
                g.fillEllipse (disc);
            }
        }
    };
    paintColumn (ledBoundsLeft, brightnessLeft);
    paintColumn (ledBoundsRight, brightnessRight);
}

float LEDBar::getBrightness (int column, int led) const noexcept
{
    // Out-of-range LED indices are clamped; any column other than 0 reads the right column.
    led = juce::jlimit (0, numLeds - 1, led);
    return column == 0 ? brightnessLeft[led] : brightnessRight[led];
}

juce::Rectangle<float> LEDBar::getLedBounds (int column, int led) const noexcept
{
    led = juce::jlimit (0, numLeds - 1, led);
    return column == 0 ? ledBoundsLeft[led] : ledBoundsRight[led];
}
