#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"

CindervaleVYXAudioProcessorEditor::CindervaleVYXAudioProcessorEditor (CindervaleVYXAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // Every time the window opens the transformer runs at full drive.
    audioProcessor.setTrafoDrive (100.0f);
    setSize (752, 384);
}

CindervaleVYXAudioProcessorEditor::~CindervaleVYXAudioProcessorEditor() = default;

void CindervaleVYXAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c1e));
}
