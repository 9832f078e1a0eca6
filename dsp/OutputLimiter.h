#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Release pole of the limiter: 10 ms for AGGRO (2), 150 ms otherwise.
float limiterReleaseCoefficient (int clipMode, float sampleRate) noexcept;

// Per-channel peak limiter: instant attack to the threshold, a one-pole release whose time
// follows clipMode, and a hard ceiling just above the threshold.
class OutputLimiter
{
public:
    OutputLimiter();

    // Unity gains, the release for the mode and both smoothers settled (OFF settles it off).
    void prepare (double sampleRate, int clipMode);

    // Once per block: the on/off blend follows the mode; the release pole is recomputed when
    // the mode changed or when rateChanged says the rate moved.
    void setClipMode (int clipMode, float sampleRate, bool rateChanged) noexcept;

    // A fully dry block moves only the on/off blend, and unity gain returns once it is off.
    void skip (int numSamples) noexcept;

    // Back to unity gain on both channels.
    void clearState() noexcept { limiterGain[0] = limiterGain[1] = 1.0f; }

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    float getThreshold() const noexcept { return threshold; }
    float getCeiling() const noexcept { return ceiling; }
    float getGain (int channel) const noexcept { return limiterGain[channel]; }
    float getReleaseCoef() const noexcept { return limiterReleaseCoef; }

private:
    const float threshold; // -0.01 dBFS
    const float ceiling;   // -0.003 dBFS
    float limiterGain[2] { 1.0f, 1.0f };
    float limiterReleaseCoef = 0.0f;
    int lastClipMode = -1;
    juce::SmoothedValue<float> limiterOnSmoother;
    juce::SmoothedValue<float> limiterReleaseSmoother;
};
