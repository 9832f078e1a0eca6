#include "ui/EmbeddedDialogHost.h"
#include "ui/ModalTransitionHost.h"
#include "ui/MorDialogs.h"
#include "ui/UiClock.h"

#include <benchmark/benchmark.h>

// The cost of the in-window dialogs on the message thread: showing one (content, layout and
// host) and closing it, one frame of a dialog over the 752 x 384 window during a fade, and a
// message label repainted without any layout work.
namespace
{
struct Window : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2du)); }

    ~Window() override
    {
        for (int i = getNumChildComponents(); --i >= 0;)
            if (auto* host = dynamic_cast<Morvane::ui::ModalTransitionHost*> (getChildComponent (i)))
                delete host;
    }
};

const juce::String message ("A preset named \"Warm Tape\" already exists. Do you want to replace it?");

void BM_ConfirmDialog_ShowAndClose (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::uint32 now = 1000;
    const MorUI::ScopedTestClock clock ([&] { return now; });
    Window window;
    window.setSize (752, 384);

    for (auto _ : state)
    {
        MorDialog::showConfirmDialog (&window, "Overwrite Preset", message, "Overwrite", "Cancel", {});
        auto* host = dynamic_cast<MorDialog::EmbeddedDialogHost*> (window.getChildComponent (window.getNumChildComponents() - 1));
        host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        now += 250;
        host->timerCallback(); // the last fade step deletes the host
    }
}
BENCHMARK (BM_ConfirmDialog_ShowAndClose)->Unit (benchmark::kMicrosecond);

// One repaint of the whole window with a name dialog half-way into its fade-in, into a software image.
void BM_NameDialog_FadeFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::uint32 now = 1000;
    const MorUI::ScopedTestClock clock ([&] { return now; });
    Window window;
    window.setSize (752, 384);
    MorDialog::showPresetNameDialog (&window, "Save Preset", "Enter a name for your preset.", "Warm Tape", {});
    auto* host = dynamic_cast<Morvane::ui::ModalTransitionHost*> (window.getChildComponent (0));
    now += 125;
    host->timerCallback();
    host->stopTimer();

    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        window.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_NameDialog_FadeFrame)->Unit (benchmark::kMicrosecond);

// Painting draws the stored layout; the text is laid out only when size, text or colour change.
void BM_MessageLabel_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Morvane::ui::ModalMessageLabel label;
    label.setText (juce::String::repeatedString (message, 4), juce::dontSendNotification);
    label.setSize (452, 120);
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        label.paint (g);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_MessageLabel_Paint)->Unit (benchmark::kMicrosecond);

void BM_MessageLabel_IdealHeight (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Morvane::ui::ModalMessageLabel label;
    label.setText (message, juce::dontSendNotification);
    for (auto _ : state)
        benchmark::DoNotOptimize (label.getIdealHeight (452));
}
BENCHMARK (BM_MessageLabel_IdealHeight)->Unit (benchmark::kMicrosecond);
} // namespace
