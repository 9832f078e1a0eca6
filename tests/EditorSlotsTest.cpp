#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "editor/StateClipboard.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/EditorMenus.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"
#include "support/PresetFiles.h"
#include "support/SlotState.h"
#include "ui/MorStateMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
using Internals = EditorInternals;
using vyxtest::displayText;
using vyxtest::findButtonWithText;
using vyxtest::plainValue;
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;
using vyxtest::sameBytes;
using vyxtest::setPlain;


void emptyTheClipboard()
{
    auto& clipboard = getStateClipboard();
    const juce::ScopedLock lock (clipboard.lock);
    clipboard.snapshot.reset();
    clipboard.presetName = {};
    clipboard.dirty = clipboard.hasBaseline = false;
    clipboard.baseline.clear();
}

// One plug-in instance with its window on the desktop, focused, as a host shows it.
struct OpenInstance
{
    OpenInstance()
        : editor (vyxtest::openEditor (processor)),
          window (std::make_unique<vyxtest::DesktopWindow> (*editor)),
          mouse (*editor)
    {
    }

    ~OpenInstance()
    {
        if (editor != nullptr)
            vyxtest::closeMenusAndSettle (*editor);
        window.reset();
        editor.reset();
    }

    // Right-clicks A or B and waits for the state menu; its box, or null.
    juce::CallOutBox* openStateMenu (int slot)
    {
        editor->toFront (true);
        mouse.click (Internals::slotButton (*editor, slot), true);
        runMessageLoopUntil ([&] { return Internals::stateMenuBox (*editor) != nullptr; });
        return Internals::stateMenuBox (*editor);
    }

    juce::Button* row (const juce::String& text)
    {
        auto* box = Internals::stateMenuBox (*editor);
        return box != nullptr ? findButtonWithText (*box, text) : nullptr;
    }

    // Clicks a row of the open menu through the window and waits until the menu has gone.
    bool choose (const juce::String& text)
    {
        juce::Component::SafePointer<juce::CallOutBox> box (Internals::stateMenuBox (*editor));
        auto* button = row (text);
        if (button == nullptr)
            return false;
        mouse.click (*button);
        return vyxtest::waitUntilDeleted (box);
    }

    CindervaleVYXAudioProcessor processor;
    std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor;
    std::unique_ptr<vyxtest::DesktopWindow> window;
    vyxtest::PeerMouse mouse;
};

class EditorSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyTheClipboard();
        vyxtest::writeText (vyxtest::presetsRoot().getChildFile ("User/Mine.mor"), "<x/>");
    }
};

// A reset parked slot has no baseline; reopening the window must not give it the live slot's.
TEST (EditorSlotBaseline, AResetParkedSlotIsNotModifiedWhenItGoesLiveAfterTheWindowReopens)
{
    CindervaleVYXAudioProcessor processor;
    auto editor = vyxtest::openEditor (processor);
    setPlain (processor, ParamIDs::tubeMix, 80.0f);
    ASSERT_TRUE (processor.resetSlotToDefault (1));
    editor.reset();

    editor = vyxtest::openEditor (processor);
    EXPECT_FALSE (processor.slotHasBaseline[1].load()) << "the parked slot took a baseline from the live one";

    Internals::slotButton (*editor, 1).triggerClick();
    runMessageLoopUntil ([&] { return ! processor.isStateA.load(); });
    ASSERT_FALSE (processor.isStateA.load());
    runMessageLoopFor (100); // past the switch's hold-off, so late parameter echoes count

    EXPECT_FALSE (processor.slotDirty[1].load());
    EXPECT_FALSE (Internals::slotModified (*editor, 1));
    EXPECT_TRUE (Internals::slotHasBaseline (*editor, 1));
    EXPECT_EQ (displayText (*editor), " Default ");
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::tubeMix),
                     processor.valueTreeState.getParameter (ParamIDs::tubeMix)->convertFrom0to1 (
                         processor.valueTreeState.getParameter (ParamIDs::tubeMix)->getDefaultValue()));
}

TEST_F (EditorSlots, TheMenuTitleNamesTheCopyToTheOtherSlotAndPasteWaitsForACopy)
{
    OpenInstance instance;
    for (const auto& [slot, title] : { std::pair { 0, "Copy A to B" }, std::pair { 1, "Copy B to A" } })
    {
        auto* box = instance.openStateMenu (slot);
        ASSERT_NE (box, nullptr) << title;
        EXPECT_EQ (box->getParentComponent(), instance.editor.get());
        auto* menu = dynamic_cast<MorDialog::MorStateMenu*> (box->getChildComponent (0));
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getBounds().getWidth(), 160);
        EXPECT_EQ (menu->getBounds().getHeight(), 128);
        for (const auto* text : { title, "Copy state", "Paste state", "Reset to default" })
            EXPECT_NE (instance.row (text), nullptr) << text;
        EXPECT_FALSE (instance.row ("Paste state")->isEnabled()) << "nothing copied yet";
        EXPECT_FALSE (Internals::presetDisplay (*instance.editor).getProperties()["menuHoverLock"])
            << "the state menu takes no hover lock";

        juce::Component::SafePointer<juce::CallOutBox> gone (box);
        instance.editor->closeStateMenu();
        EXPECT_EQ (Internals::stateMenuBox (*instance.editor), nullptr);
        EXPECT_FALSE (box->isVisible());
        bool self = true, children = true;
        box->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << "a fading menu takes no clicks";
        EXPECT_TRUE (vyxtest::waitUntilDeleted (gone));
    }
}

// A menu closed just before the window goes still has work pending: the state menu fades out on
// JUCE's animator, which is shared by every window of the process, and deletes its box after the
// fade; the browser's box deletes itself on a later message. All of it must end with the editor,
// or it runs on after the window has gone (and is still pending if the host exits then). Looked
// at as soon as the editor is gone, before the message loop runs again, so no speed of the
// machine lets the test pass while something is still pending.
TEST_F (EditorSlots, AMenuClosedAsTheWindowGoesLeavesNoDelayedCallBehind)
{
    struct Case
    {
        const char* what;
        std::function<juce::CallOutBox*(OpenInstance&)> open;
        std::function<void(CindervaleVYXAudioProcessorEditor&)> close;
        bool fadesOut;
    };
    const Case cases[] = {
        { "the state menu", [] (OpenInstance& i) { return i.openStateMenu (1); },
          [] (CindervaleVYXAudioProcessorEditor& e) { e.closeStateMenu(); }, true },
        { "the preset browser",
          [] (OpenInstance& i) {
              i.editor->togglePresetMenu();
              return Internals::presetMenuBox (*i.editor);
          },
          [] (CindervaleVYXAudioProcessorEditor& e) { e.closePresetMenu(); }, false },
    };

    auto& sharedAnimator = juce::Desktop::getInstance().getAnimator();
    for (const auto& c : cases)
    {
        OpenInstance instance;
        juce::Component::SafePointer<juce::CallOutBox> box (c.open (instance));
        ASSERT_NE (box.getComponent(), nullptr) << c.what;
        c.close (*instance.editor);
        ASSERT_NE (box.getComponent(), nullptr) << c.what << ": the box waits to be deleted";
        EXPECT_FALSE (box->isVisible()) << c.what;
        ASSERT_EQ (sharedAnimator.isAnimating(), c.fadesOut)
            << c.what << (c.fadesOut ? ": no fade running for the editor to end" : ": something else is fading");

        instance.window.reset();
        instance.editor.reset();
        EXPECT_EQ (box.getComponent(), nullptr) << c.what << ": the box was left to delete itself after the editor";
        EXPECT_FALSE (sharedAnimator.isAnimating()) << c.what << ": its fade runs on after the editor";
        EXPECT_TRUE (vyxtest::drainPostedMessages());
    }
}

// JUCE's animator is one for the whole process, which a host shares among every instance it
// keeps there: a window that closes ends its own fades and leaves another window's running.
// Nothing runs the message loop between the fades' start and the close, so no fade can have
// ended by itself before it is looked at.
TEST_F (EditorSlots, ClosingOneWindowLeavesTheFadesOfAnotherRunning)
{
    auto& sharedAnimator = juce::Desktop::getInstance().getAnimator();
    OpenInstance closing, staying;
    ASSERT_NE (closing.openStateMenu (0), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> fadingOut (Internals::stateMenuBox (*closing.editor));
    closing.editor->closeStateMenu();
    ASSERT_TRUE (sharedAnimator.isAnimating (fadingOut)) << "no fade-out of its own for the closing window to end";

    staying.editor->togglePresetMenu();
    juce::Component::SafePointer<juce::CallOutBox> fadingIn (Internals::presetMenuBox (*staying.editor));
    ASSERT_NE (fadingIn.getComponent(), nullptr);
    ASSERT_TRUE (sharedAnimator.isAnimating (fadingIn));
    ASSERT_LT (fadingIn->getAlpha(), 1.0f);

    closing.window.reset();
    closing.editor.reset();
    EXPECT_EQ (fadingOut.getComponent(), nullptr);
    EXPECT_TRUE (sharedAnimator.isAnimating (fadingIn)) << "the other window's fade was ended with this one";
    EXPECT_LT (fadingIn->getAlpha(), 1.0f) << "the other window's box jumped to the end of its fade";

    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! sharedAnimator.isAnimating(); }));
    ASSERT_NE (fadingIn.getComponent(), nullptr);
    EXPECT_EQ (fadingIn->getAlpha(), 1.0f);
}

TEST_F (EditorSlots, CopyToTheOtherSlotCopiesSnapshotAndMirrorsAndFlashesItTwice)
{
    OpenInstance instance;
    auto& p = instance.processor;
    setPlain (p, ParamIDs::tubeMix, 80.0f);
    p.setSlotPresetName (0, "User/Mine");
    ParameterSnapshot a;

    ASSERT_NE (instance.openStateMenu (0), nullptr);
    ASSERT_TRUE (instance.choose ("Copy A to B"));

    ParameterSnapshot b;
    ASSERT_TRUE (p.getSlotSnapshot (0, a));
    ASSERT_TRUE (p.getSlotSnapshot (1, b));
    EXPECT_TRUE (sameBytes (a, b));
    EXPECT_EQ (Internals::slotName (*instance.editor, 1), "User/Mine");
    EXPECT_EQ (Internals::slotHasBaseline (*instance.editor, 1), p.slotHasBaseline[1].load());
    for (int k = 0; k < CindervaleVYXAudioProcessor::numTrackedParameters; ++k)
        EXPECT_EQ (Internals::slotBaseline (*instance.editor, 1, k), p.slotBaseline[1][(size_t) k].load());

    auto& flash = Internals::clickFlashOverlay (*instance.editor);
    EXPECT_EQ (flash.getBounds(), Internals::slotButton (*instance.editor, 1).getBounds());
    EXPECT_EQ (flash.getParentComponent(), Internals::slotButton (*instance.editor, 1).getParentComponent());

    // The flash itself: two white pulses, counted as the overlay runs.
    instance.editor->flashSlotButton (1);
    int pulses = 0;
    bool wasVisible = false;
    runMessageLoopUntil ([&] {
        if (flash.getPhase() == EphemeralOverlay::fadingIn && ! wasVisible)
            ++pulses;
        wasVisible = flash.getPhase() == EphemeralOverlay::fadingIn;
        return ! flash.isVisible();
    });
    EXPECT_EQ (pulses, 2);
}

TEST_F (EditorSlots, TwoInstancesShareTheClipboardAndAPasteIntoTheLiveSlotAppliesAtOnce)
{
    OpenInstance first, second;
    setPlain (first.processor, ParamIDs::tubeMix, 80.0f);
    first.processor.setSlotPresetName (0, "User/Mine");

    ASSERT_NE (second.openStateMenu (0), nullptr);
    EXPECT_FALSE (second.row ("Paste state")->isEnabled());
    ASSERT_TRUE (second.choose ("Copy A to B")); // any row closes the menu

    ASSERT_NE (first.openStateMenu (0), nullptr);
    ASSERT_TRUE (first.choose ("Copy state"));
    EXPECT_EQ (Internals::clickFlashOverlay (*first.editor).getBounds(), Internals::slotButton (*first.editor, 0).getBounds());

    ASSERT_NE (second.openStateMenu (0), nullptr);
    ASSERT_TRUE (second.row ("Paste state")->isEnabled());
    ASSERT_TRUE (second.choose ("Paste state"));
    EXPECT_FLOAT_EQ (plainValue (second.processor, ParamIDs::tubeMix), 80.0f);
    EXPECT_EQ (second.processor.getSlotPresetName (0), "User/Mine");
    EXPECT_EQ (Internals::slotName (*second.editor, 0), "User/Mine");
    EXPECT_EQ (displayText (*second.editor).trim().upToFirstOccurrenceOf (" ", false, false), "Mine");
}

TEST_F (EditorSlots, ForeignClipboardContentDisablesPaste)
{
    OpenInstance instance;
    for (const auto& bytes : { vyxtest::binaryOf (juce::String ("<SOMETHING_ELSE a=\"1\"/>")),
                               vyxtest::binaryOfRawText ("not a state at all") })
    {
        {
            auto& clipboard = getStateClipboard();
            const juce::ScopedLock lock (clipboard.lock);
            clipboard.snapshot = bytes;
        }
        ASSERT_NE (instance.openStateMenu (1), nullptr);
        EXPECT_FALSE (instance.row ("Paste state")->isEnabled());
        vyxtest::closeMenusAndSettle (*instance.editor);
    }
}

TEST_F (EditorSlots, ResetOnTheParkedSlotRestoresItsDefaultsAndFlashesIt)
{
    OpenInstance instance;
    auto& p = instance.processor;
    setPlain (p, ParamIDs::tubeMix, 80.0f);
    ASSERT_TRUE (p.copySlot (0, 1));
    p.setSlotPresetName (1, "User/Mine");
    instance.editor->syncSlotFromProcessor (1);

    ASSERT_NE (instance.openStateMenu (1), nullptr);
    ASSERT_TRUE (instance.choose ("Reset to default"));

    EXPECT_EQ (p.getSlotPresetName (1), "Factory/Default");
    EXPECT_EQ (Internals::slotName (*instance.editor, 1), "Factory/Default");
    EXPECT_FALSE (Internals::slotModified (*instance.editor, 1));
    ParameterSnapshot b;
    ASSERT_TRUE (p.getSlotSnapshot (1, b));
    const auto* tube = p.valueTreeState.getParameter (ParamIDs::tubeMix);
    EXPECT_NEAR (vyxtest::snapshotValue (b, ParamIDs::tubeMix), tube->convertFrom0to1 (tube->getDefaultValue()), 1.0e-4);
    EXPECT_FLOAT_EQ (plainValue (p, ParamIDs::tubeMix), 80.0f) << "the live slot is untouched";
    EXPECT_EQ (Internals::clickFlashOverlay (*instance.editor).getBounds(), Internals::slotButton (*instance.editor, 1).getBounds());
}

TEST_F (EditorSlots, OpeningOneMenuClosesTheOther)
{
    OpenInstance instance;
    auto& editor = *instance.editor;

    editor.togglePresetMenu();
    ASSERT_NE (Internals::presetMenuBox (editor), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> browser (Internals::presetMenuBox (editor));

    editor.showStateMenu (0, Internals::slotButton (editor, 0));
    EXPECT_EQ (Internals::presetMenuBox (editor), nullptr);
    EXPECT_FALSE (Internals::presetDisplay (editor).getProperties()["menuHoverLock"]);
    ASSERT_NE (Internals::stateMenuBox (editor), nullptr);
    EXPECT_TRUE (vyxtest::waitUntilDeleted (browser));

    juce::Component::SafePointer<juce::CallOutBox> stateMenu (Internals::stateMenuBox (editor));
    editor.togglePresetMenu();
    EXPECT_EQ (Internals::stateMenuBox (editor), nullptr);
    EXPECT_NE (Internals::presetMenuBox (editor), nullptr);
    EXPECT_TRUE (vyxtest::waitUntilDeleted (stateMenu));
    editor.closePresetMenu();
}

// A slot switch used to leave the browser (with the old slot's tick and delete row) and the
// state menu (on the old slot) open.
TEST_F (EditorSlots, ASlotSwitchClosesBothMenus)
{
    OpenInstance instance;
    auto& editor = *instance.editor;
    struct Case
    {
        const char* what;
        std::function<juce::CallOutBox*()> open;
    };
    const Case cases[] = {
        { "the preset browser", [&] { editor.togglePresetMenu(); return Internals::presetMenuBox (editor); } },
        { "the state menu", [&] { return instance.openStateMenu (0); } },
    };

    for (const auto& c : cases)
    {
        juce::Component::SafePointer<juce::CallOutBox> box (c.open());
        ASSERT_NE (box.getComponent(), nullptr) << c.what;
        const bool wasA = instance.processor.isStateA.load();
        editor.getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
        EXPECT_NE (instance.processor.isStateA.load(), wasA) << c.what;
        EXPECT_EQ (Internals::presetMenuBox (editor), nullptr) << c.what;
        EXPECT_EQ (Internals::stateMenuBox (editor), nullptr) << c.what;
        EXPECT_TRUE (vyxtest::waitUntilDeleted (box)) << c.what;
    }
}

// A host that keeps the window system's focus on its own window (Ardour) takes it back after the
// click that opened a menu, and JUCE's window then hands its keyboard focus back to the control
// that held it before the click, without telling the menu's box: the box holds no focus when the
// keys come, and they reach the window through that control. Escape, P and A still act on the
// open menu as they do when the box has the focus.
TEST_F (EditorSlots, KeysReachAnOpenMenuWhenTheWindowHandsTheFocusBackElsewhere)
{
    struct Case
    {
        const char* what;
        bool browser;
        juce::KeyPress key;
        bool switchesSlot, opensBrowser;
    };
    const juce::KeyPress escape (juce::KeyPress::escapeKey), p ('p', {}, 'p'), a ('a', {}, 'a');
    const Case cases[] = {
        { "Escape in the browser", true, escape, false, false },
        { "Escape in the state menu", false, escape, false, false },
        { "P in the browser", true, p, false, false },
        { "P in the state menu", false, p, false, true },
        { "A in the browser", true, a, true, false },
        { "A in the state menu", false, a, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenInstance instance;
        auto& editor = *instance.editor;
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);

        // A click on an empty spot leaves the focus on a control; then the window loses it.
        instance.mouse.click ({ 360.0f, 340.0f });
        auto* stale = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (stale, nullptr);
        ASSERT_TRUE (editor.isParentOf (stale));
        peer->handleFocusLoss();

        if (c.browser)
            instance.mouse.click (Internals::presetDisplay (editor));
        else
            instance.mouse.click (Internals::slotButton (editor, 0), true);
        juce::Component::SafePointer<juce::CallOutBox> box (c.browser ? Internals::presetMenuBox (editor)
                                                                      : Internals::stateMenuBox (editor));
        ASSERT_NE (box.getComponent(), nullptr);

        peer->handleFocusGain();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), stale);
        ASSERT_FALSE (box->hasKeyboardFocus (true));

        const bool wasA = instance.processor.isStateA.load();
        peer->handleKeyPress (c.key);
        EXPECT_TRUE (box == nullptr || ! box->isVisible()) << "the menu stayed open";
        EXPECT_EQ (instance.processor.isStateA.load(), c.switchesSlot ? ! wasA : wasA);
        EXPECT_TRUE (vyxtest::waitUntilDeleted (box));
        EXPECT_EQ (Internals::presetMenuBox (editor) != nullptr, c.opensBrowser);
    }
}

TEST_F (EditorSlots, AFlashOverAButtonLeavesAnOpenDialogOnTop)
{
    OpenInstance instance;
    auto& editor = *instance.editor;
    auto* dialog = new juce::Component();
    editor.addAndMakeVisible (dialog);
    editor.registerDialogHost (dialog);
    ASSERT_EQ (editor.getChildren().getLast(), dialog);

    editor.flashButton (Internals::bypassButton (editor), 0.4f);
    EXPECT_EQ (editor.getChildren().getLast(), dialog);
    EXPECT_EQ (Internals::clickFlashOverlay (editor).getRepeatsLeft(), 1);
    editor.flashSlotButton (-1); // the parked slot
    EXPECT_EQ (editor.getChildren().getLast(), dialog);
    EXPECT_EQ (Internals::clickFlashOverlay (editor).getBounds(), Internals::slotButton (editor, 1).getBounds());
    EXPECT_EQ (Internals::clickFlashOverlay (editor).getRepeatsLeft(), 2);

    editor.removeChildComponent (dialog);
    editor.unregisterDialogHost (dialog);
    delete dialog;
}

// A row whose action ends the window: the menu, still fading, outlives the editor quietly
// (under AddressSanitizer a use of the freed editor or menu fails here).
TEST_F (EditorSlots, TheWindowClosingRightAfterAMenuRowLeavesNothingBehind)
{
    auto instance = std::make_unique<OpenInstance>();
    ASSERT_NE (instance->openStateMenu (1), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> box (Internals::stateMenuBox (*instance->editor));
    auto* reset = instance->row ("Reset to default");
    ASSERT_NE (reset, nullptr);
    instance->mouse.click (*reset);
    instance->window.reset();
    instance->editor.reset();
    instance.reset();
    EXPECT_TRUE (vyxtest::waitUntilDeleted (box));
    EXPECT_TRUE (vyxtest::drainPostedMessages()); // whatever the row and the closing posted
}

// Pastes through the menu on the message thread while another thread copies from the same
// processor (clipboard lock, then its locks) and a host thread saves its state (its locks): a
// paste that held a processor lock while taking the clipboard's would deadlock. The watchdog
// turns a deadlock into a failure instead of a hung run.
TEST_F (EditorSlots, PastingInOneInstanceWhileTheOtherCopiesKeepsTheLockOrder)
{
    OpenInstance first, second;
    setPlain (first.processor, ParamIDs::tubeMix, 80.0f);
    ASSERT_TRUE (copySlotToClipboard (first.processor, 0));

    std::atomic<bool> stop { false };
    std::atomic<bool> done { false };
    std::thread watchdog ([&] {
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        while (! done.load())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                std::fprintf (stderr, "paste and copy did not finish within 120 s: lock-order deadlock\n");
                std::fflush (nullptr);
                std::_Exit (1); // the deadlocked threads cannot be joined
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });
    std::thread copier ([&] {
        while (! stop.load())
        {
            copySlotToClipboard (second.processor, 1);
            copySlotToClipboard (first.processor, 0);
        }
    });
    std::thread host ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            second.processor.getStateInformation (state);
        }
    });

    int pasted = 0;
    for (int round = 0; round < 12; ++round)
    {
        if (second.openStateMenu (round % 2) == nullptr)
            break;
        auto* paste = second.row ("Paste state");
        if (paste == nullptr || ! paste->isEnabled() || ! second.choose ("Paste state"))
            break;
        ++pasted;
    }

    stop = true;
    copier.join();
    host.join();
    done = true;
    watchdog.join();
    EXPECT_EQ (pasted, 12);
}
} // namespace
