/*
 * Validates, normalises, migrates and serialises parameter trees, each a root with PARAM children
 * carrying an id and a value. Incoming XML is checked by isValidParamTree before it becomes a
 * tree, and normaliseParamTree works on a copy that it assigns back only on success, so a bad
 * number leaves the caller's tree untouched. Snapshots are written and read through JUCE's binary
 * XML helpers. Some helpers recurse into nested children (reset, migration, hasParamWithId) while
 * others look only at direct children.
 */
#include "core/ParameterTrees.h"

#include "core/Parameters.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
bool isDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isParamWithId (const juce::ValueTree& node, const juce::String& paramId)
{
    return node.hasType (ParamTree::paramType) && node.getProperty (ParamTree::id).toString() == paramId;
}

bool isKnownId (const juce::AudioProcessorValueTreeState& state, const juce::String& paramId)
{
    return paramId.isNotEmpty() && state.getParameter (paramId) != nullptr;
}

double defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // The default is normalised; clamping it to 0..1 keeps convertFrom0to1 inside its domain, and
    // the snap puts the result on a legal plain value.
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue());
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

void resetChildrenToDefaults (juce::ValueTree& node, const juce::AudioProcessorValueTreeState& state)
{
    // Recurses through every level, so PARAMs nested under other children are reset too; a PARAM
    // whose id has no parameter keeps its value.
    for (auto child : node)
    {
        if (child.hasType (ParamTree::paramType))
            if (auto* parameter = state.getParameter (child.getProperty (ParamTree::id).toString()))
                child.setProperty (ParamTree::value, defaultPlainValue (*parameter), nullptr);

        resetChildrenToDefaults (child, state);
    }
}

void migrateNode (juce::ValueTree& node)
{
    if (node.hasType (ParamTree::paramType))
    {
        const auto paramId = node.getProperty (ParamTree::id).toString();
        // Compared as float with a 0.0001 tolerance, so 10 stored as a double or as text still
        // matches the old sentinel.
        const auto v = static_cast<float> (static_cast<double> (node.getProperty (ParamTree::value)));

        // Only the exact old sentinels change: an HPF at 10 Hz becomes hpfOffValue, an LPF at
        // 20000 Hz becomes lpfOffValue; any other frequency is kept.
        if (paramId == ParamIDs::outLowCutFreq && std::abs (v - 10.0f) <= 0.0001f)
            node.setProperty (ParamTree::value, static_cast<double> (hpfOffValue), nullptr);
        else if (paramId == ParamIDs::outHighCutFreq && std::abs (v - 20000.0f) <= 0.0001f)
            node.setProperty (ParamTree::value, static_cast<double> (lpfOffValue), nullptr);
    }

    for (auto child : node)
        migrateNode (child);
}
} // namespace

// Walks the characters once as a small grammar before converting, so getDoubleValue only ever sees
// text that is wholly a number. "-1.5e3", ".5" and "5." pass; ".", "1e" and "1.5dB" fail, and so
// do "inf" and "nan", which have no digit.
bool parseStrictNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int mantissaDigits = 0;
    while (isDigit (*p))
    {
        ++p;
        ++mantissaDigits;
    }

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
        {
            ++p;
            ++mantissaDigits;
        }
    }

    // A sign or point with no digit, such as "-" or ".", is not a number.
    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;

        // An exponent needs at least one digit after its optional sign.
        if (! isDigit (*p))
            return false;

        while (isDigit (*p))
            ++p;
    }

    // Anything left over rejects the text; only outer spaces were trimmed, so "1 2" fails.
    if (! p.isEmpty())
        return false;

    value = trimmed.getDoubleValue();
    // A result that is not finite, as a huge exponent may give, is refused.
    return std::isfinite (value);
}

bool validateParamChildren (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    // Each id seen so far with its number, searched linearly for every later child.
    std::vector<std::pair<juce::String, double>> seen;

    for (auto* child = xml.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        // Any non-PARAM child rejects the whole tree, whereas normaliseParamTree only skips such
        // children.
        if (! child->hasTagName (ParamTree::paramType.toString()))
            return false;

        if (child->getNumChildElements() > 0
            || ! child->hasAttribute (ParamTree::id.toString())
            || ! child->hasAttribute (ParamTree::value.toString()))
            return false;

        const auto paramId = child->getStringAttribute (ParamTree::id.toString());
        if (! isKnownId (state, paramId))
            return false;

        double number = 0.0;
        if (! parseStrictNumber (child->getStringAttribute (ParamTree::value.toString()), number))
            return false;

        // A repeat is allowed only with the same parsed number, so "1" and "1.0" agree while 1 and
        // 2 reject the tree.
        const auto earlier = std::find_if (seen.begin(), seen.end(), [&] (const auto& entry) { return entry.first == paramId; });
        if (earlier == seen.end())
            seen.emplace_back (paramId, number);
        else if (earlier->second != number)
            return false;
    }

    return true;
}

bool isValidParamTree (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    return xml.hasTagName (state.state.getType().toString()) && validateParamChildren (xml, state);
}

bool normaliseParamTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
                         const juce::StringArray& excludedIds)
{
    if (! tree.isValid() || tree.getType() != state.state.getType())
        return false;

    // Works on a deep copy so a parse failure midway can return false with the caller's tree
    // unchanged.
    auto copy = tree.createCopy();
    juce::StringArray taken;

    // The index advances only when a child stays; after removeChild the next child has moved into
    // the same index.
    for (int index = 0; index < copy.getNumChildren();)
    {
        auto child = copy.getChild (index);
        if (! child.hasType (ParamTree::paramType))
        {
            ++index;
            continue;
        }

        const auto paramId = child.getProperty (ParamTree::id).toString();
        auto* parameter = paramId.isNotEmpty() ? state.getParameter (paramId) : nullptr;
        // Unknown, excluded and repeated ids are dropped; a repeat loses to the first occurrence
        // whatever its number.
        if (parameter == nullptr || excludedIds.contains (paramId) || taken.contains (paramId))
        {
            copy.removeChild (index, nullptr);
            continue;
        }

        double number = 0.0;
        // A value that is not a strict number fails the whole call instead of dropping that PARAM.
        if (! parseStrictNumber (child.getProperty (ParamTree::value).toString(), number))
            return false;

        const auto& range = parameter->getNormalisableRange();
        // Clamped first, then snapped: a Global Mix of 150 becomes 100, and an HPF of 12.4 Hz is
        // rounded by the range's snap to 12.
        const auto clamped = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), number);
        const auto snapped = range.snapToLegalValue (static_cast<float> (clamped));
        child.setProperty (ParamTree::value, static_cast<double> (snapped), nullptr);
        taken.add (paramId);
        ++index;
    }

    // Parameters left without a PARAM get their default appended, in the processor's parameter
    // order; non-ranged parameters are skipped.
    for (auto* processorParameter : state.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);
        if (parameter == nullptr || excludedIds.contains (parameter->paramID) || taken.contains (parameter->paramID))
            continue;

        setParamValue (copy, parameter->paramID, defaultPlainValue (*parameter));
    }

    // Only here does the caller's tree change, becoming the rebuilt copy.
    tree = copy;
    return true;
}

void setParamValue (juce::ValueTree& tree, const juce::String& paramId, double newValue)
{
    if (! tree.isValid())
        return;

    // Searches only direct children by their id property; a missing one is appended at the end.
    auto child = tree.getChildWithProperty (ParamTree::id, paramId);
    if (! child.isValid())
    {
        child = juce::ValueTree (ParamTree::paramType);
        child.setProperty (ParamTree::id, paramId, nullptr);
        tree.appendChild (child, nullptr);
    }

    child.setProperty (ParamTree::value, newValue, nullptr);
}

void resetParamTreeToDefaults (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    if (tree.isValid())
        resetChildrenToDefaults (tree, state);
}

void stripSnapshotTree (juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // The snapshot carries no bypass state, and tonePost is added as 0 only when no PARAM with
    // that id exists at any depth.
    tree.removeProperty (ParamTree::isStateA, nullptr);
    removeParamsWithId (tree, ParamIDs::bypassOn);
    ensureParam (tree, ParamIDs::tonePost, 0.0f);
}

void removeUndefinedProperties (juce::ValueTree& tree)
{
    const auto keepOnly = [] (juce::ValueTree& node, std::initializer_list<juce::Identifier> defined)
    {
        // Walks from the last property down so a removal does not shift the ones still to be
        // visited.
        for (int i = node.getNumProperties(); --i >= 0;)
        {
            const auto name = node.getPropertyName (i);
            if (std::find (defined.begin(), defined.end(), name) == defined.end())
                node.removeProperty (name, nullptr);
        }
    };

    if (! tree.isValid())
        return;

    // The root keeps only the migration marker; children other than PARAM keep all their
    // properties.
    keepOnly (tree, { ParamTree::filterOffSentinelsVersion });
    for (auto child : tree)
        if (child.hasType (ParamTree::paramType))
            keepOnly (child, { ParamTree::id, ParamTree::value });
}

void removeParamsWithId (juce::ValueTree& tree, const juce::String& paramId)
{
    // Backwards, so removing a child does not skip the one after it.
    for (int index = tree.getNumChildren(); --index >= 0;)
        if (isParamWithId (tree.getChild (index), paramId))
            tree.removeChild (index, nullptr);
}

bool hasParamWithId (const juce::ValueTree& tree, const juce::String& paramId)
{
    if (! tree.isValid())
        return false;

    // The node itself is tested before its children, so a PARAM passed as the tree matches too.
    if (isParamWithId (tree, paramId))
        return true;

    for (const auto& child : tree)
        if (hasParamWithId (child, paramId))
            return true;

    return false;
}

void ensureParam (juce::ValueTree& tree, const juce::String& paramId, float newValue)
{
    // Presence is checked at any depth, so a nested PARAM of the id also counts.
    if (! tree.isValid() || hasParamWithId (tree, paramId))
        return;

    juce::ValueTree param (ParamTree::paramType);
    param.setProperty (ParamTree::id, paramId, nullptr);
    param.setProperty (ParamTree::value, static_cast<double> (newValue), nullptr);
    tree.appendChild (param, nullptr);
}

bool carryOverParam (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& paramId)
{
    if (! target.isValid())
        return false;

    // All the target's PARAMs of the id go first, so on false the target has none left.
    removeParamsWithId (target, paramId);

    // Only the source's direct children are searched, and the first match is copied deeply.
    for (const auto& child : source)
    {
        if (isParamWithId (child, paramId))
        {
            target.appendChild (child.createCopy(), nullptr);
            return true;
        }
    }

    return false;
}

void migrateFilterOffSentinels (juce::ValueTree& tree)
{
    // The marker makes this run once per tree; a tree that already carries it is never rewritten.
    if (! tree.isValid() || tree.hasProperty (ParamTree::filterOffSentinelsVersion))
        return;

    migrateNode (tree);
    tree.setProperty (ParamTree::filterOffSentinelsVersion, 1, nullptr);
}

bool writeTreeToSnapshot (const juce::ValueTree& tree, ParameterSnapshot& snapshot)
{
    // Cleared first so a failure leaves an empty block, which means no snapshot.
    snapshot.reset();
    if (! tree.isValid())
        return false;

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, snapshot);

    // Success is judged by the block's content, so an XML conversion that yields nothing also
    // gives false.
    return ! snapshot.isEmpty();
}

juce::ValueTree readSnapshotTree (const ParameterSnapshot& snapshot)
{
    if (snapshot.isEmpty())
        return {};

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (snapshot.getData(), static_cast<int> (snapshot.getSize())))
        return juce::ValueTree::fromXml (*xml);

    // A block that does not parse as binary XML gives an invalid tree.
    return {};
}
