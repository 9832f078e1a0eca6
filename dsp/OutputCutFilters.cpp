/*
 * Runs the output high-pass and low-pass as one state-variable filter per channel, each mixed into
 * the signal by an enable value that fades between dry (0) and fully filtered (1). prepare must
 * come first: it sets up the filters and settles the two cutoff smoothers and the two enable
 * smoothers. Each block, setTargets gives the smoothers new targets and process reads them sample
 * by sample. Cutoffs reach the filters only through pushCutoffs, which skips the update unless a
 * cutoff moved by more than 1e-4 Hz. skip advances only the cutoff glides, and clearState wipes
 * filter memory without touching cutoffs or smoothers.
 */
#include "dsp/OutputCutFilters.h"

#include "core/Parameters.h"

#include <cmath>

namespace
{
// 0.707 is about 1/sqrt(2), which gives these two-pole filters a Butterworth-shaped response with
// no peak at the cutoff.
constexpr float resonance = 0.707f;
// Number of samples between cutoff pushes while a cutoff is gliding.
constexpr int refreshInterval = 32;

float lowPassCutoff (float lpfValue, float fs) noexcept
{
    return lpfCutoffHz (lpfValue, fs);
}
} // namespace

// At 44.1 kHz the cap is 0.49 * 44100 = 21609 Hz, so a 20 kHz setting passes through unchanged. At
// 32 kHz the cap is 15680 Hz, so the same setting is held there.
float OutputCutFilters::highPassCutoff (float hpfValue, float fs) noexcept
{
    // The setting reaches 20 kHz; above Nyquist the filter would blow up, so it is held below
    // it exactly as the low-pass is.
    return std::min (hpfCutoffHz (hpfValue), 0.49f * fs);
}

void OutputCutFilters::prepare (const juce::dsp::ProcessSpec& spec, float hpfValue, float lpfValue)
{
    const auto fs = (float) spec.sampleRate;

    for (auto& f : outputHighPassSvf)
    {
        f.prepare (spec);
        f.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        f.setResonance (resonance);
        f.setCutoffFrequency (highPassCutoff (hpfValue, fs));
    }
    for (auto& f : outputLowPassSvf)
    {
        f.prepare (spec);
        f.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        f.setResonance (resonance);
        f.setCutoffFrequency (lowPassCutoff (lpfValue, fs));
    }

    // The high-pass cutoff glides over 40 ms and the low-pass over 25 ms. The enables fade over 40
    // ms and 30 ms. Settling them here means the first block after preparation does not ramp.
    hpfCutoffSmoother.reset (spec.sampleRate, (double) 0.04f);
    hpfCutoffSmoother.setCurrentAndTargetValue (hpfCutoffHz (hpfValue));
    lpfCutoffSmoother.reset (spec.sampleRate, (double) 0.025f);
    lpfCutoffSmoother.setCurrentAndTargetValue (lowPassCutoff (lpfValue, fs));
    hpfEnableSmoother.reset (spec.sampleRate, 0.04);
    hpfEnableSmoother.setCurrentAndTargetValue (snapHpfValue (hpfValue) >= 10.0f ? 1.0f : 0.0f);
    lpfEnableSmoother.reset (spec.sampleRate, 0.03);
    lpfEnableSmoother.setCurrentAndTargetValue (isLpfOn (lpfValue) ? 1.0f : 0.0f);
    // With the counter at 0, the first gliding sample of the next block pushes its cutoffs at
    // once.
    cutoffRefreshCounter = 0;
}

void OutputCutFilters::setTargets (float hpfValue, float lpfValue, float fs) noexcept
{
    // A filter switched off keeps its last cutoff, so switching it on again glides from there.
    const auto highPassOn = snapHpfValue (hpfValue) >= 10.0f;
    const auto lowPassOn = snapLpfValue (lpfValue) <= 20000.0f;
    if (highPassOn)
        hpfCutoffSmoother.setTargetValue (hpfCutoffHz (hpfValue));
    if (lowPassOn)
        lpfCutoffSmoother.setTargetValue (lowPassCutoff (lpfValue, fs));
    // The enable targets are set every block whatever the state, so turning a filter on or off is
    // always a fade rather than a jump.
    hpfEnableSmoother.setTargetValue (highPassOn ? 1.0f : 0.0f);
    lpfEnableSmoother.setTargetValue (lowPassOn ? 1.0f : 0.0f);
}

void OutputCutFilters::skip (int numSamples) noexcept
{
    hpfCutoffSmoother.skip (numSamples);
    lpfCutoffSmoother.skip (numSamples);
}

void OutputCutFilters::clearState() noexcept
{
    for (auto* filters : { &outputHighPassSvf, &outputLowPassSvf })
        for (auto& f : *filters)
            f.reset();
}

void OutputCutFilters::pushCutoffs (int numChannels, float highPassHz, float lowPassHz) noexcept
{
    // lastHpfCutoffHz and lastLpfCutoffHz start at -1, so the first call always pushes. If either
    // cutoff moved, both are written, because each push sets the cutoffs of both filter types
    // together.
    if (std::abs (highPassHz - lastHpfCutoffHz) > 1.0e-4f || std::abs (lowPassHz - lastLpfCutoffHz) > 1.0e-4f)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            outputHighPassSvf[(size_t) c].setCutoffFrequency (highPassHz);
            outputLowPassSvf[(size_t) c].setCutoffFrequency (lowPassHz);
        }
        lastHpfCutoffHz = highPassHz;
        lastLpfCutoffHz = lowPassHz;
    }
}

// channels holds only two pointers, so numChannels must be 1 or 2. Channel 0 is always written.
void OutputCutFilters::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float fs) noexcept
{
    const auto cutoffMoving = hpfCutoffSmoother.isSmoothing() || lpfCutoffSmoother.isSmoothing();
    const auto hpfEnableMoving = hpfEnableSmoother.isSmoothing();
    const auto lpfEnableMoving = lpfEnableSmoother.isSmoothing();
    float* channels[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };

    if (! cutoffMoving)
    {
        // Steady cutoffs: one comparison for the block does what one per sample would.
        pushCutoffs (numChannels, highPassCutoff (hpfCutoffSmoother.getCurrentValue(), fs),
                     lowPassCutoff (lpfCutoffSmoother.getCurrentValue(), fs));
        cutoffRefreshCounter = 0;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (cutoffMoving)
        {
            const auto hz1 = highPassCutoff (hpfCutoffSmoother.getNextValue(), fs);
            const auto hz2 = lowPassCutoff (lpfCutoffSmoother.getNextValue(), fs);

            // A gliding cutoff is pushed every 32nd sample and on the block's last one: each
            // push costs a tangent per filter.
            if (cutoffRefreshCounter == 0 || i == numSamples - 1)
                pushCutoffs (numChannels, hz1, hz2);
            // The counter persists across blocks. A glide that spans several blocks therefore
            // keeps pushing every 32 samples (i = 0, 32, 64, ...), and also pushes on the last
            // sample of each block.
            if (++cutoffRefreshCounter == refreshInterval)
                cutoffRefreshCounter = 0;
        }

        const auto e1 = hpfEnableMoving ? hpfEnableSmoother.getNextValue() : hpfEnableSmoother.getCurrentValue();
        const auto e2 = lpfEnableMoving ? lpfEnableSmoother.getNextValue() : lpfEnableSmoother.getCurrentValue();

        for (int c = 0; c < numChannels; ++c)
        {
            auto& x = channels[c][i];
            // Both filters run even when their enable is 0, so their state keeps following the
            // signal. At e1 = 0.5, y1 is the average of the dry and high-passed sample.
            const auto y1 = x + (outputHighPassSvf[(size_t) c].processSample (0, x) - x) * e1;
            x = y1 + (outputLowPassSvf[(size_t) c].processSample (0, y1) - y1) * e2;
        }
    }
}
