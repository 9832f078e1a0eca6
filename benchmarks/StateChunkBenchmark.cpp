#include "core/CindervaleVYXAudioProcessor.h"
#include "core/SafeXml.h"

#include <benchmark/benchmark.h>

namespace
{
void setPlain (CindervaleVYXAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A processor with both slots filled with different settings, as after some A/B work, and the
// state it saves.
struct FilledProcessor
{
    FilledProcessor()
    {
        setPlain (processor, ParamIDs::inputGain, 4.0f);
        processor.switchToSlotB();
        setPlain (processor, ParamIDs::tubeMix, 60.0f);
        setPlain (processor, ParamIDs::outLowCutFreq, 150.0f);
        processor.getStateInformation (blob);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CindervaleVYXAudioProcessor processor;
    juce::MemoryBlock blob;
};

// What a host's project save costs: the live slot captured, both slots encoded.
void saveState (benchmark::State& state)
{
    FilledProcessor filled;
    for (auto _ : state)
        filled.processor.getStateInformation (filled.blob);

    state.counters["bytes"] = (double) filled.blob.getSize();
}
BENCHMARK (saveState);

// A project load: decoding, checking and normalising both slots, then applying the live one.
void restoreState (benchmark::State& state)
{
    FilledProcessor filled;
    for (auto _ : state)
        filled.processor.setStateInformation (filled.blob.getData(), (int) filled.blob.getSize());
}
BENCHMARK (restoreState);

// The checks that keep JUCE's readers safe, on their own, for a state blob.
void readStateBlob (benchmark::State& state)
{
    FilledProcessor filled;
    const auto& blob = filled.blob;
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            benchmark::DoNotOptimize (juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()));
        else
            benchmark::DoNotOptimize (readBinaryXml (blob.getData(), blob.getSize()));
    }
    state.SetLabel (state.range (0) == 0 ? "JUCE getXmlFromBinary" : "readBinaryXml");
}
BENCHMARK (readStateBlob)->Arg (0)->Arg (1);

// One A/B switch and back, as the editor's slot button does it.
void switchSlots (benchmark::State& state)
{
    FilledProcessor filled;
    for (auto _ : state)
    {
        filled.processor.switchToSlotA();
        filled.processor.switchToSlotB();
    }
}
BENCHMARK (switchSlots);
} // namespace
