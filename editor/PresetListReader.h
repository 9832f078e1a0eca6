#pragma once

#include "editor/PresetList.h"
#include "ui/PresetCalloutItem.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A complete reading of the preset folders: the list, and the browser's rows for it (without
// the live slot's tick, which the window adds when it shows them).
struct PresetListing
{
    std::vector<PresetEntry> entries;
    std::vector<MorDialog::PresetCalloutItem> browserRows;
};

// Reads the preset folders on a thread of its own, so that however large a tree lies behind
// them (a sample library linked into the user folder) the window never waits for the disk.
// The finished listing is handed over on the message thread. A read that a newer one replaces
// is told to stop and the newer one starts when it has ended, so the message thread never waits
// for a read to stop; only the reader's end waits for its thread, so nothing outlives the
// reader. Its own functions are called on the message thread only.
class PresetListReader : private juce::AsyncUpdater
{
public:
    using Delivery = std::function<void (PresetListing&&)>;

    explicit PresetListReader (Delivery delivery);
    ~PresetListReader() override;

    // Reads the folders; a read in progress is given up for this one.
    void start (const juce::File& root, const juce::Array<juce::File>& legacyFolders);

    bool isReading() const noexcept { return worker.joinable() || nextRead.has_value(); }

    // Waits for the read in progress and hands its listing over now. False when no read was
    // in progress.
    bool finishNow();

    // Stops a read in progress, waits for its thread, and drops what it found.
    void cancel();

private:
    struct Folders
    {
        juce::File root;
        juce::Array<juce::File> legacyFolders;
    };

    void launch (const Folders& folders);
    void handleAsyncUpdate() override;
    std::optional<PresetListing> takeResult();

    Delivery deliver;
    std::thread worker;
    std::optional<Folders> nextRead;   // asked for while the thread still ran
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> workerDone { false };
    std::mutex resultLock;
    std::optional<PresetListing> result;

    JUCE_DECLARE_NON_COPYABLE (PresetListReader)
};
