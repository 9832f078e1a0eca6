/*
 * Holds the module's single A/B clipboard and moves slot states between it and a processor. A
 * snapshot is pasted only when it parses as binary XML into a tree of the processor's state type.
 * Copy fetches the slot's snapshot before taking the clipboard's lock, then writes snapshot, name,
 * flags and baseline under it. Paste copies everything out under that lock and releases it before
 * the check, which takes stateLock. The slot's info is set only after its snapshot is accepted.
 */
#include "editor/StateClipboard.h"

#include "core/CindervaleVYXAudioProcessor.h"

StateClipboard& getStateClipboard()
{
    // A function-local static is built on the first call, once even when calls race, and every
    // caller in the module gets the same object.
    static StateClipboard clipboard;
    return clipboard;
}

bool isPastableSnapshot (CindervaleVYXAudioProcessor& processor, const ParameterSnapshot& snapshot)
{
    if (snapshot.isEmpty())
        return false;

    const juce::ScopedLock state (processor.stateLock);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (snapshot.getData(), (int) snapshot.getSize());
    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);
    // Only the root's type is compared, so a tree of this type with different children or values
    // still passes.
    return tree.isValid() && tree.getType() == processor.valueTreeState.state.getType();
}

namespace
{
ParameterSnapshot copyOfClipboardSnapshot (StateClipboard& clipboard)
{
    ParameterSnapshot copy;
    const juce::ScopedLock lock (clipboard.lock);
    CindervaleVYXAudioProcessor::copySnapshot (clipboard.snapshot, copy);
    return copy;
}
} // namespace

bool canPasteClipboard (CindervaleVYXAudioProcessor& processor, StateClipboard& clipboard)
{
    // The clipboard's lock is released before the check takes stateLock.
    return isPastableSnapshot (processor, copyOfClipboardSnapshot (clipboard));
}

bool copySlotToClipboard (CindervaleVYXAudioProcessor& processor, int slot, StateClipboard& clipboard)
{
    slot = CindervaleVYXAudioProcessor::clampSlot (slot);

    ParameterSnapshot snapshot;
    if (! processor.getSlotSnapshot (slot, snapshot))
        return false;

    const juce::ScopedLock lock (clipboard.lock);
    CindervaleVYXAudioProcessor::copySnapshot (snapshot, clipboard.snapshot);
    const auto name = processor.getSlotPresetName (slot).trim();
    // A blank name is stored as "Factory/Default", which is also the fallback paste uses when it
    // reads an empty name.
    clipboard.presetName = name.isEmpty() ? juce::String ("Factory/Default") : name;
    clipboard.dirty = processor.slotDirty[slot].load();
    clipboard.hasBaseline = processor.slotHasBaseline[slot].load();
    processor.getSlotBaseline (slot, clipboard.baseline);
    return true;
}

bool pasteClipboardToSlot (CindervaleVYXAudioProcessor& processor, int slot, StateClipboard& clipboard)
{
    slot = CindervaleVYXAudioProcessor::clampSlot (slot);

    ParameterSnapshot snapshot;
    juce::String name;
    bool dirty = false, hasBaseline = false;
    std::vector<float> baseline;
    {
        const juce::ScopedLock lock (clipboard.lock);
        CindervaleVYXAudioProcessor::copySnapshot (clipboard.snapshot, snapshot);
        name = clipboard.presetName;
        dirty = clipboard.dirty;
        hasBaseline = clipboard.hasBaseline;
        baseline = clipboard.baseline;
    }

    if (! isPastableSnapshot (processor, snapshot))
        return false;

    if (! processor.setSlotSnapshot (slot, snapshot))
        return false;

    processor.setSlotInfo (slot, name.isEmpty() ? juce::String ("Factory/Default") : name, dirty, hasBaseline, baseline);
    return true;
}
