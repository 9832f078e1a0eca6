#include "support/HostedPlugin.h"
#include "support/SlotState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

// Vyx has no bypass parameter of its own in JUCE's sense, so JUCE's wrapper adds one for the host
// and keeps its value in the trailer it puts after the plug-in's state. A session saved with that
// Bypass on opens bypassed in a fresh instance, with the plug-in's own values beside it.
TEST (HostedState, TheWrappersBypassComesBackWithTheSession)
{
    auto saving = vyxtest::loadBuiltVst3();
    auto opening = vyxtest::loadBuiltVst3();
    ASSERT_NE (saving, nullptr);
    ASSERT_NE (opening, nullptr);
    auto* savedBypass = saving->getBypassParameter();
    auto* openedBypass = opening->getBypassParameter();
    ASSERT_NE (savedBypass, nullptr) << "the wrapper offers the host no Bypass";
    ASSERT_NE (openedBypass, nullptr);
    ASSERT_LT (openedBypass->getValue(), 0.5f);

    savedBypass->setValueNotifyingHost (1.0f);
    auto* tube = vyxtest::findHostedParameter (*saving, "TUBE");
    ASSERT_NE (tube, nullptr);
    tube->setValueNotifyingHost (0.4f);
    const auto session = settledStateOf (*saving);

    opening->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_GE (openedBypass->getValue(), 0.5f) << "the wrapper's Bypass, kept in the session's trailer, was not restored";
    EXPECT_EQ (hostedValues (*opening), hostedValues (*saving));
}

// What the host keeps for the plug-in's component: the plug-in's blob, then the trailer of JUCE's
// wrapper: a zero word, the wrapper's private data, the length of that data in 8 bytes
// (little-endian) and the marker "JUCEPrivateData".
constexpr size_t trailerMarkerSize = 15, trailerWordSize = 8;

juce::MemoryBlock componentStateIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = vyxtest::xmlOf (hostState))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = vyxtest::xmlOf (hostState);
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());
    return vyxtest::binaryOf (*xml);
}

size_t trailerLengthOffset (const juce::MemoryBlock& component)
{
    return component.getSize() - trailerMarkerSize - trailerWordSize;
}

juce::uint64 trailerLength (const juce::MemoryBlock& component)
{
    return juce::ByteOrder::littleEndianInt64 (juce::addBytesToPointer (component.getData(), trailerLengthOffset (component)));
}

struct DamagedTrailer
{
    juce::String what;
    juce::MemoryBlock component;
    // Only the length is damaged and it cannot be right: the plug-in's own state is whole.
    bool pluginStateWhole;
};

// Damaged trailers of a real component state: lengths that point outside it or just beside the
// private data, and trailers that lost their parts. The random lengths come from a fixed seed.
std::vector<DamagedTrailer> damagedTrailers (const juce::MemoryBlock& component)
{
    const auto size = (juce::uint64) component.getSize();
    const auto length = trailerLength (component);
    const auto trailerSize = trailerMarkerSize + 2 * trailerWordSize;
    std::vector<DamagedTrailer> cases;

    const auto withLength = [&] (const juce::String& what, juce::uint64 damaged) {
        auto blob = component;
        juce::uint64 stored = juce::ByteOrder::swapIfBigEndian (damaged);
        blob.copyFrom (&stored, (int) trailerLengthOffset (blob), sizeof (stored));
        const bool fits = size >= trailerSize && damaged <= size - trailerSize;
        cases.push_back ({ what + " (" + juce::String::toHexString ((juce::int64) damaged) + ")", blob, ! fits });
    };
    withLength ("the largest signed length", 0x7fffffffffffffffull);
    withLength ("length -1", ~0ull);
    withLength ("length 2^63", 1ull << 63);
    withLength ("the length negated", 0 - length);
    withLength ("the length with its high word set", length | (1ull << 32));
    withLength ("the length of the whole state", size);
    withLength ("a length up to the marker", size - trailerMarkerSize - trailerWordSize);
    withLength ("a length one past what fits", size - trailerSize + 1);
    withLength ("a length that just fits", size - trailerSize);
    withLength ("the length one short", length - 1);
    withLength ("the length one over", length + 1);
    withLength ("length 0", 0);
    std::mt19937_64 random (34);
    for (int i = 0; i < 12; ++i)
        withLength ("a random length", random());
    for (int i = 0; i < 12; ++i)
        withLength ("a length a little past the state", size + random() % 64);

    const auto part = [&component] (size_t from, size_t to) {
        return juce::MemoryBlock (juce::addBytesToPointer (component.getData(), from), to - from);
    };
    const auto lengthAt = trailerLengthOffset (component);
    const auto privateDataAt = lengthAt - (size_t) length;
    const auto zeroWordAt = privateDataAt - trailerWordSize;
    const auto joined = [] (juce::MemoryBlock a, const juce::MemoryBlock& b) {
        a.append (b.getData(), b.getSize());
        return a;
    };
    cases.push_back ({ "the length and the marker alone", part (lengthAt, (size_t) size), false });
    cases.push_back ({ "the trailer alone", part (zeroWordAt, (size_t) size), false });
    cases.push_back ({ "the state without the private data", joined (part (0, privateDataAt), part (lengthAt, (size_t) size)), false });
    cases.push_back ({ "the state without the zero word", joined (part (0, zeroWordAt), part (privateDataAt, (size_t) size)), false });
    return cases;
}

// A damaged project: whatever the trailer's length says, the host carries on, the instance is
// left with every parameter finite and in range and goes on processing audio. A length that
// cannot be right is not trusted, so the plug-in's own state, which is whole, is restored.
TEST (HostedState, DamagedWrapperTrailersRestoreWithoutACrash)
{
    auto plugin = vyxtest::loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    const auto untouched = settledStateOf (*plugin);
    const char* const names[] = { "TUBE", "TAPE", "Tone", "Input" };
    const float values[] = { 0.3f, 0.6f, 0.8f, 0.7f };
    for (size_t i = 0; i < std::size (names); ++i)
    {
        auto* parameter = vyxtest::findHostedParameter (*plugin, names[i]);
        ASSERT_NE (parameter, nullptr) << names[i];
        parameter->setValueNotifyingHost (values[i]);
    }
    const auto saved = settledStateOf (*plugin);
    const auto savedValues = hostedValues (*plugin);
    const auto component = componentStateIn (saved);
    ASSERT_GT (component.getSize(), trailerMarkerSize + 2 * trailerWordSize);
    ASSERT_EQ (std::memcmp (juce::addBytesToPointer (component.getData(), component.getSize() - trailerMarkerSize), "JUCEPrivateData",
                            trailerMarkerSize), 0)
        << "the wrapper no longer ends the state with its trailer";
    ASSERT_LT (trailerLength (component), component.getSize());

    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (const auto& damaged : damagedTrailers (component))
    {
        SCOPED_TRACE (damaged.what.toStdString());
        plugin->setStateInformation (untouched.getData(), (int) untouched.getSize());
        ASSERT_NE (hostedValues (*plugin), savedValues);

        const auto hostState = withComponentState (saved, damaged.component);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

        const auto restored = hostedValues (*plugin);
        for (size_t i = 0; i < restored.size(); ++i)
            ASSERT_TRUE (std::isfinite (restored[i]) && restored[i] >= 0.0f && restored[i] <= 1.0f)
                << "parameter " << i << " is " << restored[i];
        if (damaged.pluginStateWhole)
        {
            for (size_t i = 0; i < 12; ++i)
                EXPECT_FLOAT_EQ (restored[i], savedValues[i]) << "parameter " << i << ": the plug-in's own state was not restored";
        }

        for (int block = 0; block < 4; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.5f * sample (random));
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " channel " << ch;
        }
    }
    plugin->releaseResources();
}
} // namespace
