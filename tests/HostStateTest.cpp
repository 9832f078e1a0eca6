#include "support/HostedPlugin.h"
#include "support/SlotState.h"

#include <gtest/gtest.h>

namespace
{
// JUCE's VST3 hosting keeps a plug-in's state as "VST3PluginState" XML whose "IComponent" text
// is the plug-in's own blob (followed by data of JUCE's wrapper).
juce::MemoryBlock hostStateHolding (const juce::MemoryBlock& pluginBlob)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlob.toBase64Encoding());
    return vyxtest::binaryOf (state);
}

juce::MemoryBlock pluginBlobIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = vyxtest::xmlOf (hostState))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    // Only the first part is ours: JUCE's binary XML, whose header tells its length.
    if (component.getSize() < 9)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    return { component.getData(), juce::jmin (component.getSize(), (size_t) length + 9) };
}

// A loaded plug-in without an open window runs its message thread of its own, so its poller
// settles the slots' modified state beside the test: the state is read once two readings a few
// ticks apart agree.
juce::MemoryBlock settledStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock previous, current;
    plugin.getStateInformation (previous);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        juce::Thread::sleep (50);
        current.reset();
        plugin.getStateInformation (current);
        if (current == previous)
            break;
        previous = current;
    }
    return current;
}

std::vector<float> hostedValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

TEST (HostedState, MovesBetweenTwoLoadedInstancesWithBothSlots)
{
    // Slots that no host parameter can set up: A and B with their own settings, B live.
    CindervaleVYXAudioProcessor reference;
    reference.takeSlotBaseline (0);
    vyxtest::setPlain (reference, ParamIDs::inputGain, 6.0f);
    vyxtest::setPlain (reference, ParamIDs::tubeMix, 25.0f);
    reference.setSlotPresetName (0, "User/Warm");
    reference.switchToSlotB();
    vyxtest::setPlain (reference, ParamIDs::tapeMix, 70.0f);
    vyxtest::setPlain (reference, ParamIDs::outLowCutFreq, 120.0f);
    reference.takeSlotBaseline (1);
    reference.setSlotPresetName (1, "User/Tape");
    reference.uiShortcutsEnabled = false;

    auto first = vyxtest::loadBuiltVst3();
    auto second = vyxtest::loadBuiltVst3();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto initial = hostStateHolding (vyxtest::stateOf (reference));
    first->setStateInformation (initial.getData(), (int) initial.getSize());

    // The host changes parameters of the live slot B, then moves the state over.
    auto* tone = vyxtest::findHostedParameter (*first, "Tone");
    auto* bypass = vyxtest::findHostedParameter (*first, "Bypass");
    ASSERT_NE (tone, nullptr);
    ASSERT_NE (bypass, nullptr);
    tone->setValueNotifyingHost (tone->getValueForText ("80"));
    bypass->setValueNotifyingHost (1.0f);

    const auto firstState = settledStateOf (*first);
    second->setStateInformation (firstState.getData(), (int) firstState.getSize());
    const auto secondState = settledStateOf (*second);

    EXPECT_EQ (hostedValues (*second), hostedValues (*first));
    const auto firstBlob = pluginBlobIn (firstState), secondBlob = pluginBlobIn (secondState);
    ASSERT_FALSE (secondBlob.isEmpty());
    EXPECT_TRUE (vyxtest::sameBytes (secondBlob, firstBlob)) << "the second instance saves exactly what it was given";

    // What arrived, read back by a processor of our own.
    CindervaleVYXAudioProcessor arrived;
    vyxtest::restore (arrived, secondBlob);
    EXPECT_FALSE (arrived.isStateA.load());
    EXPECT_FALSE (arrived.uiShortcutsEnabled.load());
    EXPECT_EQ (arrived.getSlotPresetName (0), "User/Warm");
    EXPECT_EQ (arrived.getSlotPresetName (1), "User/Tape");
    EXPECT_FLOAT_EQ (vyxtest::plainValue (arrived, ParamIDs::toneTilt), 80.0f);
    EXPECT_FLOAT_EQ (vyxtest::plainValue (arrived, ParamIDs::tapeMix), 70.0f);
    EXPECT_FLOAT_EQ (vyxtest::plainValue (arrived, ParamIDs::bypassOn), 1.0f);
    EXPECT_TRUE (arrived.slotDirty[1].load()) << "the host's change of Tone marked the live slot modified";
    EXPECT_TRUE (arrived.slotDirty[0].load());
    for (int slot = 0; slot < 2; ++slot)
    {
        std::vector<float> expected, actual;
        reference.getSlotBaseline (slot, expected);
        arrived.getSlotBaseline (slot, actual);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1e-9) << "slot " << slot << " index " << i;
    }

    arrived.switchToSlotA();
    reference.switchToSlotA();
    vyxtest::setPlain (reference, ParamIDs::bypassOn, 1.0f);
    EXPECT_EQ (vyxtest::plainValues (arrived), vyxtest::plainValues (reference));
}
} // namespace
