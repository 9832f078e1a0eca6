#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter values travel as parameter trees: a root of the parameter state's type with one
// "PARAM" child {id, value} per parameter. Presets, the A/B slots, the clipboard and the state
// chunk all go through the one set of rules below. None of these functions takes a lock; they
// run under whatever lock their caller holds.

// A block of memory holding a stripped parameter tree in JUCE's binary XML form ("VC2!", the
// text length as a little-endian 32-bit integer, the XML text on one line, a zero byte).
// An empty block means no snapshot.
using ParameterSnapshot = juce::MemoryBlock;

namespace ParamTree
{
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier isStateA { "isStateA" };
inline const juce::Identifier filterOffSentinelsVersion { "filterOffSentinelsVersion" };
} // namespace ParamTree

// True when the trimmed text is a finite decimal number (optional sign, digits with an optional
// point, optional exponent) and nothing else; the number is written to value.
bool parseStrictNumber (const juce::String& text, double& value);

// Whether a parsed XML tree has the parameter state's root tag and valid children.
bool isValidParamTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state);

// The child rule: only PARAM elements without children, each with a known id and a strict
// number as value; an id may repeat only with exactly the same number.
bool validateParamChildren (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state);

// Rewrites the tree to exactly one in-range, snapped PARAM per parameter that is not excluded
// (first occurrence wins, missing ones get their default, in host order). On false the tree is
// left exactly as it was.
bool normaliseParamTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
                         const juce::StringArray& excludedIds);

void setParamValue (juce::ValueTree& tree, const juce::String& paramId, double newValue);

// Every PARAM of a known id, at any depth, gets its parameter's default value.
void resetParamTreeToDefaults (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state);

// The snapshot form: no "isStateA", no bypassOn PARAM, always a tonePost PARAM.
void stripSnapshotTree (juce::ValueTree& tree);

// Keeps only the properties the tree form defines: "filterOffSentinelsVersion" on the root,
// "id" and "value" on each PARAM. Whatever else a stored state carries would otherwise reach
// the live parameter tree, and from there every later preset and state.
void removeUndefinedProperties (juce::ValueTree& tree);

void removeParamsWithId (juce::ValueTree& tree, const juce::String& paramId);
bool hasParamWithId (const juce::ValueTree& tree, const juce::String& paramId);
void ensureParam (juce::ValueTree& tree, const juce::String& paramId, float newValue);

// Replaces the target's PARAMs of the id by a copy of the source's first one; false (and
// none left in the target) when the source has none.
bool carryOverParam (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& paramId);

// Trees written before the output filters had Off sentinels store Off as 10 Hz and 20000 Hz;
// rewrites those to 0 and 20001 once and marks the tree so it is never rewritten again.
void migrateFilterOffSentinels (juce::ValueTree& tree);

// False, with an empty snapshot, for an invalid tree.
bool writeTreeToSnapshot (const juce::ValueTree& tree, ParameterSnapshot& snapshot);

// The tree a snapshot holds; an invalid tree for an empty or unreadable block.
juce::ValueTree readSnapshotTree (const ParameterSnapshot& snapshot);
