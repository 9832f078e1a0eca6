#pragma once

#include "core/ParameterTrees.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class CindervaleVYXAudioProcessor;

// The A/B clipboard: one per loaded module, shared by every editor of every instance in it, so a
// slot copied in one instance can be pasted into another.
//
// Lock order: the clipboard's lock comes before any processor lock. A copy takes the processor's
// stateLock and presetNameLock while holding it; a paste copies the clipboard under it and lets
// go before taking stateLock; nothing takes it while holding a processor lock.
struct StateClipboard
{
    juce::CriticalSection lock;
    ParameterSnapshot snapshot;   // empty until the first copy
    juce::String presetName;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> baseline;  // one value per tracked parameter after a copy
};

// The module's clipboard, created on first use.
StateClipboard& getStateClipboard();

// True when the block is a parameter state of this processor: not empty, readable as JUCE's
// binary XML and a tree of the processor's parameter-state type. Takes stateLock, so it must
// not be called under the clipboard's lock.
bool isPastableSnapshot (CindervaleVYXAudioProcessor& processor, const ParameterSnapshot& snapshot);

// Whether the clipboard holds something this processor can take (the state menu's paste row).
bool canPasteClipboard (CindervaleVYXAudioProcessor& processor, StateClipboard& clipboard = getStateClipboard());

// Copies slot (clamped to 0..1) with its preset name, modified flag and baseline; false, and the
// clipboard unchanged, when the processor cannot give the slot's snapshot.
bool copySlotToClipboard (CindervaleVYXAudioProcessor& processor, int slot, StateClipboard& clipboard = getStateClipboard());

// Stores the clipboard in slot (applied at once when it is live) with the copied name, flags and
// baseline; false, and nothing changed, for an empty or foreign clipboard or a refused snapshot.
// The editor syncs its slot mirrors afterwards.
bool pasteClipboardToSlot (CindervaleVYXAudioProcessor& processor, int slot, StateClipboard& clipboard = getStateClipboard());
