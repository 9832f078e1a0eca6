/*
 * Loads the built VST3 bundle through JUCE's hosting and checks it as a host sees it: its
 * description, its parameter list and their texts, the bus layouts it takes and audio passed
 * unchanged when bypassed or fully dry. HostedVyx loads a fresh instance in SetUp before each
 * test, and its parameter helper finds a hosted parameter by the name the host shows. The tests go
 * only through juce::AudioPluginInstance and its parameters, never through the processor's own
 * class.
 */
#include "core/Parameters.h"
#include "support/HostedPlugin.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
class HostedVyx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = vyxtest::loadBuiltVst3();
        // A fatal failure in SetUp stops gtest from running the test body, so no test uses a null
        // plugin.
        ASSERT_NE (plugin, nullptr) << "could not load " << vyxtest::builtVst3Bundle().getFullPathName();
    }

    // Looks the parameter up by its shown name, such as "Tone" or "Output HPF", not by its string
    // ID.
    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* p = vyxtest::findHostedParameter (*plugin, name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedVyx, IdentityAsTheHostSeesIt)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Vyx");
    EXPECT_EQ (description.manufacturerName, "Morvane");
    EXPECT_EQ (description.version, "1.5.0");
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_TRUE (description.category.contains ("Distortion"));
    EXPECT_FALSE (description.isInstrument);

    EXPECT_EQ (plugin->getName(), "Vyx");
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_F (HostedVyx, TwelveParametersPlusTheWrappersBypass)
{
    struct Expected { const char* id; const char* name; const char* defaultText; };
    const Expected expected[] = {
        { ParamIDs::bypassOn, "Bypass", "Off" },          { ParamIDs::inputGain, "Input", "0.00 dB" },
        { ParamIDs::outputGain, "Output", "0.00 dB" },    { ParamIDs::trafoOn, "TRAFO", "On" },
        { ParamIDs::outLowCutFreq, "Output HPF", "Off" }, { ParamIDs::outHighCutFreq, "Output LPF", "Off" },
        { ParamIDs::globalMix, "Global Mix", "100%" },   { ParamIDs::clipMode, "Limiter Mode", "SAFE" },
        { ParamIDs::tonePost, "Tone Post Tube/Tape", "Off" }, { ParamIDs::toneTilt, "Tone", "50.00%" },
        { ParamIDs::tubeMix, "TUBE", "0.00%" },          { ParamIDs::tapeMix, "TAPE", "0.00%" },
    };

    const auto& parameters = plugin->getParameters();
    // Thirteen: Vyx's twelve, in the order of the table above, then the wrapper's Bypass, which is
    // always last.
    ASSERT_EQ (parameters.size(), 13);
    for (int i = 0; i < 12; ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        // JUCE's VST3 wrapper publishes each parameter under the hash of its string ID.
        const auto vstId = (juce::uint32) juce::String (expected[i].id).hashCode() & 0x7fffffffu;
        // The mask keeps the hash in 31 bits, so the published ID is a non-negative decimal
        // string.
        EXPECT_EQ (hosted->getParameterID(), juce::String (vstId)) << expected[i].id;
        EXPECT_EQ (hosted->getName (128), juce::String (expected[i].name));
        // The default value's text checks both the default and its formatting, e.g. Tone's default
        // reads "50.00%".
        EXPECT_EQ (hosted->getText (hosted->getDefaultValue(), 128), juce::String (expected[i].defaultText)) << expected[i].name;
        EXPECT_TRUE (hosted->isAutomatable());
    }
    EXPECT_EQ (parameters[12]->getName (128), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), parameters[12]);
}

TEST_F (HostedVyx, TypedTextReachesTheParameters)
{
    struct Case { const char* name; const char* typed; const char* shown; };
    // Each typed text goes through the plug-in's own parsing and clamping: "1.5 kHz" is read as
    // 1500 Hz, "20000.5" lands past the top and shows Off, "5" is raised to the lowest 10 Hz,
    // "150" is held at 100.00% and unreadable "abc" falls to 0.00%.
    const Case cases[] = {
        { "Input", "-3.456 dB", "-3.46 dB" }, { "Output HPF", "1.5 kHz", "1500 Hz" }, { "Output HPF", "off", "Off" },
        { "Output LPF", "20000.5", "Off" },   { "Output LPF", "5", "10 Hz" },          { "Global Mix", "42.5", "42%" },
        { "Limiter Mode", "AGGRO", "AGGRO" }, { "TRAFO", "off", "Off" },               { "Tone", "abc", "0.00%" },
        { "TUBE", "150", "100.00%" },
    };
    for (const auto& c : cases)
    {
        auto& p = parameter (c.name);
        // The shown text is read back after the host set the value, so rounding shows too: -3.456
        // dB becomes "-3.46 dB".
        p.setValueNotifyingHost (p.getValueForText (c.typed));
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.shown)) << c.name << " <- " << c.typed;
    }
}

TEST_F (HostedVyx, AcceptsMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; bool expected; };
    // Only matching mono or stereo pairs are accepted; mixed or surround layouts are refused.
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::create5point1(), Set::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.expected)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (HostedVyx, BypassAndZeroMixPassAudioThroughBitForBit)
{
    // Index 0 is the plug-in's own "Bypass"; the wrapper's has the same name at the end.
    struct Case { int parameterIndex; float normalisedValue; };
    // Case {0, 1} turns Vyx's own Bypass on; case {6, 0} sets Global Mix to fully dry.
    for (const auto& c : { Case { 0, 1.0f }, Case { 6, 0.0f } })
    {
        auto* target = plugin->getParameters()[c.parameterIndex];
        SCOPED_TRACE (target->getName (128).toStdString());
        plugin->prepareToPlay (48000.0, 512);
        target->setValueNotifyingHost (c.normalisedValue);

        // The same seed for each case, so both cases get the same input.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        juce::AudioBuffer<float> input (2, 512), buffer (2, 512);
        juce::MidiBuffer midi;
        // The first blocks fade to dry (20 ms, then the mixer's own 50 ms).
        for (int block = 0; block < 16; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    input.setSample (ch, i, sample (random));
            // processBlock works in place, so the input is kept apart for the comparison.
            buffer.makeCopyOf (input);
            plugin->processBlock (buffer, midi);
            if (block < 8)
                continue;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "block " << block << " ch " << ch << " i " << i;
        }
        plugin->releaseResources();
        // Back to the default, so the next case starts with the earlier parameter no longer set.
        target->setValueNotifyingHost (target->getDefaultValue());
    }
}
} // namespace
