#pragma once

#include "dsp/IirPair.h"

// Transformer saturation right after the input gain: a driven saturator, a +1.5 dB 90 Hz
// bump and a fixed trim, blended in and out over 10 ms when switched.
class TrafoStage
{
public:
    // Creates the fixed 90 Hz peak (allocates), clears it and settles the blend at on.
    void prepare (double sampleRate, bool on);

    // The blend heads for 1 when on, 0 when off.
    void setOn (bool on) noexcept { trafoSmoother.setTargetValue (on ? 1.0f : 0.0f); }

    // A fully dry block only moves the blend.
    void skip (int numSamples) noexcept { trafoSmoother.skip (numSamples); }

    // Clears the filter state, keeping the design and the blend (no allocation).
    void clearState() noexcept { trafoPeak.reset(); }

    // trafoDrive: the drive setting in percent, read once per block.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float trafoDrive,
                  bool tanh27) noexcept;

    static float driveFactor (float trafoDrive) noexcept;

private:
    IirPair trafoPeak;
    juce::SmoothedValue<float> trafoSmoother;
};
