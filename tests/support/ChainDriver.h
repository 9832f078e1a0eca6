#pragma once

#include "core/CindervaleVYXAudioProcessor.h"

#include <cmath>
#include <functional>

// Drives a processor the way a host does; used by the tests and the benchmarks.
namespace vyxtest
{
// Sets a parameter to a plain value the way a host gesture does (notifying listeners).
inline void setPlainValue (CindervaleVYXAudioProcessor& processor, const char* parameterId, float plainValue)
{
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Prepares the processor as a plug-in wrapper does: rate and block size first, then prepareToPlay.
inline void prepare (CindervaleVYXAudioProcessor& processor, double sampleRate, int blockSize, int numChannels = 2)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// Every effect of the chain audibly on: gains, transformer, tone, tube, tape, filters, limiter,
// half mix, drift stage.
inline void switchEverythingOn (CindervaleVYXAudioProcessor& processor)
{
    setPlainValue (processor, ParamIDs::inputGain, 6.0f);
    setPlainValue (processor, ParamIDs::outputGain, -3.0f);
    setPlainValue (processor, ParamIDs::trafoOn, 1.0f);
    setPlainValue (processor, ParamIDs::outLowCutFreq, 40.0f);
    setPlainValue (processor, ParamIDs::outHighCutFreq, 12000.0f);
    setPlainValue (processor, ParamIDs::globalMix, 50.0f);
    setPlainValue (processor, ParamIDs::clipMode, (float) ClipMode::aggro);
    setPlainValue (processor, ParamIDs::toneTilt, 70.0f);
    setPlainValue (processor, ParamIDs::tubeMix, 60.0f);
    setPlainValue (processor, ParamIDs::tapeMix, 60.0f);
    processor.setV3Enabled (true);
    processor.setV3Amount (3.0f);
}

// Fills the buffer with a sine of the given amplitude per channel, continuing from sample `start`.
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, int64_t start,
               std::initializer_list<float> amplitudes)
{
    int c = 0;
    for (auto amplitude : amplitudes)
    {
        if (c >= buffer.getNumChannels())
            break;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                  * (double) (start + i) / sampleRate));
        ++c;
    }
}

// Runs `total` samples through the processor in blocks of `blockSize`, feeding the sine and
// handing every processed block (with the index of its first sample) to `inspect`.
inline void runSine (CindervaleVYXAudioProcessor& processor, int64_t& position, int64_t total, int blockSize, double frequency,
              std::initializer_list<float> amplitudes,
              const std::function<void (const juce::AudioBuffer<float>&, int64_t)>& inspect = {})
{
    juce::AudioBuffer<float> buffer ((int) amplitudes.size(), blockSize);
    juce::MidiBuffer midi;
    for (int64_t done = 0; done < total; done += blockSize)
    {
        fillSine (buffer, frequency, processor.getSampleRate(), position, amplitudes);
        processor.processBlock (buffer, midi);
        if (inspect)
            inspect (buffer, position);
        position += blockSize;
    }
}
} // namespace vyxtest
