/*
 * Implements the preset browser's list: a ListBox that tracks its hovered row, and a content
 * component that is both its model and the glass panel around it. allItems holds every header,
 * preset, separator, action and placeholder row; rebuildRows filters it into visibleRows through
 * the folder expansion map, keeps or moves the scroll position, then resizes the content and its
 * CallOutBox to fit. replaceItems lets the rows arrive while the browser is open. Clicks reach the
 * owner's callbacks through runAfterClick, which waits for a later message and then calls onClose.
 */
#include "ui/PresetCalloutContent.h"

#include "core/PresetStore.h"
#include "ui/EmbeddedFonts.h"
#include "ui/PanelPainter.h"

namespace MorDialog
{
namespace
{
const juce::Colour textColour (0xffffffff);
const juce::Colour darkRowColour (0xff1c1c1c);
const juce::Colour hoverRowColour = juce::Colour (0xff8e8e8e).withAlpha ((juce::uint8) 0xd9);
const juce::Colour separatorColour (0xff000000);
const juce::Colour panelAccent (0xff4c4c4c);

// What is left of the browser's fade-in when its size changes meanwhile, at most.
constexpr int resizedFadeMs = 150;
} // namespace

//==============================================================================
HoverListBox::HoverListBox (const juce::String& name, juce::ListBoxModel* listModel)
    : juce::ListBox (name, listModel)
{
    // The viewport's row container may not exist yet; resized tries again.
    listenToRows();
}

HoverListBox::~HoverListBox()
{
    // Only a list that managed to attach itself detaches, so rows that never appeared are not
    // touched.
    if (listeningToRows)
        if (auto* rows = rowContainer())
            rows->removeMouseListener (this);
}

juce::Component* HoverListBox::rowContainer() const
{
    auto* rowViewport = getViewport();
    return rowViewport != nullptr ? rowViewport->getViewedComponent() : nullptr;
}

void HoverListBox::listenToRows()
{
    if (listeningToRows)
        return;

    if (auto* rows = rowContainer())
    {
        // Registered with children included, so moves over any row component reach this list's
        // mouseMove.
        rows->addMouseListener (this, true);
        listeningToRows = true;
    }
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    listenToRows();
}

void HoverListBox::setHoverRow (int row)
{
    // Repaints only the old and the new hovered row, and nothing when the row is unchanged; -1
    // means no row.
    if (row == hoverRow)
        return;

    const auto old = hoverRow;
    hoverRow = row;
    if (old >= 0)
        repaintRow (old);
    if (row >= 0)
        repaintRow (row);
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    // Row events arrive in the row's own coordinates; converted to the list's,
    // getRowContainingPosition finds the row under the pointer.
    const auto p = e.getEventRelativeTo (this).getPosition();
    setHoverRow (getRowContainingPosition (p.x, p.y));
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    // Leaving the list clears the hover, so no row keeps its grey background.
    setHoverRow (-1);
}

void HoverListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel events over the rows reach this list twice: as their listener and through the
    // viewport, which already scrolls for them. Only the viewport's turn counts, so one notch
    // scrolls once.
    if (auto* rows = rowContainer(); rows != nullptr && (e.eventComponent == rows || rows->isParentOf (e.eventComponent)))
        return;

    // Wheel events aimed at the list itself, not at its rows, still go to ListBox.
    juce::ListBox::mouseWheelMove (e, wheel);
}

//==============================================================================
const char* const PresetCalloutContent::factoryWarningText =
    "Some factory presets couldn't be updated. If this continues, contact support.";
const char* const PresetCalloutContent::readingPresetsText = "Reading presets...";

PresetCalloutContent::PresetCalloutContent (std::vector<PresetCalloutItem> items,
                                            std::function<void (const juce::String&)> chosen,
                                            std::function<void()> save,
                                            std::function<void()> remove,
                                            bool isDeleteAllowed,
                                            FolderExpansionMap* expansion,
                                            std::function<void()> close)
    : allItems (std::move (items)),
      externalExpansion (expansion),
      onClose (std::move (close)),
      onChosen (std::move (chosen)),
      onSave (std::move (save)),
      onDelete (std::move (remove)),
      deleteAllowed (isDeleteAllowed),
      list ("PresetList", this)
{
    addAndMakeVisible (list);
    addChildComponent (warningLabel);

    list.setRowHeight (presetCalloutRowHeight);
    // Transparent list colours let the panel drawn by paint show through behind the rows.
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (0x00000000));
    auto& scrollBar = list.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));

    // Folder states are added before the rows are built, since rebuildRows reads them; a new
    // folder starts open and a folder already in the map keeps its state, as emplace does not
    // overwrite.
    addFolderStates();
    rebuildRows();

    if (const auto current = firstVisibleCurrentRow(); current >= 0)
    {
        list.selectRow (current, true);
        // The scroll itself waits for the first resized, when the list has its real bounds.
        scrollToCurrentPending = true;
    }

    setOpaque (false);
    setWantsKeyboardFocus (true);
}

PresetCalloutContent::~PresetCalloutContent()
{
    // Detaches the model before the members are destroyed, so the list no longer calls back into
    // this content.
    list.setModel (nullptr);
}

void PresetCalloutContent::addFolderStates()
{
    for (const auto& item : allItems)
        if (item.kind == folderHeader)
            expansionInUse().emplace (folderKeyOf (item), true);
}

void PresetCalloutContent::replaceItems (std::vector<PresetCalloutItem> items)
{
    // Filled in place while it is open: what the user scrolled to and folded stays, and the
    // live slot's preset is brought into view once it first turns up.
    const auto currentWasShown = firstVisibleCurrentRow() >= 0;
    allItems = std::move (items);
    addFolderStates();
    rebuildRows();
    if (! currentWasShown)
        scrollToCurrentRow();
}

void PresetCalloutContent::scrollToCurrentRow()
{
    if (const auto current = firstVisibleCurrentRow(); current >= 0)
    {
        list.selectRow (current, true);
        auto* viewport = list.getViewport();
        // Places the current row one row below the top so the row above it stays visible: row 5
        // scrolls to four row heights down, row 0 to the top.
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (current - 1, 0) * presetCalloutRowHeight);
    }
}

int PresetCalloutContent::firstVisibleCurrentRow() const
{
    // Returns the first visible current preset, or -1 when it is folded away or absent.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == preset && visibleRows[i].isCurrent)
            return (int) i;
    return -1;
}

bool PresetCalloutContent::isFolderExpanded (const PresetCalloutItem& item) const
{
    return isFolderExpandedIn (expansionInUse(), item);
}

void PresetCalloutContent::toggleFolder (PresetCalloutItem item)
{
    const auto key = folderKeyOf (item);
    // Flips the folder and remembers it, so rebuildRows scrolls its header to the top.
    expansionInUse()[key] = ! isFolderExpanded (item);
    folderToReveal = key;
    rebuildRows();
}

void PresetCalloutContent::rebuildRows()
{
    auto* viewport = list.getViewport();
    const auto position = viewport->getViewPosition();
    // By default the view keeps its old vertical position.
    auto y = position.y;

    visibleRows.clear();
    // Rows before the first header count as expanded; each header decides for the presets after
    // it, while its own row, separators, actions and the reading row are always shown.
    bool expanded = true;
    for (const auto& item : allItems)
    {
        if (item.kind == folderHeader)
        {
            visibleRows.push_back (item);
            expanded = isFolderExpanded (item);
        }
        else if (item.kind != preset || expanded)
        {
            visibleRows.push_back (item);
        }
    }

    // The list takes the new row count before the view position is restored against it.
    list.updateContent();
    updateSize();

    if (folderToReveal.isNotEmpty())
    {
        for (size_t i = 0; i < visibleRows.size(); ++i)
        {
            if (visibleRows[i].kind == folderHeader && folderKeyOf (visibleRows[i]) == folderToReveal)
            {
                // A just-toggled folder's header is scrolled to the top: a header at index 7 puts
                // the view at seven row heights.
                y = (int) i * presetCalloutRowHeight;
                break;
            }
        }
        folderToReveal.clear();
    }

    viewport->setViewPosition (position.x, y);

    // The selection follows the current preset, and is cleared when that preset is folded away.
    if (const auto current = firstVisibleCurrentRow(); current >= 0)
        list.selectRow (current, true);
    else
        list.deselectAllRows();
    repaint();
}

void PresetCalloutContent::updateSize()
{
    const auto h = presetCalloutHeightForRows ((int) visibleRows.size());
    // Width is preferredWidth when it is set, otherwise the width the content already has.
    const auto w = preferredWidth > 0 ? preferredWidth : getWidth();

    // Outside a call-out box the content only resizes itself where it is.
    auto* box = findParentComponentOfClass<juce::CallOutBox>();
    if (box == nullptr)
    {
        if (getWidth() != w || getHeight() != h)
            setBounds (getX(), getY(), w, h);
        return;
    }

    if (getWidth() != w || getHeight() != h)
        setSize (w, h);
    if (box->getWidth() != w || box->getHeight() != h)
        box->setSize (w, h);

    const auto x = anchorX, y = anchorY;
    // Negative anchor coordinates mean no anchor, and the box keeps the position it chose.
    if (x >= 0 && y >= 0)
        box->setTopLeftPosition (x, y);

    // A box still fading in is held by the fade at the bounds it opened with: the fade is given
    // the new ones, or a list that came in meanwhile would show at the old size.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (animator.isAnimating (box))
        animator.animateComponent (box, box->getBounds(), 1.0f, resizedFadeMs, false, 1.0, 1.0);

    // The box re-places itself around its target when its content changes size; the anchor
    // wins again once that has happened.
    placementCalls.after (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (box), x, y] {
        if (safeBox != nullptr && x >= 0 && y >= 0)
            safeBox->setTopLeftPosition (x, y);
    });
}

void PresetCalloutContent::paint (juce::Graphics& g)
{
    // A neutral grey accent, with corners tightened to 12 to match the rounding of the rows.
    auto style = accentPanelStyle (panelAccent);
    style.cornerRadius = 12.0f;
    paintPanel (g, getLocalBounds().toFloat(), style);
}

void PresetCalloutContent::resized()
{
    const auto inner = presetCalloutMargin;
    const auto b = juce::jmax (getWidth() - 2 * inner, 0);
    const auto e = juce::jmax (getHeight() - 2 * inner, 0);

    // The warning takes at most half the inner height, measured for the inner width, and the list
    // gets the rest: with an inner height of 300 and an ideal label height of 40, the label is 40
    // high and the list 260.
    if (PresetStore::factoryPresetSyncFailed.load())
    {
        warningLabel.setVisible (true);
        // The label's own font, on an embedded typeface: a font given only by size would resolve
        // through the default look-and-feel to a system typeface.
        warningLabel.setFont (juce::Font (makeMontserratMediumFont (14.0f)));
        warningLabel.setColour (juce::Label::textColourId, textColour);
        warningLabel.setText (factoryWarningText, juce::dontSendNotification);
        const auto f = juce::jmin (warningLabel.getIdealHeight (b), e / 2);
        warningLabel.setBounds (inner, inner, b, f);
        list.setBounds (inner, inner + f, b, e - f);
    }
    else
    {
        warningLabel.setVisible (false);
        list.setBounds (inner, inner, b, e);
    }

    // Done once, here rather than in the constructor, because only now does the list have real
    // bounds.
    if (scrollToCurrentPending)
    {
        scrollToCurrentPending = false;
        scrollToCurrentRow();
    }
}

int PresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetCalloutContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= (int) visibleRows.size())
        return;

    const auto& item = visibleRows[(size_t) row];
    // Text width leaves 20 pixels at the right, where the folder glyph sits.
    const auto t = juce::jmax (width - 20, 0);
    const auto isAction = item.kind == savePreset || item.kind == deleteCurrentPreset;

    juce::Colour background;
    // Background order: the current preset is always dark; a selected action row is dark unless it
    // is the delete row with deletion off; otherwise hovered presets and actions are grey.
    // Headers, separators and the reading row get no background.
    if (item.kind == preset && item.isCurrent)
        background = darkRowColour;
    else if (isAction && rowIsSelected && (item.kind == savePreset || deleteAllowed))
        background = darkRowColour;
    else if ((item.kind == preset || isAction) && list.getHoverRow() == row)
        background = hoverRowColour;

    if (! background.isTransparent())
    {
        g.setColour (background);
        g.fillRoundedRectangle (juce::Rectangle<int> (4, 2, juce::jmax (width - 8, 0), juce::jmax (height - 4, 0)).toFloat(), 12.0f);
    }

    const auto drawText = [&] (const juce::String& text, juce::Rectangle<int> area) {
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };

    switch (item.kind)
    {
        case folderHeader:
            // Folder names are the user's as much as preset names are.
            g.setFont (juce::Font (makeMontserratBoldFont (18.0f)));
            g.setColour (textColour);
            drawText (item.name, { 10, 0, juce::jmax (t - 26, 0), height });
            drawFolderGlyph (g, juce::Rectangle<int> (t - 10, 6, 20, juce::jmax (height - 12, 0)).toFloat(),
                             isFolderExpanded (item) ? 0.9f : 0.45f);
            break;

        case preset:
            g.setFont (juce::Font (makeMontserratMediumFont (17.0f)));
            g.setColour (textColour);
            if (item.isCurrent)
            {
                // The tick takes up to 16 pixels, and the name starts after it.
                const auto c = juce::jmin (t, 16);
                drawTick (g, juce::Rectangle<int> (12, 6, juce::jmax (c - 4, 0), juce::jmax (height - 12, 0)).toFloat());
                drawText ("  " + item.name, { c + 10, 0, t - c, height });
            }
            else
            {
                // Names without a tick are pushed right by spaces, so they line up roughly with
                // ticked ones.
                drawText ("       " + item.name, { 10, 0, t, height });
            }
            break;

        case separator:
            g.setColour (separatorColour);
            g.fillRect (8, height / 2, juce::jmax (width - 16, 0), 1);
            break;

        case savePreset:
            g.setFont (juce::Font (makeMontserratMediumFont (17.0f)));
            g.setColour (textColour);
            drawText ("Save Preset", { 10, 0, t, height });
            break;

        case deleteCurrentPreset:
            g.setFont (juce::Font (makeMontserratMediumFont (17.0f)));
            // A disabled delete row is drawn in the dark row colour, so it reads as inactive
            // against the panel.
            g.setColour (deleteAllowed ? textColour : darkRowColour);
            drawText ("Delete Current Preset", { 10, 0, t, height });
            break;

        case readingPresets:
            g.setFont (juce::Font (makeMontserratMediumFont (17.0f)));
            g.setColour (textColour.withAlpha (0.6f));
            drawText ("       " + juce::String (readingPresetsText), { 10, 0, t, height });
            break;

        default:
            break;
    }
}

void PresetCalloutContent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) visibleRows.size())
        return;

    // Copied, because toggleFolder rebuilds visibleRows and would leave a reference dangling.
    const auto item = visibleRows[(size_t) row];
    switch (item.kind)
    {
        case folderHeader:
            toggleFolder (item);
            // A header toggles its folder and does not stay selected.
            list.deselectAllRows();
            break;

        case separator:
        case readingPresets:
            list.deselectAllRows();
            break;

        case preset:
        {
            list.selectRow (row, true);
            // The path is copied into the action, because the rows may be rebuilt before it runs.
            runAfterClick ([chosen = onChosen, path = item.path] {
                if (chosen)
                    chosen (path);
            });
            break;
        }

        case savePreset:
            runAfterClick (onSave);
            break;

        case deleteCurrentPreset:
            // The inactive delete row only closes the browser.
            runAfterClick (deleteAllowed ? onDelete : std::function<void()>());
            break;

        default:
            break;
    }
}

void PresetCalloutContent::runAfterClick (std::function<void()> action)
{
    // JUCE's list reports the click from inside its row's mouse handler. Loading a preset and
    // closing the box may delete this list, so the action waits until the handler has returned.
    juce::MessageManager::callAsync ([safeContent = juce::Component::SafePointer<PresetCalloutContent> (this),
                                      action = std::move (action)] {
        // An empty action only closes the browser.
        if (action)
            action();

        // The action may have closed the box and deleted the content already.
        if (auto* content = safeContent.getComponent())
            if (auto close = content->onClose)
                close();
    });
}

//==============================================================================
void PresetCalloutContent::drawTick (juce::Graphics& g, juce::Rectangle<float> a)
{
    juce::Path tick;
    tick.startNewSubPath (a.getX() + 0.15f * a.getWidth(), a.getY() + 0.55f * a.getHeight());
    tick.lineTo (a.getX() + 0.4f * a.getWidth(), a.getY() + 0.8f * a.getHeight());
    tick.lineTo (a.getX() + 0.85f * a.getWidth(), a.getY() + 0.2f * a.getHeight());
    g.setColour (textColour);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PresetCalloutContent::drawFolderGlyph (juce::Graphics& g, juce::Rectangle<float> a, float opacity)
{
    const auto s = juce::jmin (a.getWidth(), a.getHeight());
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto d = a.getX() + (a.getWidth() - s) / 2.0f;
    const auto f = a.getY() + (a.getHeight() - s) / 2.0f;
    const auto gy = f + 0.33f * s;

    juce::Path folder;
    folder.startNewSubPath (d + r, gy);
    folder.lineTo (d + 0.1f * s, gy);
    folder.lineTo (d + 0.2f * s, f + 0.18f * s);
    folder.lineTo (d + 0.65f * s, f + 0.18f * s);
    folder.lineTo (d + 0.75f * s, gy);
    folder.lineTo (d + s - r, gy);
    folder.quadraticTo (d + s, gy, d + s, gy + r);
    folder.lineTo (d + s, f + s - r);
    folder.quadraticTo (d + s, f + s, d + s - r, f + s);
    folder.lineTo (d + r, f + s);
    folder.quadraticTo (d, f + s, d, f + s - r);
    folder.lineTo (d, gy + r);
    folder.quadraticTo (d, gy, d + r, gy);

    g.setColour (textColour.withAlpha (opacity));
    g.strokePath (folder, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace MorDialog
