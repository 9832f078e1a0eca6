#pragma once

#include "core/CindervaleVYXAudioProcessor.h"

#include <functional>

namespace vyxtest
{
// Sets a parameter to a plain value the way a host gesture does (notifying listeners).
void setPlainValue (CindervaleVYXAudioProcessor& processor, const char* parameterId, float plainValue);

// Prepares the processor as a plug-in wrapper does: rate and block size first, then prepareToPlay.
void prepare (CindervaleVYXAudioProcessor& processor, double sampleRate, int blockSize, int numChannels = 2);

// Every effect of the chain audibly on: gains, transformer, tone, tube, tape, filters, limiter,
// half mix, drift stage.
void switchEverythingOn (CindervaleVYXAudioProcessor& processor);

// Fills the buffer with a sine of the given amplitude per channel, continuing from sample `start`.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, int64_t start,
               std::initializer_list<float> amplitudes);

// Runs `total` samples through the processor in blocks of `blockSize`, feeding the sine and
// handing every processed block (with the index of its first sample) to `inspect`.
void runSine (CindervaleVYXAudioProcessor& processor, int64_t& position, int64_t total, int blockSize, double frequency,
              std::initializer_list<float> amplitudes,
              const std::function<void (const juce::AudioBuffer<float>&, int64_t)>& inspect = {});
} // namespace vyxtest
