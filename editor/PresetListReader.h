#pragma once

#include "editor/PresetList.h"
#include "ui/PresetCalloutItem.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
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
// is told to stop and the newer one starts when it has ended. Nothing here ever waits for a
// reading longer than asked: a reading of a folder that hangs (a network share) is let go when
// the reader goes, told to stop, and whatever it finds is dropped; it shares nothing with the
// reader but its own state, and its thread is joined by OutlivingThreads. Its own functions are
// called on the message thread only.
class PresetListReader : private juce::AsyncUpdater
{
public:
    using Delivery = std::function<void (PresetListing&&)>;

    explicit PresetListReader (Delivery delivery);
    ~PresetListReader() override;

    // Reads the folders; a read in progress is given up for this one.
    void start (const juce::File& root, const juce::Array<juce::File>& legacyFolders);

    bool isReading() const noexcept { return current != nullptr || nextRead.has_value(); }

    // Waits up to timeoutMs for the read in progress (and one asked for while it ran) and hands
    // its listing over now. True when a listing was handed over.
    bool finishWithin (int timeoutMs);

    // True once a wait for the read in progress ran out: a reading that slow is not worth
    // waiting for again, or every step of a window beside a hung folder would wait.
    bool isSlow() const noexcept { return current != nullptr && waitRanOut; }

    // Tells a read in progress to stop and lets it go without waiting; what it finds is dropped.
    void cancel();

private:
    struct Folders
    {
        juce::File root;
        juce::Array<juce::File> legacyFolders;
    };
    struct Reading; // shared by the reader and the reading's thread

    void launch (const Folders& folders);
    void handleAsyncUpdate() override;
    // Takes the ended reading's listing: hands it over, or starts the read asked for meanwhile.
    // True when a listing was handed over.
    bool takeEndedReading();

    Delivery deliver;
    std::shared_ptr<Reading> current;
    std::optional<Folders> nextRead; // asked for while the current one still ran
    bool waitRanOut = false;         // of the current reading

    JUCE_DECLARE_NON_COPYABLE (PresetListReader)
};
