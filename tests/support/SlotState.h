#pragma once

#include "core/CindervaleVYXAudioProcessor.h"

#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace vyxtest
{
// Byte equality that also holds for empty blocks: JUCE's MemoryBlock comparison hands their
// null pointers to memcmp.
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

// The plain value of a parameter.
inline float plainValue (CindervaleVYXAudioProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

inline void setPlain (CindervaleVYXAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// The twelve plain values in host order.
inline std::vector<float> plainValues (CindervaleVYXAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : ParamIDs::all)
        values.push_back (plainValue (processor, id));
    return values;
}

// A parameter tree (or any XML) in the binary form of a snapshot or state blob.
inline juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    return xml != nullptr ? binaryOf (*xml) : juce::MemoryBlock();
}

// Text framed as JUCE's binary XML, as it is, without parsing it first.
inline juce::MemoryBlock binaryOfRawText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The XML of a snapshot or state blob; null when there is none.
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& snapshot)
{
    const auto xml = xmlOf (snapshot);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// The plain value a snapshot holds for a parameter, or NaN when it holds none.
inline double snapshotValue (const juce::MemoryBlock& snapshot, const juce::String& id)
{
    const auto param = treeOf (snapshot).getChildWithProperty ("id", id);
    return param.isValid() ? (double) param.getProperty ("value") : std::numeric_limits<double>::quiet_NaN();
}

inline juce::MemoryBlock stateOf (CindervaleVYXAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restore (CindervaleVYXAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Slots A and B with different settings, names and tracking; B is live and both are modified,
// the shortcuts are off and the bypass is on.
inline void configureBothSlots (CindervaleVYXAudioProcessor& processor)
{
    processor.takeSlotBaseline (0);
    setPlain (processor, ParamIDs::inputGain, 3.0f);
    setPlain (processor, ParamIDs::outHighCutFreq, 8000.0f);
    processor.setSlotPresetName (0, "User/Alpha");

    processor.switchToSlotB();
    setPlain (processor, ParamIDs::tubeMix, 40.0f);
    setPlain (processor, ParamIDs::toneTilt, 61.3f);
    setPlain (processor, ParamIDs::clipMode, 2.0f);
    processor.setSlotPresetName (1, juce::String::fromUTF8 ("User/B\xc3\xa9ta & \"quotes\" <x>"));

    processor.uiShortcutsEnabled = false;
    setPlain (processor, ParamIDs::bypassOn, 1.0f);
}

// Everything a state restore may change, for before-and-after comparisons.
struct SlotStateFingerprint
{
    std::vector<float> parameters;
    juce::MemoryBlock snapshots[2];
    juce::String names[2];
    bool dirty[2] {}, hasBaseline[2] {};
    uint32_t masks[2] {};
    std::vector<float> baselines[2];
    bool isStateA = true, shortcuts = true, inactiveSlotSeeded = false;

    explicit SlotStateFingerprint (CindervaleVYXAudioProcessor& processor)
        : parameters (plainValues (processor)),
          isStateA (processor.isStateA.load()),
          shortcuts (processor.uiShortcutsEnabled.load()),
          inactiveSlotSeeded (processor.inactiveSlotSeeded)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            CindervaleVYXAudioProcessor::copySnapshot (processor.slotSnapshot[slot], snapshots[slot]);
            names[slot] = processor.getSlotPresetName (slot);
            dirty[slot] = processor.slotDirty[slot].load();
            hasBaseline[slot] = processor.slotHasBaseline[slot].load();
            masks[slot] = processor.slotModifiedMask[slot].load();
            processor.getSlotBaseline (slot, baselines[slot]);
        }
    }

    bool operator== (const SlotStateFingerprint& other) const
    {
        for (int slot = 0; slot < 2; ++slot)
            if (! sameBytes (snapshots[slot], other.snapshots[slot]) || names[slot] != other.names[slot] || dirty[slot] != other.dirty[slot]
                || hasBaseline[slot] != other.hasBaseline[slot] || masks[slot] != other.masks[slot]
                || baselines[slot] != other.baselines[slot])
                return false;
        return parameters == other.parameters && isStateA == other.isStateA && shortcuts == other.shortcuts
            && inactiveSlotSeeded == other.inactiveSlotSeeded;
    }

    friend void PrintTo (const SlotStateFingerprint& f, std::ostream* out)
    {
        *out << "live " << (f.isStateA ? "A" : "B") << ", shortcuts " << f.shortcuts << ", parameters";
        for (auto value : f.parameters)
            *out << " " << value;
        for (int slot = 0; slot < 2; ++slot)
            *out << "; slot " << slot << " \"" << f.names[slot] << "\" dirty " << f.dirty[slot] << " baseline "
                 << f.hasBaseline[slot] << " mask " << f.masks[slot] << " snapshot " << f.snapshots[slot].getSize() << " bytes";
    }
};
} // namespace vyxtest
