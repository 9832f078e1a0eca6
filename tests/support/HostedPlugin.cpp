/*
 * Hosts the built VST3 bundle through JUCE's VST3 format and finds its parameters by name. It also
 * pulls the plug-in's own state XML out of the blob the host stores: the base64 IComponent data
 * inside the host's XML.
 */
#include "support/HostedPlugin.h"

#include <cstring>

namespace vyxtest
{
juce::File builtVst3Bundle()
{
    // The path comes from the VYX_VST3_BUNDLE macro, which is given at build time.
    return juce::File (VYX_VST3_BUNDLE);
}

std::unique_ptr<juce::XmlElement> hostedPluginState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostData;
    plugin.getStateInformation (hostData);
    // What the host stores is itself XML in JUCE's binary form; without an IComponent child there
    // is no plug-in state to dig out.
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostData.getData(), (int) hostData.getSize());
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    const auto* bytes = static_cast<const char*> (component.getData());
    // Finds the first place where the four bytes "VC2!" begin, the header that getXmlFromBinary
    // reads, and skips any bytes before it. i + 4 <= size keeps the comparison inside the block,
    // so a block under four bytes is never scanned.
    for (size_t i = 0; i + 4 <= component.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return juce::AudioProcessor::getXmlFromBinary (bytes + i, (int) (component.getSize() - i));
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Bundle().getFullPathName());
    // The bundle yielded no plug-in description.
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    // Uses the first description found; when creation fails the error text is dropped and only a
    // null pointer comes back.
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The first parameter whose name, cut to 256 characters, equals name.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}
} // namespace vyxtest
