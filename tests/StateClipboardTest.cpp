/*
 * Tests copying one slot's state into a StateClipboard and pasting it into another processor
 * instance. copySlotToClipboard fills the clipboard's snapshot, preset name, dirty flag and
 * baseline from a slot. canPasteClipboard and pasteClipboardToSlot accept only a snapshot the
 * target can read. A paste into the parked slot 1 is stored, while a paste into slot 0 changes the
 * live parameters. The clipboard fields are guarded by clipboard.lock, so the tests that write
 * them directly take that lock too.
 */
#include "editor/StateClipboard.h"
#include "support/PresetFiles.h"
#include "support/SlotState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
using vyxtest::plainValue;
using vyxtest::sameBytes;
using vyxtest::setPlain;

class StateClipboardOps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writes a small preset file whose path matches the name "User/Mine" that prepareSource
        // gives to slot A.
        vyxtest::writeText (vyxtest::presetsRoot().getChildFile ("User/Mine.mor"), "<x/>");
        // A ramp of 0, 0.05, 0.10, ... gives each tracked parameter a distinct baseline, so a
        // shifted or dropped entry in a copy fails the comparisons.
        for (size_t i = 0; i < baseline.size(); ++i)
            baseline[i] = 0.05f * (float) i;
    }

    // Slot A of the source: tube mix 80, named User/Mine, modified, with a baseline.
    void prepareSource()
    {
        setPlain (source, ParamIDs::tubeMix, 80.0f);
        source.setSlotInfo (0, "User/Mine", true, true, baseline);
    }

    CindervaleVYXAudioProcessor source, target;
    StateClipboard clipboard;
    std::vector<float> baseline = std::vector<float> (CindervaleVYXAudioProcessor::numTrackedParameters);
};

TEST_F (StateClipboardOps, CopyAndPasteCarrySnapshotNameFlagsAndBaselineAcrossInstances)
{
    prepareSource();
    const auto targetLiveBefore = vyxtest::plainValues (target);
    // A new clipboard holds no snapshot, so both the check and the paste refuse before any copy.
    EXPECT_FALSE (canPasteClipboard (target, clipboard)) << "nothing copied yet";
    EXPECT_FALSE (pasteClipboardToSlot (target, 1, clipboard));

    ASSERT_TRUE (copySlotToClipboard (source, -3, clipboard)); // clamped to A
    ParameterSnapshot sourceA;
    ASSERT_TRUE (source.getSlotSnapshot (0, sourceA));
    // sameBytes requires a byte-exact copy of slot A's snapshot, not just equal parameter values.
    EXPECT_TRUE (sameBytes (clipboard.snapshot, sourceA));
    EXPECT_EQ (clipboard.presetName, "User/Mine");
    EXPECT_TRUE (clipboard.dirty);
    EXPECT_TRUE (clipboard.hasBaseline);
    EXPECT_EQ (clipboard.baseline, baseline);
    EXPECT_TRUE (canPasteClipboard (target, clipboard));

    // Into the parked slot: stored, not applied.
    ASSERT_TRUE (pasteClipboardToSlot (target, 1, clipboard));
    // Pasting into slot 1 must leave every live parameter of the target as it was.
    EXPECT_EQ (vyxtest::plainValues (target), targetLiveBefore);
    ParameterSnapshot targetB;
    ASSERT_TRUE (target.getSlotSnapshot (1, targetB));
    EXPECT_TRUE (sameBytes (targetB, sourceA));
    EXPECT_EQ (target.getSlotPresetName (1), "User/Mine");
    // The dirty and baseline flags travel with the snapshot, not only the parameter bytes.
    EXPECT_TRUE (target.slotDirty[1].load());
    EXPECT_TRUE (target.slotHasBaseline[1].load());
    std::vector<float> targetBaseline;
    target.getSlotBaseline (1, targetBaseline);
    for (size_t i = 0; i < baseline.size(); ++i)
        EXPECT_FLOAT_EQ (targetBaseline[i], baseline[i]);

    // Into the live slot: applied at once.
    ASSERT_TRUE (pasteClipboardToSlot (target, 0, clipboard));
    // Slot 0 is live, so tubeMix reads 80 straight away; the tolerance allows for float rounding.
    EXPECT_NEAR (plainValue (target, ParamIDs::tubeMix), 80.0f, 1e-3);
    EXPECT_EQ (target.getSlotPresetName (0), "User/Mine");

    // A reset of the pasted slot leaves the clipboard as it was.
    ASSERT_TRUE (target.resetSlotToDefault (1));
    // Resetting the target's slot afterwards must not reach back into the clipboard's stored
    // bytes.
    EXPECT_TRUE (sameBytes (clipboard.snapshot, sourceA));
    EXPECT_TRUE (canPasteClipboard (target, clipboard));
}

TEST_F (StateClipboardOps, ABlankNameIsCopiedAsTheDefaultPresetAndAnEmptySlotCopiesNothing)
{
    // A name made only of spaces counts as blank, and the copy stores "Factory/Default" in its
    // place.
    source.setSlotPresetName (0, "   ");
    ASSERT_TRUE (copySlotToClipboard (source, 0, clipboard));
    EXPECT_EQ (clipboard.presetName, "Factory/Default");

    // Parked B has never been filled (no preparation yet): no snapshot, the clipboard keeps A.
    const auto copiedA = clipboard.snapshot;
    // Copying a slot with no snapshot returns false and keeps the earlier copy, including its
    // name.
    EXPECT_FALSE (copySlotToClipboard (source, 1, clipboard));
    EXPECT_TRUE (sameBytes (clipboard.snapshot, copiedA));
    EXPECT_EQ (clipboard.presetName, "Factory/Default");
}

TEST_F (StateClipboardOps, ForeignOrUnreadableContentDisablesPasteAndChangesNothing)
{
    prepareSource();
    ParameterSnapshot stateBlob;
    source.getStateInformation (stateBlob);
    const auto liveBefore = vyxtest::plainValues (target);
    ParameterSnapshot targetBBefore;
    target.getSlotSnapshot (1, targetBBefore);

    struct Case { const char* what; ParameterSnapshot bytes; };
    // Each case must be refused: a full processor state, a tree with another root type, the root
    // type's name as plain text, and the first 6 bytes of a snapshot.
    const Case cases[] = {
        { "a whole plug-in state", stateBlob },
        { "another program's tree", vyxtest::binaryOf ("<OTHER_PARAMS><PARAM id=\"tubeMix\" value=\"1\"/></OTHER_PARAMS>") },
        { "plain text", vyxtest::bytesOf (juce::String ("VYXParamsV3_RESET")) },
        { "a truncated snapshot", juce::MemoryBlock (vyxtest::binaryOf ("<VYXParamsV3_RESET/>").getData(), 6) },
    };

    for (const auto& c : cases)
    {
        {
            // Writes the fields under the clipboard's own lock, as the shared-clipboard test does.
            const juce::ScopedLock lock (clipboard.lock);
            clipboard.snapshot = c.bytes;
            clipboard.presetName = "User/Mine";
        }
        EXPECT_FALSE (canPasteClipboard (target, clipboard)) << c.what;
        EXPECT_FALSE (pasteClipboardToSlot (target, 0, clipboard)) << c.what;
        EXPECT_FALSE (pasteClipboardToSlot (target, 1, clipboard)) << c.what;
        EXPECT_EQ (vyxtest::plainValues (target), liveBefore) << c.what;
        ParameterSnapshot targetB;
        target.getSlotSnapshot (1, targetB);
        EXPECT_TRUE (sameBytes (targetB, targetBBefore)) << c.what;
        // Slot 1 keeps its default name, so a refused paste sets no name either.
        EXPECT_EQ (target.getSlotPresetName (1), "Factory/Default") << c.what;
    }
}

TEST_F (StateClipboardOps, OneClipboardServesEveryInstanceOfTheModule)
{
    auto& shared = getStateClipboard();
    // Every call returns the same object, so all instances in the module share one clipboard.
    EXPECT_EQ (&shared, &getStateClipboard());
    {
        // As before any copy in the module.
        const juce::ScopedLock lock (shared.lock);
        // Clearing the snapshot removes anything earlier tests in this process copied into the
        // shared clipboard.
        shared.snapshot.reset();
    }
    EXPECT_FALSE (canPasteClipboard (source));
    EXPECT_FALSE (canPasteClipboard (target));

    prepareSource();
    // The overloads without a clipboard argument use the shared one: a copy from source is
    // pasteable into target.
    ASSERT_TRUE (copySlotToClipboard (source, 0));
    EXPECT_TRUE (canPasteClipboard (target));
    ASSERT_TRUE (pasteClipboardToSlot (target, 0));
    EXPECT_NEAR (plainValue (target, ParamIDs::tubeMix), 80.0f, 1e-3);
}

// Pastes in one instance while others copy, each instance also saving its state on a host-like
// thread. A paste that took the clipboard's lock under stateLock would deadlock against a copy;
// the watchdog turns that into a failure instead of a hung run.
TEST_F (StateClipboardOps, ConcurrentCopyAndPasteKeepTheLockOrder)
{
    prepareSource();
    ASSERT_TRUE (copySlotToClipboard (source, 0, clipboard));

    // Five threads each run 150 rounds while the main thread only watches.
    constexpr int rounds = 150;
    std::atomic<int> finished { 0 };
    std::atomic<int> pasted { 0 };

    std::vector<std::thread> threads;
    // Slot 0 was copied first, and every later copy either succeeds or keeps the earlier snapshot,
    // so every paste can succeed.
    threads.emplace_back ([&] { for (int i = 0; i < rounds; ++i) pasted += pasteClipboardToSlot (target, i % 2, clipboard) ? 1 : 0; ++finished; });
    threads.emplace_back ([&] { for (int i = 0; i < rounds; ++i) pasted += pasteClipboardToSlot (source, 1, clipboard) ? 1 : 0; ++finished; });
    // Results are ignored because copying a slot 1 that no paste has filled yet fails and keeps
    // the earlier snapshot.
    threads.emplace_back ([&] { for (int i = 0; i < rounds; ++i) copySlotToClipboard (source, i % 2, clipboard); ++finished; });
    threads.emplace_back ([&] { for (int i = 0; i < rounds; ++i) copySlotToClipboard (target, i % 2, clipboard); ++finished; });
    threads.emplace_back ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            juce::MemoryBlock state;
            source.getStateInformation (state);
            target.getStateInformation (state);
        }
        ++finished;
    });

    // The main thread polls every 5 ms until all five threads have counted themselves finished or
    // 60 s pass.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (finished.load() < (int) threads.size())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "copy and paste did not finish within 60 s: lock-order deadlock";
            // Flushes so the failure message reaches the output before _Exit, which skips normal
            // cleanup.
            std::fflush (nullptr);
            std::_Exit (1); // the deadlocked threads cannot be joined
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    for (auto& t : threads)
        t.join();

    // 2 × 150 = 300: every paste from both paste threads succeeded.
    EXPECT_EQ (pasted.load(), 2 * rounds);
    EXPECT_TRUE (canPasteClipboard (target, clipboard));
}
} // namespace
