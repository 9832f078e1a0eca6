#include "support/SlotState.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// libFuzzer target for the plug-in state: every input goes into setStateInformation of a
// processor that holds a known state. Besides the sanitizers' findings, an input that changes
// the state must have been restored completely, with nothing out of range and no NaN left.
// Run by scripts/fuzz.sh; set VYX_FUZZ_SEEDS to a folder to have valid states written there.

namespace
{
struct FuzzHost
{
    FuzzHost()
    {
        vyxtest::configureBothSlots (processor);
        base = vyxtest::stateOf (processor);
    }

    void writeSeeds (const juce::File& folder)
    {
        folder.createDirectory();
        folder.getChildFile ("both-slots").replaceWithData (base.getData(), base.getSize());

        processor.switchToSlotA();
        const auto liveA = vyxtest::stateOf (processor);
        folder.getChildFile ("a-live").replaceWithData (liveA.getData(), liveA.getSize());

        const auto oldSlot = vyxtest::binaryOf ("<VYXParamsV3_RESET><PARAM id=\"outLowCutFreq\" value=\"10\"/>"
                                                "<PARAM id=\"bypassOn\" value=\"1\"/></VYXParamsV3_RESET>");
        juce::XmlElement minimal ("VYXStateV3_RESET");
        minimal.createNewChildElement ("STATE_A")->addTextElement (oldSlot.toBase64Encoding());
        const auto blob = vyxtest::binaryOf (minimal);
        folder.getChildFile ("one-old-slot").replaceWithData (blob.getData(), blob.getSize());
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    CindervaleVYXAudioProcessor processor;
    juce::MemoryBlock base;
};

FuzzHost& host()
{
    static FuzzHost instance;
    return instance;
}

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto* seeds = std::getenv ("VYX_FUZZ_SEEDS"))
        host().writeSeeds (juce::File (seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = host().processor;
    vyxtest::restore (processor, host().base);
    const vyxtest::SlotStateFingerprint before (processor);

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    const vyxtest::SlotStateFingerprint after (processor);
    if (after == before)
        return 0;

    for (auto value : after.parameters)
        check (std::isfinite (value));
    for (int slot = 0; slot < 2; ++slot)
    {
        check (after.hasBaseline[slot]);
        for (auto value : after.baselines[slot])
            check (value >= 0.0f && value <= 1.0f);
        const auto tree = vyxtest::treeOf (after.snapshots[slot]);
        check (tree.hasType ("VYXParamsV3_RESET") && tree.getNumChildren() == 11);
        for (const auto& param : tree)
            check (std::isfinite ((double) param.getProperty ("value")));
    }
    check (after.inactiveSlotSeeded && processor.ignoreChangesUntilMs.load() == 0);
    return 0;
}
