/*
 * Feeds setStateInformation, through vyxtest::restore, with blobs derived from a base state in
 * which both slots are configured. feed restores the base first and compares fingerprints before
 * and after; an unchanged fingerprint counts as a rejection. Any change counts as accepted and
 * must pass expectCompleteRestore. withText and withSlotTree edit a copy of the parsed base XML
 * and encode it back to a binary blob. The final check needs more than 100 accepted blobs, so the
 * restore checks really run.
 */
#include "support/SlotState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

// Thousands of damaged and random state blobs into setStateInformation: none may crash, throw or
// leave a NaN behind, and one that is rejected must change nothing at all.

namespace
{
class StateFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Configuring both slots gives the base state snapshots and baselines for A and B to
        // damage.
        vyxtest::configureBothSlots (processor);
        base = vyxtest::stateOf (processor);
        baseXml = vyxtest::xmlOf (base);
        ASSERT_NE (baseXml, nullptr);
    }

    // Restores the base state, then the blob; checks the outcome. A blob that must be rejected
    // has to leave the base state exactly as it was.
    void feed (const juce::MemoryBlock& blob, bool mustBeRejected, const char* kind)
    {
        vyxtest::restore (processor, base);
        // Taken after the base restore, so a blob that must be rejected has to compare equal to
        // it.
        const vyxtest::SlotStateFingerprint before (processor);

        EXPECT_NO_THROW (vyxtest::restore (processor, blob)) << kind;
        const vyxtest::SlotStateFingerprint after (processor);

        // A blob that leaves everything equal counts as rejected, even if it was read and restored
        // the same values.
        if (after == before)
            return;

        ASSERT_FALSE (mustBeRejected) << kind << " changed the state";
        ++accepted;
        expectCompleteRestore (after, kind);
    }

    // An accepted blob must leave a whole state: finite parameters, both baselines present and
    // within 0..1, each slot a VYXParamsV3_RESET tree of 11 children with finite values, the
    // inactive slot seeded and ignoreChangesUntilMs back at 0.
    void expectCompleteRestore (const vyxtest::SlotStateFingerprint& state, const char* kind)
    {
        for (auto value : state.parameters)
            ASSERT_TRUE (std::isfinite (value)) << kind;

        for (int slot = 0; slot < 2; ++slot)
        {
            ASSERT_TRUE (state.hasBaseline[slot]) << kind;
            for (auto value : state.baselines[slot])
                ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << kind << ": baseline " << value;

            const auto tree = vyxtest::treeOf (state.snapshots[slot]);
            ASSERT_TRUE (tree.hasType ("VYXParamsV3_RESET")) << kind;
            ASSERT_EQ (tree.getNumChildren(), 11) << kind;
            for (const auto& param : tree)
                ASSERT_TRUE (std::isfinite ((double) param.getProperty ("value"))) << kind;
        }
        ASSERT_TRUE (state.inactiveSlotSeeded) << kind;
        ASSERT_EQ (processor.ignoreChangesUntilMs.load(), 0u) << kind;
    }

    // The base state with one element's or attribute's text replaced.
    juce::MemoryBlock withText (const juce::String& element, const juce::String& attribute, const juce::String& text)
    {
        juce::XmlElement xml (*baseXml);
        // An empty element name edits the root; an empty attribute replaces the element's first
        // child, its text, and otherwise the attribute is set.
        auto* target = element.isEmpty() ? &xml : xml.getChildByName (element);
        if (attribute.isEmpty())
            target->getFirstChildElement()->setText (text);
        else
            target->setAttribute (attribute, text);
        return vyxtest::binaryOf (xml);
    }

    // The base state with slot A's parameter tree rewritten.
    juce::MemoryBlock withSlotTree (const std::function<void (juce::XmlElement&)>& change)
    {
        juce::MemoryBlock snapshot;
        // The slot text is in MemoryBlock's base64 form, a byte count, a dot and the data; it is
        // decoded, parsed, changed and re-encoded.
        snapshot.fromBase64Encoding (baseXml->getChildByName ("STATE_A")->getAllSubText());
        auto tree = vyxtest::xmlOf (snapshot);
        change (*tree);
        return withText ("STATE_A", {}, vyxtest::binaryOf (*tree).toBase64Encoding());
    }

    CindervaleVYXAudioProcessor processor;
    juce::MemoryBlock base;
    std::unique_ptr<juce::XmlElement> baseXml;
    int accepted = 0;
};

// Value spellings that overflow, underflow, name NaN or infinity, use hex or a comma, are empty,
// or sit on 32-bit integer limits.
const char* const strangeNumbers[] = { "1e308", "-1e308", "1e400", "-1e400", "1e-400", "nan", "NaN", "inf", "-inf",
                                       "99999999999999999999999999", "-0", "0x10", "", " ", "1,5", "4294967296",
                                       "-2147483648", "2147483648", "+", "." };

// Size prefixes that are negative, on or past 32-bit limits, non-numeric, padded, signed,
// exponential or hex.
const char* const strangeSizes[] = { "-1", "-2147483648", "2147483647", "4294967295", "4294967296",
                                     "99999999999999999999", "", "abc", " 5", "5 ", "+5", "0", "1e9", "0x10" };

TEST_F (StateFuzz, DamagedBlobsNeverCrashThrowOrLeaveNaN)
{
    // A fixed seed makes every run feed the same blobs.
    std::mt19937 random (20240613);
    auto pick = [&random] (int count) { return (int) (random() % (unsigned) count); };

    for (int round = 0; round < 400; ++round)
    {
        // Bit flips anywhere: the header, the XML, the slot texts.
        {
            auto blob = base;
            // Flips between 1 and 12 single bits at random positions.
            for (int flips = 1 + pick (12); --flips >= 0;)
            {
                const auto at = (size_t) pick ((int) blob.getSize());
                blob[at] = (char) (blob[at] ^ (1 << pick (8)));
            }
            // Only a damaged four-byte "VC2!" header forces rejection; flips elsewhere may still
            // give a blob that is read.
            const bool magicBroken = std::memcmp (blob.getData(), "VC2!", 4) != 0;
            feed (blob, magicBroken, "bit flips");
        }

        // Truncation, and lengths in the header that do not match the data.
        feed ({ base.getData(), (size_t) pick ((int) base.getSize()) }, false, "truncated");
        {
            auto blob = base;
            // Bytes 4 to 7 receive the length low byte first, so 0x80000000 becomes 00 00 00 80. A
            // length of 0 or one with the top bit set must be rejected; the others may go either
            // way.
            const juce::uint32 lengths[] = { 0, 1, 8, (juce::uint32) base.getSize() - 10, (juce::uint32) base.getSize(),
                                             0x7fffffff, 0x80000000, 0xffffffff, (juce::uint32) random() };
            const auto length = lengths[pick ((int) std::size (lengths))];
            for (int i = 0; i < 4; ++i)
                blob[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
            feed (blob, length == 0 || length >= 0x80000000, "wrong length");
        }

        // Bad size prefixes before a slot text's dot, in one slot or in both.
        {
            const auto slotA = baseXml->getChildByName ("STATE_A")->getAllSubText();
            const auto slotB = baseXml->getChildByName ("STATE_B")->getAllSubText();
            const auto prefixA = juce::String (strangeSizes[pick ((int) std::size (strangeSizes))]);
            const auto prefixB = juce::String (strangeSizes[pick ((int) std::size (strangeSizes))]);
            // Keeps the data from the dot onwards and swaps only the byte-count prefix.
            auto blob = withText ("STATE_A", {}, prefixA + slotA.fromFirstOccurrenceOf (".", true, false));
            juce::XmlElement xml (*vyxtest::xmlOf (blob));
            xml.getChildByName ("STATE_B")->getFirstChildElement()->setText (prefixB + slotB.fromFirstOccurrenceOf (".", true, false));
            // Rejection is required only when both slots get a prefix that differs from the
            // original; if either keeps its own, that slot can still load.
            feed (vyxtest::binaryOf (xml), prefixA != slotA.upToFirstOccurrenceOf (".", false, false)
                                               && prefixB != slotB.upToFirstOccurrenceOf (".", false, false), "bad sizes");
        }

        // Huge and strange numbers in a slot's parameters and in the stored baselines and flags.
        {
            const auto number = juce::String (strangeNumbers[pick ((int) std::size (strangeNumbers))]);
            feed (withSlotTree ([&] (juce::XmlElement& tree) {
                      // Sets one randomly chosen parameter of slot A to the strange number.
                      if (auto* param = tree.getChildElement (pick (tree.getNumChildElements())))
                          param->setAttribute ("value", number);
                  }),
                  false, "slot value");

            juce::StringArray pieces;
            // baselineA01 is a comma-separated list; one entry is replaced and the list joined
            // again.
            pieces.addTokens (baseXml->getChildByName ("UI")->getStringAttribute ("baselineA01"), ",", "");
            pieces.set (pick (pieces.size()), number);
            feed (withText ("UI", "baselineA01", pieces.joinIntoString (",")), false, "baseline");

            const char* const attributes[] = { "isStateA", "uiShortcutsEnabled", "globalBypassOn" };
            feed (withText ({}, attributes[pick (3)], number), false, "root attribute");
        }

        // Random bytes, with and without the binary XML header.
        {
            // Up to 1999 random bytes. Half the time a blob longer than 8 bytes gets the "VC2!"
            // header; without it the blob must be rejected.
            juce::MemoryBlock blob ((size_t) pick (2000));
            for (size_t i = 0; i < blob.getSize(); ++i)
                blob[i] = (char) random();
            const bool withHeader = pick (2) == 0 && blob.getSize() > 8;
            if (withHeader)
                blob.copyFrom ("VC2!", 0, 4);
            feed (blob, ! withHeader, "random bytes");
        }
    }

    EXPECT_GT (accepted, 100) << "too few blobs were accepted for the checks of a restore to mean much";
}
} // namespace
