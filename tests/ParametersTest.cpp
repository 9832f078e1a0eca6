/*
 * Table-driven checks of parameter text handling and ranges: a loose number reader that allows one
 * unit, the value-to-text and text-to-value converters, and the output filters' normalised ranges
 * with their off zones. The cutoff and snap helpers are covered too, along with the processor's
 * parameter layout and defaults. Each row pairs an input with its exact expected result, so
 * changing a rounding rule or boundary means editing these tables.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
struct TextCase
{
    const char* text;
    float expected;
};

TEST (ParseLooseNumber, ReadsNumbersWithOneOptionalUnit)
{
    // One optional unit may follow the number, with kHz scaling by 1000. Any failure returns 0,
    // which covers exponents, commas, doubled signs or units, and trailing signs.
    const TextCase cases[] = {
        { "  -3.5 dB  ", -3.5f }, { "12db", 12.0f },  { "1.5 kHz", 1500.0f }, { "1000 kHz", 0.0f }, // 1e+06 fails the scan
        { "50 %", 50.0f },        { "2x", 2.0f },     { "5 ms", 5.0f },       { "2 sec", 2.0f },
        { "+6", 6.0f },           { ".5", 0.5f },     { "5.", 5.0f },         { "440 Hz", 440.0f },
        { "1,5", 0.0f },          { "1e3", 0.0f },    { "--5", 0.0f },        { "-", 0.0f },
        { ".", 0.0f },            { "abc", 0.0f },    { "", 0.0f },           { "12 dB dB", 0.0f },
        { "5%%", 0.0f },          { "1.2.3", 0.0f },  { "5-", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseLooseNumber (c.text), c.expected) << "text: '" << c.text << "'";
}

TEST (ParameterText, ValueToTextRules)
{
    struct Case
    {
        juce::String (*toText) (float, int);
        float value;
        const char* expected;
    };
    // Gain text uses two decimals and never shows a negative zero, so -0.004 and -0.005 both read
    // 0.00 dB. Whole percents round halves to even (42.5 to 42, 43.5 to 44). The high-pass reads
    // Off below 9.5 Hz, and the low-pass reads Off from 20000.5 Hz.
    const Case cases[] = {
        { gainToText, -3.456f, "-3.46 dB" }, { gainToText, -0.004f, "0.00 dB" }, { gainToText, -0.005f, "0.00 dB" },
        { gainToText, -0.006f, "-0.01 dB" }, { gainToText, 1.005f, "1.00 dB" },  { gainToText, 0.0f, "0.00 dB" },
        { gainToText, 24.0f, "24.00 dB" },   { percentToText, 50.0f, "50.00%" }, { percentToText, -0.001f, "0.00%" },
        { wholePercentToText, 100.0f, "100%" }, { wholePercentToText, 42.5f, "42%" }, { wholePercentToText, 43.5f, "44%" },
        { hpfToText, 9.4f, "Off" },          { hpfToText, 9.5f, "10 Hz" },       { hpfToText, 10.5f, "10 Hz" },
        { hpfToText, 200.0f, "200 Hz" },     { lpfToText, 20000.4f, "20000 Hz" }, { lpfToText, 20000.5f, "Off" },
        { lpfToText, 20001.0f, "Off" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value, 0), juce::String (c.expected)) << "value " << c.value;

    EXPECT_EQ (onOffToText (true, 0), "On");
    EXPECT_EQ (onOffToText (false, 0), "Off");
}

TEST (ParameterText, TextToValueRules)
{
    struct Case
    {
        float (*fromText) (const juce::String&);
        const char* text;
        float expected;
    };
    // "off" is matched regardless of case and surrounding spaces. Unreadable high-pass text gives
    // 0, which is off, while unreadable low-pass text gives 10, the bottom of its range. Otherwise
    // each filter snaps as its value-to-text rule does.
    const Case cases[] = {
        { textToHpf, "off", 0.0f },        { textToHpf, "  OFF ", 0.0f },     { textToHpf, "9.4", 0.0f },
        { textToHpf, "9.5", 10.0f },       { textToHpf, "25000", 20000.0f },  { textToHpf, "abc", 0.0f },
        { textToHpf, "1.2 kHz", 1200.0f }, { textToLpf, "Off", 20001.0f },    { textToLpf, "20000.4", 20000.0f },
        { textToLpf, "20000.5", 20001.0f }, { textToLpf, "5", 10.0f },        { textToLpf, "abc", 10.0f },
        { textToPercent, "150", 100.0f },  { textToPercent, "-3", 0.0f },     { textToPercent, "42 %", 42.0f },
        { textToGain, "-30 dB", -30.0f },  // the parameter's range clamps it
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.fromText (c.text), c.expected) << "text: '" << c.text << "'";

    // Only these forms read as on; "yes", "0", "01" and empty text read as off.
    for (auto text : { "TRUE", "  on ", "1" })
        EXPECT_TRUE (textToOnOff (text)) << text;
    for (auto text : { "yes", "0", "01", "" })
        EXPECT_FALSE (textToOnOff (text)) << text;
}

TEST (OutputFilterRanges, MapBothWaysWithOffZones)
{
    const auto hpf = makeHpfRange();
    const auto lpf = makeLpfRange();

    struct Case { float normalised; float hz; float tolerance; };
    // High-pass: normalised values below 0.02 give 0 (off), 0.02 gives 10 Hz and 1 gives 20000 Hz.
    // Mapping 9.4 Hz back gives 0.
    const Case hpfForward[] = { { 0.0199f, 0.0f, 0.0f }, { 0.02f, 10.0f, 0.01f }, { 0.265f, 105.0f, 0.5f },
                                { 0.51f, 200.0f, 0.5f }, { 0.755f, 2000.0f, 1.0f }, { 1.0f, 20000.0f, 0.5f } };
    for (const auto& c : hpfForward)
        EXPECT_NEAR (hpf.convertFrom0to1 (c.normalised), c.hz, c.tolerance) << "hpf n=" << c.normalised;

    const Case hpfBack[] = { { 0.02f, 10.0f, 1e-6f }, { 0.265f, 105.0f, 0.001f }, { 0.51f, 200.0f, 1e-5f },
                             { 0.755f, 2000.0f, 1e-5f }, { 1.0f, 20000.0f, 1e-6f }, { 0.0f, 9.4f, 0.0f } };
    for (const auto& c : hpfBack)
        EXPECT_NEAR (hpf.convertTo0to1 (c.hz), c.normalised, c.tolerance) << "hpf hz=" << c.hz;

    // Low-pass: 0 gives 10 Hz and 0.98 gives 20000 Hz. Anything above 0.98 gives the off value
    // 20001, which maps back to 1.
    const Case lpfForward[] = { { 0.0f, 10.0f, 0.01f }, { 0.245f, 1005.0f, 0.01f }, { 0.49f, 2000.0f, 0.5f },
                                { 0.735f, 6325.0f, 1.0f }, { 0.98f, 20000.0f, 0.5f }, { 0.9801f, 20001.0f, 0.0f } };
    for (const auto& c : lpfForward)
        EXPECT_NEAR (lpf.convertFrom0to1 (c.normalised), c.hz, c.tolerance) << "lpf n=" << c.normalised;

    const Case lpfBack[] = { { 0.0f, 10.0f, 1e-6f }, { 0.49f, 2000.0f, 1e-6f }, { 0.98f, 20000.0f, 1e-6f },
                             { 1.0f, 20001.0f, 0.0f } };
    for (const auto& c : lpfBack)
        EXPECT_NEAR (lpf.convertTo0to1 (c.hz), c.normalised, c.tolerance) << "lpf hz=" << c.hz;

    // Both maps are monotonic across the whole normalised range.
    float lastHpf = -1.0f, lastLpf = -1.0f;
    // There are 1001 evenly spaced samples, and each must be at least the previous one. Starting
    // from -1 lets the first sample always pass.
    for (int i = 0; i <= 1000; ++i)
    {
        const auto n = (float) i / 1000.0f;
        EXPECT_GE (hpf.convertFrom0to1 (n), lastHpf);
        EXPECT_GE (lpf.convertFrom0to1 (n), lastLpf);
        lastHpf = hpf.convertFrom0to1 (n);
        lastLpf = lpf.convertFrom0to1 (n);
    }
}

TEST (OutputFilterValues, SnapAndCutoffRules)
{
    EXPECT_FLOAT_EQ (lpfCutoffHz (20001.0f, 44100.0f), 20000.0f);
    // The low-pass cutoff is capped at 0.49 of the sample rate: 0.49 * 32000 = 15680. At 44100 the
    // 20000 cap applies first, so the off value 20001 yields 20000.
    EXPECT_FLOAT_EQ (lpfCutoffHz (20000.0f, 32000.0f), 15680.0f);
    EXPECT_FLOAT_EQ (lpfCutoffHz (5.0f, 44100.0f), 10.0f);
    // The high-pass cutoff is kept within 10 to 20000 Hz, so its off value 0 becomes 10.
    EXPECT_FLOAT_EQ (hpfCutoffHz (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (hpfCutoffHz (9.6f), 10.0f);
    EXPECT_FLOAT_EQ (hpfCutoffHz (30000.0f), 20000.0f);

    // Snapping turns high-pass values below 9.5 into off (0) and low-pass values from 20000.5 into
    // off (20001). Other low-pass values round to whole hertz with a floor of 10.
    EXPECT_FLOAT_EQ (snapHpfValue (9.4f), 0.0f);
    EXPECT_FLOAT_EQ (snapHpfValue (9.6f), 10.0f);
    EXPECT_FLOAT_EQ (snapHpfValue (25000.0f), 20000.0f);
    EXPECT_FLOAT_EQ (snapLpfValue (20000.6f), 20001.0f);
    EXPECT_FLOAT_EQ (snapLpfValue (3.0f), 10.0f);
    EXPECT_FLOAT_EQ (snapLpfValue (1234.4f), 1234.0f);

    EXPECT_FALSE (isHpfOn (9.4f));
    EXPECT_TRUE (isHpfOn (9.6f));
    EXPECT_TRUE (isLpfOn (20000.4f));
    EXPECT_FALSE (isLpfOn (20000.5f));
}

TEST (ParameterLayout, TwelveParametersInThreeGroups)
{
    CindervaleVYXAudioProcessor holder;
    auto& state = holder.valueTreeState;

    // Group order and parameter order are pinned. Ids must follow ParamIDs::all, and display names
    // must follow the array below, index by index.
    const auto& groups = holder.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getName(), "General");
    EXPECT_EQ (groups[1]->getName(), "Advanced");
    EXPECT_EQ (groups[2]->getName(), "Character");

    const auto& parameters = holder.getParameters();
    ASSERT_EQ (parameters.size(), 12);
    const char* names[] = { "Bypass", "Input", "Output", "TRAFO", "Output HPF", "Output LPF", "Global Mix",
                            "Limiter Mode", "Tone Post Tube/Tape", "Tone", "TUBE", "TAPE" };
    for (int i = 0; i < 12; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (ParamIDs::all[i]));
        EXPECT_EQ (ranged->getName (64), juce::String (names[i]));
        EXPECT_TRUE (ranged->isAutomatable());
    }

    // Defaults are normalised values. clipMode's 0.5 is index 1 of the three choices 0 to 2,
    // matching its default of 1 in the tree tests, and both filters default to off.
    const std::map<juce::String, float> normalisedDefaults { { "outLowCutFreq", 0.0f }, { "outHighCutFreq", 1.0f },
                                                             { "globalMix", 1.0f },     { "toneTilt", 0.5f },
                                                             { "inputGain", 0.5f },     { "clipMode", 0.5f },
                                                             { "trafoOn", 1.0f },       { "bypassOn", 0.0f } };
    for (const auto& [id, expected] : normalisedDefaults)
        EXPECT_FLOAT_EQ (state.getParameter (id)->getDefaultValue(), expected) << id;

    auto* clip = state.getParameter (ParamIDs::clipMode);
    // The default limiter mode reads SAFE, and AGGRO maps to normalised 1, the last choice.
    EXPECT_EQ (clip->getCurrentValueAsText(), "SAFE");
    EXPECT_FLOAT_EQ (clip->getValueForText ("AGGRO"), 1.0f);
    EXPECT_EQ (state.getParameter (ParamIDs::outLowCutFreq)->getCurrentValueAsText(), "Off");
    EXPECT_EQ (state.getParameter (ParamIDs::inputGain)->getLabel(), "dB");
}
} // namespace
