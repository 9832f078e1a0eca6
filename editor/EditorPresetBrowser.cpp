#include "editor/CindervaleVYXAudioProcessorEditor.h"

#include "core/CindervaleVYXAudioProcessor.h"
#include "ui/PresetCalloutContent.h"

#include <utility>

void CindervaleVYXAudioProcessorEditor::rescanPresets()
{
    // Without a store the list and its flag stay as they are.
    if (presetStore == nullptr || closing)
        return;
    presetListReader.start (presetRootFolder (presetStore), presetStore->findLegacyPresetFolders());
    if (auto* content = presetMenuContent.getComponent())
        content->replaceItems (currentPresetBrowserRows().rows);
}

void CindervaleVYXAudioProcessorEditor::waitForPresetList()
{
    if (! presetEntriesScanned && ! presetListReader.isReading())
        rescanPresets();
    presetListReader.finishWithin (presetListReader.isSlow() ? 0 : presetListPatienceMs);
}

juce::String CindervaleVYXAudioProcessorEditor::defaultPresetNameNow()
{
    if (! presetEntriesScanned)
        waitForPresetList();
    return presetEntriesScanned ? defaultPresetName (presetEntries) : defaultPresetNameBeforeAnyList();
}

void CindervaleVYXAudioProcessorEditor::presetListRead (PresetListing&& listing)
{
    if (closing)
        return;

    presetEntries = std::move (listing.entries);
    presetListRows = std::move (listing.browserRows);
    presetEntriesScanned = true;

    if (auto* content = presetMenuContent.getComponent())
        content->replaceItems (currentPresetBrowserRows().rows);

    if (const auto direction = std::exchange (pendingPresetStep, 0); direction != 0)
        stepPreset (direction);
}

PresetBrowserRows CindervaleVYXAudioProcessorEditor::currentPresetBrowserRows() const
{
    // Before any list is read there is nothing to show but the reading row and the actions.
    auto rows = presetEntriesScanned ? presetListRows : presetBrowserActionRows();
    return presetBrowserRowsFor (std::move (rows), presetEntries, slotNameMirror[liveSlot()], presetListReader.isReading());
}

//==============================================================================
void CindervaleVYXAudioProcessorEditor::showPresetMenu()
{
    closeStateMenu();
    if (closing)
        return;
    closeInfoPanelForMenu();
    // Files come and go behind the window (a file manager, another instance): each opening
    // reads what is on disk now. The browser opens at once with the list read before, and
    // takes the new one in place when it is there.
    rescanPresets();

    auto browser = currentPresetBrowserRows();
    const int height = MorDialog::presetCalloutHeightForRows (
        MorDialog::countVisiblePresetCalloutRows (browser.rows, folderExpansion));

    using SafeEditor = juce::Component::SafePointer<CindervaleVYXAudioProcessorEditor>;
    const SafeEditor safe (this);

    auto presetChosen = [safe] (const juce::String& path) {
        if (auto* editor = safe.getComponent())
            editor->loadPreset (path);
    };
    auto saveRequested = [safe] {
        if (auto* editor = safe.getComponent())
        {
            if (editor->presetMenuCallout != nullptr)
                editor->closePresetMenu();
            editor->showSavePresetDialog();
        }
    };
    auto deleteRequested = [safe] {
        if (auto* editor = safe.getComponent())
        {
            if (editor->presetMenuCallout != nullptr)
                editor->closePresetMenu();
            editor->confirmDeleteCurrentPreset();
        }
    };
    auto closed = [safe] {
        if (auto* editor = safe.getComponent())
            editor->closePresetMenu();
    };

    auto content = std::make_unique<MorDialog::PresetCalloutContent> (
        std::move (browser.rows), std::move (presetChosen), std::move (saveRequested), std::move (deleteRequested),
        browser.deleteAllowed, &folderExpansion, std::move (closed));

    // The three top-bar buttons keep their hover look while the browser hangs below them.
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", true);
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->setHoverTarget (1.0f);

    const int x = prevPresetButton.getX();
    const int y = presetDisplay.getBottom() + 6;
    const int width = nextPresetButton.getRight() - x;
    content->anchorX = x;
    content->anchorY = y;
    content->preferredWidth = width;
    content->setSize (width, height);
    presetMenuContent = content.get();

    auto& box = MorUI::OverlayCallOutBox::launch (std::move (content), { x, y, width, 1 }, *this);

    if (calloutLookAndFeel != nullptr && &box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);

    // JUCE places a call-out around its target area; the browser hangs at a fixed place instead,
    // set again once JUCE's own placement after the launch has run.
    box.setSize (width, height);
    box.setTopLeftPosition (x, y);
    delayedCalls.after (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box), x, y] {
        if (auto* placed = safeBox.getComponent())
            placed->setTopLeftPosition (x, y);
    });

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 250);

    presetMenuCallout = &box;
    restackOverlays();
}
