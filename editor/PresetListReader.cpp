#include "editor/PresetListReader.h"

#include "core/OutlivingThreads.h"
#include "editor/PresetBrowserRows.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct PresetListReader::Reading
{
    std::atomic<bool> stop { false };

    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock.
    bool ended = false;
    std::optional<PresetListing> listing;
    juce::AsyncUpdater* owner = nullptr; // null once the reader has let the reading go
};

PresetListReader::PresetListReader (Delivery delivery)
    : deliver (std::move (delivery))
{
}

PresetListReader::~PresetListReader()
{
    cancel();
}

void PresetListReader::start (const juce::File& root, const juce::Array<juce::File>& legacyFolders)
{
    if (current != nullptr)
    {
        const std::lock_guard<std::mutex> hold (current->lock);
        if (! current->ended)
        {
            // The running read stops at its next entry and reports its end; this one starts then.
            current->stop = true;
            nextRead = Folders { root, legacyFolders };
            return;
        }
    }
    launch ({ root, legacyFolders });
}

void PresetListReader::launch (const Folders& folders)
{
    cancelPendingUpdate();
    nextRead.reset();
    waitRanOut = false;

    current = std::make_shared<Reading>();
    current->owner = this;
    OutlivingThreads::launch ([reading = current, folders] {
        // The list comes from core in one call (which files, under which names, in which
        // order); the browser's rows for it are grouped and sorted here too: for tens of
        // thousands of presets that is work the message thread should not do.
        PresetListing listing;
        listing.entries = scanPresetEntries (folders.root, folders.legacyFolders, &reading->stop);
        if (! reading->stop.load())
            listing.browserRows = presetBrowserListRows (listing.entries, &reading->stop);

        const std::lock_guard<std::mutex> hold (reading->lock);
        if (! reading->stop.load() && reading->owner != nullptr)
            reading->listing = std::move (listing);
        reading->ended = true;
        reading->changed.notify_all();
        if (reading->owner != nullptr)
            reading->owner->triggerAsyncUpdate();
    });
}

bool PresetListReader::finishWithin (int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    while (current != nullptr)
    {
        const auto reading = current;
        {
            std::unique_lock<std::mutex> hold (reading->lock);
            if (! reading->changed.wait_until (hold, deadline, [&reading] { return reading->ended; }))
            {
                waitRanOut = true;
                return false;
            }
        }
        cancelPendingUpdate();
        if (takeEndedReading())
            return true;
    }
    return false;
}

void PresetListReader::cancel()
{
    nextRead.reset();
    if (current != nullptr)
    {
        const std::lock_guard<std::mutex> hold (current->lock);
        current->stop = true;
        current->owner = nullptr;
        current->listing.reset();
    }
    current.reset();
    cancelPendingUpdate();
}

void PresetListReader::handleAsyncUpdate()
{
    takeEndedReading();
}

bool PresetListReader::takeEndedReading()
{
    if (current == nullptr)
        return false;

    std::optional<PresetListing> listing;
    {
        const std::lock_guard<std::mutex> hold (current->lock);
        if (! current->ended)
            return false;
        listing = std::move (current->listing);
    }
    current.reset();

    if (nextRead.has_value())
    {
        launch (*nextRead);
        return false;
    }
    if (! listing.has_value())
        return false;
    deliver (std::move (*listing));
    return true;
}
