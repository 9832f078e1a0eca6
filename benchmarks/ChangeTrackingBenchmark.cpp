#include "core/CindervaleVYXAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// The cost of one parameter callback on the thread that sets the parameter, which may be the
// audio thread: the live slot has a baseline and the value differs from it.
void parameterChangedCallback (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    processor.takeSlotBaseline (0);

    const juce::String id = processor.trackedParameterIds[state.range (0)];
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (0.37f);
    state.SetLabel (id.toStdString());

    for (auto _ : state)
        processor.parameterChanged (id, 0.0f);

    benchmark::DoNotOptimize (processor.slotModifiedMask[0].load());
}
// inputGain (plain compare), tubeMix (stepped), outHighCutFreq (filter mapping, checked last).
BENCHMARK (parameterChangedCallback)->Arg (0)->Arg (3)->Arg (9);

// The poller's recompute of all eleven tracked parameters under the state lock.
void recomputeLiveSlot (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    processor.takeSlotBaseline (0);
    processor.valueTreeState.getParameter (ParamIDs::toneTilt)->setValueNotifyingHost (0.8f);

    for (auto _ : state)
        processor.recomputeSlotDirty (0);

    benchmark::DoNotOptimize (processor.slotModifiedMask[0].load());
}
BENCHMARK (recomputeLiveSlot);
} // namespace
