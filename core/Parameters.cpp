/*
 * Builds the plug-in's parameter layout and the text, parsing and range functions behind it. Both
 * output filter frequencies use custom NormalisableRanges: a 0.02 zone at one end of the slider
 * means Off, the first half of the remaining travel runs linearly from 10 Hz to a pivot (200 Hz
 * for the HPF, 2000 Hz for the LPF), and the second half logarithmically from the pivot to 20000
 * Hz. Values are rounded to whole hertz; Off is any rounded value below 10 Hz for the HPF and
 * above 20000 Hz for the LPF, so the on tests and cutoff functions read it from the stored plain
 * value alone.
 */
#include "core/Parameters.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
// Normalised width of the Off zone: the HPF's bottom 0.02 and the LPF's top 0.02 of the slider.
constexpr float offZoneWidth = 0.02f;
constexpr float hpfPivotHz = 200.0f;
constexpr float lpfPivotHz = 2000.0f;
constexpr float maxCutoffHz = 20000.0f;
constexpr float minCutoffHz = 10.0f;

// clamp that tests the lower bound first, then takes the minimum with the upper.
float clampLowFirst (float x, float low, float high) noexcept
{
    // A NaN fails x < low and std::min (high, NaN) returns high, so NaN comes out as the upper
    // bound.
    return x < low ? low : std::min (high, x);
}

juce::String fixedTwoDecimals (float value)
{
    std::ostringstream stream;
    // The classic locale keeps a point as decimal separator whatever the user's locale, and the
    // -0.00 case stops a tiny negative such as -0.004 from showing a sign.
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (2) << static_cast<double> (value);
    auto text = juce::String (stream.str());
    return text == "-0.00" ? juce::String ("0.00") : text;
}

float logStretch (float pivot, float t) noexcept
{
    // Maps t from 0.5 to 1 logarithmically onto pivot..20000 Hz; for the HPF, t = 0.75 gives 200 *
    // 100^0.5 = 2000 Hz.
    return static_cast<float> (static_cast<double> (pivot)
                               * std::pow (static_cast<double> (maxCutoffHz / pivot), static_cast<double> (2.0f * (t - 0.5f))));
}

float logPosition (float hz, float pivot) noexcept
{
    // Inverse of the log half: 0 at the pivot, 1 at 20000 Hz.
    return static_cast<float> (std::log (static_cast<double> (hz / pivot))
                               / std::log (static_cast<double> (maxCutoffHz / pivot)));
}

float linearStretch (float pivot, float t) noexcept
{
    // Maps t from 0 to 0.5 linearly onto 10 Hz..pivot; on the LPF, t = 0.25 gives 2 * 0.25 * 1990
    // + 10 = 1005 Hz.
    return 2.0f * t * (pivot - minCutoffHz) + minCutoffHz;
}

// The range's start and end are ignored; the mapping is fixed.
float hpfFrom0to1 (float, float, float normalised)
{
    const auto v = clampLowFirst (normalised, 0.0f, 1.0f);
    if (v < offZoneWidth)
        return hpfOffValue;
    // Rescales the rest of the travel to t in 0..1: normalised 0.51 gives t = 0.49 / 0.98 = 0.5,
    // the 200 Hz pivot.
    const auto t = (v - offZoneWidth) / (1.0f - offZoneWidth);
    return t <= 0.5f ? linearStretch (hpfPivotHz, t) : logStretch (hpfPivotHz, t);
}

float hpfTo0to1 (float, float, float hz)
{
    // Rounded first, so 9.6 counts as 10 Hz, not Off.
    auto r = std::round (hz);
    if (r < minCutoffHz)
        return 0.0f;
    r = std::min (r, maxCutoffHz);
    if (r <= hpfPivotHz)
        return (r - minCutoffHz) / std::max (hpfPivotHz - minCutoffHz, 0.0001f) * ((1.0f - offZoneWidth) * 0.5f) + offZoneWidth;
    const auto q = logPosition (r, hpfPivotHz);
    // q from 0 to 1 maps onto 0.51..1; at 20000 Hz, q = 1 and m = 1.
    const auto m = (0.5f * q + 0.5f) * (1.0f - offZoneWidth) + offZoneWidth;
    return clampLowFirst (m, offZoneWidth, 1.0f);
}

float lpfFrom0to1 (float, float, float normalised)
{
    const auto v = clampLowFirst (normalised, 0.0f, 1.0f);
    if (v > 1.0f - offZoneWidth)
        return lpfOffValue;
    // Normalised 0 gives 10 Hz, and 0.98 gives t = 1, which is 2000 * 10 = 20000 Hz.
    const auto t = v / (1.0f - offZoneWidth);
    return t <= 0.5f ? linearStretch (lpfPivotHz, t) : logStretch (lpfPivotHz, t);
}

float lpfTo0to1 (float, float, float hz)
{
    const auto r = std::round (hz);
    // Any rounded value above 20000 is Off, at the very top of the slider.
    if (r > maxCutoffHz)
        return 1.0f;
    // Values below 10 Hz are raised to 10, the bottom of the slider, since the LPF has no low Off.
    const auto b = clampLowFirst (r, minCutoffHz, maxCutoffHz);
    if (b <= lpfPivotHz)
        return (b - minCutoffHz) / std::max (lpfPivotHz - minCutoffHz, 0.0001f) * ((1.0f - offZoneWidth) * 0.5f);
    const auto q = logPosition (b, lpfPivotHz);
    const auto m = (0.5f * q + 0.5f) * (1.0f - offZoneWidth);
    // Clamped so a frequency never reaches into the Off zone above 0.98.
    return clampLowFirst (m, 0.0f, 1.0f - offZoneWidth);
}

float hpfSnap (float, float, float hz) { return snapHpfValue (hz); }
float lpfSnap (float, float, float hz) { return snapLpfValue (hz); }

bool isOffText (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("off");
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, juce::NormalisableRange<float> range,
                                                      float defaultValue, const char* label,
                                                      juce::String (*toText) (float, int), float (*fromText) (const juce::String&))
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, std::move (range), defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withLabel (label)
                                                            .withStringFromValueFunction (toText)
                                                            .withValueFromStringFunction (fromText));
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue,
                                                       juce::AudioParameterBoolAttributes()
                                                           .withStringFromValueFunction (onOffToText)
                                                           .withValueFromStringFunction (textToOnOff));
}
} // namespace

// Strips at most one unit suffix, then accepts only a plain signed decimal, giving 0 for anything
// else. The order matters: "ms" is tried before "s" and "khz" before "hz", so "5ms" and "2 kHz"
// lose their whole unit; only "%" must match its case.
float parseLooseNumber (const juce::String& input)
{
    auto text = input.trim();

    struct Suffix { const char* text; bool exactCase; };
    static constexpr Suffix suffixes[] = { { "%", true }, { "db", false }, { "ms", false }, { "khz", false },
                                           { "hz", false }, { "sec", false }, { "s", false }, { "x", false } };
    for (const auto& suffix : suffixes)
    {
        const auto matches = suffix.exactCase ? text.endsWith (suffix.text) : text.endsWithIgnoreCase (suffix.text);
        if (! matches)
            continue;

        text = text.dropLastCharacters ((int) std::strlen (suffix.text)).trim();
        // Kilohertz become hertz as text with no decimals: "1.5khz" becomes "1500".
        if (juce::String (suffix.text) == "khz")
            text = juce::String (text.getDoubleValue() * 1000.0, 0);
        // Only one suffix is removed: "5 dB %" leaves "5 dB", which then gives 0.
        break;
    }

    // Empty text, such as a bare "dB", reads as 0.
    if (text.isEmpty())
        return 0.0f;

    bool hasDigit = false, hasPoint = false;
    // Digits, one leading sign and a single point are accepted; "1e3", "1,5" or a second point
    // give 0 rather than a partial number.
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c >= '0' && c <= '9')
            hasDigit = true;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if (c == '.' && ! hasPoint)
            hasPoint = true;
        else
            return 0.0f;
    }

    const auto value = text.getDoubleValue();
    // A sign or point without any digit, such as "-", also gives 0.
    return hasDigit && std::isfinite (value) ? static_cast<float> (value) : 0.0f;
}

juce::String gainToText (float value, int) { return fixedTwoDecimals (value) + " dB"; }
juce::String percentToText (float value, int) { return fixedTwoDecimals (value) + "%"; }
juce::String wholePercentToText (float value, int) { return juce::String (juce::roundToInt (value)) + "%"; }
juce::String onOffToText (bool value, int) { return value ? "On" : "Off"; }

juce::String hpfToText (float value, int)
{
    // Rounded before the test, so 9.4 shows Off and 9.6 shows 10 Hz.
    return std::round (value) < minCutoffHz ? juce::String ("Off") : juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String lpfToText (float value, int)
{
    // Rounded before the test, so 20000.4 shows 20000 Hz and 20000.6 shows Off.
    return std::round (value) > maxCutoffHz ? juce::String ("Off") : juce::String (juce::roundToInt (value)) + " Hz";
}

float textToGain (const juce::String& text) { return parseLooseNumber (text); }
// Clamped after the loose parse, so "150%" gives 100 and unreadable text gives 0.
float textToPercent (const juce::String& text) { return juce::jlimit (0.0f, 100.0f, parseLooseNumber (text)); }

bool textToOnOff (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Anything other than on, true (either case) or exactly 1 reads as Off.
    return trimmed.equalsIgnoreCase ("on") || trimmed.equalsIgnoreCase ("true") || trimmed == "1";
}

float textToHpf (const juce::String& text)
{
    return isOffText (text) ? hpfOffValue : snapHpfValue (parseLooseNumber (text));
}

float textToLpf (const juce::String& text)
{
    // The Off check matters here: "off" parses loosely as 0, which snapLpfValue would raise to 10
    // Hz rather than Off.
    return isOffText (text) ? lpfOffValue : snapLpfValue (parseLooseNumber (text));
}

float snapHpfValue (float value) noexcept
{
    const auto r = std::round (value);
    // Below 10 Hz after rounding is Off; above 20000 is capped, so 25000 gives 20000.
    return r < minCutoffHz ? hpfOffValue : std::min (r, maxCutoffHz);
}

float snapLpfValue (float value) noexcept
{
    const auto r = std::round (value);
    // Above 20000 after rounding is Off; below 10 is raised to 10.
    if (r > maxCutoffHz)
        return lpfOffValue;
    return r < minCutoffHz ? minCutoffHz : std::min (r, maxCutoffHz);
}

// On or off is read straight from the plain value with the same rounding as the snap functions.
bool isHpfOn (float value) noexcept { return std::round (value) >= minCutoffHz; }
bool isLpfOn (float value) noexcept { return std::round (value) <= maxCutoffHz; }

float hpfCutoffHz (float value) noexcept
{
    const auto r = std::round (value);
    // Gives a usable frequency even for the Off value: 10 Hz.
    return r < minCutoffHz ? minCutoffHz : std::min (r, maxCutoffHz);
}

float lpfCutoffHz (float value, float sampleRate) noexcept
{
    const auto r = std::round (value);
    const auto c = r > maxCutoffHz ? maxCutoffHz : juce::jlimit (minCutoffHz, maxCutoffHz, r);
    // Kept below 0.49 of the sample rate: at 44100 Hz that limit is 21609 and 20000 stands, at
    // 32000 Hz the cutoff becomes 15680.
    return std::min (0.49f * sampleRate, c);
}

juce::NormalisableRange<float> makeHpfRange()
{
    // Starting at 0 leaves room below 10 Hz for the HPF's Off; the LPF's end at 20001 leaves room
    // above 20000 Hz for its Off.
    return { 0.0f, 20000.0f, hpfFrom0to1, hpfTo0to1, hpfSnap };
}

juce::NormalisableRange<float> makeLpfRange()
{
    return { 10.0f, 20001.0f, lpfFrom0to1, lpfTo0to1, lpfSnap };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using namespace ParamIDs;

    auto general = std::make_unique<juce::AudioProcessorParameterGroup> ("general", "General", "/");
    general->addChild (makeBool (bypassOn, "Bypass", false));
    general->addChild (makeFloat (inputGain, "Input", Range (-24.0f, 24.0f), 0.0f, "dB", gainToText, textToGain));
    general->addChild (makeFloat (outputGain, "Output", Range (-24.0f, 24.0f), 0.0f, "dB", gainToText, textToGain));

    auto advanced = std::make_unique<juce::AudioProcessorParameterGroup> ("advanced", "Advanced", "/");
    advanced->addChild (makeBool (trafoOn, "TRAFO", true));
    advanced->addChild (makeFloat (outLowCutFreq, "Output HPF", makeHpfRange(), hpfOffValue, "Hz", hpfToText, textToHpf));
    advanced->addChild (makeFloat (outHighCutFreq, "Output LPF", makeLpfRange(), lpfOffValue, "Hz", lpfToText, textToLpf));
    advanced->addChild (makeFloat (globalMix, "Global Mix", Range (0.0f, 100.0f), 100.0f, "%", wholePercentToText, textToPercent));
    // Index 1 makes SAFE the default.
    advanced->addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { clipMode, 0 }, "Limiter Mode",
                                                                      juce::StringArray { "OFF", "SAFE", "AGGRO" }, 1));
    advanced->addChild (makeBool (tonePost, "Tone Post Tube/Tape", false));

    auto character = std::make_unique<juce::AudioProcessorParameterGroup> ("character", "Character", "/");
    character->addChild (makeFloat (toneTilt, "Tone", Range (0.0f, 100.0f), 50.0f, "%", percentToText, textToPercent));
    character->addChild (makeFloat (tubeMix, "TUBE", Range (0.0f, 100.0f), 0.0f, "%", percentToText, textToPercent));
    character->addChild (makeFloat (tapeMix, "TAPE", Range (0.0f, 100.0f), 0.0f, "%", percentToText, textToPercent));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The groups are added in this order, which sets the processor's parameter order that
    // normaliseParamTree follows when it appends defaults.
    layout.add (std::move (general), std::move (advanced), std::move (character));
    return layout;
}
