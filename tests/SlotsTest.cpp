/*
 * Tests the processor's two parameter slots, A (index 0) and B (index 1): switching between them,
 * snapshots, copying, resetting, slot metadata and the seeding of the parked slot on first
 * preparation. Each test gets a new processor from the fixture, in which A is live and B is parked
 * with nothing stored. Tests call the public slot methods in sequence, then read the atomic flags
 * isStateA, slotDirty and slotHasBaseline and the stored slotSnapshot blocks directly. Later steps
 * in a test depend on the slot state left by earlier ones, so the order of calls matters.
 */
#include "support/PresetFiles.h"
#include "support/SlotState.h"

#include <gtest/gtest.h>

namespace
{
using vyxtest::plainValue;
using vyxtest::plainValues;
using vyxtest::setPlain;

// The fixture's helpers set and check three live parameters plus the bypass in plain units, so
// each test reads as a sequence of values rather than normalised floats.
class Slots : public ::testing::Test
{
protected:
    void setLiveValues (float input, float tilt, float lowCut)
    {
        // Sets the three values that slot switches are later checked against; every caller sets
        // them together so a restored slot can be compared with one expectLiveValues call.
        setPlain (processor, ParamIDs::inputGain, input);
        setPlain (processor, ParamIDs::toneTilt, tilt);
        setPlain (processor, ParamIDs::outLowCutFreq, lowCut);
    }

    void expectLiveValues (float input, float tilt, float lowCut)
    {
        // Uses EXPECT rather than ASSERT, so all three mismatches are reported instead of stopping
        // at the first one; the low-cut frequency gets the wider 1e-3 tolerance.
        EXPECT_NEAR (plainValue (processor, ParamIDs::inputGain), input, 1e-4);
        EXPECT_NEAR (plainValue (processor, ParamIDs::toneTilt), tilt, 1e-4);
        EXPECT_NEAR (plainValue (processor, ParamIDs::outLowCutFreq), lowCut, 1e-3);
    }

    void setBypass (bool on) { setPlain (processor, ParamIDs::bypassOn, on ? 1.0f : 0.0f); }
    // Reads the bypass back through a 0.5 threshold, so a plain value that comes back near 0 or 1
    // still maps to the right bool.
    bool bypass() { return plainValue (processor, ParamIDs::bypassOn) > 0.5f; }

    // gtest builds a new fixture per test, so slot names, flags and snapshots never carry over
    // between tests.
    CindervaleVYXAudioProcessor processor;
};

TEST_F (Slots, IndexesOutsideZeroToOneAddressTheNearestSlot)
{
    // Indexes are clamped: -5 writes slot 0 and 7 writes slot 1, and the reads at -1 and 2 resolve
    // to the same slots.
    processor.setSlotPresetName (-5, "User/For A");
    processor.setSlotPresetName (7, "User/For B");
    EXPECT_EQ (processor.getSlotPresetName (0), "User/For A");
    EXPECT_EQ (processor.getSlotPresetName (1), "User/For B");
    EXPECT_EQ (processor.getSlotPresetName (-1), "User/For A");
    EXPECT_EQ (processor.getSlotPresetName (2), "User/For B");
}

TEST_F (Slots, SwitchingBackAndForthRestoresEachSlotWhileBypassKeepsItsOwnValue)
{
    // These are set before the first switch so that B's first fill can be checked against them;
    // turning the bypass on shows that it is carried across unchanged.
    setLiveValues (3.0f, 70.0f, 200.0f);
    setBypass (true);

    // B has never been filled: it takes over the live values and a baseline of them.
    processor.switchToSlotB();
    EXPECT_FALSE (processor.isStateA.load());
    expectLiveValues (3.0f, 70.0f, 200.0f);
    // B's baseline is taken from the values it just took over, so B starts out clean.
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_TRUE (bypass());

    // The comparison covers every parameter, not just the three helpers, to show that the second
    // switch is a complete no-op.
    const auto valuesInB = plainValues (processor);
    processor.switchToSlotB(); // already live: nothing happens
    EXPECT_EQ (plainValues (processor), valuesInB);

    // Editing after B's baseline was taken is what makes B dirty; a low cut of 0 is a valid plain
    // value here.
    setLiveValues (-6.0f, 20.0f, 0.0f);
    setBypass (false);
    EXPECT_TRUE (processor.slotDirty[1].load());

    processor.switchToSlotA();
    EXPECT_TRUE (processor.isStateA.load());
    // A gets back what was live when the first switch stored A's block (3, 70, 200), not B's later
    // edits.
    expectLiveValues (3.0f, 70.0f, 200.0f);
    EXPECT_FALSE (bypass()) << "a switch never changes the bypass";

    setBypass (true);
    processor.switchToSlotB();
    expectLiveValues (-6.0f, 20.0f, 0.0f);
    EXPECT_TRUE (bypass());
    // Dirty tracking survives a round trip: B's content (-6, 20, 0) still differs from the
    // baseline taken at (3, 70, 200).
    EXPECT_TRUE (processor.slotDirty[1].load()) << "B still differs from its baseline";
    // After the switches no window for ignoring parameter changes is left pending.
    EXPECT_EQ (processor.ignoreChangesUntilMs.load(), 0u);
}

// getSlotSnapshot captures the live slot on every call without writing the stored block, while for
// the parked slot it returns the stored bytes.
TEST_F (Slots, SlotSnapshotsOfTheLiveSlotAreFreshAndStoreNothing)
{
    processor.switchToSlotB();
    // Only the round trip B then A puts a capture into slot 0's block; storedA keeps a copy so
    // that any later write into that block can be detected.
    processor.switchToSlotA(); // stores a capture in slot A's block
    const auto storedA = processor.slotSnapshot[0];

    // tubeMix is changed after the capture, so a snapshot holding 42 must be fresh.
    setPlain (processor, ParamIDs::tubeMix, 42.0f);
    ParameterSnapshot live;
    ASSERT_TRUE (processor.getSlotSnapshot (0, live));
    EXPECT_NEAR (vyxtest::snapshotValue (live, ParamIDs::tubeMix), 42.0, 1e-4);
    // A NaN from snapshotValue means the snapshot has no entry for that id.
    EXPECT_TRUE (std::isnan (vyxtest::snapshotValue (live, ParamIDs::bypassOn))) << "snapshots never hold the bypass";
    EXPECT_TRUE (vyxtest::sameBytes (processor.slotSnapshot[0], storedA));

    ParameterSnapshot parked;
    ASSERT_TRUE (processor.getSlotSnapshot (1, parked));
    EXPECT_TRUE (vyxtest::sameBytes (parked, processor.slotSnapshot[1]));
}

TEST_F (Slots, CopyingMovesContentNameAndTracking)
{
    // Equal slots: nothing to do. A parked slot that was never filled has nothing to copy.
    const vyxtest::SlotStateFingerprint untouched (processor);
    // A copy onto the same slot reports success and changes nothing; the fingerprint below
    // confirms that both calls left every slot detail as it was.
    EXPECT_TRUE (processor.copySlot (0, 0));
    EXPECT_FALSE (processor.copySlot (1, 0));
    EXPECT_EQ (vyxtest::SlotStateFingerprint (processor), untouched);

    // Live to parked copies a fresh capture, not the live slot's stale block.
    processor.takeSlotBaseline (0);
    setPlain (processor, ParamIDs::inputGain, 5.0f);
    processor.setSlotPresetName (0, "Factory/Default");
    // The copy carries the captured content (inputGain 5), the name, the dirty flag and the
    // baseline, which is why B's baseline must equal A's.
    ASSERT_TRUE (processor.copySlot (0, 1));
    EXPECT_NEAR (vyxtest::snapshotValue (processor.slotSnapshot[1], ParamIDs::inputGain), 5.0, 1e-4);
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    std::vector<float> baselineA, baselineB;
    processor.getSlotBaseline (0, baselineA);
    processor.getSlotBaseline (1, baselineB);
    EXPECT_EQ (baselineA, baselineB);

    // Parked to live applies at once; a name that is no preset any more falls back.
    setPlain (processor, ParamIDs::inputGain, -2.0f);
    processor.setSlotPresetName (1, "User/Long Gone");
    ASSERT_TRUE (processor.copySlot (1, 0));
    EXPECT_NEAR (plainValue (processor, ParamIDs::inputGain), 5.0f, 1e-4);
    // The missing "User/Long Gone" is replaced by the default name when it lands on slot 0.
    EXPECT_EQ (processor.getSlotPresetName (0), "Factory/Default");
}

TEST_F (Slots, ResetGivesDefaultsLiveAndLeavesAParkedSlotWithoutBaseline)
{
    setPlain (processor, ParamIDs::toneTilt, 80.0f);
    setPlain (processor, ParamIDs::clipMode, 2.0f);
    setPlain (processor, ParamIDs::bypassOn, 1.0f);
    // Non-default tilt and clip mode plus the bypass on, so that a reset of each slot can be told
    // apart from a no-op.
    const auto liveBefore = plainValues (processor);

    // Gives B a name, dirty and baseline flags and a one-value baseline, so that the reset has
    // something to clear.
    processor.setSlotInfo (1, "User/Something", true, true, { 0.5f });
    ASSERT_TRUE (processor.resetSlotToDefault (1));
    EXPECT_EQ (plainValues (processor), liveBefore) << "resetting the parked slot leaves the parameters alone";
    EXPECT_FALSE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    // B's stored block now holds the defaults, for example a tilt of 50, even though the live
    // parameters did not move.
    EXPECT_NEAR (vyxtest::snapshotValue (processor.slotSnapshot[1], ParamIDs::toneTilt), 50.0, 1e-4);

    processor.setSlotPresetName (0, "User/Mine");
    // Resetting the live slot applies the defaults to the parameters immediately, takes a fresh
    // baseline and leaves A clean.
    ASSERT_TRUE (processor.resetSlotToDefault (0));
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::toneTilt), 50.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::clipMode), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypassOn), 1.0f) << "the bypass is no slot setting";
    EXPECT_TRUE (processor.slotHasBaseline[0].load());
    EXPECT_FALSE (processor.slotDirty[0].load());
    EXPECT_EQ (processor.getSlotPresetName (0), "Factory/Default");
}

TEST_F (Slots, SlotInfoChecksTheNameAndClampsTheBaseline)
{
    // The mask is set first to show that setSlotInfo with dirty true leaves it untouched.
    processor.slotModifiedMask[1] = 0x5;
    // The name is only spaces and falls back to the default. The baseline is clamped to 0..1 and
    // padded with zeros to 11 entries: -1 becomes 0, 0.25 stays, 2 becomes 1, and eight zeros
    // follow.
    processor.setSlotInfo (1, "  ", true, true, { -1.0f, 0.25f, 2.0f });
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_EQ (processor.slotModifiedMask[1].load(), 0x5u) << "a dirty slot keeps its mask for the next recompute";
    std::vector<float> baseline;
    processor.getSlotBaseline (1, baseline);
    EXPECT_EQ (baseline, (std::vector<float> { 0.0f, 0.25f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // Surrounding spaces are trimmed. dirty false clears the mask and hasBaseline false clears the
    // baseline flag.
    processor.setSlotInfo (1, " Factory/Default ", false, false, {});
    EXPECT_EQ (processor.getSlotPresetName (1), "Factory/Default");
    EXPECT_EQ (processor.slotModifiedMask[1].load(), 0u);
    EXPECT_FALSE (processor.slotHasBaseline[1].load());

    // With the default preset file deleted, even "Factory/Default" no longer resolves, and the
    // name falls back to "Default". The 20 baseline values are cut to the first 11.
    ASSERT_TRUE (vyxtest::presetsRoot().getChildFile ("Factory/Default.mor").deleteFile());
    processor.setSlotInfo (0, "Factory/Default", false, true, std::vector<float> (20, 0.5f));
    EXPECT_EQ (processor.getSlotPresetName (0), "Default");
    processor.getSlotBaseline (0, baseline);
    EXPECT_EQ (baseline, std::vector<float> (11, 0.5f));
}

TEST_F (Slots, SnapshotsAreStoredAsGivenAndMigratedWhenApplied)
{
    // Written before the filters had Off sentinels: 10 Hz and 20000 Hz meant off.
    const auto old = vyxtest::binaryOf ("<VYXParamsV3_RESET isStateA=\"1\"><PARAM id=\"outLowCutFreq\" value=\"10\"/>"
                                        "<PARAM id=\"outHighCutFreq\" value=\"20000\"/><PARAM id=\"bypassOn\" value=\"1\"/>"
                                        "<PARAM id=\"toneTilt\" value=\"65\"/></VYXParamsV3_RESET>");
    // The old tree is stored as given: the 10 Hz low cut stays as it is and there is no sentinel
    // version stamp. isStateA and the bypass are dropped, and parameters the tree lacks, such as
    // tonePost, get entries.
    ASSERT_TRUE (processor.setSlotSnapshot (1, old));
    const auto stored = vyxtest::treeOf (processor.slotSnapshot[1]);
    EXPECT_FALSE (stored.hasProperty ("filterOffSentinelsVersion"));
    EXPECT_FALSE (stored.hasProperty ("isStateA"));
    EXPECT_EQ ((double) stored.getChildWithProperty ("id", "outLowCutFreq").getProperty ("value"), 10.0);
    EXPECT_FALSE (stored.getChildWithProperty ("id", "bypassOn").isValid());
    EXPECT_TRUE (stored.getChildWithProperty ("id", "tonePost").isValid());

    setPlain (processor, ParamIDs::outLowCutFreq, 300.0f);
    // The migration happens when B is applied: 10 Hz and 20000 Hz turn into the off values. The
    // bypass stays 0 because the snapshot no longer holds one.
    processor.switchToSlotB();
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::outLowCutFreq), hpfOffValue);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::outHighCutFreq), lpfOffValue);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::toneTilt), 65.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypassOn), 0.0f);

    // Onto the live slot it is applied at once.
    ASSERT_TRUE (processor.setSlotSnapshot (1, processor.slotSnapshot[0]));
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::outLowCutFreq), 300.0f);

    const vyxtest::SlotStateFingerprint before (processor);
    // An empty block, a wrong root and non-XML bytes are each refused for both slots, and the
    // applies are refused too; the fingerprint shows none of these calls left a partial change.
    for (const auto& refused : { juce::MemoryBlock(), vyxtest::binaryOf ("<OtherRoot/>"), juce::MemoryBlock ("garbage!!", 9) })
    {
        EXPECT_FALSE (processor.setSlotSnapshot (0, refused));
        EXPECT_FALSE (processor.setSlotSnapshot (1, refused));
    }
    EXPECT_FALSE (processor.applySnapshotToLiveState ({}));
    EXPECT_FALSE (processor.applySnapshotToLiveState (juce::MemoryBlock ("garbage!!", 9)));
    EXPECT_EQ (vyxtest::SlotStateFingerprint (processor), before);
}
} // namespace

namespace
{
// The first preparation parks a copy of the current settings in the slot that is not live;
// later preparations, or one after a state restore, leave the slots alone.
TEST_F (Slots, FirstPreparationSeedsTheParkedSlotOnce)
{
    setLiveValues (4.0f, 30.0f, 120.0f);
    // Before any preparation the parked slot has nothing stored, so getSlotSnapshot returns false.
    ParameterSnapshot parked;
    EXPECT_FALSE (processor.getSlotSnapshot (1, parked));

    // The first prepareToPlay copies the live settings (4, 30, 120) into B.
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (processor.getSlotSnapshot (1, parked));
    const auto seeded = parked;

    setLiveValues (-2.0f, 80.0f, 0.0f);
    // A second preparation at another rate and block size, with different live values, must not
    // overwrite the seed.
    processor.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (processor.getSlotSnapshot (1, parked));
    EXPECT_TRUE (vyxtest::sameBytes (parked, seeded));

    processor.switchToSlotB();
    // Switching applies the seeded copy, not the values that were live at the second preparation.
    expectLiveValues (4.0f, 30.0f, 120.0f);
}

TEST_F (Slots, PreparationAfterARestoreSeedsNothing)
{
    CindervaleVYXAudioProcessor source;
    juce::MemoryBlock state;
    // The state of a new processor is restored before any preparation, which counts as a restore
    // and suppresses seeding.
    source.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    ParameterSnapshot before, after;
    processor.getSlotSnapshot (1, before);
    setLiveValues (5.0f, 10.0f, 300.0f);
    processor.prepareToPlay (48000.0, 512);
    processor.getSlotSnapshot (1, after);
    // The restore itself filled B, and the later preparation must leave that content byte-for-byte
    // unchanged.
    EXPECT_FALSE (after.isEmpty());
    EXPECT_TRUE (vyxtest::sameBytes (after, before));
}
} // namespace
