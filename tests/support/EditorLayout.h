/*
 * Lists where each control of the editor should sit: its component ID, its parent's ID and its
 * bounds in the parent's coordinates, which is what getBounds returns. layoutMismatches looks each
 * row up with the depth-first findById and checks it against the live editor. It returns one line
 * per difference, so an empty array means the whole table matches.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyxtest
{
// Where every control of the 752 x 384 window sits, relative to its parent ("" is the editor).
struct LayoutRow
{
    // Compared with getComponentID, not with the C++ member name.
    const char* id;
    // An empty string stands for the editor itself, not for a component whose ID is empty.
    const char* parent;
    int x, y, w, h;
};

// The top bar's buttons touch edge to edge: prevPresetButton spans x 172 to 206, presetDisplay
// spans 206 to 482, and nextPresetButton starts at 482. The advanced and hidden panels share the
// same rectangle.
inline constexpr LayoutRow editorLayout[] = {
    { "prevPresetButton", "", 172, 15, 34, 34 },   { "bypassButton", "", 654, 15, 50, 34 },
    { "advancedButton", "", 608, 15, 34, 34 },     { "slotBButton", "", 562, 15, 34, 34 },
    { "slotAButton", "", 528, 15, 34, 34 },        { "nextPresetButton", "", 482, 15, 34, 34 },
    { "presetDisplay", "", 206, 15, 276, 34 },     { "tubeMixKnob", "", 48, 144, 128, 128 },
    { "tapeMixKnob", "", 208, 144, 128, 128 },     { "toneTiltKnob", "", 368, 176, 64, 64 },
    { "inputGainKnob", "", 448, 120, 64, 64 },     { "outputGainKnob", "", 448, 232, 64, 64 },
    { "infoHitbox", "", 32, 0, 128, 64 },          { "infoPanel", "", 8, 72, 240, 288 },
    { "manualButton", "infoPanel", 56, 152, 128, 32 }, { "websiteButton", "infoPanel", 56, 192, 128, 32 },
    { "shortcutsButton", "infoPanel", 56, 232, 128, 32 }, { "advancedPanel", "", 504, 72, 240, 296 },
    { "hiddenPanel", "", 504, 72, 240, 296 },      { "clipModeButton", "advancedPanel", 56, 24, 128, 32 },
    { "trafoButton", "advancedPanel", 56, 64, 128, 32 }, { "toneOrderButton", "advancedPanel", 56, 104, 128, 32 },
    { "lowCutKnob", "advancedPanel", 16, 152, 64, 64 }, { "globalMixKnob", "advancedPanel", 88, 152, 64, 64 },
    { "highCutKnob", "advancedPanel", 160, 152, 64, 64 }, { "lowCutLabel", "advancedPanel", 16, 224, 64, 16 },
    { "mixLabel", "advancedPanel", 88, 224, 64, 16 }, { "highCutLabel", "advancedPanel", 160, 224, 64, 16 },
    { "v3AmountKnob", "hiddenPanel", 16, 152, 64, 64 }, { "v3AmountLabel", "hiddenPanel", 16, 224, 64, 16 },
    { "trafoDriveKnob", "hiddenPanel", 160, 152, 64, 64 }, { "trafoDriveLabel", "hiddenPanel", 160, 224, 64, 16 },
    { "v3Button", "hiddenPanel", 56, 24, 128, 32 }, { "tanh27Button", "hiddenPanel", 56, 64, 128, 32 },
    { "versionLabel", "advancedPanel", 16, 256, 208, 16 }, { "outputMeter", "", 648, 72, 48, 272 },
    { "bypassDimmer", "", 0, 64, 752, 320 },       { "infoClickAway", "", 0, 0, 752, 384 },
};

// The descendant of root with the component ID, or null.
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    // Pre-order depth first: a child's whole subtree is searched before its next sibling, so with
    // duplicate IDs the first one met in that order wins.
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            return child;
        if (auto* found = findById (*child, id))
            return found;
    }
    return nullptr;
}

// Every row whose component is missing, has another parent or other bounds, one line each.
inline juce::StringArray layoutMismatches (juce::Component& editor)
{
    juce::StringArray problems;
    for (const auto& row : editorLayout)
    {
        auto* c = findById (editor, row.id);
        // A missing component gets one line and is skipped, so it yields no parent or bounds
        // lines; any other row can yield up to two.
        if (c == nullptr)
        {
            problems.add (juce::String (row.id) + ": missing");
            continue;
        }
        auto* parent = c->getParentComponent();
        // The editor maps to the empty string, to match rows whose parent is ""; a component with
        // no parent maps to "?", which no row uses.
        const juce::String parentId = parent == &editor ? juce::String() : (parent != nullptr ? parent->getComponentID() : "?");
        if (parentId != row.parent)
            problems.add (juce::String (row.id) + ": parent " + parentId + ", expected " + row.parent);
        const juce::Rectangle<int> expected (row.x, row.y, row.w, row.h);
        // Exact comparison: tubeMixKnob at 49, 144 would give "tubeMixKnob: 49 144 128 128,
        // expected 48 144 128 128".
        if (c->getBounds() != expected)
            problems.add (juce::String (row.id) + ": " + c->getBounds().toString() + ", expected " + expected.toString());
    }
    return problems;
}
} // namespace vyxtest
