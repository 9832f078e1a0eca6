/*
 * Exercises the helpers that check, repair and convert saved parameter trees: a strict number
 * parser, validation and normalisation of a VYXParamsV3_RESET root holding PARAM children, a
 * one-time rewrite of old filter-off values, snapshot stripping, carrying one parameter between
 * trees, resets, single-value edits, and a binary snapshot wrapper. The fixture builds a real
 * processor, so ranges, defaults and parameter order come from its parameter state. Trees are
 * written as XML text by treeXml, parsed by parseTree, and queried by id through the small lookup
 * helpers.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "core/ParameterTrees.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::String treeXml (const juce::String& children, const juce::String& rootAttributes = {})
{
    // Root attributes are spliced in only when given, so the plain form has no stray space before
    // the closing bracket.
    return "<VYXParamsV3_RESET" + (rootAttributes.isEmpty() ? juce::String() : " " + rootAttributes) + ">" + children
         + "</VYXParamsV3_RESET>";
}

juce::ValueTree parseTree (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    // Text that fails to parse yields an invalid tree instead of dereferencing a null result.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::String paramIdAt (const juce::ValueTree& tree, int index)
{
    // An index past the end gives an invalid child, so the comparison fails rather than crashing.
    return tree.getChild (index).getProperty ("id").toString();
}

double paramValue (const juce::ValueTree& tree, const juce::String& paramId)
{
    // Only the first top-level match is read, and a missing id converts to 0. Tests that care
    // about repeats therefore also call countParams.
    return tree.getChildWithProperty ("id", paramId).getProperty ("value");
}

int countParams (const juce::ValueTree& tree, const juce::String& paramId)
{
    int count = 0;
    // Only direct PARAM children are counted; PARAMs inside a GROUP are not.
    for (const auto& child : tree)
        count += child.hasType ("PARAM") && child.getProperty ("id").toString() == paramId ? 1 : 0;
    return count;
}

// The processor supplies the parameter-state object, so the rules meet the real ranges.
class ParameterTrees : public ::testing::Test
{
protected:
    CindervaleVYXAudioProcessor processor;
    // Declared after processor so it binds to an already constructed object; each test gets a
    // fresh processor.
    juce::AudioProcessorValueTreeState& state = processor.valueTreeState;
};

//==============================================================================
TEST (ParseStrictNumber, AcceptsOnlyPlainFiniteDecimals)
{
    struct Case { const char* text; double expected; };
    const Case accepted[] = {
        { "1", 1.0 },   { "-0.5", -0.5 },     { ".5", 0.5 },         { "5.", 5.0 },      { "+1e3", 1000.0 },
        { "2.5E-3", 0.0025 }, { "  20001\t\n", 20001.0 }, { "-0", 0.0 }, { "007", 7.0 }, { "1e+2", 100.0 },
    };
    for (const auto& c : accepted)
    {
        // Seeded with a sentinel so that a parser reporting success without writing the value
        // would fail the equality check.
        double value = -999.0;
        EXPECT_TRUE (parseStrictNumber (c.text, value)) << "'" << c.text << "'";
        EXPECT_DOUBLE_EQ (value, c.expected) << "'" << c.text << "'";
    }

    // The rejected forms are empty or blank text, a lone dot, sign or exponent, hexadecimal, comma
    // decimals, units, non-finite words, and a value that overflows a double. Also rejected are
    // inner spaces, doubled signs, and an exponent that lacks digits or holds a fraction.
    const char* rejected[] = { "",    "   ", ".",    "-",     "+",     "e5",  "1e",   "1e+",  "0x10", "1,5",
                               "1.2.3", "12dB", "nan", "inf",  "-inf",  "1e999", "1 2", "--1", "+-1", "1.e",
                               ".e1", "1e2.5", "1 e2" };
    for (const auto* text : rejected)
    {
        double value = 0.0;
        EXPECT_FALSE (parseStrictNumber (text, value)) << "'" << text << "'";
    }
}

//==============================================================================
TEST_F (ParameterTrees, ValidationFollowsTheChildRules)
{
    struct Case { juce::String xml; bool valid; const char* why; };
    // A tree is valid only if every child is a PARAM with no children or text, a known
    // case-matching id and a strictly numeric value. Repeats pass only when their numbers are
    // equal, so 0.5 and 5e-1 pass while 0.5 and 0.6 fail. One bad child anywhere rejects the whole
    // tree.
    const Case cases[] = {
        { treeXml (""), true, "empty tree" },
        { treeXml ("", "isStateA=\"1\" whatever=\"x\""), true, "root attributes play no part" },
        { treeXml ("<PARAM id=\"inputGain\" value=\" 3 \"/><PARAM id=\"tapeMix\" value=\"1e1\"/>"), true, "plain" },
        { treeXml ("<PARAM id=\"toneTilt\" value=\"0.5\"/><PARAM id=\"toneTilt\" value=\"5e-1\"/>"), true, "equal repeat" },
        { treeXml ("<PARAM id=\"toneTilt\" value=\"0.5\"/><PARAM id=\"toneTilt\" value=\"0.6\"/>"), false, "different repeat" },
        { "<VYXStateV3_RESET/>", false, "other root" },
        { treeXml ("<OTHER/>"), false, "other child" },
        { treeXml ("text"), false, "text child" },
        { treeXml ("<PARAM id=\"inputGain\" value=\"1\"><X/></PARAM>"), false, "PARAM with a child" },
        { treeXml ("<PARAM id=\"inputGain\" value=\"1\">text</PARAM>"), false, "PARAM with text" },
        { treeXml ("<PARAM value=\"1\"/>"), false, "no id" },
        { treeXml ("<PARAM id=\"inputGain\"/>"), false, "no value" },
        { treeXml ("<PARAM id=\"\" value=\"1\"/>"), false, "empty id" },
        { treeXml ("<PARAM id=\"volume\" value=\"1\"/>"), false, "unknown id" },
        { treeXml ("<PARAM id=\"InputGain\" value=\"1\"/>"), false, "ids are case-sensitive" },
        { treeXml ("<PARAM id=\"inputGain\" value=\"abc\"/>"), false, "value not a number" },
        { treeXml ("<PARAM id=\"inputGain\" value=\"1\"/><PARAM id=\"x\" value=\"1\"/>"), false, "bad later child" },
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        // Every case must parse as XML; only the validity verdict is under test.
        ASSERT_NE (xml, nullptr) << c.why;
        EXPECT_EQ (isValidParamTree (*xml, state), c.valid) << c.why;
    }
}

//==============================================================================
TEST_F (ParameterTrees, NormalisingAnEmptyTreeGivesEveryDefaultInHostOrder)
{
    auto tree = parseTree (treeXml (""));
    // The empty set excludes no ids, so every missing parameter is added with its default, in the
    // order of ParamIDs::all.
    ASSERT_TRUE (normaliseParamTree (tree, state, {}));

    ASSERT_EQ (tree.getNumChildren(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (paramIdAt (tree, i), ParamIDs::all[i]);

    EXPECT_EQ (paramValue (tree, "bypassOn"), 0.0);
    EXPECT_EQ (paramValue (tree, "trafoOn"), 1.0);
    // The filter defaults sit at their off positions: 0 for the low cut, and 20001, one above the
    // 20000 top, for the high cut.
    EXPECT_EQ (paramValue (tree, "outLowCutFreq"), 0.0);
    EXPECT_EQ (paramValue (tree, "outHighCutFreq"), 20001.0);
    EXPECT_EQ (paramValue (tree, "globalMix"), 100.0);
    EXPECT_EQ (paramValue (tree, "clipMode"), 1.0);
    EXPECT_EQ (paramValue (tree, "toneTilt"), 50.0);

    auto withoutBypass = parseTree (treeXml ("<PARAM id=\"bypassOn\" value=\"1\"/>"));
    // An excluded id is removed even when the tree supplies it, leaving 11 of the 12 parameters.
    ASSERT_TRUE (normaliseParamTree (withoutBypass, state, { "bypassOn" }));
    EXPECT_EQ (withoutBypass.getNumChildren(), 11);
    EXPECT_FALSE (hasParamWithId (withoutBypass, "bypassOn"));
}

TEST_F (ParameterTrees, NormalisingClampsAndSnapsEveryValue)
{
    struct Case { const char* id; const char* text; double expected; };
    // Values are clamped to each range and then snapped. Booleans snap at 0.5 (0.6 to 1, 0.4 to 0)
    // and the limiter mode to a whole index from 0 to 2. The low cut treats 9.4 as off, cut
    // frequencies round to whole hertz, and 20000.7 rounds up to the high cut's off value 20001.
    // toneTilt expects 50.4f, so the stored value passes through float precision.
    const Case cases[] = {
        { "inputGain", "99", 24.0 },          { "outputGain", "-30", -24.0 },     { "inputGain", "1.25", 1.25 },
        { "trafoOn", "0.6", 1.0 },            { "tonePost", "0.4", 0.0 },         { "clipMode", "1.4", 1.0 },
        { "clipMode", "7", 2.0 },             { "globalMix", "-5", 0.0 },         { "toneTilt", "50.4", 50.4f },
        { "outLowCutFreq", "9.4", 0.0 },      { "outLowCutFreq", "123.4", 123.0 }, { "outLowCutFreq", "25000", 20000.0 },
        { "outHighCutFreq", "20000.4", 20000.0 }, { "outHighCutFreq", "20000.7", 20001.0 },
        { "outHighCutFreq", "3", 10.0 },
    };
    for (const auto& c : cases)
    {
        auto tree = parseTree (treeXml (juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>"));
        ASSERT_TRUE (normaliseParamTree (tree, state, {})) << c.id << " " << c.text;
        EXPECT_EQ (paramValue (tree, c.id), c.expected) << c.id << " " << c.text;
        // Normalising leaves exactly one PARAM per id.
        EXPECT_EQ (countParams (tree, c.id), 1);
    }
}

TEST_F (ParameterTrees, NormalisingDropsUnknownAndRepeatedIdsAndKeepsOtherChildren)
{
    auto tree = parseTree (treeXml ("<PARAM id=\"toneTilt\" value=\"20\"/><NOTE text=\"kept\"/>"
                                    "<PARAM id=\"volume\" value=\"3\"/><PARAM id=\"toneTilt\" value=\"80\"/>"
                                    "<PARAM id=\"bypassOn\" value=\"1\"/>"));
    // The first occurrence wins, so toneTilt keeps 20 and its place at index 0, and the note stays
    // at index 1. The unknown id and the excluded one are dropped. Twelve children result:
    // toneTilt, the note and the ten other parameters added.
    ASSERT_TRUE (normaliseParamTree (tree, state, { "bypassOn" }));

    EXPECT_EQ (tree.getNumChildren(), 12); // eleven PARAMs and the note
    EXPECT_EQ (paramIdAt (tree, 0), "toneTilt");
    EXPECT_EQ (paramValue (tree, "toneTilt"), 20.0);
    EXPECT_EQ (countParams (tree, "toneTilt"), 1);
    EXPECT_TRUE (tree.getChild (1).hasType ("NOTE"));
    EXPECT_EQ (countParams (tree, "volume"), 0);
    EXPECT_EQ (countParams (tree, "bypassOn"), 0);
}

TEST_F (ParameterTrees, NormalisingFailsWithoutTouchingTheTree)
{
    const auto original = treeXml ("<PARAM id=\"inputGain\" value=\"99\"/><PARAM id=\"volume\" value=\"3\"/>"
                                   "<PARAM id=\"toneTilt\" value=\"abc\"/>");
    auto tree = parseTree (original);
    const auto before = tree.createCopy();

    // The unreadable "abc" fails the whole call before any edit. Even inputGain's out-of-range 99
    // stays unclamped and the unknown id stays.
    EXPECT_FALSE (normaliseParamTree (tree, state, {}));
    EXPECT_TRUE (tree.isEquivalentTo (before));
    EXPECT_EQ (paramValue (tree, "inputGain"), 99.0);

    auto otherType = parseTree ("<VYXStateV3_RESET/>");
    // A tree with a different root type is refused and gains no children.
    EXPECT_FALSE (normaliseParamTree (otherType, state, {}));
    EXPECT_EQ (otherType.getNumChildren(), 0);

    juce::ValueTree invalid;
    // An invalid tree is refused and is not turned into a valid one.
    EXPECT_FALSE (normaliseParamTree (invalid, state, {}));
    EXPECT_FALSE (invalid.isValid());
}

//==============================================================================
TEST_F (ParameterTrees, MigrationRewritesOldOffValuesOnlyOnce)
{
    struct Case { const char* id; const char* text; double expected; };
    // A low cut of 10, or within a tiny margin of it, becomes off (0), and a high cut of exactly
    // 20000 becomes off (20001). Nearby values and other parameters stay as they are, and every
    // pass stamps version 1 on the root.
    const Case cases[] = {
        { "outLowCutFreq", "10", 0.0 },      { "outLowCutFreq", "10.00005", 0.0 }, { "outLowCutFreq", "10.5", 10.5 },
        { "outHighCutFreq", "20000", 20001.0 }, { "outHighCutFreq", "19999", 19999.0 }, { "inputGain", "10", 10.0 },
    };
    for (const auto& c : cases)
    {
        auto tree = parseTree (treeXml (juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>"));
        migrateFilterOffSentinels (tree);
        EXPECT_EQ (paramValue (tree, c.id), c.expected) << c.id << " " << c.text;
        EXPECT_EQ (static_cast<int> (tree.getProperty ("filterOffSentinelsVersion")), 1);
    }

    // A marked tree means what it says: 10 Hz stays 10 Hz, so a second pass changes nothing.
    auto tree = parseTree (treeXml ("<PARAM id=\"outLowCutFreq\" value=\"0\"/>"));
    migrateFilterOffSentinels (tree);
    setParamValue (tree, "outLowCutFreq", 10.0);
    // Once stamped, the tree's 10 Hz is treated as a real setting, so the second pass leaves it
    // alone.
    migrateFilterOffSentinels (tree);
    EXPECT_EQ (paramValue (tree, "outLowCutFreq"), 10.0);

    auto marked = parseTree (treeXml ("<PARAM id=\"outHighCutFreq\" value=\"20000\"/>", "filterOffSentinelsVersion=\"7\""));
    // Any existing stamp, here 7, makes the pass a no-op.
    migrateFilterOffSentinels (marked);
    EXPECT_EQ (paramValue (marked, "outHighCutFreq"), 20000.0);

    auto nested = parseTree (treeXml ("<GROUP><PARAM id=\"outHighCutFreq\" value=\"20000\"/></GROUP>"));
    // PARAMs inside nested groups are rewritten as well.
    migrateFilterOffSentinels (nested);
    EXPECT_EQ (static_cast<double> (nested.getChild (0).getChild (0).getProperty ("value")), 20001.0);
}

//==============================================================================
TEST_F (ParameterTrees, StrippingGivesTheSnapshotForm)
{
    auto tree = parseTree (treeXml ("<PARAM id=\"bypassOn\" value=\"1\"/><PARAM id=\"inputGain\" value=\"2\"/>"
                                    "<PARAM id=\"bypassOn\" value=\"0\"/>",
                                    "isStateA=\"1\" filterOffSentinelsVersion=\"1\""));
    // The snapshot form drops isStateA and every bypassOn and keeps the migration stamp. It
    // appends tonePost with 0 when that id is absent.
    stripSnapshotTree (tree);

    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_TRUE (tree.hasProperty ("filterOffSentinelsVersion"));
    EXPECT_FALSE (hasParamWithId (tree, "bypassOn"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (paramIdAt (tree, 1), "tonePost");
    EXPECT_EQ (paramValue (tree, "tonePost"), 0.0);

    auto withTonePost = parseTree (treeXml ("<PARAM id=\"tonePost\" value=\"1\"/><PARAM id=\"inputGain\" value=\"2\"/>"));
    stripSnapshotTree (withTonePost);
    // An existing tonePost keeps its value and is not duplicated.
    EXPECT_EQ (withTonePost.getNumChildren(), 2);
    EXPECT_EQ (paramValue (withTonePost, "tonePost"), 1.0);
}

TEST_F (ParameterTrees, CarryOverReplacesTheTargetsParamsOfThatId)
{
    const auto source = parseTree (treeXml ("<PARAM id=\"bypassOn\" value=\"1\"/><PARAM id=\"bypassOn\" value=\"0\"/>"));
    auto target = parseTree (treeXml ("<PARAM id=\"bypassOn\" value=\"0\"/><PARAM id=\"inputGain\" value=\"2\"/>"
                                      "<PARAM id=\"bypassOn\" value=\"0\"/>"));
    // Every bypassOn in the target is removed and one copy carrying the source's first value is
    // added. With inputGain left at index 0, the copy ends at index 1.
    EXPECT_TRUE (carryOverParam (source, target, "bypassOn"));
    EXPECT_EQ (countParams (target, "bypassOn"), 1);
    EXPECT_EQ (paramIdAt (target, 1), "bypassOn");
    EXPECT_EQ (paramValue (target, "bypassOn"), 1.0);

    const auto empty = parseTree (treeXml ("<PARAM id=\"inputGain\" value=\"2\"/>"));
    // The target's copies are removed even when the source has no such PARAM, and the call then
    // returns false.
    EXPECT_FALSE (carryOverParam (empty, target, "bypassOn"));
    EXPECT_FALSE (hasParamWithId (target, "bypassOn"));
}

TEST_F (ParameterTrees, ResetSetsEveryKnownParamToItsDefaultAtAnyDepth)
{
    auto tree = parseTree (treeXml ("<PARAM id=\"toneTilt\" value=\"3\"/><PARAM id=\"volume\" value=\"3\"/>"
                                    "<GROUP><PARAM id=\"globalMix\" value=\"3\"/>"
                                    "<PARAM id=\"clipMode\" value=\"2\"/></GROUP>"
                                    "<PARAM id=\"outHighCutFreq\" value=\"300\"/>"));
    // Known ids get their defaults at any depth, including inside the GROUP at index 2, while the
    // unknown volume keeps 3.
    resetParamTreeToDefaults (tree, state);

    EXPECT_EQ (paramValue (tree, "toneTilt"), 50.0);
    EXPECT_EQ (paramValue (tree, "volume"), 3.0);
    EXPECT_EQ (paramValue (tree, "outHighCutFreq"), 20001.0);
    EXPECT_EQ (paramValue (tree.getChild (2), "globalMix"), 100.0);
    EXPECT_EQ (paramValue (tree.getChild (2), "clipMode"), 1.0);
}

TEST_F (ParameterTrees, SetAndEnsureParamUpdateOrAppend)
{
    auto tree = parseTree (treeXml ("<PARAM id=\"inputGain\" value=\"2\"/><GROUP><PARAM id=\"tonePost\" value=\"1\"/></GROUP>"));
    setParamValue (tree, "inputGain", -3.0);
    // An id not yet present is appended after the existing children, landing at index 2 after
    // inputGain and the GROUP.
    setParamValue (tree, "tapeMix", 40.0);
    EXPECT_EQ (paramValue (tree, "inputGain"), -3.0);
    EXPECT_EQ (paramIdAt (tree, 2), "tapeMix");

    // ensureParam also searches nested groups and appends only when the id appears nowhere, so
    // only trafoOn is added.
    ensureParam (tree, "tonePost", 0.0f); // found deeper down: nothing appended
    ensureParam (tree, "trafoOn", 1.0f);
    EXPECT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ (paramValue (tree, "trafoOn"), 1.0);

    juce::ValueTree invalid;
    // Each helper leaves an invalid tree invalid rather than creating one.
    setParamValue (invalid, "inputGain", 1.0);
    stripSnapshotTree (invalid);
    migrateFilterOffSentinels (invalid);
    EXPECT_FALSE (invalid.isValid());
    EXPECT_FALSE (hasParamWithId (invalid, "inputGain"));
}

//==============================================================================
TEST_F (ParameterTrees, SnapshotHoldsTheBinaryXmlForm)
{
    auto tree = parseTree (treeXml ("<PARAM id=\"inputGain\" value=\"2.5\"/>", "filterOffSentinelsVersion=\"1\""));
    ASSERT_TRUE (normaliseParamTree (tree, state, { "bypassOn" }));
    stripSnapshotTree (tree);

    ParameterSnapshot snapshot;
    // The layout is the four bytes VC2!, a 32-bit length, that many bytes of single-line XML text,
    // and a final zero byte, so size equals length + 9.
    ASSERT_TRUE (writeTreeToSnapshot (tree, snapshot));

    const auto* bytes = static_cast<const unsigned char*> (snapshot.getData());
    const auto size = snapshot.getSize();
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Little-endian: bytes[4] is the least significant byte of the length.
    const auto length = static_cast<size_t> (bytes[4]) | static_cast<size_t> (bytes[5]) << 8
                      | static_cast<size_t> (bytes[6]) << 16 | static_cast<size_t> (bytes[7]) << 24;
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<VYXParamsV3_RESET"));

    const auto restored = readSnapshotTree (snapshot);
    // The restored tree matches a fresh parse of the same XML, so the round trip keeps every
    // property.
    EXPECT_TRUE (restored.isEquivalentTo (parseTree (tree.createXml()->toString())));
    EXPECT_EQ (paramValue (restored, "inputGain"), 2.5);

    ParameterSnapshot stale;
    stale.append ("old", 3);
    // A failed write empties the snapshot rather than leaving its 3 stale bytes. Reading an empty
    // snapshot then gives an invalid tree.
    EXPECT_FALSE (writeTreeToSnapshot (juce::ValueTree(), stale));
    EXPECT_TRUE (stale.isEmpty());
    EXPECT_FALSE (readSnapshotTree (stale).isValid());
}
} // namespace
