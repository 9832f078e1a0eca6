#include "support/MessageLoop.h"
#include "support/SlotState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

// Everything that may touch the slots at once, as in a host: the audio thread processing blocks,
// automation from another thread, the host saving and restoring the state from a third, and the
// editor's slot operations on the message thread. Run under ThreadSanitizer by scripts/test.sh.

namespace
{
TEST (StateStress, AudioAutomationStateAndSlotsAtOnce)
{
    CindervaleVYXAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> running { 0 }, blocks { 0 }, restores { 0 };
    std::atomic<bool> nonFinite { false };

    auto worker = [&] (auto body) {
        return std::thread ([&, body]() mutable {
            ++running;
            while (! stop.load())
                body();
            --running;
        });
    };

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::mt19937 audioRandom (1);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    auto audio = worker ([&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, sample (audioRandom));
        processor.processBlock (buffer, midi);

        // What the signal chain reads each block: the raw parameter values.
        for (const auto* id : ParamIDs::all)
            if (! std::isfinite (processor.valueTreeState.getRawParameterValue (id)->load()))
                nonFinite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    nonFinite = true;
        ++blocks;
    });

    std::mt19937 automationRandom (2);
    auto automation = worker ([&] {
        auto* parameter = processor.valueTreeState.getParameter (ParamIDs::all[automationRandom() % 12]);
        parameter->setValueNotifyingHost ((float) (automationRandom() % 1001) / 1000.0f);
        std::this_thread::yield();
    });

    juce::MemoryBlock saved[2];
    int hostRound = 0;
    auto host = worker ([&] {
        processor.getStateInformation (saved[hostRound % 2]);
        ++hostRound;
        vyxtest::restore (processor, saved[hostRound % 2].isEmpty() ? saved[0] : saved[hostRound % 2]);
        ++restores;
    });

    // The editor's side, on the message thread, with the pollers and change messages running.
    std::mt19937 editorRandom (3);
    // At least 3 s of contention, and longer on a slow machine until every side has had its turns.
    const auto start = std::chrono::steady_clock::now();
    const auto enoughWork = [&] { return blocks.load() > 10 && restores.load() > 2; };
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds (3)
           || (! enoughWork() && std::chrono::steady_clock::now() < start + std::chrono::seconds (60)))
    {
        switch (editorRandom() % 6)
        {
            case 0: processor.switchToSlotA(); break;
            case 1: processor.switchToSlotB(); break;
            case 2: processor.copySlot ((int) (editorRandom() % 2), (int) (editorRandom() % 2)); break;
            case 3: processor.resetSlotToDefault ((int) (editorRandom() % 2)); break;
            case 4: processor.ensureSlotBaseline ((int) (editorRandom() % 2)); break;
            default:
            {
                ParameterSnapshot snapshot;
                if (processor.getSlotSnapshot ((int) (editorRandom() % 2), snapshot))
                    processor.setSlotSnapshot ((int) (editorRandom() % 2), snapshot);
            }
        }
        vyxtest::runMessageLoopFor (1);
    }

    stop = true;
    const auto finished = vyxtest::runMessageLoopUntil ([&] { return running.load() == 0; });
    if (! finished)
    {
        ADD_FAILURE() << "a thread is stuck: deadlock";
        std::abort(); // the stuck threads cannot be joined
    }
    for (auto* thread : { &audio, &automation, &host })
        thread->join();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (restores.load(), 2);

    const vyxtest::SlotStateFingerprint state (processor);
    for (auto value : state.parameters)
        EXPECT_TRUE (std::isfinite (value));
    for (const auto& baseline : state.baselines)
        for (auto value : baseline)
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
}
} // namespace
