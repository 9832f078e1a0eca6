#include "support/HostedPlugin.h"

namespace vyxtest
{
juce::File builtVst3Bundle()
{
    return juce::File (VYX_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Bundle().getFullPathName());
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}
} // namespace vyxtest
