#pragma once

#include "ui/DelayedCalls.h"
#include "ui/ModalMessageLabel.h"
#include "ui/PresetCalloutItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace MorDialog
{
// A list box that follows the row under the mouse, for the browser's hover highlight.
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox (const juce::String& name, juce::ListBoxModel* listModel);
    ~HoverListBox() override;

    int getHoverRow() const noexcept { return hoverRow; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

private:
    juce::Component* rowContainer() const;
    void listenToRows();
    void setHoverRow (int row);

    bool listeningToRows = false;
    int hoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverListBox)
};

// The content of the preset browser's call-out box: folder headers that fold their folders, the
// presets with a tick on the live slot's one, a separator, "Save Preset" and "Delete Current
// Preset". It sizes itself (and its box) to its rows and reports clicks through the callbacks;
// the owner builds the rows, opens, places and closes the box.
class PresetCalloutContent : public juce::Component,
                             public juce::ListBoxModel
{
public:
    PresetCalloutContent (std::vector<PresetCalloutItem> items,
                          std::function<void (const juce::String&)> onChosen,
                          std::function<void()> onSave,
                          std::function<void()> onDelete,
                          bool deleteAllowed,
                          FolderExpansionMap* expansion,
                          std::function<void()> onClose);
    ~PresetCalloutContent() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void rebuildRows();
    void updateSize();
    // Puts these rows in place of the shown ones while the browser stays open.
    void replaceItems (std::vector<PresetCalloutItem> items);
    bool isFolderExpanded (const PresetCalloutItem& item) const;
    void toggleFolder (PresetCalloutItem item);

    static void drawTick (juce::Graphics&, juce::Rectangle<float> area);
    static void drawFolderGlyph (juce::Graphics&, juce::Rectangle<float> area, float opacity);

    const std::vector<PresetCalloutItem>& getVisibleRows() const noexcept { return visibleRows; }
    HoverListBox& getList() noexcept { return list; }
    // True until the box has been placed at the anchor again after its own re-placement.
    bool isPlacementPending() const noexcept { return placementCalls.pendingCount() > 0; }
    const Morvane::ui::ModalMessageLabel& getWarningLabel() const noexcept { return warningLabel; }

    static const char* const factoryWarningText;
    static const char* const readingPresetsText;

private:
    FolderExpansionMap& expansionInUse() noexcept { return externalExpansion != nullptr ? *externalExpansion : ownExpansion; }
    const FolderExpansionMap& expansionInUse() const noexcept { return externalExpansion != nullptr ? *externalExpansion : ownExpansion; }
    int firstVisibleCurrentRow() const;
    void scrollToCurrentRow();
    void addFolderStates();
    void runAfterClick (std::function<void()> action);

    Morvane::ui::ModalMessageLabel warningLabel;
    std::vector<PresetCalloutItem> visibleRows;
    std::vector<PresetCalloutItem> allItems;
    FolderExpansionMap* externalExpansion = nullptr;
    FolderExpansionMap ownExpansion;
    std::function<void()> onClose;
    std::function<void (const juce::String&)> onChosen;
    std::function<void()> onSave;
    std::function<void()> onDelete;
    bool deleteAllowed = false;

public:
    // Where the owner wants the box: its top-left corner in the box's parent (negative: none)
    // and the width of content and box (0 or less: keep the current width).
    int anchorX = -1, anchorY = -1;
    int preferredWidth = 0;

private:
    bool scrollToCurrentPending = false;
    juce::String folderToReveal;
    HoverListBox list;
    DelayedCalls placementCalls; // the anchor's second placement, which goes with the content

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetCalloutContent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};
} // namespace MorDialog
