/*
 * Tests the saved-state chunk: the binary XML layout that getStateInformation writes, lossless
 * round trips, and how a restore treats missing, malformed or foreign content. Helpers build blobs
 * by hand: slotTextOf turns a parameter tree into a slot's text and stateBlob puts together a root
 * with optional STATE_A, STATE_B and UI children. baselineTexts renders baselines as text at nine
 * decimals, and expectSlotContentsEqual compares every parameter id across two snapshot blocks.
 * When one slot is unreadable, the restore fills both slots from the readable one; a blob that is
 * refused as a whole must leave the processor's fingerprint unchanged.
 */
#include "support/SlotState.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using vyxtest::plainValue;
using vyxtest::plainValues;
using vyxtest::setPlain;

juce::String slotTextOf (const juce::String& paramTreeXml)
{
    // JUCE's MemoryBlock base64 text has the form "size.data", which the bad-size cases below
    // imitate with "-1.AAAA" and oversized prefixes.
    return vyxtest::binaryOf (paramTreeXml).toBase64Encoding();
}

juce::String repeated (const juce::String& text, int times)
{
    // Used both for deep nesting and for very large attribute values.
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << text;
    return out.toString();
}

// A state blob with the given slot texts (null for a missing slot) and attributes.
juce::MemoryBlock stateBlob (const char* slotA, const char* slotB, const juce::StringPairArray& rootAttributes,
                             const juce::StringPairArray* uiAttributes)
{
    // Root attributes are written first, then the children in the order A, B, UI; a null pointer
    // leaves that child out.
    juce::XmlElement root ("VYXStateV3_RESET");
    for (const auto& key : rootAttributes.getAllKeys())
        root.setAttribute (key, rootAttributes[key]);
    if (slotA != nullptr)
        root.createNewChildElement ("STATE_A")->addTextElement (slotA);
    if (slotB != nullptr)
        root.createNewChildElement ("STATE_B")->addTextElement (slotB);
    if (uiAttributes != nullptr)
    {
        auto* ui = root.createNewChildElement ("UI");
        for (const auto& key : uiAttributes->getAllKeys())
            ui->setAttribute (key, (*uiAttributes)[key]);
    }
    return vyxtest::binaryOf (root);
}

// The tree carries the sentinel version, so no filter migration applies, and it sets only three
// parameters; the rest come from defaults.
const char* const treeA = "<VYXParamsV3_RESET filterOffSentinelsVersion=\"1\"><PARAM id=\"inputGain\" value=\"4.5\"/>"
                          "<PARAM id=\"toneTilt\" value=\"30\"/><PARAM id=\"tapeMix\" value=\"12.5\"/></VYXParamsV3_RESET>";


std::vector<juce::String> baselineTexts (CindervaleVYXAudioProcessor& processor, int slot)
{
    std::vector<float> values;
    processor.getSlotBaseline (slot, values);
    std::vector<juce::String> texts;
    for (auto value : values)
        texts.push_back (juce::String ((double) value, 9));
    return texts;
}

void expectSlotContentsEqual (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    for (const auto* id : ParamIDs::all)
    {
        const auto expected = vyxtest::snapshotValue (a, id);
        // A parameter missing from a must also be missing from b; a present one must match within
        // 1e-4.
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (vyxtest::snapshotValue (b, id))) << id;
        else
            EXPECT_NEAR (vyxtest::snapshotValue (b, id), expected, 1e-4) << id;
    }
}

// Eleven numbers from 0 to 1 with exactly nine decimals, joined by commas.
bool isBaselineText (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");
    if (pieces.size() != CindervaleVYXAudioProcessor::numTrackedParameters)
        return false;
    for (const auto& piece : pieces)
        if (piece.length() != 11 || ! (piece.startsWith ("0.") || piece.startsWith ("1.")) || ! piece.substring (2).containsOnly ("0123456789"))
            return false;
    return true;
}

//==============================================================================
TEST (StateChunk, RoundTripKeepsEverySlotDetail)
{
    CindervaleVYXAudioProcessor original;
    vyxtest::configureBothSlots (original);
    // configureBothSlots must leave both slots dirty, or the dirty flags would not be tested by
    // the round trip.
    ASSERT_TRUE (original.slotDirty[0].load() && original.slotDirty[1].load());
    const auto blob = vyxtest::stateOf (original);

    // The blob is JUCE's binary XML: "VC2!", the text length (little-endian), the text, a zero.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    EXPECT_EQ ((size_t) length, blob.getSize() - 9);
    EXPECT_EQ (blob[blob.getSize() - 1], 0);

    const auto xml = vyxtest::xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VYXStateV3_RESET");
    juce::StringArray rootAttributes, children, uiAttributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        rootAttributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    // The order of the attributes is checked too: B is live, shortcuts are off and the bypass is
    // on.
    EXPECT_EQ (rootAttributes.joinIntoString (" "), "isStateA=0 uiShortcutsEnabled=0 globalBypassOn=1 pluginVersion=1.5.0");
    for (const auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children.joinIntoString (" "), "STATE_A STATE_B UI");
    const auto* ui = xml->getChildByName ("UI");
    for (int i = 0; i < ui->getNumAttributes(); ++i)
        uiAttributes.add (ui->getAttributeName (i));
    EXPECT_EQ (uiAttributes.joinIntoString (" "),
               "presetAPath presetBPath presetA presetB dirtyA dirtyB hasBaselineA hasBaselineB baselineA01 baselineB01");
    EXPECT_EQ (ui->getStringAttribute ("presetA"), "User/Alpha");
    EXPECT_EQ (ui->getStringAttribute ("presetB"), ui->getStringAttribute ("presetBPath"));
    // The two flags are concatenated so that one comparison checks both are "1".
    EXPECT_EQ (ui->getStringAttribute ("dirtyA") + ui->getStringAttribute ("hasBaselineB"), "11");
    for (const auto* name : { "baselineA01", "baselineB01" })
        EXPECT_TRUE (isBaselineText (ui->getStringAttribute (name))) << ui->getStringAttribute (name);
    // The texts must be exactly the base64 of the processor's blocks after the save.
    EXPECT_EQ (xml->getChildByName ("STATE_A")->getAllSubText(), original.slotSnapshot[0].toBase64Encoding());
    EXPECT_EQ (xml->getChildByName ("STATE_B")->getAllSubText(), original.slotSnapshot[1].toBase64Encoding())
        << "the live slot is captured into its block when the state is saved";

    CindervaleVYXAudioProcessor restored;
    vyxtest::restore (restored, blob);

    EXPECT_EQ (plainValues (restored), plainValues (original));
    EXPECT_FALSE (restored.isStateA.load());
    EXPECT_FALSE (restored.uiShortcutsEnabled.load());
    EXPECT_FLOAT_EQ (plainValue (restored, ParamIDs::bypassOn), 1.0f);
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (restored.getSlotPresetName (slot), original.getSlotPresetName (slot));
        EXPECT_TRUE (restored.slotDirty[slot].load()) << slot;
        EXPECT_TRUE (restored.slotHasBaseline[slot].load()) << slot;
        EXPECT_EQ (baselineTexts (restored, slot), baselineTexts (original, slot)) << slot;
        expectSlotContentsEqual (original.slotSnapshot[slot], restored.slotSnapshot[slot]);
    }
    // A restore marks the parked slot as seeded, so a later prepareToPlay does not overwrite it.
    EXPECT_TRUE (restored.inactiveSlotSeeded);
    EXPECT_EQ (restored.ignoreChangesUntilMs.load(), 0u);

    // Saving again gives the same blob: nothing drifts through a round trip.
    EXPECT_EQ (vyxtest::stateOf (restored), vyxtest::stateOf (original));

    // The restored slots switch like the saved ones.
    restored.switchToSlotA();
    original.switchToSlotA();
    EXPECT_EQ (plainValues (restored), plainValues (original));
    EXPECT_EQ (restored.slotDirty[0].load(), original.slotDirty[0].load());
}

TEST (StateChunk, OneUnreadableSlotIsRestoredIntoBoth)
{
    CindervaleVYXAudioProcessor original;
    vyxtest::configureBothSlots (original);
    // A is made live before the save so that the good XML's A block holds the live content.
    original.switchToSlotA();
    const auto goodXml = vyxtest::xmlOf (vyxtest::stateOf (original));

    struct Case { const char* why; juce::String slotB; };
    const Case cases[] = {
        { "missing", {} },
        { "negative size", "-1.AAAA" },
        { "huge size", "4000000000.AAAA" },
        { "garbage", "not a slot at all" },
        { "unknown id", slotTextOf ("<VYXParamsV3_RESET><PARAM id=\"nope\" value=\"1\"/></VYXParamsV3_RESET>") },
        { "not a strict number", slotTextOf ("<VYXParamsV3_RESET><PARAM id=\"toneTilt\" value=\"12dB\"/></VYXParamsV3_RESET>") },
        { "conflicting repeat", slotTextOf ("<VYXParamsV3_RESET><PARAM id=\"toneTilt\" value=\"10\"/>"
                                            "<PARAM id=\"toneTilt\" value=\"20\"/></VYXParamsV3_RESET>") },
        { "other root", slotTextOf ("<VYXStateV3_RESET/>") },
        { "nested too deep", slotTextOf ("<VYXParamsV3_RESET>" + repeated ("<PARAM>", 5000) + "</VYXParamsV3_RESET>") },
    };

    for (const auto& c : cases)
    {
        auto xml = std::make_unique<juce::XmlElement> (*goodXml);
        // The blob claims B is live while B is broken, which forces a fallback to A.
        xml->setAttribute ("isStateA", 0); // B was live, but cannot be read
        if (c.slotB.isEmpty())
            xml->removeChildElement (xml->getChildByName ("STATE_B"), true);
        else
            xml->getChildByName ("STATE_B")->getFirstChildElement()->setText (c.slotB);

        CindervaleVYXAudioProcessor restored;
        vyxtest::restore (restored, vyxtest::binaryOf (*xml));

        // Each case restores as if only A were present: A goes live and B becomes a byte copy of
        // it with A's name, dirty flag and baseline.
        EXPECT_TRUE (restored.isStateA.load()) << c.why;
        EXPECT_TRUE (vyxtest::sameBytes (restored.slotSnapshot[0], restored.slotSnapshot[1])) << c.why;
        expectSlotContentsEqual (original.slotSnapshot[0], restored.slotSnapshot[1]);
        EXPECT_EQ (plainValues (restored), plainValues (original)) << c.why;
        EXPECT_EQ (restored.getSlotPresetName (1), "User/Alpha") << c.why;
        // Each case breaks only B: missing, a bad size prefix, non-base64 text, an unknown id, a
        // non-numeric value, the same id twice with different values, a wrong root, or nesting
        // 5000 deep.
        EXPECT_EQ (restored.slotDirty[1].load(), original.slotDirty[0].load()) << c.why;
        EXPECT_EQ (baselineTexts (restored, 1), baselineTexts (original, 0)) << c.why;
    }
}

TEST (StateChunk, SlotTreesAreNormalisedMigratedAndLoseTheirBypass)
{
    juce::StringPairArray root;
    root.set ("globalBypassOn", "0");
    // Duplicate toneTilt entries are accepted here because 0.5 and 5e-1 are the same number,
    // unlike the conflicting repeat above.
    const auto slotA = slotTextOf ("<VYXParamsV3_RESET isStateA=\"1\"><PARAM id=\"bypassOn\" value=\"1\"/>"
                                   "<PARAM id=\"toneTilt\" value=\"0.5\"/><PARAM id=\"toneTilt\" value=\"5e-1\"/>"
                                   "<PARAM id=\"outLowCutFreq\" value=\"10\"/><PARAM id=\"outHighCutFreq\" value=\"20000\"/>"
                                   "<PARAM id=\"inputGain\" value=\" 99 \"/></VYXParamsV3_RESET>");

    CindervaleVYXAudioProcessor processor;
    setPlain (processor, ParamIDs::bypassOn, 1.0f);
    vyxtest::restore (processor, stateBlob (slotA.toRawUTF8(), nullptr, root, nullptr));

    // The slot's own bypass of 1 is ignored, and so is the value that was live before the restore.
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypassOn), 0.0f) << "the bypass comes from globalBypassOn";
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::toneTilt), 0.5f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::outLowCutFreq), hpfOffValue);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::outHighCutFreq), lpfOffValue);
    // " 99 " with spaces is read as a number and comes back as 24.
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::inputGain), 24.0f);

    const auto stored = vyxtest::treeOf (processor.slotSnapshot[0]);
    // After the migration the stored tree is stamped with version 1, so it will not be migrated a
    // second time.
    EXPECT_EQ ((int) stored.getProperty ("filterOffSentinelsVersion"), 1);
    EXPECT_FALSE (stored.hasProperty ("isStateA"));
    EXPECT_FALSE (stored.getChildWithProperty ("id", "bypassOn").isValid());
    EXPECT_EQ (stored.getNumChildren(), 11) << "one PARAM per parameter but the bypass";
}

// A project may carry anything on a slot's tree. What the tree form does not define must not
// reach the live parameters: from there it would go into every preset, which the loader then
// refuses as too large, and into every later state.
TEST (StateChunk, ForeignAttributesOfStoredSlotsReachNoPresetOrState)
{
    // 300000 characters on the root and on a PARAM would make a preset or a state that carries
    // them far larger than the size checks below allow.
    const auto junk = repeated ("x", 300000);
    const auto craftedSlot = [&] (const char* gain) {
        return slotTextOf ("<VYXParamsV3_RESET filterOffSentinelsVersion=\"1\" junk=\"" + junk + "\">"
                           "<PARAM id=\"inputGain\" value=\"" + gain + "\" note=\"" + junk + "\"/></VYXParamsV3_RESET>");
    };
    const auto slotA = craftedSlot ("4.5"), slotB = craftedSlot ("-3");

    CindervaleVYXAudioProcessor processor;
    vyxtest::restore (processor, stateBlob (slotA.toRawUTF8(), slotB.toRawUTF8(), {}, nullptr));
    ASSERT_FLOAT_EQ (plainValue (processor, ParamIDs::inputGain), 4.5f) << "the slot's own content is restored";

    const auto live = processor.valueTreeState.copyState();
    // Only the version stays on the live tree, and each PARAM keeps exactly two properties, id and
    // value.
    EXPECT_EQ (live.getNumProperties(), 1);
    EXPECT_EQ ((int) live.getProperty ("filterOffSentinelsVersion"), 1);
    for (const auto& param : live)
        EXPECT_EQ (param.getNumProperties(), 2) << param.getProperty ("id").toString();

    PresetFile saved;
    // A result code of 0 means the save succeeded; the file must stay under 4096 bytes and load
    // back.
    ASSERT_EQ (processor.presetStore->savePresetOver (processor.presetStore->userPresetTarget ("Crafted"), saved).code, 0);
    const auto savedFile = saved.file();
    EXPECT_LT (savedFile.getSize(), 4096);
    EXPECT_TRUE (processor.presetStore->loadPresetFile (savedFile)) << "a saved preset loads back";

    // Both slots, the parked one as stored, go into the next state.
    const auto blob = vyxtest::stateOf (processor);
    // The state holds both slots, so a size under 8192 bytes shows that neither block kept the
    // junk.
    EXPECT_LT (blob.getSize(), 8192u);
    processor.switchToSlotB();
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::inputGain), -3.0f);
    EXPECT_EQ (processor.valueTreeState.copyState().getNumProperties(), 1);
}

TEST (StateChunk, MissingAttributesFallBackToDefaults)
{
    // No "UI", no root attributes: A live, shortcuts on, bypass as it was, default names,
    // baselines taken from the contents, nothing modified.
    {
        CindervaleVYXAudioProcessor processor;
        // Shortcuts off, B live, the bypass on and a custom name are all set up so the defaults
        // can be seen replacing them, except the bypass, which stays.
        processor.uiShortcutsEnabled = false;
        setPlain (processor, ParamIDs::bypassOn, 1.0f);
        processor.switchToSlotB();
        processor.setSlotPresetName (0, "User/Old");

        // With STATE_B missing, B is filled from A, so both slots hold treeA and get equal
        // baselines.
        vyxtest::restore (processor, stateBlob (slotTextOf (treeA).toRawUTF8(), nullptr, {}, nullptr));
        EXPECT_TRUE (processor.isStateA.load());
        EXPECT_TRUE (processor.uiShortcutsEnabled.load());
        EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypassOn), 1.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::tapeMix), 12.5f);
        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_EQ (processor.getSlotPresetName (slot), "Factory/Default");
            EXPECT_FALSE (processor.slotDirty[slot].load());
            std::vector<float> baseline;
            processor.getSlotBaseline (slot, baseline);
            for (int i = 0; i < CindervaleVYXAudioProcessor::numTrackedParameters; ++i)
                EXPECT_FLOAT_EQ (baseline[(size_t) i], processor.trackedParameters[i]->getValue()) << i;
        }
    }

    struct Case
    {
        const char* why;
        const char* shortcuts; // null: attribute missing
        bool shortcutsOn;
        const char* baselineB;
        bool storedBaselineUsed;
    };
    const Case cases[] = {
        { "well-formed, clamped", "1", true, "-0.5,1.5,0.25,0,0,0,0,0,0,0,1", true },
        { "ten values", "0", false, "0,0,0,0,0,0,0,0,0,0", false },
        { "a piece that is no number", "abc", false, "0,0,0,0,0,x,0,0,0,0,0", false },
        { "an empty piece", " +7", true, "0,0,0,0,0,,0,0,0,0,0", false },
        { "twelve values", "-0", false, "0,0,0,0,0,0,0,0,0,0,0,0", false },
        { "no attribute", nullptr, true, "1,1,1,1,1,1,1,1,1,1,1", true },
        { "huge number", "99999999999999999999", true, "0,0,0,0,0,1e999,0,0,0,0,0", false },
    };
    for (const auto& c : cases)
    {
        juce::StringPairArray root, ui;
        if (c.shortcuts != nullptr)
            root.set ("uiShortcutsEnabled", c.shortcuts);
        // An empty presetAPath is present, so it wins over presetA; B has no path and falls back
        // to presetB.
        ui.set ("presetAPath", "");
        ui.set ("presetA", "User/Not used");
        ui.set ("presetB", "User/Only B");
        ui.set ("hasBaselineB", "1");
        ui.set ("dirtyB", "1");
        ui.set ("baselineB01", c.baselineB);

        CindervaleVYXAudioProcessor processor;
        vyxtest::restore (processor, stateBlob (slotTextOf (treeA).toRawUTF8(), slotTextOf (treeA).toRawUTF8(), root, &ui));

        EXPECT_EQ (processor.uiShortcutsEnabled.load(), c.shortcutsOn) << c.why;
        EXPECT_EQ (processor.getSlotPresetName (0), "") << "a present, empty presetAPath wins";
        EXPECT_EQ (processor.getSlotPresetName (1), "User/Only B");
        // dirtyB is "1" in every case, yet B counts as dirty only when the stored baseline was
        // accepted.
        EXPECT_EQ (processor.slotDirty[1].load(), c.storedBaselineUsed) << c.why;

        std::vector<float> baselineA, baselineB;
        processor.getSlotBaseline (0, baselineA);
        processor.getSlotBaseline (1, baselineB);
        if (c.storedBaselineUsed)
        {
            std::vector<float> expected;
            juce::StringArray pieces;
            pieces.addTokens (c.baselineB, ",", "");
            for (const auto& piece : pieces)
                expected.push_back (juce::jlimit (0.0f, 1.0f, piece.getFloatValue()));
            EXPECT_EQ (baselineB, expected) << c.why;
        }
        else
        {
            // When the stored baseline is rejected it is recomputed from B's content, which is
            // treeA, the same as A's.
            EXPECT_EQ (baselineB, baselineA) << c.why << ": recomputed from the same content as A";
        }
    }
}

TEST (StateChunk, RejectedBlobsChangeNothingAtAll)
{
    CindervaleVYXAudioProcessor processor;
    vyxtest::configureBothSlots (processor);
    // The fingerprint is taken after this save because the save writes the live slot's capture
    // into its block.
    const auto good = vyxtest::xmlOf (vyxtest::stateOf (processor)); // also stores the live slot's capture
    const vyxtest::SlotStateFingerprint before (processor);

    auto withSlots = [&good] (const juce::String& a, const juce::String& b) {
        juce::XmlElement xml (*good);
        xml.getChildByName ("STATE_A")->getFirstChildElement()->setText (a);
        xml.getChildByName ("STATE_B")->getFirstChildElement()->setText (b);
        return vyxtest::binaryOf (xml);
    };
    auto otherRoot = [&good] {
        juce::XmlElement xml (*good);
        xml.setTagName ("VYXStateV2");
        return vyxtest::binaryOf (xml);
    };
    // A fixed seed makes the noise blob the same in every run.
    std::mt19937 random (3);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random();

    struct Case { const char* why; juce::MemoryBlock blob; };
    // Cases cover bad framing, non-XML, a wrong root, both slots broken, deep nesting, a recursive
    // entity, truncation to 200 bytes and a processing instruction inside a slot; each is refused
    // as a whole.
    const Case cases[] = {
        { "empty", {} },
        { "shorter than a header", juce::MemoryBlock ("VC2!", 4) },
        { "noise", noise },
        { "not XML", vyxtest::binaryOfRawText ("this is no XML") },
        { "another root", otherRoot() },
        { "both slots unreadable", withSlots ("-1.AAAA", "garbage") },
        { "both slots of a bad size", withSlots ("-1.AAAA", "99999999999.AAAA") },
        { "nested deeper than any state", vyxtest::binaryOfRawText (repeated ("<VYXStateV3_RESET>", 300000)) },
        { "recursive entity", vyxtest::binaryOfRawText ("<!DOCTYPE r [<!ENTITY a \"&xa;\">]><VYXStateV3_RESET isStateA=\"&a;\"/>") },
        { "truncated", juce::MemoryBlock (vyxtest::binaryOf (*good).getData(), 200) },
        { "processing instruction in a slot", vyxtest::binaryOfRawText ("<VYXStateV3_RESET><STATE_A><?x?>1.AA</STATE_A></VYXStateV3_RESET>") },
    };
    for (const auto& c : cases)
    {
        // The same processor goes through every case, so any partial change left by one case would
        // make the fingerprint comparison fail for it and for every later case.
        EXPECT_NO_THROW (vyxtest::restore (processor, c.blob)) << c.why;
        EXPECT_EQ (vyxtest::SlotStateFingerprint (processor), before) << c.why;
    }
}
} // namespace
