#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vyxtest
{
// The Vyx.vst3 bundle built in this tree.
juce::File builtVst3Bundle();

// Loads the built bundle through JUCE's VST3 hosting, as a host would.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate = 48000.0, int blockSize = 512);

// The plug-in's own state XML inside what the host stores for it (JUCE's "IComponent" data), or null.
std::unique_ptr<juce::XmlElement> hostedPluginState (juce::AudioPluginInstance& plugin);

// The hosted parameter whose name is the given one, or null.
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name);
} // namespace vyxtest
