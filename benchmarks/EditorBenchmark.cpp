#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <thread>
#include <sys/resource.h>

// Last: Xlib's macros would clash with JUCE's headers.
#include "tests/support/WindowManagerAtoms.h"

// The plug-in window's cost: opening it (construction, the first layout and the first full
// paint), the CPU its timers take while it stands open and idle, and the memory that 100
// openings and closings leave behind.
namespace
{
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint (CindervaleVYXAudioProcessor& processor, juce::Image& canvas)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);
    juce::Graphics g (canvas);
    editor->paintEntireComponent (g, true);
    return editor;
}

// Construction, the window shown on the desktop and its first paint, done at once through the
// peer (as the host's first expose would).
void BM_Editor_OpenShowAndFirstPaint (benchmark::State& state)
{
    const vyxtest::WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
        state.PauseTiming();
        editor->removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_Editor_OpenShowAndFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (20);

// The same without a display: construction and one full paint into an image.
void BM_Editor_OpenAndFirstPaintOffscreen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 752, 384, true);
    for (auto _ : state)
    {
        auto editor = openAndPaint (processor, canvas);
        benchmark::DoNotOptimize (canvas.getPixelData());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_Editor_OpenAndFirstPaintOffscreen)->Unit (benchmark::kMillisecond)->Iterations (20);

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
}

// Share of one core the whole process uses while the message loop runs for the time given,
// blocking between messages as a host's loop does (JUCE's runDispatchLoopUntil polls instead).
double cpuShareWhileIdle (int milliseconds)
{
    const auto cpuStart = processCpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    std::thread stopper ([milliseconds] {
        juce::Thread::sleep (milliseconds);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    stopper.join();
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;
    return (processCpuSeconds() - cpuStart) / wall;
}

// Share of one core over 3 s with the processor, its window (or an empty JUCE window of the same
// size, for what JUCE's own window costs on this X server) on the desktop and everything at rest.
double idleShare (CindervaleVYXAudioProcessor& processor, bool realEditor)
{
    std::unique_ptr<juce::Component> window;
    if (realEditor)
        window.reset (processor.createEditor());
    else
        window = std::make_unique<juce::Component>();
    window->setSize (752, 384);
    window->setVisible (true);
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    // The first paint, then the peer's repaint timer stops after 3 s without repaints.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);
    const auto share = cpuShareWhileIdle (3000);
    window->removeFromDesktop();
    return share;
}

// The window open and idle: the editor's poller and the meter tick at 16 ms and repaint nothing.
// Reported beside the processor alone and beside an empty window, over 3 s each.
void BM_Editor_IdleCpu (benchmark::State& state)
{
    const vyxtest::WindowManagerAtoms atoms;
    double withEditor = 0.0, withEmptyWindow = 0.0, processorAlone = 0.0;
    for (auto _ : state)
    {
        {
            const juce::ScopedJuceInitialiser_GUI juceRuntime;
            CindervaleVYXAudioProcessor processor;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            processorAlone = cpuShareWhileIdle (3000);
        }
        {
            const juce::ScopedJuceInitialiser_GUI juceRuntime;
            CindervaleVYXAudioProcessor processor;
            withEmptyWindow = idleShare (processor, false);
        }
        {
            const juce::ScopedJuceInitialiser_GUI juceRuntime;
            CindervaleVYXAudioProcessor processor;
            withEditor = idleShare (processor, true);
        }
    }
    state.counters["cpu_percent_with_editor"] = withEditor * 100.0;
    state.counters["cpu_percent_empty_window"] = withEmptyWindow * 100.0;
    state.counters["cpu_percent_processor_alone"] = processorAlone * 100.0;
}
BENCHMARK (BM_Editor_IdleCpu)->Unit (benchmark::kMillisecond)->Iterations (1);

// Bytes the heap holds after 100 openings and closings, against the count after 100 warm-up
// openings: the typefaces, the pictures and the panel shadows are made once per process, and
// JUCE's glyph cache grows over the first hundred or so paints before it settles.
void BM_Editor_LiveHeapGrowthOver100Openings (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 752, 384, true);
    const auto cycle = [&] {
        auto editor = openAndPaint (processor, canvas);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };

    double growth = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
            cycle();
        const auto before = mallinfo2().uordblks;
        for (int i = 0; i < 100; ++i)
            cycle();
        growth = (double) mallinfo2().uordblks - (double) before;
    }
    state.counters["live_heap_growth_bytes"] = growth;
}
BENCHMARK (BM_Editor_LiveHeapGrowthOver100Openings)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
