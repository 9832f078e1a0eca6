#include "core/CindervaleVYXAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ChainDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vyxtest::setPlainValue;

// Runs blocks through processBlock and counts, on this (the audio) thread and only inside
// processBlock, every heap allocation and mutex lock. Posting a message allocates, so the
// allocation count covers that too.
struct CountingHost
{
    CindervaleVYXAudioProcessor& processor;
    int channels;
    int64_t allocations = 0;
    int64_t locks = 0;
    int64_t position = 0;

    void run (int blocks, int blockSize)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            vyxtest::fillSine (buffer, 220.0, 48000.0, position, { 0.4f, 0.3f });
            position += blockSize;

            const vyxtest::ScopedAllocationCount allocationCount;
            const vyxtest::ScopedLockCount lockCount;
            processor.processBlock (buffer, midi);
            allocations += allocationCount.count();
            locks += lockCount.count();
        }
    }
};

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    struct Change { const char* what; std::function<void (CindervaleVYXAudioProcessor&)> apply; };
    const Change changes[] = {
        { "defaults", [] (auto&) {} },
        { "everything on", [] (auto& p) { vyxtest::switchEverythingOn (p); } },
        { "tone redesign", [] (auto& p) { setPlainValue (p, ParamIDs::toneTilt, 5.0f); } },
        { "tone order", [] (auto& p) { setPlainValue (p, ParamIDs::tonePost, 1.0f); } },
        { "tone order back", [] (auto& p) { setPlainValue (p, ParamIDs::tonePost, 0.0f); } },
        { "tube and tape voicing", [] (auto& p) { setPlainValue (p, ParamIDs::tubeMix, 95.0f); setPlainValue (p, ParamIDs::tapeMix, 10.0f); } },
        { "filters moved", [] (auto& p) { setPlainValue (p, ParamIDs::outLowCutFreq, 300.0f); setPlainValue (p, ParamIDs::outHighCutFreq, 3000.0f); } },
        { "filters off", [] (auto& p) { setPlainValue (p, ParamIDs::outLowCutFreq, 0.0f); setPlainValue (p, ParamIDs::outHighCutFreq, 20001.0f); } },
        { "limiter modes", [] (auto& p) { setPlainValue (p, ParamIDs::clipMode, (float) ClipMode::off); } },
        { "limiter safe", [] (auto& p) { setPlainValue (p, ParamIDs::clipMode, (float) ClipMode::safe); } },
        { "transformer off", [] (auto& p) { setPlainValue (p, ParamIDs::trafoOn, 0.0f); } },
        { "drift off", [] (auto& p) { p.setV3Enabled (false); p.setTanh27Enabled (false); } },
        { "gains", [] (auto& p) { setPlainValue (p, ParamIDs::inputGain, -12.0f); setPlainValue (p, ParamIDs::outputGain, 9.0f); } },
        { "bypass", [] (auto& p) { setPlainValue (p, ParamIDs::bypassOn, 1.0f); } },
        { "tone order while bypassed", [] (auto& p) { setPlainValue (p, ParamIDs::tonePost, 1.0f); } },
        { "bypass released", [] (auto& p) { setPlainValue (p, ParamIDs::bypassOn, 0.0f); } },
        { "mix 0", [] (auto& p) { setPlainValue (p, ParamIDs::globalMix, 0.0f); } },
        { "mix back", [] (auto& p) { setPlainValue (p, ParamIDs::globalMix, 80.0f); } },
        { "tape out", [] (auto& p) { setPlainValue (p, ParamIDs::tapeMix, 0.0f); setPlainValue (p, ParamIDs::tubeMix, 0.0f); } },
    };

    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        CindervaleVYXAudioProcessor processor;
        vyxtest::prepare (processor, 48000.0, 512, channels);
        CountingHost host { processor, channels };

        for (const auto& change : changes)
        {
            change.apply (processor);
            host.run (12, 512);
            host.run (1, 37);
            EXPECT_EQ (host.allocations, 0) << "after " << change.what;
            if (vyxtest::countsMutexLocks())
            {
                EXPECT_EQ (host.locks, 0) << "after " << change.what;
            }
        }

        setPlainValue (processor, ParamIDs::toneTilt, 90.0f);
        setPlainValue (processor, ParamIDs::tonePost, 0.0f);
        host.run (2, 40000); // longer than the prepared buffers: processed in pieces
        EXPECT_EQ (host.allocations, 0);
        if (vyxtest::countsMutexLocks())
        {
            EXPECT_EQ (host.locks, 0);
        }
        EXPECT_GT (processor.getMeterBlockCount(), (int32_t) (2 * std::size (changes)));
    }
}

// The faults a host's audio thread takes in processBlock over the first second (and at least
// four blocks) after prepareToPlay, which runs on another thread as in a host: the first block
// apart from the rest.
struct FaultCount
{
    std::int64_t firstBlock = 0;
    std::int64_t afterFirstBlock = 0;
};

#if defined(__SANITIZE_THREAD__)
 #define VYX_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VYX_TEST_UNDER_TSAN 1
 #endif
#endif

// ThreadSanitizer logs the accesses of a thread in a trace of that thread's own, which the
// system maps page by page while the thread's first accesses fill it (about a megabyte, some
// thirty accesses per sample of the chain) and which is reused from then on. Those faults are
// the sanitizer's, not the processor's: the audio thread fills its trace first with accesses to
// memory of its own, until a round of them maps nothing more. Repeated accesses are logged only
// once per epoch, so a release store starts a new one after each round. Other builds keep no
// such trace and do nothing here.
void fillThisThreadsSanitizerTrace()
{
#if VYX_TEST_UNDER_TSAN
    std::vector<int> scratch (1 << 18);
    std::atomic<int> epoch { 0 };
    for (int round = 0; round < 64; ++round)
    {
        const auto before = vyxtest::pageFaultsOfThisThread();
        for (auto& value : scratch)
            value += round;
        epoch.store (round, std::memory_order_release);
        if (round > 0 && vyxtest::pageFaultsOfThisThread() == before)
            return;
    }
    ADD_FAILURE() << "ThreadSanitizer's trace kept mapping pages";
#endif
}

FaultCount faultsOverTheFirstSecond (int channels, int blockSize, bool everythingOn)
{
    CindervaleVYXAudioProcessor processor;
    if (everythingOn)
        vyxtest::switchEverythingOn (processor);
    vyxtest::prepare (processor, 48000.0, blockSize, channels);

    FaultCount faults;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        fillThisThreadsSanitizerTrace();
        // At least a few blocks, so that a large block size also wraps the mixer's ring.
        const int blocks = std::max (48000 / blockSize + 1, 4);
        for (int b = 0; b < blocks; ++b)
        {
            // Halfway, the tone order flips: the crossfade's buffer comes into use.
            if (everythingOn && b == blocks / 2)
                setPlainValue (processor, ParamIDs::tonePost, 1.0f);
            vyxtest::fillSine (buffer, 220.0, 48000.0, (int64_t) b * blockSize, { 0.4f, 0.3f });

            const auto before = vyxtest::pageFaultsOfThisThread();
            processor.processBlock (buffer, midi);
            (b == 0 ? faults.firstBlock : faults.afterFirstBlock) += vyxtest::pageFaultsOfThisThread() - before;
        }
    });
    audio.join();
    return faults;
}

TEST (RealtimeSafety, TheAudioThreadFaultsNoPageAfterItsFirstBlock)
{
    for (bool everythingOn : { false, true })
        for (int channels : { 1, 2 })
            // 40000 and 48000 lie between powers of two, where JUCE's mixer rounds its ring up.
            for (int blockSize : { 32, 512, 4096, 40000, 48000, 65536 })
            {
                const auto faults = faultsOverTheFirstSecond (channels, blockSize, everythingOn);
                SCOPED_TRACE ((everythingOn ? "everything on, " : "defaults, ") + std::to_string (channels)
                              + " channel(s), blocks of " + std::to_string (blockSize));
                RecordProperty ("faultsInFirstBlock", (int) faults.firstBlock);
                std::printf ("%s %d ch, %d: %lld in the first block, %lld after\n", everythingOn ? "on" : "defaults",
                             channels, blockSize, (long long) faults.firstBlock, (long long) faults.afterFirstBlock);
                EXPECT_EQ (faults.afterFirstBlock, 0);
            }
}

TEST (RealtimeSafety, TheCounterSeesWhatTheAudioThreadMustNotDo)
{
    // Preparation allocates and takes the state lock; the counter must see both, or a zero
    // above would prove nothing.
    CindervaleVYXAudioProcessor processor;
    const vyxtest::ScopedAllocationCount allocationCount;
    const vyxtest::ScopedLockCount lockCount;
    vyxtest::prepare (processor, 48000.0, 512);
    EXPECT_GT (allocationCount.count(), 0);
    if (vyxtest::countsMutexLocks())
    {
        EXPECT_GT (lockCount.count(), 0);
    }

    // Touching fresh memory is what a page fault is; the fault count must see it.
    const auto before = vyxtest::pageFaultsOfThisThread();
    std::vector<char> fresh (std::size_t (1) << 20);
    for (std::size_t i = 0; i < fresh.size(); i += 4096)
        fresh[i] = 1;
    EXPECT_GT (vyxtest::pageFaultsOfThisThread() - before, 100);
}
} // namespace
