#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twelve host-visible parameters: their IDs, layout, ranges and the text functions
// that hosts and typed values go through.

namespace ParamIDs
{
inline constexpr const char* bypassOn       = "bypassOn";
inline constexpr const char* inputGain      = "inputGain";
inline constexpr const char* outputGain     = "outputGain";
inline constexpr const char* trafoOn        = "trafoOn";
inline constexpr const char* outLowCutFreq  = "outLowCutFreq";
inline constexpr const char* outHighCutFreq = "outHighCutFreq";
inline constexpr const char* globalMix      = "globalMix";
inline constexpr const char* clipMode       = "clipMode";
inline constexpr const char* tonePost       = "tonePost";
inline constexpr const char* toneTilt       = "toneTilt";
inline constexpr const char* tubeMix        = "tubeMix";
inline constexpr const char* tapeMix        = "tapeMix";

// Host order, index 0 to 11.
inline constexpr const char* all[] = { bypassOn, inputGain, outputGain, trafoOn, outLowCutFreq, outHighCutFreq,
                                       globalMix, clipMode, tonePost, toneTilt, tubeMix, tapeMix };
} // namespace ParamIDs

enum class ClipMode : int
{
    off = 0,
    safe = 1,
    aggro = 2
};

// The plain values that mean "filter off" in the parameter, presets and the state.
inline constexpr float hpfOffValue = 0.0f;
inline constexpr float lpfOffValue = 20001.0f;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();

// Lenient reader for typed values: one unit suffix may follow the number; anything
// unreadable gives 0.
float parseLooseNumber (const juce::String& text);

// Value-to-text and text-to-value rules of the parameters.
juce::String gainToText (float value, int maximumLength);
juce::String percentToText (float value, int maximumLength);
juce::String wholePercentToText (float value, int maximumLength);
juce::String onOffToText (bool value, int maximumLength);
juce::String hpfToText (float value, int maximumLength);
juce::String lpfToText (float value, int maximumLength);
float textToGain (const juce::String& text);
float textToPercent (const juce::String& text);
bool textToOnOff (const juce::String& text);
float textToHpf (const juce::String& text);
float textToLpf (const juce::String& text);

// Output-filter value functions; pure arithmetic, safe on the audio thread.
float snapHpfValue (float value) noexcept;
float snapLpfValue (float value) noexcept;
bool isHpfOn (float value) noexcept;
bool isLpfOn (float value) noexcept;
float hpfCutoffHz (float value) noexcept;
float lpfCutoffHz (float value, float sampleRate) noexcept;
