#include "core/CindervaleVYXAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
int trackedIndex (const CindervaleVYXAudioProcessor& processor, const juce::String& id)
{
    for (int i = 0; i < CindervaleVYXAudioProcessor::numTrackedParameters; ++i)
        if (processor.trackedParameterIds[i] == id)
            return i;
    return -1;
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

class ChangeTracking : public ::testing::Test
{
protected:
    void setPlain (const juce::String& id, float plain)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    void setNormalised (const juce::String& id, float normalised)
    {
        processor.valueTreeState.getParameter (id)->setValueNotifyingHost (normalised);
    }

    bool liveSlotModified() const { return processor.slotDirty[0].load(); }
    uint32_t liveMask() const { return processor.slotModifiedMask[0].load(); }

    // Lets the poller run its pending recompute and deliver any change message: until its tick has
    // taken both flags, then until the change message it posted has been delivered.
    void settle()
    {
        EXPECT_TRUE (vyxtest::runMessageLoopUntil ([this] {
            return ! processor.dirtyRecomputePending.load() && ! processor.changePending.load();
        }));
        EXPECT_TRUE (vyxtest::drainPostedMessages());
    }

    CindervaleVYXAudioProcessor processor;
};

//==============================================================================
TEST_F (ChangeTracking, TrackedParametersAreListedInMaskOrder)
{
    const char* expected[] = { "inputGain", "toneTilt", "outputGain", "tubeMix", "tapeMix", "clipMode",
                               "trafoOn", "globalMix", "outLowCutFreq", "outHighCutFreq", "tonePost" };
    for (int i = 0; i < CindervaleVYXAudioProcessor::numTrackedParameters; ++i)
    {
        EXPECT_EQ (processor.trackedParameterIds[i], expected[i]);
        EXPECT_EQ (processor.trackedParameters[i], processor.valueTreeState.getParameter (expected[i]));
    }
}

TEST_F (ChangeTracking, EachParameterComparesAtItsOwnResolution)
{
    struct Case
    {
        const char* id;
        float baseline, changed; // plain values, or normalised where the case says so
        bool normalised;
        bool modified;
    };
    const Case cases[] = {
        { "inputGain", 0.0f, 0.004f, false, false },     { "inputGain", 0.0f, 0.01f, false, true },
        { "outputGain", 0.0f, -0.004f, false, false },   { "outputGain", 0.0f, -0.02f, false, true },
        { "toneTilt", 50.0f, 50.4f, false, false },      { "toneTilt", 50.0f, 50.6f, false, true },
        { "globalMix", 100.0f, 99.6f, false, false },    { "globalMix", 100.0f, 99.4f, false, true },
        { "tubeMix", 10.0f, 10.00004f, false, false },   { "tubeMix", 10.0f, 10.0002f, false, true },
        { "tapeMix", 0.0f, 0.0001f, false, true },       { "clipMode", 1.0f, 2.0f, false, true },
        { "trafoOn", 1.0f, 0.0f, false, true },          { "tonePost", 0.0f, 1.0f, false, true },
        { "outLowCutFreq", 123.0f, 123.4f, false, false }, { "outLowCutFreq", 123.0f, 124.0f, false, true },
        // Anywhere in a filter's Off zone is the same setting as the Off sentinel.
        { "outLowCutFreq", 0.0f, 0.015f, true, false },  { "outLowCutFreq", 0.0f, 0.005f, true, false },
        { "outLowCutFreq", 0.0f, 0.02f, true, true },    { "outHighCutFreq", 1.0f, 0.985f, true, false },
        { "outHighCutFreq", 1.0f, 0.97f, true, true },   { "outHighCutFreq", 20000.0f, 20001.0f, false, true },
    };

    for (const auto& c : cases)
    {
        const auto set = [&] (float v) { c.normalised ? setNormalised (c.id, v) : setPlain (c.id, v); };
        const auto bit = 1u << trackedIndex (processor, c.id);

        set (c.baseline);
        processor.takeSlotBaseline (0);

        set (c.changed);
        EXPECT_EQ (liveSlotModified(), c.modified) << c.id << " " << c.baseline << " -> " << c.changed;
        EXPECT_EQ (liveMask(), c.modified ? bit : 0u) << c.id;

        // Back at the baseline the flag clears at once, without waiting for the poller.
        set (c.baseline);
        EXPECT_FALSE (liveSlotModified()) << c.id;
        EXPECT_EQ (liveMask(), 0u) << c.id;
    }
}

TEST_F (ChangeTracking, KeysAndStepsRoundAsDocumented)
{
    using P = CindervaleVYXAudioProcessor;
    EXPECT_EQ (P::roundToStep (2.5, 1.0), 3.0); // halves away from zero
    EXPECT_EQ (P::roundToStep (-2.5, 1.0), -3.0);
    EXPECT_EQ (P::roundToStep (2.4, 0.0), 2.4);
    EXPECT_EQ (P::roundToStep (2.4, -1.0), 2.4);
    EXPECT_EQ (P::roundToStep (2.4, std::numeric_limits<double>::quiet_NaN()), 2.4);
    EXPECT_TRUE (std::isinf (P::roundToStep (std::numeric_limits<double>::infinity(), 1.0)));

    EXPECT_EQ (P::trackingKey ("toneTilt", 2.5), 2.0); // ties to even
    EXPECT_EQ (P::trackingKey ("toneTilt", 3.5), 4.0);
    EXPECT_EQ (P::trackingKey ("outLowCutFreq", 9.4), 0.0);
    EXPECT_EQ (P::trackingKey ("outLowCutFreq", 9.6), 10.0);
    EXPECT_EQ (P::trackingKey ("outHighCutFreq", 20000.6), 20001.0);
    EXPECT_EQ (P::trackingKey ("inputGain", 1.234), 1.23);

    // An unknown ID compares its normalised values to a millionth.
    EXPECT_TRUE (processor.trackedValuesEqual ("volume", 0.5f, 0.5000005f));
    EXPECT_FALSE (processor.trackedValuesEqual ("volume", 0.5f, 0.5001f));
    EXPECT_EQ (processor.quantiseForTracking ("volume", 1.7f), 1.0f);
    EXPECT_EQ (processor.quantiseForTracking ("inputGain", 0.3f), 0.3f);
}

//==============================================================================
TEST_F (ChangeTracking, BypassAndSlotsWithoutBaselineNeverBecomeModified)
{
    ChangeCounter counter;
    processor.addChangeListener (&counter);

    setPlain ("inputGain", 6.0f);
    setPlain ("clipMode", 2.0f);
    EXPECT_FALSE (liveSlotModified());
    processor.recomputeSlotDirty (0);
    settle();
    EXPECT_FALSE (liveSlotModified());
    EXPECT_EQ (liveMask(), 0u);

    processor.takeSlotBaseline (0);
    setPlain ("bypassOn", 1.0f);
    settle();
    EXPECT_FALSE (liveSlotModified());
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_EQ (counter.messages, 0);

    processor.removeChangeListener (&counter);
}

TEST_F (ChangeTracking, ChangeDuringHoldOffIsLeftToTheNextRecompute)
{
    processor.takeSlotBaseline (0);
    processor.holdOffChanges (60000);
    EXPECT_TRUE (processor.isHoldingOffChanges());

    setPlain ("inputGain", 5.0f);
    EXPECT_FALSE (liveSlotModified());
    EXPECT_EQ (liveMask(), 0u);
    EXPECT_TRUE (processor.dirtyRecomputePending.load());

    // The recompute on the next tick does not look at the hold-off.
    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return liveSlotModified(); }));
    EXPECT_EQ (liveMask(), 1u);
    EXPECT_FALSE (processor.dirtyRecomputePending.load());
}

TEST_F (ChangeTracking, HoldOffDeadlinesOnlyRiseAndBaselinesClearThem)
{
    const auto before = juce::Time::getMillisecondCounter();
    processor.holdOffChanges (5000);
    const auto deadline = processor.ignoreChangesUntilMs.load();
    EXPECT_GE (deadline, before + 5000);

    processor.holdOffChanges (100);
    processor.holdOffChanges (-50);
    EXPECT_EQ (processor.ignoreChangesUntilMs.load(), deadline);

    processor.takeSlotBaseline (1);
    EXPECT_EQ (processor.ignoreChangesUntilMs.load(), 0u);
    EXPECT_FALSE (processor.isHoldingOffChanges());

    processor.holdOffChanges (5000);
    processor.clearChangeHoldOff();
    EXPECT_EQ (processor.ignoreChangesUntilMs.load(), 0u);
}

// The millisecond counter wraps every 49.7 days: a deadline set just before the wrap lies above
// the count afterwards in unsigned terms, though it has long passed. This one passed 2^30 ms
// (12 days) ago, so no delay of a busy machine's between setting and checking brings it back
// ahead, as one only just over 2^31 ms away would be after two milliseconds.
TEST_F (ChangeTracking, APassedHoldOffStaysPassedAcrossTheCounterWrap)
{
    processor.takeSlotBaseline (0);
    const auto setBeforeTheWrap = juce::Time::getMillisecondCounter() + 0xC0000000u;

    processor.ignoreChangesUntilMs.store (setBeforeTheWrap);
    EXPECT_FALSE (processor.isHoldingOffChanges());
    setPlain ("inputGain", 5.0f);
    EXPECT_TRUE (liveSlotModified()) << "the change counts at once";

    processor.ignoreChangesUntilMs.store (setBeforeTheWrap);
    processor.holdOffChanges (60000);
    EXPECT_TRUE (processor.isHoldingOffChanges()) << "a new hold-off replaces the passed one";
}

TEST_F (ChangeTracking, BaselinesAreTakenOnceByEnsureAndAlwaysByTake)
{
    setPlain ("toneTilt", 30.0f);
    processor.ensureSlotBaseline (5); // clamped to slot B
    EXPECT_TRUE (processor.slotHasBaseline[1].load());
    EXPECT_FALSE (processor.slotHasBaseline[0].load());
    EXPECT_FLOAT_EQ (processor.slotBaseline[1][1].load(), 0.3f);

    setPlain ("toneTilt", 70.0f);
    processor.ensureSlotBaseline (1);
    EXPECT_FLOAT_EQ (processor.slotBaseline[1][1].load(), 0.3f);

    processor.slotDirty[1] = true;
    processor.slotModifiedMask[1] = 2;
    processor.takeSlotBaseline (1);
    EXPECT_FLOAT_EQ (processor.slotBaseline[1][1].load(), 0.7f);
    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_EQ (processor.slotModifiedMask[1].load(), 0u);
}

TEST_F (ChangeTracking, OneChangeMessagePerEdge)
{
    ChangeCounter counter;
    processor.addChangeListener (&counter);

    processor.takeSlotBaseline (0);
    processor.handleAsyncUpdate(); // neither flag set: nothing happens
    settle();
    EXPECT_EQ (counter.messages, 0);

    // Waits for the expected count, then a little longer so that a surplus message shows.
    const auto expectMessages = [&] (int expected) {
        vyxtest::runMessageLoopUntil ([&] { return counter.messages >= expected; });
        settle();
        return counter.messages;
    };

    struct Step { float inputGain; int messagesAfter; };
    const Step steps[] = { { 5.0f, 1 }, { 6.0f, 1 }, { 7.0f, 1 }, { 0.0f, 2 }, { 0.0f, 2 }, { -3.0f, 3 } };
    for (const auto& step : steps)
    {
        setPlain ("inputGain", step.inputGain);
        EXPECT_EQ (expectMessages (step.messagesAfter), step.messagesAfter) << "inputGain " << step.inputGain;
    }

    // A second tracked parameter joining a modified slot is no edge; both leaving it is one.
    setPlain ("toneTilt", 80.0f);
    EXPECT_EQ (expectMessages (3), 3);
    setPlain ("toneTilt", 50.0f);
    setPlain ("inputGain", 0.0f);
    EXPECT_EQ (expectMessages (4), 4);

    processor.markChangePending();
    processor.markChangePending();
    EXPECT_EQ (expectMessages (5), 5);
    EXPECT_FALSE (processor.changePending.load());

    processor.removeChangeListener (&counter);
}

TEST_F (ChangeTracking, SwitchingTheLiveSlotTracksTheOtherBaseline)
{
    setPlain ("globalMix", 40.0f);
    processor.takeSlotBaseline (1);
    setPlain ("globalMix", 60.0f);
    processor.takeSlotBaseline (0);

    processor.isStateA = false;
    setPlain ("globalMix", 61.0f);
    EXPECT_TRUE (processor.slotDirty[1].load());
    EXPECT_FALSE (processor.slotDirty[0].load());

    setPlain ("globalMix", 40.0f);
    EXPECT_FALSE (processor.slotDirty[1].load());
}

//==============================================================================
TEST_F (ChangeTracking, ParameterChangedTakesNoLockAndAllocatesNothing)
{
    processor.takeSlotBaseline (0);
    setPlain ("outLowCutFreq", 300.0f);
    setPlain ("tubeMix", 12.5f);

    const juce::String untracked ("bypassOn"), unknown ("volume");
    std::int64_t allocations = -1, locks = -1;

    // On a thread of its own, as on a host's automation or audio thread.
    std::thread ([&] {
        const vyxtest::ScopedAllocationCount allocationCount;
        const vyxtest::ScopedLockCount lockCount;
        for (int round = 0; round < 3; ++round)
        {
            if (round == 2)
                processor.holdOffChanges (60000);
            for (const auto& id : processor.trackedParameterIds)
                processor.parameterChanged (id, 0.0f);
            processor.parameterChanged (untracked, 1.0f);
            processor.parameterChanged (unknown, 1.0f);
        }
        allocations = allocationCount.count();
        locks = lockCount.count();
    }).join();

    EXPECT_EQ (allocations, 0);
    if (vyxtest::countsMutexLocks())
    {
        EXPECT_EQ (locks, 0);
    }

    EXPECT_TRUE (liveSlotModified());
    EXPECT_EQ (liveMask(), (1u << 8) | (1u << 3));
}

//==============================================================================
// Several threads move tracked parameters while the poller ticks and the message thread
// recomputes; at the end the live slot's flags must equal a recompute from scratch.
TEST_F (ChangeTracking, ConcurrentChangesSettleOnTheRecomputedFlags)
{
    processor.takeSlotBaseline (0);

    struct Final { const char* id; float plain; bool differs; };
    // Each thread owns its parameters; every parameter ends either back at its baseline or off it.
    const std::vector<std::vector<Final>> threadsFinals = {
        { { "inputGain", 0.0f, false }, { "toneTilt", 70.0f, true }, { "trafoOn", 1.0f, false } },
        { { "outputGain", -6.0f, true }, { "tubeMix", 0.0f, false } },
        { { "tapeMix", 33.0f, true }, { "clipMode", 1.0f, false }, { "globalMix", 100.0f, false } },
        { { "outLowCutFreq", 0.0f, false }, { "outHighCutFreq", 5000.0f, true }, { "tonePost", 1.0f, true } },
    };

    std::atomic<int> running { static_cast<int> (threadsFinals.size()) };
    std::vector<std::thread> setters;
    for (size_t t = 0; t < threadsFinals.size(); ++t)
    {
        setters.emplace_back ([&, t] {
            std::mt19937 random (static_cast<unsigned> (t + 1));
            std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
            std::vector<juce::RangedAudioParameter*> owned;
            for (const auto& f : threadsFinals[t])
                owned.push_back (processor.valueTreeState.getParameter (f.id));

            for (int i = 0; i < 1500; ++i)
            {
                owned[(size_t) i % owned.size()]->setValueNotifyingHost (anyValue (random));
                if (i % 100 == 0)
                    std::this_thread::yield();
            }

            for (const auto& f : threadsFinals[t])
                setPlain (f.id, f.plain);
            --running;
        });
    }

    while (running.load() > 0)
    {
        vyxtest::runMessageLoopFor (3);
        processor.recomputeSlotDirty (0);
    }
    for (auto& s : setters)
        s.join();

    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return ! processor.dirtyRecomputePending.load(); }));
    settle();

    uint32_t expectedMask = 0;
    for (const auto& finals : threadsFinals)
        for (const auto& f : finals)
            if (f.differs)
                expectedMask |= 1u << trackedIndex (processor, f.id);

    EXPECT_EQ (liveMask(), expectedMask);
    EXPECT_TRUE (liveSlotModified());
    EXPECT_FALSE (processor.slotDirty[1].load());

    const auto settledMask = liveMask();
    processor.recomputeSlotDirty (0);
    EXPECT_EQ (liveMask(), settledMask);
}
} // namespace

namespace
{
// Slot info that arrives for the live slot marked modified (a copy onto it, a restore) brings
// no mask with it; the recompute it asks for rebuilds the mask, so undoing one change later
// cannot clear the flag while another parameter still differs from the baseline.
TEST_F (ChangeTracking, ModifiedSlotInfoForTheLiveSlotRebuildsItsMask)
{
    processor.takeSlotBaseline (0);
    std::vector<float> baseline;
    processor.getSlotBaseline (0, baseline);

    setPlain (ParamIDs::inputGain, 6.0f);
    setPlain (ParamIDs::toneTilt, 80.0f);
    settle();

    processor.slotModifiedMask[0] = 0; // what a slot arriving from elsewhere carries
    processor.setSlotInfo (0, "Factory/Default", true, true, baseline);
    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return liveMask() == 0b11u; }));

    setPlain (ParamIDs::inputGain, 0.0f);
    settle();
    EXPECT_TRUE (liveSlotModified());
    EXPECT_EQ (liveMask(), 0b10u);
}
} // namespace
