#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CindervaleVYXAudioProcessor;

// The plug-in window, 752 x 384.
class CindervaleVYXAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit CindervaleVYXAudioProcessorEditor (CindervaleVYXAudioProcessor& processor);
    ~CindervaleVYXAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    CindervaleVYXAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindervaleVYXAudioProcessorEditor)
};
