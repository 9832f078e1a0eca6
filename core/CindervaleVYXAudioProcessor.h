#pragma once

#include "core/MessageThreadHold.h"
#include "core/MessageThreadPoller.h"
#include "core/OutlivingThreads.h"
#include "core/ParameterTrees.h"
#include "core/Parameters.h"
#include "core/PresetStore.h"
#include "dsp/DcBlocker.h"
#include "dsp/DriftNoise.h"
#include "dsp/DriftStage.h"
#include "dsp/GlobalMix.h"
#include "dsp/IirPair.h"
#include "dsp/OutputCutFilters.h"
#include "dsp/OutputLimiter.h"
#include "dsp/OutputMeterFeed.h"
#include "dsp/ToneOrderCrossfade.h"
#include "dsp/TrafoStage.h"
#include "dsp/TubeTapeStage.h"
#include "dsp/VoicingFilters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The one object a host creates for each instance of the plug-in.
class CindervaleVYXAudioProcessor : public juce::AudioProcessor,
                                    public juce::ChangeBroadcaster,
                                    public juce::AsyncUpdater,
                                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numTrackedParameters = 11;

    CindervaleVYXAudioProcessor();
    ~CindervaleVYXAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Vyx"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and the VST3 conformance checks expect the one program to have a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Change tracking
    void handleAsyncUpdate() override;
    // Safe on any thread, the audio thread included: no lock, no allocation, no message.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Callers hold stateLock (the lock is reentrant; these take it themselves as well).
    void recomputeSlotDirty (int slot);
    void ensureSlotBaseline (int slot);
    void takeSlotBaseline (int slot);

    void markChangePending() noexcept;
    void holdOffChanges (int milliseconds) noexcept;
    void clearChangeHoldOff() noexcept;
    bool isHoldingOffChanges() const noexcept;

    // Comparison of a tracked parameter's normalised value with its baseline: both values go
    // through quantiseForTracking, then trackedValuesEqual compares their tracking keys.
    float quantiseForTracking (const juce::String& parameterID, float normalised) const noexcept;
    bool trackedValuesEqual (const juce::String& parameterID, float a, float b) const noexcept;
    static double trackingKey (const juce::String& parameterID, double plainValue) noexcept;
    static double roundToStep (double value, double step) noexcept;

    //==============================================================================
    // A/B slots. Slot 0 is A, 1 is B; every slot index is clamped to 0..1. Each operation holds
    // stateLock for its whole run (the lock is reentrant, so a caller may hold it around several).
    juce::String getSlotPresetName (int slot) const;
    void setSlotPresetName (int slot, const juce::String& name);

    // The live parameters as a snapshot, bypass excluded.
    void captureLiveState (ParameterSnapshot& snapshot);
    // Sets the live parameters from a snapshot, keeping the current bypass; false for an empty or
    // unreadable block, which changes nothing.
    bool applySnapshotToLiveState (const ParameterSnapshot& snapshot);
    bool isValidSnapshot (const ParameterSnapshot& snapshot) const;

    // The live slot is captured afresh; a parked slot gives its stored block.
    bool getSlotSnapshot (int slot, ParameterSnapshot& snapshot);
    // Stores the snapshot, and applies it at once when the slot is live.
    bool setSlotSnapshot (int slot, const ParameterSnapshot& snapshot);
    void getSlotBaseline (int slot, std::vector<float>& baseline) const;
    // A preset name that no longer resolves to a file falls back to "Factory/Default" (or
    // "Default" when that is missing too); baseline values are clamped to 0..1, missing ones are 0.
    void setSlotInfo (int slot, const juce::String& name, bool dirty, bool hasBaseline, const std::vector<float>& baseline);
    // A parked slot keeps its settings but takes the live slot's preset name and baseline, and
    // is modified wherever its settings differ from that baseline. For a slot whose preset is
    // gone while the live slot was given another: it then reads as that preset, changed, never
    // as that preset itself. Does nothing to the live slot.
    void nameParkedSlotAfterLiveSlot (int slot);
    bool copySlot (int fromSlot, int toSlot);
    bool resetSlotToDefault (int slot);
    void switchToSlotA();
    void switchToSlotB();

    // Copies a snapshot block. JUCE's MemoryBlock assignment hands null pointers to memcpy
    // when the source is empty, so blocks are copied through this instead.
    static void copySnapshot (const ParameterSnapshot& from, ParameterSnapshot& to);

    //==============================================================================
    // Settings kept outside the parameter tree
    void setTrafoDrive (float percent) noexcept;
    bool isV3Enabled() const noexcept { return v3Enabled.load (std::memory_order_relaxed); }
    void setV3Enabled (bool enabled) noexcept { v3Enabled.store (enabled, std::memory_order_relaxed); }
    float getV3Amount() const noexcept { return v3Amount.load (std::memory_order_relaxed); }
    void setV3Amount (float amount) noexcept;
    bool isTanh27Enabled() const noexcept { return tanh27Enabled.load (std::memory_order_relaxed); }
    void setTanh27Enabled (bool enabled) noexcept { tanh27Enabled.store (enabled, std::memory_order_relaxed); }

    //==============================================================================
    // Ends after everything else of the instance, the hold below included: the last instance's
    // end settles the threads that outlived their windows (a reading of the preset folders).
    OutlivingThreads::InstanceScope outlivingThreads;

    // Held by the destructor off the message thread and released only when every member is
    // gone, so it is declared first: the timers of the poller and of valueTreeState are then
    // stopped and destroyed while the message thread can call none of them.
    Morvane::rt::MessageThreadHold teardownHold;
    // Longer than any tick of ours takes; a message thread that dispatches nothing for this
    // long is blocked, and the teardown goes on without the hold rather than deadlock.
    static constexpr int teardownHoldTimeoutMs = 3000;

    // Plug-in core state. Other parts of the system read some of these directly.
    juce::AudioProcessorValueTreeState valueTreeState;

    std::atomic<uint32_t> slotModifiedMask[2] {};
    std::atomic<bool> dirtyRecomputePending { false };

    Morvane::rt::MessageThreadPoller poller;

    std::atomic<float>* bypassOnValue = nullptr;
    std::atomic<float>* inputGainValue = nullptr;
    std::atomic<float>* outputGainValue = nullptr;
    std::atomic<float>* trafoOnValue = nullptr;
    std::atomic<float>* outLowCutFreqValue = nullptr;
    std::atomic<float>* outHighCutFreqValue = nullptr;
    std::atomic<float>* globalMixValue = nullptr;
    std::atomic<float>* clipModeValue = nullptr;
    std::atomic<float>* tonePostValue = nullptr;
    std::atomic<float>* toneTiltValue = nullptr;
    std::atomic<float>* tubeMixValue = nullptr;
    std::atomic<float>* tapeMixValue = nullptr;

    ParameterSnapshot slotSnapshot[2];
    juce::CriticalSection stateLock;
    juce::SpinLock snapshotSpinLock;
    std::atomic<bool> isStateA { true };
    std::atomic<bool> uiShortcutsEnabled { true };
    bool inactiveSlotSeeded = false;
    std::unique_ptr<PresetStore> presetStore;
    juce::String slotPresetName[2] { "Factory/Default", "Factory/Default" };
    std::atomic<bool> slotDirty[2] {};
    std::atomic<bool> slotHasBaseline[2] {};
    std::array<std::atomic<float>, numTrackedParameters> slotBaseline[2] {};
    juce::String trackedParameterIds[numTrackedParameters];
    juce::RangedAudioParameter* trackedParameters[numTrackedParameters] {};
    std::atomic<uint32_t> ignoreChangesUntilMs { 0 };
    std::atomic<bool> changePending { false };
    juce::CriticalSection presetNameLock;

    //==============================================================================
    // Signal-chain state. Filters, smoothers and buffers are sized by prepareToPlay; the audio
    // thread then never allocates, locks or posts.
    using OutputMeterFeed = ::OutputMeterFeed;

    float getOutputLevelDb (int channel) const noexcept;
    int32_t getMeterBlockCount() const noexcept;

    ToneOrderCrossfade toneOrder;       // both stage-state sets, the crossfade buffer and position
    IirPair outputLowPass;
    DcBlocker dcBlocker;
    OutputCutFilters outputCutFilters;
    TrafoStage trafoStage;
    VoicingFilters voicingFilters;      // the coefficient objects both stage-state sets share
    TubeTapeStage tubeTapeStage;
    DriftNoise driftNoise;
    DriftStage driftStage;
    OutputLimiter outputLimiter;
    int toneHoldSamples = 0;
    bool tapeHoldActive = false;
    int tapeHoldSamples = 0;
    OutputMeterFeed meterFeed;
    int maxBlockSize = 0;
    double preparedSampleRate = 0.0;    // the rate every design and ramp was made for
    GlobalMix globalMix;                // the wet proportion ramp and the dry/wet mixer
    juce::SmoothedValue<float> tubeSmoother, tapeSmoother;
    juce::SmoothedValue<float> inputGainSmoother, outputGainSmoother;
    juce::SmoothedValue<float> toneSmoother;
    juce::SmoothedValue<float> voicingTubeSmoother, voicingTapeSmoother, voicingTapeDriveSmoother;
    float activityEnvelope = 0.0f;

    // Blocks are processed in pieces of at most this many samples, whatever the host sends.
    static constexpr int minimumMaxBlockSize = 32768;

    //==============================================================================
    std::atomic<float> trafoDrive { 90.0f };
    std::atomic<bool> v3Enabled { false };
    std::atomic<float> v3Amount { 1.0f };
    std::atomic<bool> tanh27Enabled { true };

    // Every slot index is clamped: 0 is A, 1 is B.
    static int clampSlot (int slot) noexcept { return juce::jlimit (0, 1, slot); }

private:
    // Change tracking
    int liveSlot() const noexcept { return isStateA.load() ? 0 : 1; }
    bool trackedValueMatchesBaseline (int slot, int index) const noexcept;
    bool trackedValueMatchesBaseline (int slot, int index, float normalised) const noexcept;

    // Signal chain (dsp/ProcessorAudio.cpp)
    void processPiece (juce::AudioBuffer<float>& buffer) noexcept;
    void seedInactiveSlotIfNeeded();
    void resetChainAfterNonFiniteOutput() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CindervaleVYXAudioProcessor)
};
