#include "core/CindervaleVYXAudioProcessor.h"
#include "core/SafeXml.h"

// The plug-in state as the host stores it in its project: both A/B slots with their preset
// names and change tracking, which slot is live, the shortcuts switch and the bypass. A stored
// state is outside input: whatever it holds, a restore either succeeds or changes nothing, and
// no exception leaves setStateInformation.

namespace
{
const char* const stateRootTag = "VYXStateV3_RESET";
const char* const defaultPresetName = "Factory/Default";

// One slot while a state is restored.
struct RestoredSlot
{
    ParameterSnapshot snapshot;
    juce::ValueTree tree;
    juce::String presetName { defaultPresetName };
    std::vector<float> baseline;
    bool valid = false;
    bool dirty = false;
};

juce::String slotLetter (int slot)
{
    return slot == 0 ? "A" : "B";
}

juce::String baselineText (const std::array<std::atomic<float>, CindervaleVYXAudioProcessor::numTrackedParameters>& values)
{
    juce::StringArray pieces;
    for (const auto& value : values)
        pieces.add (juce::String ((double) value.load (std::memory_order_relaxed), 9));
    return pieces.joinIntoString (",");
}

// Whether the text reads as a non-zero integer the way atoi reads one (leading blanks, a sign,
// digits); only whether a digit other than 0 comes first matters, so no text can overflow.
bool readsAsNonZeroInteger (const juce::String& text)
{
    const auto* c = text.toRawUTF8();
    while (*c == ' ' || (*c >= 9 && *c <= 13))
        ++c;
    if (*c == '+' || *c == '-')
        ++c;
    for (; *c >= '0' && *c <= '9'; ++c)
        if (*c != '0')
            return true;
    return false;
}

// The stored baseline when the state has a well-formed one: eleven strict numbers.
bool readStoredBaseline (const juce::XmlElement& ui, const juce::String& letter, std::vector<float>& baseline)
{
    if (! ui.getBoolAttribute ("hasBaseline" + letter))
        return false;

    juce::StringArray pieces;
    pieces.addTokens (ui.getStringAttribute ("baseline" + letter + "01"), ",", "");
    if (pieces.size() != CindervaleVYXAudioProcessor::numTrackedParameters)
        return false;

    std::vector<float> values;
    for (const auto& piece : pieces)
    {
        double number = 0.0;
        if (! parseStrictNumber (piece, number))
            return false;
        values.push_back ((float) juce::jlimit (0.0, 1.0, number));
    }
    baseline = std::move (values);
    return true;
}

std::vector<float> baselineFromTree (const CindervaleVYXAudioProcessor& processor, const juce::ValueTree& tree)
{
    std::vector<float> baseline ((size_t) CindervaleVYXAudioProcessor::numTrackedParameters, 0.0f);
    for (int i = 0; i < CindervaleVYXAudioProcessor::numTrackedParameters; ++i)
    {
        if (const auto* parameter = processor.trackedParameters[i])
        {
            const auto plain = (float) (double) tree.getChildWithProperty (ParamTree::id, processor.trackedParameterIds[i])
                                                    .getProperty (ParamTree::value, 0.0);
            const auto& range = parameter->getNormalisableRange();
            baseline[(size_t) i] = range.convertTo0to1 (range.snapToLegalValue (plain));
        }
    }
    return baseline;
}

void readSlot (const CindervaleVYXAudioProcessor& processor, const juce::XmlElement& root, const juce::XmlElement* ui,
               int slot, RestoredSlot& record)
{
    const auto letter = slotLetter (slot);
    const auto* element = root.getChildByName ("STATE_" + letter);
    if (element == nullptr)
        return;

    // A bad size before the dot means a bad slot, never a huge allocation.
    if (! decodeBase64Block (element->getAllSubText(), record.snapshot))
        return;

    const auto xml = readBinaryXml (record.snapshot.getData(), record.snapshot.getSize());
    if (xml == nullptr || ! isValidParamTree (*xml, processor.valueTreeState))
        return;

    record.tree = juce::ValueTree::fromXml (*xml);
    migrateFilterOffSentinels (record.tree);
    if (! normaliseParamTree (record.tree, processor.valueTreeState, { ParamIDs::bypassOn }))
        return;

    stripSnapshotTree (record.tree);
    removeUndefinedProperties (record.tree);
    if (! writeTreeToSnapshot (record.tree, record.snapshot))
        return;
    record.valid = true;

    if (ui != nullptr && readStoredBaseline (*ui, letter, record.baseline))
    {
        record.dirty = ui->getBoolAttribute ("dirty" + letter);
    }
    else
    {
        record.baseline = baselineFromTree (processor, record.tree);
        record.dirty = false;
    }

    if (ui != nullptr)
    {
        if (ui->hasAttribute ("preset" + letter + "Path"))
            record.presetName = ui->getStringAttribute ("preset" + letter + "Path");
        else if (ui->hasAttribute ("preset" + letter))
            record.presetName = ui->getStringAttribute ("preset" + letter);
    }
}

void restoreState (CindervaleVYXAudioProcessor& processor, const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (processor.stateLock);

    const auto root = readBinaryXml (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);
    if (root == nullptr || ! root->hasTagName (stateRootTag))
        return;

    RestoredSlot slots[2];
    const auto* ui = root->getChildByName ("UI");
    for (int slot = 0; slot < 2; ++slot)
        readSlot (processor, *root, ui, slot, slots[slot]);

    if (! slots[0].valid && ! slots[1].valid)
        return;

    auto live = root->getBoolAttribute ("isStateA", true) ? 0 : 1;
    if (! slots[live].valid)
        live = 1 - live;
    if (! slots[1 - live].valid)
        slots[1 - live] = slots[live];

    const auto bypassOn = root->hasAttribute ("globalBypassOn")
                              ? root->getBoolAttribute ("globalBypassOn")
                              : processor.bypassOnValue != nullptr && processor.bypassOnValue->load() >= 0.5f;

    ParameterSnapshot liveSnapshot;
    {
        const juce::SpinLock::ScopedLockType spin (processor.snapshotSpinLock);
        for (int slot = 0; slot < 2; ++slot)
            processor.slotSnapshot[slot].swapWith (slots[slot].snapshot);
        CindervaleVYXAudioProcessor::copySnapshot (processor.slotSnapshot[live], liveSnapshot);
    }

    // The parameter changes below are the restore's own, not the user's.
    processor.holdOffChanges (300);
    processor.isStateA.exchange (live == 0);
    processor.uiShortcutsEnabled.store (! root->hasAttribute ("uiShortcutsEnabled")
                                            || readsAsNonZeroInteger (root->getStringAttribute ("uiShortcutsEnabled")),
                                        std::memory_order_relaxed);

    processor.applySnapshotToLiveState (liveSnapshot);
    if (auto* bypass = processor.valueTreeState.getParameter (ParamIDs::bypassOn))
        bypass->setValueNotifyingHost (bypassOn ? 1.0f : 0.0f);

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& record = slots[slot];
        processor.setSlotPresetName (slot, record.presetName);
        processor.slotDirty[slot] = record.dirty;
        if (! record.dirty)
            processor.slotModifiedMask[slot] = 0;
        processor.slotHasBaseline[slot].store (true, std::memory_order_relaxed);
        for (size_t i = 0; i < record.baseline.size(); ++i)
            processor.slotBaseline[slot][i].store (record.baseline[i], std::memory_order_relaxed);
    }

    processor.inactiveSlotSeeded = true;
    processor.recomputeSlotDirty (live);
    processor.clearChangeHoldOff();
    processor.markChangePending();
}
} // namespace

//==============================================================================
void CindervaleVYXAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    // Saving must not take the host down either: running out of memory leaves an empty blob.
    try
    {
        juce::XmlElement root (stateRootTag);
        root.setAttribute ("isStateA", isStateA.load() ? 1 : 0);
        root.setAttribute ("uiShortcutsEnabled", uiShortcutsEnabled.load (std::memory_order_relaxed) ? 1 : 0);
        root.setAttribute ("globalBypassOn", bypassOnValue != nullptr && bypassOnValue->load() > 0.5f ? 1 : 0);

        // The live slot is saved as it is now, the parked one as stored.
        const auto live = liveSlot();
        ParameterSnapshot blocks[2];
        captureLiveState (blocks[live]);
        {
            const juce::SpinLock::ScopedLockType spin (snapshotSpinLock);
            copySnapshot (blocks[live], slotSnapshot[live]);
            copySnapshot (slotSnapshot[1 - live], blocks[1 - live]);
        }

        for (int slot = 0; slot < 2; ++slot)
            root.createNewChildElement ("STATE_" + slotLetter (slot))->addTextElement (blocks[slot].toBase64Encoding());

        root.setAttribute ("pluginVersion", JucePlugin_VersionString);

        const juce::String names[] { getSlotPresetName (0), getSlotPresetName (1) };
        auto* ui = root.createNewChildElement ("UI");
        ui->setAttribute ("presetAPath", names[0]);
        ui->setAttribute ("presetBPath", names[1]);
        ui->setAttribute ("presetA", names[0]);
        ui->setAttribute ("presetB", names[1]);
        ui->setAttribute ("dirtyA", slotDirty[0].load() ? 1 : 0);
        ui->setAttribute ("dirtyB", slotDirty[1].load() ? 1 : 0);
        ui->setAttribute ("hasBaselineA", slotHasBaseline[0].load (std::memory_order_relaxed) ? 1 : 0);
        ui->setAttribute ("hasBaselineB", slotHasBaseline[1].load (std::memory_order_relaxed) ? 1 : 0);
        ui->setAttribute ("baselineA01", baselineText (slotBaseline[0]));
        ui->setAttribute ("baselineB01", baselineText (slotBaseline[1]));

        copyXmlToBinary (root, destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void CindervaleVYXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Whatever a project holds must not take the host down. Every input check comes before the
    // first change, so only running out of memory part-way could end up here.
    try
    {
        restoreState (*this, data, sizeInBytes);
    }
    catch (...)
    {
        clearChangeHoldOff();
    }
}
