/*
 * Each benchmark builds a widget under its own GUI initialiser and gives it the size it has in the
 * window. The LEDBar runs are driven by hand: the test writes the OutputMeterFeed and calls
 * updateFromFeed, or feeds it a fixed level and then paints. The other widgets are handed straight
 * to paintOnce, which repeats one full paint into the same image on every iteration.
 */
#include "ui/BarButton.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"
#include "ui/LEDBar.h"

#include <benchmark/benchmark.h>

// The cost of the widgets on the message thread: 1,000 meter ticks (16 s of a running meter)
// and one paint of each widget at its size in the window, into a software image.
namespace
{
void paintOnce (benchmark::State& state, juce::Component& component)
{
    // The image is made and cleared once, outside the timed loop, so only the painting is
    // measured; successive paints draw over the previous one without clearing.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    for (auto _ : state)
    {
        // A fresh Graphics each iteration, so clipping and transform state from one paint never
        // carries into the next.
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        // Touching the pixel data keeps the compiler from discarding the paint as unused work.
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

// A feed that moves like music: a new block per tick, a level that wanders over the scale.
void BM_LEDBar_1000Ticks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    OutputMeterFeed feed;
    LEDBar bar (feed, 2);
    // The timer is stopped so only the loop below calls updateFromFeed, and the count of true
    // results is not disturbed by timer ticks.
    bar.stopTimer();
    bar.setSize (48, 272);

    float phase = 0.0f;
    int repaints = 0;
    for (auto _ : state)
    {
        for (int tick = 0; tick < 1000; ++tick)
        {
            // At 0.05 radians per tick, 1,000 ticks cover 50 radians, about eight cycles, with
            // each channel swinging between -58 and -2 dB, the two a quarter cycle apart.
            phase += 0.05f;
            feed.levelDb[0].store (-30.0f + 28.0f * std::sin (phase), std::memory_order_relaxed);
            feed.levelDb[1].store (-30.0f + 28.0f * std::cos (phase), std::memory_order_relaxed);
            // The counter goes up after both levels are stored, with release ordering, so a reader
            // that sees the new count also sees those levels.
            feed.blockCounter.fetch_add (1, std::memory_order_release);
            repaints += bar.updateFromFeed() ? 1 : 0;
        }
    }
    // Each iteration runs 1,000 ticks, so the total of true results divided by the iterations
    // gives the count per 1,000 ticks.
    state.counters["repaints_per_1000"] = benchmark::Counter ((double) repaints / (double) state.iterations());
}
BENCHMARK (BM_LEDBar_1000Ticks)->Unit (benchmark::kMicrosecond);

void BM_LEDBar_1000SilentTicks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    OutputMeterFeed feed;
    LEDBar bar (feed, 2);
    bar.stopTimer();
    bar.setSize (48, 272);
    // The block counter never moves here, so every tick finds no new block and this measures the
    // idle path.
    for (auto _ : state)
        for (int tick = 0; tick < 1000; ++tick)
            benchmark::DoNotOptimize (bar.updateFromFeed());
}
BENCHMARK (BM_LEDBar_1000SilentTicks)->Unit (benchmark::kMicrosecond);

void BM_LEDBar_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    OutputMeterFeed feed;
    LEDBar bar (feed, 2);
    bar.stopTimer();
    bar.setSize (48, 272);
    // Sixty blocks at fixed levels before painting, so the bar is drawn after being fed rather
    // than in its starting state.
    for (int i = 0; i < 60; ++i)
    {
        feed.levelDb[0].store (-9.5f);
        feed.levelDb[1].store (-2.0f);
        feed.blockCounter.fetch_add (1);
        bar.updateFromFeed();
    }
    paintOnce (state, bar);
}
BENCHMARK (BM_LEDBar_Paint)->Unit (benchmark::kMicrosecond);

enum class Style { palette, menuItem, plain };

void BM_BarButton_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The benchmark argument is the enum's position: 0 palette, 1 menuItem, 2 plain, and plain
    // calls neither style setter.
    const auto style = static_cast<Style> (state.range (0));
    BarButton button ("SHORTCUTS", juce::Font (15.0f));
    button.setButtonText ("SHORTCUTS");
    button.setSize (104, 30);
    if (style == Style::palette)
        button.setPaletteStyle();
    else if (style == Style::menuItem)
        button.setMenuItemStyle();
    button.setOutlineVisible (true);
    paintOnce (state, button);
}
BENCHMARK (BM_BarButton_Paint)->Arg ((int) Style::palette)->Arg ((int) Style::menuItem)->Arg ((int) Style::plain)
    ->ArgName ("style")->Unit (benchmark::kMicrosecond);

void BM_EphemeralOverlay_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    EphemeralOverlay overlay;
    overlay.setBounds (0, 0, 752, 320);
    overlay.setFillColour (juce::Colours::black);
    overlay.setCornerRadius (0.0f);
    paintOnce (state, overlay);
}
BENCHMARK (BM_EphemeralOverlay_Paint)->Unit (benchmark::kMicrosecond);

// After the first paint the panel's two shadow images come from the cache.
void BM_InfoPanel_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    InfoPanel panel;
    panel.setSize (240, 288);
    paintOnce (state, panel);
}
BENCHMARK (BM_InfoPanel_Paint)->Unit (benchmark::kMicrosecond);
} // namespace
