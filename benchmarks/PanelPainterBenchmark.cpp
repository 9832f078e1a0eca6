#include "ui/PanelPainter.h"

#include <benchmark/benchmark.h>

namespace
{
// A repaint of a panel of the editor's size (the advanced panel, 240 x 296) once its shadows are
// cached: two image draws, the gradient fill, the two bands and the outline.
void repaintCachedPanel (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 260, 320, true);
    juce::Graphics g (image);
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    paintPanel (g, { 10, 10, 240, 296 }, style);

    for (auto _ : state)
        paintPanel (g, { 10, 10, 240, 296 }, style);
}
BENCHMARK (repaintCachedPanel);

// Rendering one shadow image (fill and StackBlur), which happens once per size for the life of
// the process; the cost follows the pixel count, not the blur radius.
void renderPanelShadow (benchmark::State& state)
{
    const auto blur = (int) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (renderShadowImage (240, 296, 12.0f, juce::Colours::black.withAlpha (0.48f), blur));
    const auto margin = 2 * blur + 6;
    state.SetLabel (std::to_string ((240 + 2 * margin) * (296 + 2 * margin)) + " px");
}
BENCHMARK (renderPanelShadow)->Arg (8)->Arg (32)->Arg (52)->Unit (benchmark::kMillisecond);
} // namespace
