/*
 * Checks how a sorted preset list becomes the rows of the preset browser, then drives the
 * browser's list component in a real desktop window. The first half feeds entries through
 * presetBrowserListRows and presetBrowserRowsFor and reads the rows back as short text lines. It
 * covers group order, headers, ticks, delete permission, folding and the call-out height that
 * follows from the row count. The second half builds a PresetCalloutContent from those rows in a
 * window at the editor's geometry and clicks and scrolls it through the peer mouse. It checks
 * selection, scroll position, callbacks, painting, and how a shared FolderExpansionMap carries
 * folding between browsers.
 */
#include "core/PresetStore.h"
#include "editor/PresetBrowserRows.h"

#include <gtest/gtest.h>

namespace
{
using namespace MorDialog;

// Each string serves as both path and name, protection comes from isProtectedPresetName, and the
// result is sorted with presetListOrder as a real list would be.
std::vector<PresetEntry> listOf (std::initializer_list<const char*> paths)
{
    std::vector<PresetEntry> entries;
    for (const auto* p : paths)
        entries.push_back ({ p, p, isProtectedPresetName (p), {} });
    std::sort (entries.begin(), entries.end(), presetListOrder);
    return entries;
}

// One entry per factory table row with the .mor extension cut off, so "Factory/Default.mor"
// becomes "Factory/Default"; all are protected and left in table order, so callers sort after
// adding their own entries.
std::vector<PresetEntry> shippedFactoryList()
{
    std::vector<PresetEntry> entries;
    for (const auto& row : PresetStore::getFactoryPresetTable())
    {
        const auto path = row.relativePath.upToLastOccurrenceOf (".mor", false, false);
        entries.push_back ({ path, path, true, {} });
    }
    return entries;
}

// The rows the browser opens with for this list and live preset, as the editor builds them.
PresetBrowserRows browserRowsFor (const std::vector<PresetEntry>& entries, const juce::String& liveSlotPresetName)
{
    return presetBrowserRowsFor (presetBrowserListRows (entries), entries, liveSlotPresetName, false);
}

// One row as text: "H:path:name", "P:path:name" (with "*" when current), "-", "Save", "Delete".
juce::StringArray describe (const std::vector<PresetCalloutItem>& rows)
{
    juce::StringArray lines;
    for (const auto& r : rows)
    {
        switch (r.kind)
        {
            case folderHeader:        lines.add ("H:" + r.path + ":" + r.name); break;
            case preset:              lines.add ("P:" + r.path + ":" + r.name + (r.isCurrent ? "*" : "")); break;
            case separator:           lines.add ("-"); break;
            case savePreset:          lines.add ("Save"); break;
            case deleteCurrentPreset: lines.add ("Delete"); break;
            // An unknown kind shows as "?" so it stands out in a failed comparison.
            default:                  lines.add ("?"); break;
        }
        // Action rows and separators must carry no path, no name and no tick.
        if (r.kind != preset && r.kind != folderHeader)
        {
            EXPECT_TRUE (r.path.isEmpty() && r.name.isEmpty() && ! r.isCurrent);
        }
    }
    return lines;
}

TEST (PresetBrowserRows, FactoryFirstThenFoldersThenLooseFilesThenTheActions)
{
    // Mixed case, numbered names, a nested User folder, top-level files and a name ending in a
    // slash.
    const auto list = listOf ({ "Factory/Vox Presence", "Factory/Bass Huge", "Factory/Default", "Factory/preset 10",
                                "Factory/Preset 2", "Live/Lead", "Live/bass", "User/B", "User/A", "User/Sub/Deep",
                                "Default", "Stray", "zz/" });
    const auto built = browserRowsFor (list, "User/A");

    // Factory comes first with Default pinned to its top. Inside a group "Preset 2" precedes
    // "preset 10" and "bass" precedes "Lead", so ordering ignores case and reads numbers as
    // numbers. The nested preset keeps its full path but shows its leaf name. Top-level files
    // follow under the "/" header, and the top-level "Default" entry appears in none of the rows.
    EXPECT_EQ (describe (built.rows),
               juce::StringArray ({ "H:Factory:FACTORY", "P:Factory/Default:Default", "P:Factory/Bass Huge:Bass Huge",
                                    "P:Factory/Preset 2:Preset 2", "P:Factory/preset 10:preset 10",
                                    "P:Factory/Vox Presence:Vox Presence", "H:Live:LIVE", "P:Live/bass:bass", "P:Live/Lead:Lead",
                                    "H:User:USER", "P:User/A:A*", "P:User/B:B", "P:User/Sub/Deep:Deep",
                                    "H:/:PRESETS FOLDER", "P:Stray:Stray", "P:zz/:zz/", "-", "Save", "Delete" }))
        << describe (built.rows).joinIntoString (" | ");
    // The live preset is a user preset, so deleting is allowed.
    EXPECT_TRUE (built.deleteAllowed);
}

// Every group has a header that tells it apart from the others, and a folding key of its own.
TEST (PresetBrowserRows, EachGroupHasAHeaderOfItsOwn)
{
    struct Case { std::initializer_list<const char*> list; juce::StringArray headers; };
    // When two folders differ only in case, each header adds its folder name in parentheses. A
    // list with no User folder still shows a USER header and, unlike the second case, no PRESETS
    // FOLDER header.
    const Case cases[] = {
        { { "User/A", "user/B", "Loose" }, { "/:PRESETS FOLDER", "User:USER (User)", "user:USER (user)" } },
        { { "User/A", "Loose" }, { "/:PRESETS FOLDER", "User:USER" } },
        { { "Live/A", "Loose" }, { "Live:LIVE", "User:USER" } },
        { { "Factory/Default", "factory/X" }, { "Factory:FACTORY (Factory)", "factory:FACTORY (factory)" } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray headers;
        for (const auto& r : browserRowsFor (listOf (c.list), {}).rows)
            if (r.kind == folderHeader)
                headers.add (r.path + ":" + r.name);
        // Sorted case-sensitively, so "/" comes before upper case and upper case before lower,
        // matching the order of the expected arrays.
        headers.sort (false);
        EXPECT_EQ (headers, c.headers);
    }
}

TEST (PresetBrowserRows, FolderKeysInLowerCasedNaturalOrderWithFactoryInFront)
{
    const auto built = browserRowsFor (listOf ({ "Zeta/1", "alpha/1", "Folder 10/1", "folder 2/1", "factory/1" }), {});
    juce::StringArray headers;
    for (const auto& r : built.rows)
        if (r.kind == folderHeader)
            headers.add (r.path);
    // The lower-case factory folder still leads. The rest are ordered ignoring case with numbers
    // read as numbers, so "folder 2" precedes "Folder 10", and each header keeps its folder's own
    // spelling.
    EXPECT_EQ (headers, juce::StringArray ({ "factory", "alpha", "folder 2", "Folder 10", "Zeta" }));
}

TEST (PresetBrowserRows, WithoutPresetsADefaultRowUnderUser)
{
    const auto built = browserRowsFor ({}, {});
    // An empty list still gets a User header with a Default row.
    EXPECT_EQ (describe (built.rows), juce::StringArray ({ "H:User:USER", "P:Default:Default", "-", "Save", "Delete" }));
    EXPECT_EQ (countVisiblePresetCalloutRows (built.rows, {}), 5);
    // Five rows at 28 px plus 8 px gives 148.
    EXPECT_EQ (presetCalloutHeightForRows (countVisiblePresetCalloutRows (built.rows, {})), 148);
}

TEST (PresetBrowserRows, HeightsFollowTheFoldedFolders)
{
    auto list = shippedFactoryList();
    // Nineteen factory presets; the five user presets added next make 24 entries.
    ASSERT_EQ (list.size(), 19u);
    for (const auto* p : { "User/One", "User/Two", "User/Three", "User/Four", "User/Five" })
        list.push_back ({ p, p, false, {} });
    std::sort (list.begin(), list.end(), presetListOrder);

    const auto built = browserRowsFor (list, "Factory/Default");
    // Row 0 is the Factory header, so the pinned Default comes right after it and carries the
    // tick.
    EXPECT_EQ (built.rows[1].path, "Factory/Default");
    EXPECT_TRUE (built.rows[1].isCurrent);
    // A factory preset is live, so delete is refused.
    EXPECT_FALSE (built.deleteAllowed);

    struct Case { FolderExpansionMap expansion; int visible; int height; };
    // Heights are the visible rows times 28 plus 8, capped at ten rows (288). All open gives 2
    // headers + 19 + 5 + 3 actions = 29 rows but still 288; with User folded it is 2 + 19 + 3 =
    // 24; with both folded it is 5 rows and 148.
    for (const auto& c : { Case { { { "Factory", false } }, 10, 288 },       // 2 headers + 5 + 3
                           Case { {}, 29, 288 },                               // all open: the list scrolls
                           Case { { { "Factory", false }, { "User", false } }, 5, 148 },
                           Case { { { "User", false } }, 24, 288 } })
    {
        EXPECT_EQ (countVisiblePresetCalloutRows (built.rows, c.expansion), c.visible);
        EXPECT_EQ (presetCalloutHeightForRows (countVisiblePresetCalloutRows (built.rows, c.expansion)), c.height);
    }
}

TEST (PresetBrowserRows, DeleteIsAllowedOnlyForUserPresets)
{
    struct Case { const char* live; bool allowed; };
    // Factory and Live presets forbid delete; a user preset, an empty live name or a top-level
    // file allow it.
    for (const auto& c : { Case { "User/A", true }, Case { "Factory/Default", false }, Case { "Live/Lead", false },
                           Case { "", true }, Case { "Loose", true } })
        EXPECT_EQ (browserRowsFor (listOf ({ "User/A" }), c.live).deleteAllowed, c.allowed) << c.live;
}

TEST (PresetBrowserRows, OnlyTheExactLiveNameIsTicked)
{
    // "user/a" differs from "User/A" only in case and is a prefix of "User/a2"; neither counts as
    // a match.
    const auto built = browserRowsFor (listOf ({ "User/A", "User/a2", "Factory/Default" }), "user/a");
    for (const auto& r : built.rows)
        EXPECT_FALSE (r.isCurrent) << r.path;
}

TEST (PresetBrowserRows, GroupingKeepsLooseEntriesAndNamesFolderEntriesByTheirLeaf)
{
    // "User/Live/Lead" groups under its first segment, User, not Live. The leading slash leaves
    // "/Odd" without a folder, so it stays loose with its whole string as name.
    const auto groups = groupPresetsByFolder (listOf ({ "User/Live/Lead", "Factory/Zed", "Factory/default", "Loose", "/Odd" }));
    ASSERT_EQ (groups.folders.size(), 2u);
    const auto& factory = groups.folders.at ("Factory");
    ASSERT_EQ (factory.size(), 2u);
    EXPECT_EQ (factory[0].path, "Factory/default"); // pinned, whatever its case
    EXPECT_EQ (factory[0].name, "default");
    EXPECT_EQ (groups.folders.at ("User")[0].name, "Lead");
    ASSERT_EQ (groups.loose.size(), 2u);
    // Loose entries keep the sorted order, so "/Odd" precedes "Loose".
    EXPECT_EQ (groups.loose[0].path, "/Odd");
    EXPECT_EQ (groups.loose[0].name, "/Odd");
    EXPECT_EQ (groups.loose[1].path, "Loose");
}

TEST (PresetBrowserRows, VisibleRowsFollowHeadersAndPresetsBeforeAnyHeaderAlwaysShow)
{
    // A preset before any header, two folders, a row of unknown kind 99 and a separator. Every row
    // counts until a header is folded; then only that header's presets drop out.
    const std::vector<PresetCalloutItem> rows { { preset, "Top", "Top", false }, { folderHeader, "F", "F", false },
                                                { preset, "F/a", "a", false }, { folderHeader, "", "G", false },
                                                { preset, "G/b", "b", false }, { 99, {}, {}, false }, { separator, {}, {}, false } };
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, {}), 7);
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, { { "F", false } }), 6);
    // Folding G hides its one preset even though its header's path is empty.
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, { { "F", false }, { "G", false } }), 5); // key of G is its name
}
} // namespace

//==============================================================================
// The list component inside the browser's call-out box.

#include "support/DesktopWindow.h"
#include "support/PeerMouse.h"
#include "support/Screenshots.h"
#include "ui/EmbeddedFonts.h"
#include "ui/PresetCalloutContent.h"
#include "ui/SystemFallbackTypeface.h"

namespace
{
using MorDialog::PresetCalloutContent;

// Nineteen factory presets and two user presets: with both headers and the three action rows, 26
// rows when all folders are open.
std::vector<PresetEntry> factoryAndTwoUserPresets()
{
    auto list = shippedFactoryList();
    list.push_back ({ "User/Drum Bus Glue", "User/Drum Bus Glue", false, {} });
    list.push_back ({ "User/My Vocal", "User/My Vocal", false, {} });
    std::sort (list.begin(), list.end(), presetListOrder);
    return list;
}

// A window standing in for the editor, holding a browser content at the editor's geometry.
class PresetCalloutOnDesktop : public ::testing::Test
{
protected:
    // Rows are built as the editor builds them. Each callback records a line in calls, and
    // choosing also runs onChosenExtra so a test can act inside that callback. preferredWidth is
    // set before updateSize sizes the content, and the desktop window is created last, once the
    // content is in place.
    void open (const std::vector<PresetEntry>& list, const juce::String& live, FolderExpansionMap* map = nullptr)
    {
        auto built = browserRowsFor (list, live);
        content = std::make_unique<PresetCalloutContent> (
            built.rows, [this] (const juce::String& path) { calls.add ("chosen " + path); onChosenExtra(); },
            [this] { calls.add ("save"); }, [this] { calls.add ("delete"); }, built.deleteAllowed, map,
            [this] { calls.add ("close"); });
        content->preferredWidth = 344;
        content->setTopLeftPosition (172, 55);
        content->updateSize();
        window.setSize (752, 384);
        window.addAndMakeVisible (*content);
        desktop = std::make_unique<vyxtest::DesktopWindow> (window);
    }

    void TearDown() override
    {
        // The factory-sync flag is static, so it is cleared for the tests that follow; the desktop
        // window goes before the content it shows.
        PresetStore::factoryPresetSyncFailed = false;
        desktop.reset();
        content.reset();
    }

    int rowIndexOf (const juce::String& path) const
    {
        // Searches only the rows now visible, so a folded-away preset gives -1.
        const auto& rows = content->getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path == path && rows[i].kind == MorDialog::preset)
                return (int) i;
        return -1;
    }

    int headerIndexOf (const juce::String& key) const
    {
        const auto& rows = content->getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == MorDialog::folderHeader && MorDialog::folderKeyOf (rows[i]) == key)
                return (int) i;
        return -1;
    }

    // The centre of a visible row, in window coordinates.
    juce::Point<float> rowCentre (int row)
    {
        auto& list = content->getList();
        // The row's area relative to the list, converted to window coordinates for the peer mouse.
        const auto area = list.getRowPosition (row, true);
        return vyxtest::PeerMouse (window).inWindow (list, area.getCentre());
    }

    int viewY() { return content->getList().getViewport()->getViewPositionY(); }
    int maxViewY()
    {
        auto* viewport = content->getList().getViewport();
        // Largest view position: the content's height minus the viewport's visible height.
        return viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    }

    juce::Component window;
    std::unique_ptr<vyxtest::DesktopWindow> desktop;
    std::unique_ptr<PresetCalloutContent> content;
    juce::StringArray calls;
    std::function<void()> onChosenExtra = [] {};
};

TEST_F (PresetCalloutOnDesktop, OpensAtTenRowsWithTheCurrentPresetTickedAsTheSecondVisibleRow)
{
    FolderExpansionMap map;
    open (factoryAndTwoUserPresets(), "Factory/Vox Presence", &map);

    EXPECT_EQ (map, (FolderExpansionMap { { "Factory", true }, { "User", true } })) << "first seen: expanded";
    // Ten rows of 28 plus 8 gives 288; the list sits 4 px inside on each side, so it is 344 - 8 =
    // 336 wide and 288 - 8 = 280 high.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (172, 55, 344, 288));
    EXPECT_EQ (content->getList().getBounds(), juce::Rectangle<int> (4, 4, 336, 280));
    EXPECT_TRUE (content->getList().getVerticalScrollBar().isVisible());

    const auto current = rowIndexOf ("Factory/Vox Presence");
    ASSERT_GT (current, 1);
    EXPECT_EQ (content->getList().getSelectedRow(), current);
    // Scrolled so the current row is second from the top, with one 28 px row above it.
    EXPECT_EQ (viewY(), juce::jmin ((current - 1) * 28, maxViewY())) << "as far as the list can scroll";
}

TEST_F (PresetCalloutOnDesktop, HeaderClicksFoldIntoTheCallersMapAndRevealTheHeader)
{
    FolderExpansionMap map;
    open (factoryAndTwoUserPresets(), "Factory/Default", &map);
    vyxtest::PeerMouse mouse (window);

    mouse.click (rowCentre (headerIndexOf ("Factory")));
    EXPECT_FALSE (map.at ("Factory"));
    EXPECT_EQ (content->getVisibleRows().size(), 7u); // two headers, two user presets, three actions
    // Seven rows: 7 * 28 + 8 = 204.
    EXPECT_EQ (content->getHeight(), 28 * 7 + 8);
    EXPECT_EQ (content->getList().getSelectedRow(), -1) << "the current preset is folded away";
    EXPECT_EQ (viewY(), 0);

    // A second browser on the same map opens folded, without selection or scroll.
    desktop.reset();
    // Reuses the map, in which Factory is now folded.
    open (factoryAndTwoUserPresets(), "Factory/Default", &map);
    EXPECT_EQ (content->getVisibleRows().size(), 7u);
    EXPECT_EQ (content->getList().getSelectedRow(), -1);

    mouse.click (rowCentre (headerIndexOf ("Factory")));
    EXPECT_TRUE (map.at ("Factory"));
    // Unfolding brings back the ten-row height.
    EXPECT_EQ (content->getHeight(), 288);
    EXPECT_EQ (content->getList().getSelectedRow(), -1) << "a header click leaves no row selected";
    EXPECT_EQ (viewY(), 0);

    // Folding User scrolls its header to the top as far as the list allows.
    content->getList().scrollToEnsureRowIsOnscreen (headerIndexOf ("User"));
    mouse.click (rowCentre (headerIndexOf ("User")));
    EXPECT_FALSE (map.at ("User"));
    EXPECT_EQ (content->getVisibleRows().size(), 24u);
    // After folding, 24 rows remain, and the view moves the User header to the top unless the list
    // cannot scroll that far.
    EXPECT_EQ (viewY(), juce::jmin (headerIndexOf ("User") * 28, maxViewY()));
    EXPECT_GT (viewY(), 0);
}

TEST_F (PresetCalloutOnDesktop, ARowClickReportsAfterTheListsHandlerSoTheOwnerMayDeleteTheList)
{
    open (factoryAndTwoUserPresets(), "User/My Vocal");
    vyxtest::PeerMouse mouse (window);
    // Deleting the browser inside the choice callback checks that nothing touches it afterwards.
    onChosenExtra = [this] { content.reset(); }; // the owner closes the browser at once

    const auto target = rowCentre (rowIndexOf ("User/Drum Bus Glue"));
    mouse.move (target);
    mouse.press (target);
    EXPECT_TRUE (calls.isEmpty()) << "nothing runs inside JUCE's row handler";
    // The choice is reported from the message loop, after JUCE's row handler has returned.
    vyxtest::runMessageLoopUntil ([this] { return ! calls.isEmpty(); });
    mouse.release (target);
    vyxtest::runMessageLoopFor (20);

    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (calls, juce::StringArray ({ "chosen User/Drum Bus Glue" })) << "a deleted browser asks for no close";
}

TEST_F (PresetCalloutOnDesktop, ActionRowsCallTheirCallbackThenClose)
{
    // One factory preset gives a header, the preset, a separator, Save and Delete, with delete not
    // allowed.
    open ({ { "Factory/Default", "Factory/Default", true, {} } }, "Factory/Default");
    vyxtest::PeerMouse mouse (window);
    const auto rows = (int) content->getVisibleRows().size();

    mouse.click (rowCentre (rows - 1)); // inactive delete: only closes
    vyxtest::runMessageLoopFor (20);
    mouse.click (rowCentre (rows - 3)); // separator: nothing
    mouse.click (rowCentre (rows - 2)); // save
    vyxtest::runMessageLoopFor (20);
    // The separator click adds nothing; Save and the inactive Delete each end with a close.
    EXPECT_EQ (calls, juce::StringArray ({ "close", "save", "close" }));

    desktop.reset();
    calls.clear();
    open ({ { "User/A", "User/A", false, {} } }, "User/A");
    // With a user preset live, Delete is active, so it reports before closing.
    mouse.click (rowCentre ((int) content->getVisibleRows().size() - 1));
    vyxtest::runMessageLoopFor (20);
    EXPECT_EQ (calls, juce::StringArray ({ "delete", "close" }));
}

TEST_F (PresetCalloutOnDesktop, AWheelStepScrollsAsFarAsInJucesPlainList)
{
    // One wheel step over the rows, in a window of its own; returns how far the list scrolled.
    const auto scrollOnce = [] (juce::Component& topWindow, juce::ListBox& list, juce::Point<float> point, bool smooth) {
        vyxtest::PeerMouse mouse (topWindow);
        // Each measurement starts from the top.
        list.getViewport()->setViewPosition (0, 0);
        mouse.move (point);
        // A downward step of 0.2 of a notch, either notched or smooth.
        mouse.wheel (point, -0.2f, smooth);
        vyxtest::runMessageLoopFor (20);
        return list.getViewport()->getViewPositionY();
    };

    open (factoryAndTwoUserPresets(), {});
    const auto point = rowCentre (3);
    const auto notched = scrollOnce (window, content->getList(), point, false);
    const auto smooth = scrollOnce (window, content->getList(), point, true);
    desktop.reset();

    // The same rows in JUCE's plain list box, for the distance one step should go.
    struct Rows : juce::ListBoxModel
    {
        int getNumRows() override { return 25; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    } model;
    juce::Component plainWindow;
    juce::ListBox plain ("plain", &model);
    plain.setRowHeight (28);
    // The plain list takes the same place in its window as the browser's list, so the same point
    // lies over it.
    plain.setBounds (content->getList().getBounds() + content->getPosition());
    plainWindow.setSize (752, 384);
    plainWindow.addAndMakeVisible (plain);
    vyxtest::DesktopWindow plainDesktop (plainWindow);

    // The browser's list must scroll as far as JUCE's plain list for both kinds of wheel step.
    EXPECT_EQ (notched, scrollOnce (plainWindow, plain, point, false));
    EXPECT_EQ (notched, 78) << "0.2 of a notch times 14 steps of 28 px, once";
    EXPECT_EQ (smooth, scrollOnce (plainWindow, plain, point, true));
}

TEST_F (PresetCalloutOnDesktop, TheCurrentRowKeepsItsDarkBackgroundUnderTheMouse)
{
    open (factoryAndTwoUserPresets(), "User/My Vocal");
    vyxtest::PeerMouse mouse (window);

    const auto backgroundOf = [this] (int row) {
        // One row at the list's width; the colour is sampled near its right end, at mid-height.
        juce::Image image (juce::Image::ARGB, 336, 28, true);
        juce::Graphics g (image);
        content->paintListBoxItem (row, g, 336, 28, content->getList().isRowSelected (row));
        return image.getPixelAt (320, 14);
    };

    const auto current = rowIndexOf ("User/My Vocal");
    const auto other = rowIndexOf ("User/Drum Bus Glue");
    const auto header = headerIndexOf ("User");
    content->getList().scrollToEnsureRowIsOnscreen (header);

    mouse.move (rowCentre (other));
    EXPECT_EQ (content->getList().getHoverRow(), other);
    const auto hover = backgroundOf (other);
    // The hover fill is semi-transparent grey: alpha 0xd9, with equal red and blue.
    EXPECT_EQ (hover.getAlpha(), 0xd9);
    EXPECT_NEAR (hover.getRed(), 0x8e, 1); // premultiplied in the image
    EXPECT_EQ (hover.getRed(), hover.getBlue());

    mouse.move (rowCentre (current));
    // The current row stays solid 0xff1c1c1c while the mouse is over it.
    EXPECT_EQ (backgroundOf (current), juce::Colour (0xff1c1c1c));
    // Once the mouse leaves it, the other row has no background.
    EXPECT_TRUE (backgroundOf (other).isTransparent());

    mouse.move (rowCentre (header));
    EXPECT_TRUE (backgroundOf (header).isTransparent()) << "headers never highlight";
}

TEST_F (PresetCalloutOnDesktop, TheFactoryWarningTakesAtMostHalfTheListsHeight)
{
    // Makes the browser show its warning label; TearDown clears the flag again if the test stops
    // early.
    PresetStore::factoryPresetSyncFailed = true;
    open (factoryAndTwoUserPresets(), {});
    const auto& label = content->getWarningLabel();

    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), PresetCalloutContent::factoryWarningText);
    EXPECT_EQ (content->getHeight(), 288) << "the warning does not make the browser taller";
    EXPECT_EQ (label.getY(), 4);
    EXPECT_LE (label.getHeight(), 280 / 2);
    // Its height is the ideal height for the list width of 336, capped at half the list's 280 px.
    EXPECT_EQ (label.getHeight(), juce::jmin (label.getIdealHeight (336), 140));
    // The list starts below the label and loses exactly the label's height.
    EXPECT_EQ (content->getList().getBounds(), juce::Rectangle<int> (4, 4 + label.getHeight(), 336, 280 - label.getHeight()));
    EXPECT_EQ (SystemFallbackTypeface::ownFaceOf (label.getFont().getTypefacePtr()), getMontserratMediumTypeface())
        << "its own embedded typeface";
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);

    PresetStore::factoryPresetSyncFailed = false;
    // Running the layout again after clearing the flag hides the label and gives the list its full
    // area back.
    content->resized();
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (content->getList().getBounds(), juce::Rectangle<int> (4, 4, 336, 280));
}

TEST_F (PresetCalloutOnDesktop, InACallOutBoxTheAnchorWinsOverJucesPlacement)
{
    FolderExpansionMap map;
    auto built = browserRowsFor (factoryAndTwoUserPresets(), "Factory/Default");
    // No callbacks: the test only folds through toggleFolder and dismisses the box.
    auto owned = std::make_unique<PresetCalloutContent> (built.rows, nullptr, nullptr, nullptr, false, &map, nullptr);
    auto* browser = owned.get();
    // Anchored at the editor position the box is given, 172, 55.
    browser->anchorX = 172;
    browser->anchorY = 55;
    browser->preferredWidth = 344;
    browser->setSize (344, 288);

    window.setSize (752, 384);
    desktop = std::make_unique<vyxtest::DesktopWindow> (window);
    // The target area is one pixel high at the anchor; the box then gets no arrow and the
    // browser's full bounds.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (owned), { 172, 55, 344, 1 }, &window);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    box.setArrowSize (0.0f);
    box.setBounds (172, 55, 344, 288);

    // The first visible row is the Factory header.
    browser->toggleFolder (browser->getVisibleRows().front()); // fold Factory
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (172, 55, 344, 7 * 28 + 8)) << "at once";
    // Lets JUCE's asynchronous placement of the box run before checking again.
    vyxtest::runMessageLoopFor (30);
    ASSERT_NE (safeBox, nullptr);
    EXPECT_EQ (safeBox->getBounds(), juce::Rectangle<int> (172, 55, 344, 7 * 28 + 8)) << "and after JUCE re-placed it";

    // Dismisses the box and waits for it to delete itself before the window goes.
    safeBox->dismiss();
    vyxtest::runMessageLoopUntil ([&] { return safeBox == nullptr; });
}

TEST_F (PresetCalloutOnDesktop, Pictures)
{
    const auto picture = [this] (const char* name) {
        // The browser snapshot on a dark 380 x 320 backdrop, 18 px in and 16 px down.
        juce::Image image (juce::Image::ARGB, 380, 320, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff141416));
            g.drawImageAt (content->createComponentSnapshot (content->getLocalBounds()), 18, 16);
        }
        EXPECT_NE (vyxtest::saveScreenshot (image, name), juce::File());
    };

    FolderExpansionMap map { { "User", false } };
    open (factoryAndTwoUserPresets(), "Factory/Drums Big Rooms", &map);
    // The mouse rests above and to the left of the browser, which starts at 172, 55, so no row is
    // hovered.
    vyxtest::PeerMouse (window).move ({ 5.0f, 5.0f });
    picture ("preset-browser-user-folded");

    map = { { "Factory", false } };
    desktop.reset();
    open (factoryAndTwoUserPresets(), "User/My Vocal", &map);
    vyxtest::PeerMouse mouse (window);
    // The second picture shows a hovered user row next to the ticked current one.
    mouse.move (rowCentre (rowIndexOf ("User/Drum Bus Glue")));
    picture ("preset-browser-factory-folded");
}
} // namespace
