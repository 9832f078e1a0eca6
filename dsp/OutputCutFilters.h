#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The user's output high-pass and low-pass: state-variable filters whose cutoffs glide and
// whose wet amounts fade when a filter is switched on or off.
class OutputCutFilters
{
public:
    // Prepares the filters for the process spec's rate, sets their cutoffs from the parameter values
    // and settles the four smoothers (allocates: preparation only).
    void prepare (const juce::dsp::ProcessSpec& spec, float hpfValue, float lpfValue);

    // New targets from the parameter values (outLowCutFreq, outHighCutFreq).
    void setTargets (float hpfValue, float lpfValue, float sampleRate) noexcept;

    // A fully dry block moves only the cutoffs, not the enables.
    void skip (int numSamples) noexcept;

    // Clears the filters' state, keeping cutoffs and smoothers (no allocation).
    void clearState() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float sampleRate) noexcept;

    // The high-pass cutoff for a parameter value, kept below Nyquist like the low-pass.
    static float highPassCutoff (float hpfValue, float sampleRate) noexcept;

private:
    void pushCutoffs (int numChannels, float highPassHz, float lowPassHz) noexcept;

    std::array<juce::dsp::StateVariableTPTFilter<float>, 2> outputHighPassSvf;
    std::array<juce::dsp::StateVariableTPTFilter<float>, 2> outputLowPassSvf;
    juce::SmoothedValue<float> hpfCutoffSmoother, lpfCutoffSmoother;
    juce::SmoothedValue<float> hpfEnableSmoother, lpfEnableSmoother;
    float lastHpfCutoffHz = -1.0f;
    float lastLpfCutoffHz = -1.0f;
    int cutoffRefreshCounter = 0;
};
