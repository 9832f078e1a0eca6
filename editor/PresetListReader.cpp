#include "editor/PresetListReader.h"

#include "editor/PresetBrowserRows.h"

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
    if (worker.joinable() && ! workerDone.load())
    {
        // The running read stops at its next entry and reports its end; this one starts then.
        stopRequested = true;
        nextRead = Folders { root, legacyFolders };
        return;
    }
    launch ({ root, legacyFolders });
}

void PresetListReader::launch (const Folders& folders)
{
    if (worker.joinable())
        worker.join(); // it has ended already
    cancelPendingUpdate();
    takeResult();
    nextRead.reset();

    stopRequested = false;
    workerDone = false;
    worker = std::thread ([this, folders] {
        PresetListing listing;
        listing.entries = scanPresetEntries (folders.root, folders.legacyFolders, &stopRequested);
        if (! stopRequested.load())
        {
            // The rows are sorted and grouped here too: for tens of thousands of presets that
            // is work the message thread should not do.
            listing.browserRows = presetBrowserListRows (listing.entries);
            if (! stopRequested.load())
            {
                const std::lock_guard<std::mutex> lock (resultLock);
                result = std::move (listing);
            }
        }
        workerDone = true;
        triggerAsyncUpdate();
    });
}

bool PresetListReader::finishNow()
{
    while (worker.joinable())
    {
        worker.join();
        cancelPendingUpdate();
        if (nextRead.has_value())
        {
            launch (*nextRead);
            continue;
        }
        if (auto listing = takeResult())
        {
            deliver (std::move (*listing));
            return true;
        }
        return false;
    }
    return false;
}

void PresetListReader::cancel()
{
    stopRequested = true;
    nextRead.reset();
    if (worker.joinable())
        worker.join();
    cancelPendingUpdate();
    takeResult();
}

void PresetListReader::handleAsyncUpdate()
{
    if (! worker.joinable() || ! workerDone.load())
        return;

    worker.join(); // it has ended
    if (nextRead.has_value())
    {
        launch (*nextRead);
        return;
    }
    if (auto listing = takeResult())
        deliver (std::move (*listing));
}

std::optional<PresetListing> PresetListReader::takeResult()
{
    const std::lock_guard<std::mutex> lock (resultLock);
    auto taken = std::move (result);
    result.reset();
    return taken;
}
