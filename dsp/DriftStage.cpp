#include "dsp/DriftStage.h"

#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vyxdsp
{
float driftSaturate (float x, float scale, float bias, float amount, bool tanh27) noexcept
{
    // Removing the offset at zero and dividing by the slope there keeps the small-signal gain
    // near 1 while the bias and scale wander.
    const auto g0 = saturate (scale * bias, tanh27);
    const auto shaped = (saturate ((x + bias) * scale, tanh27) - g0) / std::max ((1.0f - g0 * g0) * scale, 0.05f);
    return x + (shaped - x) * amount;
}
} // namespace vyxdsp

namespace
{
constexpr int numHarmonics = 24;

// Seeds whose waveforms meet the drift's needs: a crest factor near 2.3 (RMS about 0.43 of the
// peak), minima between -0.8 and -0.86, and most energy in the lowest harmonics.
constexpr std::uint64_t tableSeeds[DriftStage::numTables] = { 575, 205, 537, 691 };

// splitmix64: a fixed generator, so the tables are the same on every platform and run.
double nextUnit (std::uint64_t& state) noexcept
{
    state += 0x9E3779B97F4A7C15ull;
    auto z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (double) (z >> 11) * (1.0 / 9007199254740992.0);
}

// One period of a smooth random waveform: harmonics 1..24 with amplitudes falling as k^-0.8
// (jittered) and random phases, with the mean removed and the positive peak scaled to 1.
void fillTable (float* table, std::uint64_t seed)
{
    std::array<double, numHarmonics> amplitude {}, phase {};
    for (int k = 0; k < numHarmonics; ++k)
    {
        const auto u = nextUnit (seed);
        const auto v = nextUnit (seed);
        amplitude[(size_t) k] = std::pow ((double) (k + 1), -0.8) * (0.6 + 0.8 * u);
        phase[(size_t) k] = 2.0 * juce::MathConstants<double>::pi * v;
    }

    std::array<double, DriftStage::tableSize> wave {};
    for (int i = 0; i < DriftStage::tableSize; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < numHarmonics; ++k)
            sum += amplitude[(size_t) k]
                   * std::sin (2.0 * juce::MathConstants<double>::pi * (k + 1) * i / DriftStage::tableSize + phase[(size_t) k]);
        wave[(size_t) i] = sum;
    }

    double mean = 0.0;
    for (auto w : wave)
        mean += w;
    mean /= DriftStage::tableSize;

    double peak = 0.0;
    for (auto& w : wave)
    {
        w -= mean;
        peak = std::max (peak, w);
    }

    for (int i = 0; i < DriftStage::tableSize; ++i)
        table[i] = (float) (wave[(size_t) i] / peak);
}

struct DriftWavetables
{
    DriftWavetables()
    {
        for (int t = 0; t < DriftStage::numTables; ++t)
            fillTable (data.data() + t * DriftStage::tableSize, tableSeeds[t]);
    }

    // The tables one after another.
    std::array<float, DriftStage::numTables * DriftStage::tableSize> data {};
};
} // namespace

const float* DriftStage::getWavetable (int table) noexcept
{
    // Built once per process, on first construction of a stage, never on the audio thread.
    static const DriftWavetables tables;
    return tables.data.data() + table * tableSize;
}

DriftStage::DriftStage() : driftWavetable (getWavetable (0))
{
}

float DriftStage::readDriftWavetable (uint32_t& phase, int increment, int table) const noexcept
{
    phase += (uint32_t) increment;
    const auto* t = driftWavetable + table * tableSize;
    const auto k = (int) (phase >> 21);
    const auto f = (float) (phase & 0x1FFFFFu) * (1.0f / 2097152.0f);
    return t[k] + (t[(k + 1) & (tableSize - 1)] - t[k]) * f;
}

void DriftStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float depth,
                          bool tanh27) noexcept
{
    const auto amount = 0.014f * depth;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto increment = 709 + 149 * c;
        auto& phase = driftPhase[c];

        if (amount == 0.0f)
        {
            // Nothing to blend: the phase still moves on as if each sample had been read.
            phase += (uint32_t) increment * (uint32_t) numSamples;
            continue;
        }

        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto r = readDriftWavetable (phase, increment, c + 1);
            x[i] = vyxdsp::driftSaturate (x[i], 1.012f + 0.006f * r, 0.0016f * r, amount, tanh27);
        }
    }
}
