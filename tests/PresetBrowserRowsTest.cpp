#include "core/PresetStore.h"
#include "editor/PresetBrowserRows.h"

#include <gtest/gtest.h>

namespace
{
using namespace MorDialog;

std::vector<PresetEntry> listOf (std::initializer_list<const char*> paths)
{
    std::vector<PresetEntry> entries;
    for (const auto* p : paths)
        entries.push_back ({ p, p, isProtectedPresetName (p) });
    std::sort (entries.begin(), entries.end(), presetListOrder);
    return entries;
}

std::vector<PresetEntry> shippedFactoryList()
{
    std::vector<PresetEntry> entries;
    for (const auto& row : PresetStore::getFactoryPresetTable())
    {
        const auto path = row.relativePath.upToLastOccurrenceOf (".mor", false, false);
        entries.push_back ({ path, path, true });
    }
    return entries;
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
            default:                  lines.add ("?"); break;
        }
        if (r.kind != preset && r.kind != folderHeader)
        {
            EXPECT_TRUE (r.path.isEmpty() && r.name.isEmpty() && ! r.isCurrent);
        }
    }
    return lines;
}

TEST (PresetBrowserRows, FactoryFirstThenFoldersThenLooseUnderUserThenTheActions)
{
    const auto list = listOf ({ "Factory/Vox Presence", "Factory/Bass Huge", "Factory/Default", "Factory/preset 10",
                                "Factory/Preset 2", "Live/Lead", "Live/bass", "User/B", "User/A", "User/Sub/Deep",
                                "Default", "Stray", "zz/" });
    const auto built = buildPresetBrowserRows (list, "User/A");

    EXPECT_EQ (describe (built.rows),
               juce::StringArray ({ "H:Factory:FACTORY", "P:Factory/Default:Default", "P:Factory/Bass Huge:Bass Huge",
                                    "P:Factory/Preset 2:Preset 2", "P:Factory/preset 10:preset 10",
                                    "P:Factory/Vox Presence:Vox Presence", "H:Live:LIVE", "P:Live/bass:bass", "P:Live/Lead:Lead",
                                    "H:User:USER", "P:User/A:A*", "P:User/B:B", "P:User/Sub/Deep:Deep",
                                    "H:User:USER", "P:Stray:Stray", "P:zz/:zz/", "-", "Save", "Delete" }))
        << describe (built.rows).joinIntoString (" | ");
    EXPECT_TRUE (built.deleteAllowed);
}

TEST (PresetBrowserRows, FolderKeysInLowerCasedNaturalOrderWithFactoryInFront)
{
    const auto built = buildPresetBrowserRows (listOf ({ "Zeta/1", "alpha/1", "Folder 10/1", "folder 2/1", "factory/1" }), {});
    juce::StringArray headers;
    for (const auto& r : built.rows)
        if (r.kind == folderHeader)
            headers.add (r.path);
    EXPECT_EQ (headers, juce::StringArray ({ "factory", "alpha", "folder 2", "Folder 10", "Zeta" }));
}

TEST (PresetBrowserRows, WithoutPresetsADefaultRowUnderUser)
{
    const auto built = buildPresetBrowserRows ({}, {});
    EXPECT_EQ (describe (built.rows), juce::StringArray ({ "H:User:USER", "P:Default:Default", "-", "Save", "Delete" }));
    EXPECT_EQ (countVisiblePresetCalloutRows (built.rows, {}), 5);
    EXPECT_EQ (presetCalloutHeightForRows (countVisiblePresetCalloutRows (built.rows, {})), 148);
}

TEST (PresetBrowserRows, HeightsFollowTheFoldedFolders)
{
    auto list = shippedFactoryList();
    ASSERT_EQ (list.size(), 19u);
    for (const auto* p : { "User/One", "User/Two", "User/Three", "User/Four", "User/Five" })
        list.push_back ({ p, p, false });
    std::sort (list.begin(), list.end(), presetListOrder);

    const auto built = buildPresetBrowserRows (list, "Factory/Default");
    EXPECT_EQ (built.rows[1].path, "Factory/Default");
    EXPECT_TRUE (built.rows[1].isCurrent);
    EXPECT_FALSE (built.deleteAllowed);

    struct Case { FolderExpansionMap expansion; int visible; int height; };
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
    for (const auto& c : { Case { "User/A", true }, Case { "Factory/Default", false }, Case { "Live/Lead", false },
                           Case { "", true }, Case { "Loose", true } })
        EXPECT_EQ (buildPresetBrowserRows (listOf ({ "User/A" }), c.live).deleteAllowed, c.allowed) << c.live;
}

TEST (PresetBrowserRows, OnlyTheExactLiveNameIsTicked)
{
    const auto built = buildPresetBrowserRows (listOf ({ "User/A", "User/a2", "Factory/Default" }), "user/a");
    for (const auto& r : built.rows)
        EXPECT_FALSE (r.isCurrent) << r.path;
}

TEST (PresetBrowserRows, GroupingKeepsLooseEntriesAndNamesFolderEntriesByTheirLeaf)
{
    const auto groups = groupPresetsByFolder (listOf ({ "User/Live/Lead", "Factory/Zed", "Factory/default", "Loose", "/Odd" }));
    ASSERT_EQ (groups.folders.size(), 2u);
    const auto& factory = groups.folders.at ("Factory");
    ASSERT_EQ (factory.size(), 2u);
    EXPECT_EQ (factory[0].path, "Factory/default"); // pinned, whatever its case
    EXPECT_EQ (factory[0].name, "default");
    EXPECT_EQ (groups.folders.at ("User")[0].name, "Lead");
    ASSERT_EQ (groups.loose.size(), 2u);
    EXPECT_EQ (groups.loose[0].path, "/Odd");
    EXPECT_EQ (groups.loose[0].name, "/Odd");
    EXPECT_EQ (groups.loose[1].path, "Loose");
}

TEST (PresetBrowserRows, VisibleRowsFollowHeadersAndPresetsBeforeAnyHeaderAlwaysShow)
{
    const std::vector<PresetCalloutItem> rows { { preset, "Top", "Top", false }, { folderHeader, "F", "F", false },
                                                { preset, "F/a", "a", false }, { folderHeader, "", "G", false },
                                                { preset, "G/b", "b", false }, { 99, {}, {}, false }, { separator, {}, {}, false } };
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, {}), 7);
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, { { "F", false } }), 6);
    EXPECT_EQ (countVisiblePresetCalloutRows (rows, { { "F", false }, { "G", false } }), 5); // key of G is its name
}
} // namespace
