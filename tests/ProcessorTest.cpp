/*
 * Google Test cases that check the processor from outside: which bus layouts it accepts, its state
 * right after construction, how its drive and V3 amount setters treat out-of-range and non-finite
 * input, and what opening and closing the editor does to the transformer drive. Each test builds
 * its own processor. The last two check that destroying an instance leaves the preset folders
 * untouched, and that destroying it on a worker thread, while this thread runs the message loop
 * for its poller, finishes.
 */
#include "core/CindervaleVYXAudioProcessor.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

TEST (Processor, AcceptsMonoOrStereoWithMatchingInputOnly)
{
    CindervaleVYXAudioProcessor processor;

    struct Case { Set in; Set out; bool expected; };
    // Only matching mono-to-mono or stereo-to-stereo pairs are expected to pass; mismatched
    // widths, a disabled input and 5.1 on both sides must all be rejected.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },   { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.expected)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with an input bus but no output bus at all must also be rejected.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noOutput));
}

TEST (Processor, InitialStateAfterConstruction)
{
    CindervaleVYXAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Vyx");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default"); // a nameless program fails VST3 validation
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());

    // After construction the drive is 90; the editor test below expects opening the editor to
    // raise it to 100.
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 90.0f);
    EXPECT_FALSE (processor.isV3Enabled());
    EXPECT_FLOAT_EQ (processor.getV3Amount(), 1.0f);
    EXPECT_TRUE (processor.isTanh27Enabled());
    EXPECT_TRUE (processor.isStateA.load());
    EXPECT_TRUE (processor.uiShortcutsEnabled.load());
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (processor.getSlotPresetName (slot), "Factory/Default");
        EXPECT_FALSE (processor.slotHasBaseline[slot].load());
        EXPECT_FALSE (processor.slotDirty[slot].load());
        EXPECT_FLOAT_EQ (processor.meterFeed.levelDb[slot].load(), -100.0f);
    }
    EXPECT_EQ ((int) processor.valueTreeState.state.getProperty ("filterOffSentinelsVersion"), 1);

    for (const auto* raw : { processor.bypassOnValue, processor.inputGainValue, processor.outputGainValue,
                             processor.trafoOnValue, processor.outLowCutFreqValue, processor.outHighCutFreqValue,
                             processor.globalMixValue, processor.clipModeValue, processor.tonePostValue,
                             processor.toneTiltValue, processor.tubeMixValue, processor.tapeMixValue })
        EXPECT_NE (raw, nullptr);
}

TEST (Processor, SettingsAreClampedAndIgnoreNonFiniteValues)
{
    CindervaleVYXAudioProcessor processor;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case { float input; float expected; };
    // The order of cases matters: 49.9 clamps up to 50, 150.1 down to 150, then 75 is stored, and
    // NaN, +inf and -inf must each be ignored, so they expect the 75 left by the third case.
    for (const auto& c : { Case { 49.9f, 50.0f }, Case { 150.1f, 150.0f }, Case { 75.0f, 75.0f },
                           Case { nan, 75.0f }, Case { inf, 75.0f }, Case { -inf, 75.0f } })
    {
        processor.setTrafoDrive (c.input);
        EXPECT_FLOAT_EQ (processor.trafoDrive.load(), c.expected) << c.input;
    }
    // The V3 amount is clamped to 0..5, and NaN is ignored, so it keeps the 2.5 stored by the case
    // before it.
    for (const auto& c : { Case { -0.5f, 0.0f }, Case { 5.5f, 5.0f }, Case { 2.5f, 2.5f }, Case { nan, 2.5f } })
    {
        processor.setV3Amount (c.input);
        EXPECT_FLOAT_EQ (processor.getV3Amount(), c.expected) << c.input;
    }
}

TEST (Processor, EditorSetsFullTransformerDriveAndClosingKeepsIt)
{
    CindervaleVYXAudioProcessor processor;
    {
        // The inner scope destroys the editor before the check after it, so that check shows
        // whether 120, set while the editor was open, survives closing it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_EQ (editor->getWidth(), 752);
        EXPECT_EQ (editor->getHeight(), 384);
        EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 100.0f);
        processor.setTrafoDrive (120.0f);

        // VYX_SCREENSHOT_DIR=<folder> keeps a picture of the window for a person to look at.
        if (const auto folder = juce::SystemStats::getEnvironmentVariable ("VYX_SCREENSHOT_DIR", {}); folder.isNotEmpty())
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            juce::FileOutputStream out (juce::File (folder).getChildFile ("editor.png"));
            // Seeking to 0 and truncating makes sure that an older, larger editor.png is fully
            // replaced rather than partly overwritten.
            ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
            EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
    }
    EXPECT_FLOAT_EQ (processor.trafoDrive.load(), 120.0f);
}

TEST (Processor, DestroyingAnInstanceWritesNoFile)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // Constructing the processor is enough to create the Factory and User preset folders, which
    // are asserted before anything is listed.
    auto processor = std::make_unique<CindervaleVYXAudioProcessor>();
    const auto presets = appData.getChildFile ("Morvane/Vyx/Presets");
    ASSERT_TRUE (presets.getChildFile ("Factory").isDirectory());
    ASSERT_TRUE (presets.getChildFile ("User").isDirectory());

    // Each entry is listed recursively with its path, size and modification time, then sorted so
    // the order findChildFiles returns doesn't matter; any file created, removed or rewritten
    // during destruction changes the list.
    auto listing = [&] {
        juce::StringArray entries;
        for (const auto& f : presets.findChildFiles (juce::File::findFilesAndDirectories, true))
            entries.add (f.getFullPathName() + ":" + juce::String (f.getSize()) + ":"
                         + juce::String (f.getLastModificationTime().toMilliseconds()));
        entries.sort (false);
        return entries;
    };
    const auto before = listing();
    processor.reset();
    EXPECT_EQ (listing(), before);
}
} // namespace

namespace
{
// Hosts may destroy an instance on a thread other than the message thread while its poller
// keeps ticking there; the teardown must neither crash nor deadlock.
TEST (Processor, DestroyedOffTheMessageThreadWhileItsPollerTicks)
{
    // Several rounds give the race between teardown and a poller tick more chances to show.
    for (int round = 0; round < 5; ++round)
    {
        auto processor = std::make_unique<CindervaleVYXAudioProcessor>();
        auto* gain = processor->valueTreeState.getParameter (ParamIDs::inputGain);

        std::atomic<bool> done { false };
        // The worker changes a parameter and raises the poller, then destroys the processor on its
        // own thread; the 1 ms sleep every 20 iterations lets the message thread tick the poller
        // in between.
        std::thread destroyer ([&] {
            for (int i = 0; i < 200; ++i)
            {
                // The normalised value cycles through 0.0, 0.1 … 0.9, so nearly every call is a
                // real change.
                gain->setValueNotifyingHost ((float) (i % 10) / 10.0f);
                processor->poller.raise();
                if (i % 20 == 0)
                    juce::Thread::sleep (1);
            }
            processor.reset();
            done = true;
        });

        // The message loop runs on this thread until the worker sets done; EXPECT_TRUE fails if
        // the loop returns without seeing it.
        EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return done.load(); }));
        // Joining only after the loop has run keeps the message thread serving while the worker
        // destroys the instance.
        destroyer.join();
    }
}
} // namespace
