// vyx_render: the project's own host path for the DAW check.
//
//   vyx_render render <Vyx.vst3> <in.wav> <out.wav> <block> [<parameterID>=<plain value>]...
//       Loads the bundle through JUCE's VST3 hosting, sets the parameters, lets them settle
//       on silence, then processes the file in blocks of <block> samples and writes a
//       32-bit float WAV. Prints "<host name>=<normalised value>" per parameter set, the
//       form in which another host is given the same settings.
//   vyx_render state <Vyx.vst3> [<parameterID>=<plain value>]...
//       Exit 0 when a second instance given the first one's state reads the parameters
//       back as set, as a host that reopens a project needs.
//   vyx_render compare <a.wav> <b.wav> <tolerance>
//       Exit 0 when both files have the same rate, channels and length and no sample
//       differs by more than <tolerance>; prints the largest difference either way.

#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
constexpr int exitMismatch = 1;
constexpr int exitError = 2;

// Long enough for every smoother and envelope of the plug-in to settle.
constexpr double settleSeconds = 0.5;

struct Audio
{
    double sampleRate = 0;
    juce::AudioBuffer<float> samples;
};

std::optional<Audio> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return std::nullopt;
    return audio;
}

bool writeFloatWav (const juce::File& file, const Audio& audio)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), audio.sampleRate, (unsigned int) audio.samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples());
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        std::cerr << "vyx_render: " << error << "\n";
    return plugin;
}

// Sets each <parameterID>=<plain> from args[first] on through the hosted plug-in. The plain
// value becomes a normalised one through the plug-in's own parameter ranges; the hosted
// parameter at the same host index receives it.
bool setParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& args, int first)
{
    CindervaleVYXAudioProcessor reference;
    const auto& hosted = plugin.getParameters();

    for (int a = first; a < args.size(); ++a)
    {
        const auto id = args[a].upToFirstOccurrenceOf ("=", false, false);
        const auto plain = args[a].fromFirstOccurrenceOf ("=", false, false).getFloatValue();

        auto* own = reference.valueTreeState.getParameter (id);
        const int index = own != nullptr ? own->getParameterIndex() : -1;
        if (index < 0 || index >= hosted.size() || hosted[index]->getName (256) != own->getName (256))
        {
            std::cerr << "vyx_render: no parameter " << id << "\n";
            return false;
        }

        const auto normalised = own->convertTo0to1 (plain);
        hosted[index]->setValue (normalised);
        std::cout << hosted[index]->getName (256) << "=" << juce::String (normalised, 9) << "\n";
    }
    return true;
}

int render (const juce::StringArray& args)
{
    if (args.size() < 4)
        return exitError;

    auto input = readWav (juce::File (args[1]));
    if (! input)
    {
        std::cerr << "vyx_render: cannot read " << args[1] << "\n";
        return exitError;
    }

    const int blockSize = args[3].getIntValue();
    const int channels = input->samples.getNumChannels();
    auto plugin = loadVst3 (args[0], input->sampleRate, blockSize);
    if (plugin == nullptr || blockSize <= 0)
    {
        std::cerr << "vyx_render: cannot load " << args[0] << "\n";
        return exitError;
    }

    if (! setParameters (*plugin, args, 4))
        return exitError;

    plugin->setPlayConfigDetails (channels, channels, input->sampleRate, blockSize);
    plugin->prepareToPlay (input->sampleRate, blockSize);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    for (auto settle = (int) (settleSeconds * input->sampleRate); settle > 0; settle -= blockSize)
    {
        block.clear();
        plugin->processBlock (block, midi);
    }

    const int length = input->samples.getNumSamples();
    Audio output { input->sampleRate, juce::AudioBuffer<float> (channels, length) };
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> slice (channels, n);
        for (int c = 0; c < channels; ++c)
            slice.copyFrom (c, 0, input->samples, c, start, n);
        plugin->processBlock (slice, midi);
        for (int c = 0; c < channels; ++c)
            output.samples.copyFrom (c, start, slice, c, 0, n);
    }
    plugin->releaseResources();

    if (! writeFloatWav (juce::File (args[2]), output))
    {
        std::cerr << "vyx_render: cannot write " << args[2] << "\n";
        return exitError;
    }
    return 0;
}

int stateRoundTrip (const juce::StringArray& args)
{
    if (args.isEmpty())
        return exitError;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 1024;
    auto first = loadVst3 (args[0], sampleRate, blockSize);
    auto second = loadVst3 (args[0], sampleRate, blockSize);
    if (first == nullptr || second == nullptr)
    {
        std::cerr << "vyx_render: cannot load " << args[0] << "\n";
        return exitError;
    }

    if (! setParameters (*first, args, 1))
        return exitError;

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    bool restored = true;
    const auto& set = first->getParameters();
    const auto& back = second->getParameters();
    for (int i = 0; i < set.size(); ++i)
        if (std::abs (set[i]->getValue() - back[i]->getValue()) > 1.0e-6f)
        {
            std::cout << set[i]->getName (256) << " set " << set[i]->getValue() << ", read back " << back[i]->getValue() << "\n";
            restored = false;
        }
    return restored ? 0 : exitMismatch;
}

int compare (const juce::StringArray& args)
{
    if (args.size() != 3)
        return exitError;

    const auto a = readWav (juce::File (args[0]));
    const auto b = readWav (juce::File (args[1]));
    const auto tolerance = args[2].getDoubleValue();
    if (! a || ! b)
    {
        std::cerr << "vyx_render: cannot read " << (a ? args[1] : args[0]) << "\n";
        return exitError;
    }

    const auto& x = a->samples;
    const auto& y = b->samples;
    if (a->sampleRate != b->sampleRate || x.getNumChannels() != y.getNumChannels() || x.getNumSamples() != y.getNumSamples())
    {
        std::cout << "different formats: " << a->sampleRate << " Hz " << x.getNumChannels() << " ch " << x.getNumSamples()
                  << " samples vs " << b->sampleRate << " Hz " << y.getNumChannels() << " ch " << y.getNumSamples()
                  << " samples\n";
        return exitMismatch;
    }

    double worst = 0;
    int worstChannel = 0, worstSample = 0;
    for (int c = 0; c < x.getNumChannels(); ++c)
        for (int i = 0; i < x.getNumSamples(); ++i)
            if (const double d = std::abs ((double) x.getSample (c, i) - (double) y.getSample (c, i)); d > worst || std::isnan (d))
            {
                worst = std::isnan (d) ? INFINITY : d;
                worstChannel = c;
                worstSample = i;
            }

    std::cout << "largest difference " << worst << " (channel " << worstChannel << ", sample " << worstSample << ", "
              << x.getSample (worstChannel, worstSample) << " vs " << y.getSample (worstChannel, worstSample) << ")\n";
    return worst <= tolerance ? 0 : exitMismatch;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const juce::String command = argc > 1 ? argv[1] : "";

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    if (command == "render")
        return render (args);
    if (command == "state")
        return stateRoundTrip (args);
    if (command == "compare")
        return compare (args);

    std::cerr << "usage: vyx_render render <Vyx.vst3> <in.wav> <out.wav> <block> [<id>=<plain>]...\n"
                 "       vyx_render state <Vyx.vst3> [<id>=<plain>]...\n"
                 "       vyx_render compare <a.wav> <b.wav> <tolerance>\n";
    return exitError;
}
