/*
 * Tests MorStateMenu, the state menu of four BarButton rows, inside a real desktop window. The
 * tests cover row layout and corner rounding, the order of a row callback and the after-click, a
 * disabled paste row, and a row callback that deletes the menu. Each callback in the fixture
 * appends its name to calls, so the tests check order by comparing that list.
 */
#include "support/DesktopWindow.h"
#include "support/PeerMouse.h"
#include "support/Screenshots.h"
#include "ui/MorStateMenu.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using MorDialog::MorStateMenu;

// Searches only the menu's direct children and returns null when no BarButton has that text.
BarButton* rowOf (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* button = dynamic_cast<BarButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// A window with a state menu in it, as the editor's call-out box shows it, recording callbacks.
class StateMenuOnDesktop : public ::testing::Test
{
protected:
    // Each row callback records its name, and the after-click also runs the afterClick hook. The
    // window is put on the desktop only once the menu is inside it.
    void open (bool pasteEnabled)
    {
        const auto record = [this] (const char* what) { return [this, what] { calls.add (what); }; };
        menu = std::make_unique<MorStateMenu> ("Copy A to B", pasteEnabled, record ("title"), record ("copy"), record ("paste"),
                                               record ("reset"), [this] { calls.add ("after"); afterClick(); });
        menu->setBounds (20, 20, MorStateMenu::menuWidth, MorStateMenu::menuHeight);
        window.setSize (200, 170);
        window.addAndMakeVisible (*menu);
        desktop = std::make_unique<vyxtest::DesktopWindow> (window);
    }

    void TearDown() override
    {
        // Takes the window off the desktop while the menu it contains still exists.
        desktop.reset();
        menu.reset();
    }

    juce::Component window;
    std::unique_ptr<vyxtest::DesktopWindow> desktop;
    std::unique_ptr<MorStateMenu> menu;
    juce::StringArray calls;
    std::function<void()> afterClick = [] {};
};

TEST_F (StateMenuOnDesktop, FourRowsOfThirtyTwoPixelsFormOneRoundedBlock)
{
    open (true);
    const char* texts[] = { "Copy A to B", "Copy state", "Paste state", "Reset to default" };
    for (int i = 0; i < 4; ++i)
    {
        auto* row = rowOf (*menu, texts[i]);
        ASSERT_NE (row, nullptr) << texts[i];
        // Rows stack at y = 0, 32, 64 and 96, each 160 by 32. Only the first rounds its top
        // corners and only the last its bottom ones.
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 32 * i, 160, 32)) << texts[i];
        bool tl, tr, bl, br;
        row->getRoundedCorners (tl, tr, bl, br);
        EXPECT_EQ (tl, i == 0);
        EXPECT_EQ (tr, i == 0);
        EXPECT_EQ (bl, i == 3);
        EXPECT_EQ (br, i == 3);
        EXPECT_FLOAT_EQ (row->getCornerRadius(), 12.0f);
        EXPECT_TRUE (row->isEnabled());
        EXPECT_EQ (row->getTextColourToPaint(), juce::Colour (0xfff2f0e9)) << "light text on every row";
    }

    // A lower menu gives the lower rows what remains, down to nothing.
    menu->setSize (160, 40);
    // At a height of 40 the first row keeps 32, "Copy state" gets the remaining 8, and the rows
    // below get 0 height at y 40.
    EXPECT_EQ (rowOf (*menu, "Copy state")->getHeight(), 8);
    EXPECT_EQ (rowOf (*menu, "Paste state")->getHeight(), 0);
    EXPECT_EQ (rowOf (*menu, "Reset to default")->getBounds(), juce::Rectangle<int> (0, 40, 160, 0));
}

TEST_F (StateMenuOnDesktop, AClickRunsTheRowThenTheAfterClick)
{
    open (true);
    vyxtest::PeerMouse mouse (window);
    for (const auto* text : { "Copy A to B", "Copy state", "Paste state", "Reset to default" })
        mouse.click (*rowOf (*menu, text));
    // Each row's callback runs before the after-click, once per click.
    EXPECT_EQ (calls, juce::StringArray ({ "title", "after", "copy", "after", "paste", "after", "reset", "after" }));
}

TEST_F (StateMenuOnDesktop, DisabledPasteShowsTheDisabledColoursAndIgnoresClicks)
{
    open (false);
    vyxtest::PeerMouse mouse (window);
    auto* paste = rowOf (*menu, "Paste state");
    // Hovering for 300 ms gives any hover colour time to apply; the disabled colours must still
    // show.
    mouse.move (mouse.inWindow (*paste, { 50, 16 }));
    vyxtest::runMessageLoopFor (300);
    EXPECT_FALSE (paste->isEnabled());
    EXPECT_EQ (paste->getBackgroundColourToPaint(), juce::Colour (0xff383838));
    EXPECT_EQ (paste->getTextColourToPaint(), juce::Colour (0xff1c1c1c));

    mouse.click (*paste);
    // A click on the disabled row calls neither its callback nor the after-click.
    EXPECT_TRUE (calls.isEmpty());
    mouse.click (*rowOf (*menu, "Reset to default"));
    EXPECT_EQ (calls, juce::StringArray ({ "reset", "after" }));

    // Picture of the menu over the window's dark background, as the right-click shows it.
    juce::Image picture (juce::Image::ARGB, 200, 170, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff141416));
        g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds()), 20, 20);
    }
    EXPECT_NE (vyxtest::saveScreenshot (picture, "state-menu-paste-disabled"), juce::File());
}

// The row's callback deletes the menu (the box closes at once): the click handler must not touch
// its own captures afterwards, and afterClick is not run. AddressSanitizer watches this one.
TEST_F (StateMenuOnDesktop, ARowCallbackThatDeletesTheMenuEndsTheClickQuietly)
{
    vyxtest::PeerMouse mouse (window);
    int afterCalls = 0;
    // All four row callbacks delete the menu, so whichever row is hit, the menu is gone during its
    // own click.
    const auto deleteMenu = [this] { menu.reset(); };
    menu = std::make_unique<MorStateMenu> ("Copy B to A", true, deleteMenu, deleteMenu, deleteMenu, deleteMenu,
                                           [&afterCalls] { ++afterCalls; });
    menu->setBounds (20, 20, MorStateMenu::menuWidth, MorStateMenu::menuHeight);
    window.setSize (200, 170);
    window.addAndMakeVisible (*menu);
    desktop = std::make_unique<vyxtest::DesktopWindow> (window);

    // y 48 lies in the second row, which spans 32 to 63.
    mouse.click (mouse.inWindow (*menu, { 80, 48 })); // "Copy state"
    EXPECT_EQ (menu, nullptr);
    EXPECT_EQ (afterCalls, 0);
    // Moving the mouse and running the message loop afterwards lets any event still aimed at the
    // deleted menu show up under the sanitizer.
    mouse.move ({ 100.0f, 60.0f });
    vyxtest::runMessageLoopFor (50);
}
} // namespace
