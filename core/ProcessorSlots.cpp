#include "core/CindervaleVYXAudioProcessor.h"

// Two comparison slots, A and B. The live slot's settings are the parameters themselves; the
// parked slot is a snapshot. Every operation holds stateLock throughout, and takes
// presetNameLock or snapshotSpinLock only inside it, never the other way round.

namespace
{
bool isSnapshotTree (const CindervaleVYXAudioProcessor& processor, const juce::ValueTree& tree)
{
    return tree.isValid() && tree.hasType (processor.valueTreeState.state.getType());
}

void switchLiveSlot (CindervaleVYXAudioProcessor& processor, int target)
{
    const juce::ScopedLock lock (processor.stateLock);
    if (processor.isStateA.load() == (target == 0))
        return;
    const auto current = 1 - target;

    ParameterSnapshot leaving, arriving;
    processor.captureLiveState (leaving);
    {
        const juce::SpinLock::ScopedLockType spin (processor.snapshotSpinLock);
        processor.slotSnapshot[current].swapWith (leaving);
        CindervaleVYXAudioProcessor::copySnapshot (processor.slotSnapshot[target], arriving);
    }

    // From here on parameterChanged compares against the arriving slot.
    processor.isStateA.exchange (target == 0);

    // An empty or unreadable parked slot simply takes over the live values.
    processor.applySnapshotToLiveState (arriving);

    if (! processor.slotHasBaseline[target].load (std::memory_order_relaxed))
        processor.takeSlotBaseline (target);
    processor.recomputeSlotDirty (target);
    processor.clearChangeHoldOff();
    processor.markChangePending();
}
} // namespace

//==============================================================================
juce::String CindervaleVYXAudioProcessor::getSlotPresetName (int slot) const
{
    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock names (presetNameLock);
    return slotPresetName[clampSlot (slot)];
}

void CindervaleVYXAudioProcessor::setSlotPresetName (int slot, const juce::String& name)
{
    const juce::ScopedLock state (stateLock);
    const juce::ScopedLock names (presetNameLock);
    slotPresetName[clampSlot (slot)] = name;
}

//==============================================================================
void CindervaleVYXAudioProcessor::copySnapshot (const ParameterSnapshot& from, ParameterSnapshot& to)
{
    to.replaceAll (from.getData(), from.getSize());
}

void CindervaleVYXAudioProcessor::captureLiveState (ParameterSnapshot& snapshot)
{
    const juce::ScopedLock lock (stateLock);
    auto tree = valueTreeState.copyState();
    stripSnapshotTree (tree);
    writeTreeToSnapshot (tree, snapshot);
}

bool CindervaleVYXAudioProcessor::applySnapshotToLiveState (const ParameterSnapshot& snapshot)
{
    const juce::ScopedLock lock (stateLock);
    auto tree = readSnapshotTree (snapshot);
    if (! tree.isValid())
        return false;

    migrateFilterOffSentinels (tree);
    stripSnapshotTree (tree);
    // The live tree is written into every preset and state: nothing foreign gets into it.
    removeUndefinedProperties (tree);
    // A slot never carries the bypass: the current one stays.
    carryOverParam (valueTreeState.copyState(), tree, ParamIDs::bypassOn);

    // The listeners (ours and the editor's) are told synchronously, while both locks are held.
    valueTreeState.replaceState (tree);
    markChangePending();
    return true;
}

bool CindervaleVYXAudioProcessor::isValidSnapshot (const ParameterSnapshot& snapshot) const
{
    const juce::ScopedLock lock (stateLock);
    return isSnapshotTree (*this, readSnapshotTree (snapshot));
}

//==============================================================================
bool CindervaleVYXAudioProcessor::getSlotSnapshot (int slot, ParameterSnapshot& snapshot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    // The live slot's stored block is only as fresh as its last capture.
    if (slot == liveSlot())
    {
        captureLiveState (snapshot);
    }
    else
    {
        const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
        copySnapshot (slotSnapshot[slot], snapshot);
    }
    return isValidSnapshot (snapshot);
}

bool CindervaleVYXAudioProcessor::setSlotSnapshot (int slot, const ParameterSnapshot& snapshot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    // Kept as given, less what stripping removes: migration happens each time it is applied.
    auto tree = readSnapshotTree (snapshot);
    if (! isSnapshotTree (*this, tree))
        return false;

    stripSnapshotTree (tree);
    removeUndefinedProperties (tree);
    ParameterSnapshot stripped;
    if (! writeTreeToSnapshot (tree, stripped))
        return false;

    {
        const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
        copySnapshot (stripped, slotSnapshot[slot]);
    }

    if (slot == liveSlot())
        return applySnapshotToLiveState (stripped);
    return true;
}

void CindervaleVYXAudioProcessor::getSlotBaseline (int slot, std::vector<float>& baseline) const
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);
    baseline.resize ((size_t) numTrackedParameters);
    for (size_t i = 0; i < baseline.size(); ++i)
        baseline[i] = slotBaseline[slot][i].load (std::memory_order_relaxed);
}

void CindervaleVYXAudioProcessor::setSlotInfo (int slot, const juce::String& name, bool dirty, bool hasBaseline,
                                               const std::vector<float>& baseline)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    const auto presetExists = [this] (const juce::String& presetName) {
        return presetStore != nullptr && presetStore->locatePreset (presetName).isLoadable();
    };

    auto presetName = name.trim();
    if (presetName.isEmpty())
        presetName = "Factory/Default";
    if (! presetExists (presetName))
        presetName = presetExists ("Factory/Default") ? "Factory/Default" : "Default";
    setSlotPresetName (slot, presetName);

    slotDirty[slot] = dirty;
    // A dirty slot keeps its mask until the next recompute rebuilds it. For the live slot that
    // recompute is asked for now: a stale mask would let the next change that happens to match
    // its baseline clear the flag while other parameters still differ.
    if (! dirty)
        slotModifiedMask[slot] = 0;
    else if (slot == liveSlot())
    {
        dirtyRecomputePending = true;
        poller.raise();
    }
    slotHasBaseline[slot].store (hasBaseline, std::memory_order_relaxed);

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        slotBaseline[slot][i].store (i < baseline.size() ? juce::jlimit (0.0f, 1.0f, baseline[i]) : 0.0f,
                                     std::memory_order_relaxed);

    markChangePending();
}

void CindervaleVYXAudioProcessor::nameParkedSlotAfterLiveSlot (int slot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);
    const auto live = liveSlot();
    if (slot == live)
        return;

    ParameterSnapshot parked;
    {
        const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
        copySnapshot (slotSnapshot[slot], parked);
    }

    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        slotBaseline[slot][i].store (slotBaseline[live][i].load (std::memory_order_relaxed), std::memory_order_relaxed);
    const auto hasBaseline = slotHasBaseline[live].load (std::memory_order_relaxed);
    slotHasBaseline[slot].store (hasBaseline, std::memory_order_relaxed);
    setSlotPresetName (slot, getSlotPresetName (live));

    // The parked settings as they will go live: migrated, with every parameter present. A slot
    // that cannot be read takes over the live values when it goes live, and the switch then
    // measures it afresh.
    auto tree = readSnapshotTree (parked);
    if (tree.isValid())
        migrateFilterOffSentinels (tree);
    const auto readable = tree.isValid() && normaliseParamTree (tree, valueTreeState, {});

    uint32_t bits = 0;
    for (int i = 0; i < numTrackedParameters && hasBaseline && readable; ++i)
    {
        const auto* parameter = trackedParameters[i];
        if (parameter == nullptr)
            continue;
        const auto param = tree.getChildWithProperty (ParamTree::id, trackedParameterIds[i]);
        const auto normalised = parameter->convertTo0to1 ((float) (double) param.getProperty (ParamTree::value));
        if (! trackedValueMatchesBaseline (slot, i, normalised))
            bits |= 1u << i;
    }

    slotModifiedMask[slot] = bits;
    slotDirty[slot] = bits != 0;
    markChangePending();
}

//==============================================================================
bool CindervaleVYXAudioProcessor::copySlot (int fromSlot, int toSlot)
{
    const juce::ScopedLock lock (stateLock);
    fromSlot = clampSlot (fromSlot);
    toSlot = clampSlot (toSlot);
    if (fromSlot == toSlot)
        return true;

    ParameterSnapshot snapshot;
    if (! getSlotSnapshot (fromSlot, snapshot))
        return false;

    std::vector<float> baseline;
    getSlotBaseline (fromSlot, baseline);

    if (! setSlotSnapshot (toSlot, snapshot))
        return false;

    setSlotInfo (toSlot, getSlotPresetName (fromSlot), slotDirty[fromSlot].load(),
                 slotHasBaseline[fromSlot].load (std::memory_order_relaxed), baseline);
    return true;
}

bool CindervaleVYXAudioProcessor::resetSlotToDefault (int slot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    auto tree = valueTreeState.copyState();
    resetParamTreeToDefaults (tree, valueTreeState);
    stripSnapshotTree (tree);

    ParameterSnapshot defaults;
    if (! writeTreeToSnapshot (tree, defaults) || ! setSlotSnapshot (slot, defaults))
        return false;

    if (slot == liveSlot())
        takeSlotBaseline (slot);
    else
        slotHasBaseline[slot].store (false, std::memory_order_relaxed);

    setSlotPresetName (slot, "Factory/Default");
    slotDirty[slot] = false;
    slotModifiedMask[slot] = 0;
    markChangePending();
    return true;
}

void CindervaleVYXAudioProcessor::switchToSlotA()
{
    switchLiveSlot (*this, 0);
}

void CindervaleVYXAudioProcessor::switchToSlotB()
{
    switchLiveSlot (*this, 1);
}
