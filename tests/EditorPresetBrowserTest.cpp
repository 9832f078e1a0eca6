#include "core/CindervaleVYXAudioProcessor.h"
#include "core/Parameters.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/EditorMenus.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"
#include "support/PresetFiles.h"
#include "ui/PresetCalloutContent.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Internals = EditorInternals;
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;


class EditorPresetBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other tests of this process may have saved user presets.
        vyxtest::presetsRoot().getChildFile ("User").deleteRecursively();
        for (const auto* name : { "User/Alpha.mor", "User/Beta.mor" })
            vyxtest::writeText (vyxtest::presetsRoot().getChildFile (name), "<x/>");
        editor = vyxtest::openEditor (processor);
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<vyxtest::DesktopWindow> (*editor);
        mouse = std::make_unique<vyxtest::PeerMouse> (*editor);
    }

    void TearDown() override
    {
        vyxtest::closeMenusAndSettle (*editor);
        window.reset();
        editor.reset();
    }

    juce::CallOutBox* box() { return Internals::presetMenuBox (*editor); }

    // Once the browser's delayed placements at its anchor have run.
    bool placed()
    {
        return content() != nullptr && ! content()->isPlacementPending() && Internals::pendingDelayedCalls (*editor) == 0;
    }

    MorDialog::PresetCalloutContent* content()
    {
        return box() != nullptr ? dynamic_cast<MorDialog::PresetCalloutContent*> (box()->getChildComponent (0)) : nullptr;
    }

    std::array<BarButton*, 3> topBar()
    {
        return { &Internals::prevPresetButton (*editor), &Internals::presetDisplay (*editor),
                 &Internals::nextPresetButton (*editor) };
    }

    bool hoverLocked()
    {
        for (auto* button : topBar())
            if (! (bool) button->getProperties()["menuHoverLock"])
                return false;
        return true;
    }

    CindervaleVYXAudioProcessor processor;
    std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor;
    std::unique_ptr<vyxtest::DesktopWindow> window;
    std::unique_ptr<vyxtest::PeerMouse> mouse;
};

TEST_F (EditorPresetBrowser, HangsUnderTheTopBarAtItsFixedPlaceWithFactoryFirst)
{
    // A click on the preset display, as the user opens it.
    mouse->click (Internals::presetDisplay (*editor));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content() != nullptr; }));

    // 19 factory presets and 2 user presets: more than ten rows, so ten show and the list scrolls.
    const juce::Rectangle<int> expected (172, 55, 344, 28 * 10 + 8);
    EXPECT_EQ (Internals::prevPresetButton (*editor).getX(), 172);
    EXPECT_EQ (Internals::nextPresetButton (*editor).getRight(), 172 + 344);
    EXPECT_EQ (Internals::presetDisplay (*editor).getBottom() + 6, 55);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return placed(); })); // past the re-placement that follows JUCE's own
    EXPECT_EQ (box()->getBounds(), expected);
    EXPECT_EQ (box()->getParentComponent(), editor.get());
    EXPECT_EQ (content()->getBounds().withPosition (0, 0), expected.withPosition (0, 0));

    const auto& rows = content()->getVisibleRows();
    ASSERT_GE (rows.size(), 6u);
    EXPECT_EQ (rows.front().kind, MorDialog::folderHeader);
    EXPECT_EQ (rows.front().name, "FACTORY");
    EXPECT_EQ (rows[1].path, "Factory/Default");
    EXPECT_TRUE (rows[1].isCurrent);
    const auto userHeader = std::find_if (rows.begin(), rows.end(), [] (auto& r) { return r.kind == MorDialog::folderHeader && r.name == "USER"; });
    ASSERT_NE (userHeader, rows.end());
    EXPECT_EQ ((userHeader + 1)->path, "User/Alpha");
    EXPECT_EQ ((userHeader + 2)->path, "User/Beta");
    EXPECT_EQ (rows.back().kind, MorDialog::deleteCurrentPreset);

    // Folding a folder is remembered by the editor for the next browser.
    Internals::folderExpansion (*editor)["Factory"] = false;
    editor->togglePresetMenu();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! editor->isPresetMenuReopenBlocked(); }));
    editor->togglePresetMenu();
    ASSERT_NE (content(), nullptr);
    // FACTORY, USER, Alpha, Beta, the separator, Save and Delete.
    EXPECT_EQ (content()->getVisibleRows().size(), 7u);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return placed(); }));
    EXPECT_EQ (box()->getBounds(), expected.withHeight (28 * 7 + 8));
    editor->closePresetMenu();
}

TEST_F (EditorPresetBrowser, AToggleThatClosedItBlocksReopeningFor220Milliseconds)
{
    editor->togglePresetMenu();
    ASSERT_NE (box(), nullptr);
    editor->togglePresetMenu();
    EXPECT_EQ (box(), nullptr);
    EXPECT_TRUE (editor->isPresetMenuReopenBlocked());
    editor->togglePresetMenu();
    EXPECT_EQ (box(), nullptr) << "reopened within the block";

    const auto blockedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! editor->isPresetMenuReopenBlocked(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - blockedAt, 200u);
    editor->togglePresetMenu();
    EXPECT_NE (box(), nullptr);
    editor->closePresetMenu();
}

// A window left open for weeks: the millisecond counter wraps after 49.7 days, and a deadline
// compares only within 24.8 days of it. Every deadline is forgotten once it has passed, so none
// comes back as ahead when the counter has moved on that far.
TEST_F (EditorPresetBrowser, PassedDeadlinesAreForgottenAndNeverComeBack)
{
    std::atomic<juce::uint32> now { 0xFFFFFFFFu - 100u };
    const MorUI::ScopedTestClock clock ([&now] { return now.load(); });

    editor->loadPreset ("Factory/Default"); // holds the editor's change mirror off for a while
    editor->togglePresetMenu();
    ASSERT_NE (box(), nullptr);
    editor->togglePresetMenu();
    ASSERT_EQ (box(), nullptr);
    ASSERT_TRUE (editor->isPresetMenuReopenBlocked());
    EXPECT_NE (Internals::holdOffUntil (*editor).load(), 0u);

    now += 300; // past both deadlines, across the counter's wrap
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        return Internals::presetMenuReopenBlockedUntil (*editor) == 0 && Internals::holdOffUntil (*editor).load() == 0;
    }));

    now += (1u << 31) + 1000u;
    EXPECT_FALSE (editor->isPresetMenuReopenBlocked());
    editor->togglePresetMenu();
    EXPECT_NE (box(), nullptr) << "the browser stays shut";
    editor->closePresetMenu();
}

TEST_F (EditorPresetBrowser, TheTopBarKeepsItsHoverLookWhileOpenAndLetsGoAfter)
{
    const auto away = mouse->inWindow (*editor, { 600, 300 });
    editor->togglePresetMenu();
    ASSERT_NE (box(), nullptr);
    EXPECT_TRUE (hoverLocked());

    mouse->move (away);
    {
        // Far past the end of any hover fade by the UI clock: one tick shows where each went.
        const auto later = MorUI::nowMs() + 10000;
        const MorUI::ScopedTestClock clock ([later] { return later; });
        for (auto* button : topBar())
        {
            button->timerCallback();
            EXPECT_FLOAT_EQ (button->getHoverAmount(), 1.0f) << button->getButtonText();
        }
    }

    // JUCE's own dismissal (a click outside the box) releases the lock as well.
    juce::Component::SafePointer<juce::CallOutBox> open (box());
    mouse->click (away);
    ASSERT_TRUE (vyxtest::waitUntilDeleted (open));
    EXPECT_EQ (box(), nullptr);
    EXPECT_FALSE (hoverLocked());
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        for (auto* button : topBar())
            if (button->getHoverAmount() > 0.0f)
                return false;
        return true;
    }));
}

TEST_F (EditorPresetBrowser, ClosingFromAnotherThreadIsPostedToTheMessageThread)
{
    editor->togglePresetMenu();
    juce::Component::SafePointer<juce::CallOutBox> open (box());
    ASSERT_NE (open, nullptr);

    std::thread other ([this] { editor->closePresetMenu(); });
    other.join();
    EXPECT_NE (box(), nullptr) << "closed on the wrong thread";
    EXPECT_TRUE (hoverLocked());

    ASSERT_TRUE (vyxtest::waitUntilDeleted (open));
    EXPECT_EQ (box(), nullptr);
    EXPECT_FALSE (hoverLocked());
}

// The list reports a row click from inside its own mouse handler; the click closes the box,
// which must not delete the list under that handler (AddressSanitizer checks).
TEST_F (EditorPresetBrowser, ClickingAPresetRowClosesTheBrowser)
{
    editor->togglePresetMenu();
    ASSERT_NE (content(), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return placed(); }));
    juce::Component::SafePointer<juce::CallOutBox> open (box());

    auto& list = content()->getList();
    const auto& rows = content()->getVisibleRows();
    const auto alpha = std::find_if (rows.begin(), rows.end(), [] (auto& r) { return r.path == "User/Alpha"; });
    ASSERT_NE (alpha, rows.end());
    const int row = (int) std::distance (rows.begin(), alpha);
    list.scrollToEnsureRowIsOnscreen (row);
    runMessageLoopFor (20);
    mouse->click (mouse->inWindow (list, list.getRowPosition (row, true).getCentre()));

    EXPECT_TRUE (vyxtest::waitUntilDeleted (open));
    EXPECT_EQ (box(), nullptr);
    EXPECT_FALSE (hoverLocked());
}
// With the info panel open, P used to open the browser under the panel and its click catcher,
// where a click on a row only closed both; the A/B state menu likewise. Opening either menu
// closes the panel first, and the menu's rows take the clicks at once.
TEST_F (EditorPresetBrowser, AMenuOpenedOverTheInfoPanelClosesItAndTakesClicks)
{
    const auto openInfoPanel = [&] {
        mouse->click (Internals::infoHitbox (*editor));
        ASSERT_TRUE (Internals::infoPanel (*editor).isVisible());
    };
    const auto panelClosed = [&] {
        return ! Internals::infoPanel (*editor).isVisible() && ! Internals::infoClickAway (*editor).isVisible();
    };

    openInfoPanel();
    editor->getPeer()->handleKeyPress (juce::KeyPress ('p', {}, 'p'));
    ASSERT_NE (content(), nullptr);
    EXPECT_TRUE (panelClosed());
    runMessageLoopFor (20);
    juce::Component::SafePointer<juce::CallOutBox> browser (box());
    const auto& rows = content()->getVisibleRows();
    const auto other = std::find_if (rows.begin(), rows.end(), [] (auto& r) {
        return r.kind == MorDialog::preset && r.path.startsWith ("Factory/") && ! r.isCurrent;
    });
    ASSERT_NE (other, rows.end());
    const auto chosen = other->path;
    const int row = (int) std::distance (rows.begin(), other);
    auto& list = content()->getList();
    list.scrollToEnsureRowIsOnscreen (row);
    runMessageLoopFor (20);
    mouse->click (mouse->inWindow (list, list.getRowPosition (row, true).getCentre()));
    EXPECT_EQ (Internals::slotName (*editor, 0), chosen) << "the row's preset is loaded";
    EXPECT_TRUE (vyxtest::waitUntilDeleted (browser));

    auto& tube = *processor.valueTreeState.getParameter (ParamIDs::tubeMix);
    tube.setValueNotifyingHost (tube.getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    openInfoPanel();
    editor->showStateMenu (0, Internals::slotButton (*editor, 0));
    ASSERT_NE (Internals::stateMenuBox (*editor), nullptr);
    EXPECT_TRUE (panelClosed());
    juce::Component::SafePointer<juce::CallOutBox> stateMenu (Internals::stateMenuBox (*editor));
    auto* reset = vyxtest::findButtonWithText (*stateMenu, "Reset to default");
    ASSERT_NE (reset, nullptr);
    mouse->click (*reset);
    EXPECT_FLOAT_EQ (tube.getValue(), tube.getDefaultValue()) << "the row's action ran";
    EXPECT_TRUE (vyxtest::waitUntilDeleted (stateMenu));
}
} // namespace
