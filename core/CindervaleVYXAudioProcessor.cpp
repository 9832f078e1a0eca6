/*
 * Wires the parameter tree, the change tracking and the A/B slot bookkeeping together at
 * construction and takes them apart again at destruction. The default preset is loaded before the
 * slot tracking is reset and before any parameter listener is added, and the poller that drives
 * handleAsyncUpdate starts only once everything else is in place. The destructor first holds the
 * message thread, then stops the poller and removes the listeners. The two setters for settings
 * outside the tree clamp their input and ignore non-finite values.
 */
#include "core/CindervaleVYXAudioProcessor.h"

#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include <cmath>

namespace
{
const juce::Identifier paramsStateType { "VYXParamsV3_RESET" };

// Eleven entries, one per numTrackedParameters; an id's position here is its index into
// trackedParameters, trackedParameterIds and each slot's baseline.
const char* const trackedIds[] = { ParamIDs::inputGain,     ParamIDs::toneTilt,     ParamIDs::outputGain,
                                   ParamIDs::tubeMix,       ParamIDs::tapeMix,      ParamIDs::clipMode,
                                   ParamIDs::trafoOn,       ParamIDs::globalMix,    ParamIDs::outLowCutFreq,
                                   ParamIDs::outHighCutFreq, ParamIDs::tonePost };
} // namespace

CindervaleVYXAudioProcessor::CindervaleVYXAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, paramsStateType, createParameterLayout()),
      poller ([this] { handleAsyncUpdate(); })
{
    valueTreeState.state.setProperty (ParamTree::filterOffSentinelsVersion, 1, nullptr);

    presetStore = std::make_unique<PresetStore> (valueTreeState, "Vyx");

    // Clamped to 50..150 by the setter; 90 passes through unchanged.
    setTrafoDrive (90.0f);

    // The default preset is applied before change tracking exists, so it marks nothing modified.
    if (const auto defaultPreset = presetStore->findExistingPresetFile ("Factory/Default"); defaultPreset != juce::File())
        presetStore->loadPresetFile (defaultPreset);

    // Both slots get this name whether or not the preset file was found.
    setSlotPresetName (0, "Factory/Default");
    setSlotPresetName (1, "Factory/Default");

    // Tracking starts empty for both slots: no baseline, not dirty, no modified bits, and every
    // baseline value at 0.
    for (int slot = 0; slot < 2; ++slot)
    {
        slotHasBaseline[slot] = false;
        slotDirty[slot] = false;
        slotModifiedMask[slot] = 0;
        for (auto& value : slotBaseline[slot])
            value = 0.0f;
    }

    // Pointer i receives the value of ParamIDs::all[i], so this order must match the first twelve
    // entries of that list; reordering either one wires a value to the wrong parameter.
    std::atomic<float>** rawValues[] = { &bypassOnValue,       &inputGainValue,     &outputGainValue,
                                         &trafoOnValue,        &outLowCutFreqValue, &outHighCutFreqValue,
                                         &globalMixValue,      &clipModeValue,      &tonePostValue,
                                         &toneTiltValue,       &tubeMixValue,       &tapeMixValue };
    for (size_t i = 0; i < std::size (rawValues); ++i)
        *rawValues[i] = valueTreeState.getRawParameterValue (ParamIDs::all[i]);

    for (int i = 0; i < numTrackedParameters; ++i)
    {
        trackedParameterIds[i] = trackedIds[i];
        trackedParameters[i] = valueTreeState.getParameter (trackedParameterIds[i]);
        // An id missing from the layout leaves a null parameter and gets no listener.
        if (trackedParameters[i] != nullptr)
            valueTreeState.addParameterListener (trackedParameterIds[i], this);
    }

    // Both meter channels start at -100 dB, below the range the meter shows.
    meterFeed.levelDb[0].exchange (-100.0f);
    meterFeed.levelDb[1].exchange (-100.0f);

    // A tick every 16 ms, about 62 per second.
    poller.startTimer (16);
}

CindervaleVYXAudioProcessor::~CindervaleVYXAudioProcessor()
{
    // A host may destroy an instance on any thread. JUCE guarantees that a timer stopped on the
    // message thread never calls back; elsewhere the message thread is held until the last
    // member, valueTreeState with its own timer included, is gone.
    teardownHold.acquire (teardownHoldTimeoutMs);

    // The poller is stopped and any pending update is cancelled before the listeners go, so no
    // tick runs while they are being removed.
    poller.stop();
    cancelPendingUpdate();
    changePending = false;

    for (const auto& id : trackedParameterIds)
        if (id.isNotEmpty())
            valueTreeState.removeParameterListener (id, this);
}

//==============================================================================
void CindervaleVYXAudioProcessor::releaseResources()
{
    // Drops any queued update and the pending flag, so nothing that was noticed before the release
    // is reported afterwards.
    cancelPendingUpdate();
    changePending = false;
}

bool CindervaleVYXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    // Only mono or stereo, and the input must match the output: stereo in with stereo out passes,
    // mono in with stereo out does not.
    if (output.size() != 1 && output.size() != 2)
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* CindervaleVYXAudioProcessor::createEditor()
{
    return new CindervaleVYXAudioProcessorEditor (*this);
}

//==============================================================================
void CindervaleVYXAudioProcessor::setTrafoDrive (float percent) noexcept
{
    // A NaN or infinite value keeps the previous drive; others are clamped, e.g. 30 becomes 50 and
    // 200 becomes 150.
    if (! std::isfinite (percent))
        return;
    trafoDrive.store (percent < 50.0f ? 50.0f : std::min (percent, 150.0f), std::memory_order_relaxed);
}

void CindervaleVYXAudioProcessor::setV3Amount (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;
    // Clamped to 0..5: -1 becomes 0 and 7 becomes 5; non-finite input leaves the amount unchanged.
    v3Amount.store (amount < 0.0f ? 0.0f : std::min (amount, 5.0f), std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CindervaleVYXAudioProcessor();
}
