/*
 * Checks the dialog layer from end to end. Under test are the transition host that dims the window
 * and fades its content in and out, the confirm and preset-name dialogs built on it, the scrolling
 * message label, the dialog text field and the look-and-feels. A fixture puts a white panel in a
 * real desktop window and installs a test clock that reads the fixture's own counter. A fade
 * therefore moves only when advance adds milliseconds and calls each running host's timer
 * callback. Dialogs open through showFocused, keys go through the window's peer and clicks through
 * peer mouse events, so focus and key routing run as they would for a user. Results are gathered
 * in callbacks and checked once right after the action, then again after the closing fade has
 * removed the host.
 */
#include "core/PresetStore.h"
#include "ui/DialogLookAndFeels.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ModalMessageLabel.h"
#include "ui/ModalTransitionHost.h"
#include "ui/MorDialogs.h"
#include "ui/UiClock.h"

#include "support/DesktopWindow.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
using Morvane::ui::ModalTransitionHost;

// A white window the dialogs are shown over, on the desktop and focused, with a fake clock that
// drives the fades one step at a time.
class DialogFixture : public ::testing::Test
{
public:
    // The window under the dialogs counts every key that falls through to it and passes each one
    // on unhandled. A test can then tell a swallowed key (count unchanged, pressKey true) from one
    // that travelled on (count up, pressKey false).
    struct WhitePanel : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::white);
            // Something to see under the dimming in the pictures, away from the corner the tests read.
            g.setColour (juce::Colour (0xff4c4c4cu));
            g.fillRect (40, 40, 200, 300);
            g.setColour (juce::Colour (0xffec5a37u));
            g.fillRoundedRectangle (560.0f, 40.0f, 140.0f, 34.0f, 12.0f);
        }
        bool keyPressed (const juce::KeyPress&) override { ++keysReachingParent; return false; }
        int keysReachingParent = 0;
    };

    void SetUp() override
    {
        // At 752 × 384 the centring numbers the layout tests check come out whole. A 480 × 180
        // confirm dialog sits at ((752 − 480) / 2, (384 − 180) / 2) = (136, 102), and a 640 × 224
        // name dialog at (56, 80).
        parent.setSize (752, 384);
        window = std::make_unique<vyxtest::DesktopWindow> (parent);
    }

    void TearDown() override
    {
        // What the editor does with dialogs still open when it goes: delete them, no results.
        for (auto* host : transitionHosts())
            delete host;
        window.reset();
    }

    // Hosts come back in the panel's child order, and the tests take the last one as the topmost.
    // The result is a copy, so callers may delete hosts while walking it.
    std::vector<ModalTransitionHost*> transitionHosts() const
    {
        std::vector<ModalTransitionHost*> found;
        for (auto* child : parent.getChildren())
            if (auto* host = dynamic_cast<ModalTransitionHost*> (child))
                found.push_back (host);
        return found;
    }

    // Null when no host is up, and also when the top host is a bare ModalTransitionHost made by
    // addHost rather than a dialog.
    MorDialog::EmbeddedDialogHost* topDialog() const
    {
        auto hosts = transitionHosts();
        return hosts.empty() ? nullptr : dynamic_cast<MorDialog::EmbeddedDialogHost*> (hosts.back());
    }

    template <typename ContentType>
    ContentType* topContent() const
    {
        auto* host = topDialog();
        // Also null when the top dialog holds content of another type, so a test asking for the
        // wrong dialog fails on its null check.
        return host != nullptr ? dynamic_cast<ContentType*> (host->getContent()) : nullptr;
    }

    // Moves the fake clock on and lets every running fade take the step (a fade's last step may
    // delete its host).
    void advance (juce::uint32 ms)
    {
        // The new time is set before any callback runs, so every host reads the same moment. With
        // 250 ms fades, advance (125) puts a host that started at the previous time half-way.
        now += ms;
        // Hosts are held by safe pointers because a fade's last step may delete its own host, or
        // run a result that deletes or adds other hosts. A deleted host reads as null here and is
        // skipped. A host added during this pass takes its first step at the next advance.
        std::vector<juce::Component::SafePointer<juce::Component>> hosts;
        for (auto* host : transitionHosts())
            hosts.emplace_back (host);
        for (auto& host : hosts)
            if (auto* h = dynamic_cast<ModalTransitionHost*> (host.getComponent()); h != nullptr && h->isTimerRunning())
                h->timerCallback();
    }

    ModalTransitionHost& addHost (juce::Component* content)
    {
        // The host takes the content as created with new, and no test here deletes that content
        // itself.
        auto* host = new ModalTransitionHost (content);
        parent.addAndMakeVisible (host);
        // The host fills the whole panel, so its dimming covers the corner that brightnessAtCorner
        // reads.
        host->setBounds (parent.getLocalBounds());
        return *host;
    }

    // The red channel of the white window at a point outside any dialog content.
    int brightnessAtCorner()
    {
        // A 1 × 1 snapshot at (2, 2) with children included, so the hosts' dimming is part of it.
        // White reads 255 with no dialog and 255 × 0.45 = 114.75 under full dimming, hence the
        // checks' tolerance of 1 around 115.
        return parent.createComponentSnapshot ({ 2, 2, 1, 1 }, true, 1.0f).getPixelAt (0, 0).getRed();
    }

    // Other test processes share the X display, and their windows may take the input focus at
    // any moment. Before a dialog is shown or a key is pressed the window takes it back, with the
    // focus where it was inside the window, as when the user clicks back into it.
    void focusWindow()
    {
        auto* peer = window->peer();
        // At most five grabs, stopping as soon as the peer reports the focus.
        for (int attempt = 0; attempt < 5 && ! peer->isFocused(); ++attempt)
            peer->grabFocus();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // The focus is moved only when it has left the panel and its children. Focus already
        // inside, on a dialog button or field, is kept, so a test's Tab position survives.
        if (focused == nullptr || ! (focused == &parent || parent.isParentOf (focused)))
            peer->getLastFocusedSubcomponent()->grabKeyboardFocus();
    }

    // Gives the component the keyboard focus, taking the window's focus back first as often as
    // another process takes it in between.
    bool focusOn (juce::Component& c)
    {
        // Up to ten rounds, with 10 ms of message loop between them to let a competing window's
        // focus change settle. Returns false after that, which callers assert on.
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            focusWindow();
            c.grabKeyboardFocus();
            if (c.hasKeyboardFocus (false))
                return true;
            vyxtest::runMessageLoopFor (10);
        }
        return false;
    }

    // Shows a dialog in the focused window. When another process took the focus while the dialog
    // opened, so that the dialog's own focus did not land, the dialog is deleted (which reports
    // nothing) and shown again.
    void showFocused (const std::function<void()>& show)
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            focusWindow();
            show();
            // When no dialog came up, there is nothing to check or retry.
            auto* host = topDialog();
            if (host == nullptr)
                return;
            // The confirm dialog's host itself should hold the focus, while the name dialog's text
            // field should hold it.
            juce::Component* wanted = host;
            if (auto* name = dynamic_cast<MorDialog::PresetNameContent*> (host->getContent()))
                wanted = &name->nameEditor;
            if (wanted->hasKeyboardFocus (false))
                return;
            // Deleting reports no result, so a retry leaves no stray result in the test's
            // callback. After ten failed rounds the last dialog stays up and the test's own focus
            // checks fail.
            delete host;
            vyxtest::runMessageLoopFor (10);
        }
    }

    bool pressKey (const juce::KeyPress& key)
    {
        focusWindow();
        // True when something in the focused chain took the key; false when it came back unhandled
        // past the panel.
        return window->peer()->handleKeyPress (key);
    }

    // Keys in order; a key that clicks a focused button posts the click, which has run when this
    // returns (messages run in the order they were posted).
    void pressKeys (std::initializer_list<juce::KeyPress> keys)
    {
        for (const auto& key : keys)
            pressKey (key);
        // The flag sits in a shared pointer so the posted message holds it too. The message is
        // posted after every click the keys posted, so once it has run, they have run as well.
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        vyxtest::runMessageLoopUntil ([reached] { return reached->load(); });
    }

    void clickOn (juce::Component& target)
    {
        // The target's centre is converted into the panel's coordinates, which are the ones given
        // to the peer events.
        const auto centre = parent.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        auto* peer = window->peer();
        // A press at time t and a release at t + 1 with no button held make one left click.
        const auto time = ++mouseTime;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, time + 1);
        // Far apart in time, so no two clicks of a test ever make a double click.
        mouseTime += 10000;
    }

    // Starting value of the fake clock. Tests move it only through advance, except the wrap test,
    // which sets it directly.
    juce::uint32 now = 1000000;
    // The installed clock reads now on each call, so any change to now is seen at the next fade
    // step. It stays installed for the fixture's whole life.
    MorUI::ScopedTestClock clock { [this] { return now; } };
    // Starts from the real time and only grows, so each click is stamped later than the last.
    juce::int64 mouseTime = juce::Time::currentTimeMillis();
    WhitePanel parent;
    std::unique_ptr<vyxtest::DesktopWindow> window;
};

constexpr int whiteUnderFullDim = 115; // 255 × (1 − 0.55)

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
// Space carries its character as well as its key code, as a typed space does, so both a button and
// a text field can act on it.
const juce::KeyPress space (juce::KeyPress::spaceKey, {}, ' ');

//==============================================================================
TEST_F (DialogFixture, OneHostDimsAndFadesItsContentInAndOut)
{
    auto* content = new juce::Component();
    // Placed away from the corner that brightnessAtCorner reads, so only the dimming shows there.
    content->setBounds (100, 100, 200, 100);
    auto& host = addHost (content);
    juce::Component::SafePointer<juce::Component> safeHost (&host);

    // Right after the start the fade is at its first point: no dimming, invisible content, and the
    // corner still plain white.
    host.startOpening();
    EXPECT_FLOAT_EQ (host.getDimLevel(), 0.0f);
    EXPECT_FLOAT_EQ (content->getAlpha(), 0.0f);
    EXPECT_EQ (brightnessAtCorner(), 255);

    advance (125); // half-way: smoothstep (0.5) = 0.5
    EXPECT_NEAR (host.getDimLevel(), 0.5f, 1e-6);
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01);
    // The second 125 ms ends the 250 ms fade and the timer stops, so later advances leave the host
    // alone.
    advance (125);
    EXPECT_FLOAT_EQ (host.getDimLevel(), 1.0f);
    EXPECT_FLOAT_EQ (content->getAlpha(), 1.0f);
    EXPECT_FALSE (host.isTimerRunning());
    EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1);

    int completions = 0, secondCompletions = 0;
    // The completion deletes its own host, which is the case advance guards against with safe
    // pointers.
    host.startClosing ([&] { ++completions; delete safeHost.getComponent(); });
    EXPECT_FALSE (content->isEnabled()) << "buttons ignore clicks during the fade-out";
    advance (50);
    // A second close while one is running is ignored: its completion never runs and the first
    // close keeps its timing. So 50 + 75 = 125 ms in, the level is half-way.
    host.startClosing ([&] { ++secondCompletions; });
    advance (75);
    EXPECT_NEAR (host.getDimLevel(), 0.5f, 1e-6);
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01);
    // At 249 ms after the close began the fade has not ended; the completion runs at exactly 250.
    advance (124);
    EXPECT_EQ (completions, 0);
    advance (1);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (secondCompletions, 0);
    EXPECT_EQ (safeHost.getComponent(), nullptr);
    EXPECT_EQ (brightnessAtCorner(), 255);
}

TEST_F (DialogFixture, HostWithoutContentFadesOnlyTheDimming)
{
    // With null content the fade works on the dimming alone, up to full and back to plain white.
    auto& host = addHost (nullptr);
    host.startOpening();
    advance (250);
    EXPECT_FLOAT_EQ (host.getDimLevel(), 1.0f);
    EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1);
    host.startClosing ({});
    advance (250);
    EXPECT_FLOAT_EQ (host.getDimLevel(), 0.0f);
    EXPECT_EQ (brightnessAtCorner(), 255);
}

TEST_F (DialogFixture, StackedHostsPaintTheDimmingOnceAndHandItBack)
{
    // The lower host is fully open before the upper one starts.
    auto& lower = addHost (new juce::Component());
    lower.startOpening();
    advance (250);

    auto& upper = addHost (new juce::Component());
    upper.startOpening();
    // As soon as the upper host starts it draws the dimming and the lower one stops, so the panel
    // is dimmed once, not twice.
    EXPECT_FALSE (lower.isDrawingDim());
    EXPECT_TRUE (upper.isDrawingDim());
    // Reads at 0, 100 and 200 ms into the upper host's fade.
    for (int step = 0; step < 3; ++step)
    {
        EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1) << "never darker with a second dialog";
        advance (100);
    }

    juce::Component::SafePointer<juce::Component> safeUpper (&upper);
    // Closing the upper host hands the dimming back at once. The lower host's level is still full,
    // so the picture does not change.
    upper.startClosing ([&] { delete safeUpper.getComponent(); });
    EXPECT_TRUE (lower.isDrawingDim());
    EXPECT_FALSE (upper.isDrawingDim());
    EXPECT_FLOAT_EQ (lower.getDimLevel(), 1.0f);
    advance (250);
    EXPECT_EQ (safeUpper.getComponent(), nullptr);
    EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1);

    // The lower host then closes on its own fade, half-way after 125 ms.
    lower.startClosing ({});
    advance (125);
    EXPECT_NEAR (lower.getDimLevel(), 0.5f, 1e-6);
    advance (125);
    EXPECT_EQ (brightnessAtCorner(), 255);
}

// The upper dialog opens while the lower one still fades in, so it takes over a dimming that is
// still rising; when it closes again before its own fade-in has ended, the level it hands back
// is below full, and the lower dialog, whose own fade has finished meanwhile, has no fade left
// to carry it up.
TEST_F (DialogFixture, DimmingHandedBackBelowFullReturnsToFull)
{
    auto* lowerContent = new juce::Component();
    auto& lower = addHost (lowerContent);
    lower.startOpening();
    // The lower host is 100 ms into its 250 ms fade when the upper one starts, so the upper host
    // takes over a level still rising.
    advance (100);

    auto& upper = addHost (new juce::Component());
    upper.startOpening();
    advance (150); // the lower host's fade has ended; the upper one is at 60 %
    EXPECT_FALSE (lower.isTimerRunning());
    const auto handedBack = upper.getDimLevel();
    ASSERT_LT (handedBack, 1.0f);

    juce::Component::SafePointer<juce::Component> safeUpper (&upper);
    // On the close the lower host takes up the upper host's level. With its own fade over, it
    // starts a fresh 250 ms rise from that level to full, leaving its content's alpha out of the
    // rise.
    upper.startClosing ([&] { delete safeUpper.getComponent(); });
    EXPECT_TRUE (lower.isDrawingDim());
    EXPECT_FLOAT_EQ (lower.getDimLevel(), handedBack) << "no jump at the hand-over";

    advance (125);
    EXPECT_GT (lower.getDimLevel(), handedBack);
    EXPECT_FLOAT_EQ (lowerContent->getAlpha(), 1.0f) << "the lower dialog's content stays as it is";
    advance (125);
    EXPECT_FLOAT_EQ (lower.getDimLevel(), 1.0f);
    EXPECT_FALSE (lower.isTimerRunning());
    EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1);

    // And it still closes as usual.
    lower.startClosing ({});
    advance (250);
    EXPECT_FLOAT_EQ (lower.getDimLevel(), 0.0f);
}

//==============================================================================
struct ResultCase
{
    const char* what;
    std::function<void (DialogFixture&, MorDialog::ConfirmContent&)> act;
    std::vector<int> expected;
};

// Parameterised on an index into cases(), so one test instance runs per row.
class ConfirmResults : public DialogFixture,
                       public ::testing::WithParamInterface<int>
{
public:
    static std::vector<ResultCase> cases();
};

std::vector<ResultCase> ConfirmResults::cases()
{
    using F = DialogFixture;
    using C = MorDialog::ConfirmContent;
    auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    auto ret = juce::KeyPress (juce::KeyPress::returnKey);
    // Rows without advance (250) act during the opening fade, which the plain kind of question
    // allows. The paired rows show that the first answer wins: Escape then Return gives 0, and
    // Return then Escape gives 1. The onClick rows call the button handlers directly, going around
    // focus and mouse, and a second call reports nothing more. Shift+Tab from the host goes
    // backwards round to the cancel button.
    return {
        { "confirm clicked", [] (F& f, C& c) { f.advance (250); f.clickOn (c.confirmButton); }, { 1 } },
        { "cancel clicked", [] (F& f, C& c) { f.advance (250); f.clickOn (c.cancelButton); }, { 0 } },
        { "confirm clicked twice at once", [] (F&, C& c) { c.confirmButton.onClick(); c.confirmButton.onClick(); }, { 1 } },
        { "confirm clicked, then Return", [ret] (F& f, C& c) { c.confirmButton.onClick(); EXPECT_TRUE (f.pressKey (ret)); }, { 1 } },
        { "Escape and Return together", [escape, ret] (F& f, C&) { auto& t = f; t.pressKey (escape); t.pressKey (ret); }, { 0 } },
        { "Return and Escape together", [escape, ret] (F& f, C&) { auto& t = f; t.pressKey (ret); t.pressKey (escape); }, { 1 } },
        { "Escape during the opening fade", [escape] (F& f, C&) { f.advance (60); f.pressKey (escape); }, { 0 } },
        // Return and Space act on the button that has the focus; from the host they confirm.
        { "Tab, Tab, Return: the cancel button", [ret] (F& f, C&) { f.advance (250); f.pressKeys ({ tab, tab, ret }); }, { 0 } },
        { "Tab, Space: the confirm button", [] (F& f, C&) { f.advance (250); f.pressKeys ({ tab, space }); }, { 1 } },
        { "Shift+Tab, Space: round to the cancel button", [] (F& f, C&) { f.pressKeys ({ shiftTab, space }); }, { 0 } },
        { "Ctrl+Return", [] (F& f, C&) { f.pressKey (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)); }, { 1 } },
        { "a letter, then Escape", [escape] (F& f, C&) { auto& t = f; EXPECT_FALSE (t.pressKey (juce::KeyPress ('x'))); t.pressKey (escape); }, { 0 } },
    };
}

TEST_P (ConfirmResults, EachDialogReportsExactlyOneResult)
{
    // The row is copied out of a fresh table, indexed by the test's parameter.
    const auto c = cases()[static_cast<size_t> (GetParam())];
    std::vector<int> results;
    showFocused ([&]
    {
        MorDialog::showConfirmDialog (&parent, "Overwrite Preset", "Replace it?", "Overwrite", "Cancel",
                                      [&] (int r) { results.push_back (r); });
    });
    auto* content = topContent<MorDialog::ConfirmContent>();
    ASSERT_NE (content, nullptr);
    // The host itself, not a button, holds the focus at the start, which is why Return and Space
    // from there confirm.
    ASSERT_TRUE (topDialog()->hasKeyboardFocus (false));

    c.act (*this, *content);
    EXPECT_EQ (results, c.expected) << c.what << ": reported at once";
    // Counted from after the act, because the row with a letter passes that key on to the panel.
    const auto keysBefore = parent.keysReachingParent;

    // Every key during the fade-out is swallowed, and nothing more is reported.
    EXPECT_TRUE (pressKey (juce::KeyPress ('x')));
    EXPECT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (parent.keysReachingParent, keysBefore);
    // The 250 ms close runs out; its end must not report again, and it must remove the host.
    advance (250);
    EXPECT_EQ (results, c.expected) << c.what;
    EXPECT_TRUE (transitionHosts().empty()) << c.what << ": the dialog is gone after its fade";
}

// One instance per row, with the count taken from the same table the test body reads.
INSTANTIATE_TEST_SUITE_P (Dialogs, ConfirmResults, ::testing::Range (0, static_cast<int> (ConfirmResults::cases().size())));

// The 32-bit millisecond counter wraps every 49.7 days; a fade that spans the wrap still ends.
TEST_F (DialogFixture, FadesRunAcrossTheCounterWrap)
{
    auto* content = new juce::Component();
    auto& host = addHost (content);
    juce::Component::SafePointer<juce::Component> safeHost (&host);

    now = 0xffffff80u; // 128 ms before the wrap
    host.startOpening();
    // At 125 + 62 = 187 ms into the fade, the counter has wrapped round to 59, yet the content is
    // past half-way.
    advance (125);
    advance (62); // past the wrap
    EXPECT_GT (content->getAlpha(), 0.5f);
    advance (63);
    EXPECT_FLOAT_EQ (content->getAlpha(), 1.0f);
    EXPECT_TRUE (host.isFullyOpen());
    EXPECT_FALSE (host.isTimerRunning());

    // Set 64 ms before the wrap, so the closing fade's half-way point at 125 ms lies past it.
    now = 0xffffffc0u;
    int completions = 0;
    host.startClosing ([&] { ++completions; delete safeHost.getComponent(); });
    advance (125);
    EXPECT_NEAR (content->getAlpha(), 0.5f, 0.01);
    advance (125);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (safeHost.getComponent(), nullptr);
}

// Tab and Shift+Tab go round the dialog's own controls and never reach the window under it.
TEST_F (DialogFixture, TabKeepsTheFocusInsideTheDialog)
{
    // Three dialogs: a question with two buttons, a message whose empty cancel text leaves only
    // OK, and the name dialog.
    enum class Dialog { question, message, name };
    struct Case
    {
        Dialog dialog;
        std::vector<juce::KeyPress> keys;
        const char* expected; // the focused control's text, or "field"
    };
    // The question starts with the focus on its host. Tab visits OVERWRITE, then CANCEL, then
    // wraps, and Shift+Tab from the host goes round to CANCEL. The name dialog starts in its
    // field, so one Tab reaches SAVE and three Tabs come back to the field.
    const Case cases[] = {
        { Dialog::question, { tab }, "OVERWRITE" },
        { Dialog::question, { tab, tab }, "CANCEL" },
        { Dialog::question, { tab, tab, tab }, "OVERWRITE" },
        { Dialog::question, { shiftTab }, "CANCEL" },
        { Dialog::question, { tab, shiftTab }, "CANCEL" },
        { Dialog::message, { tab, tab }, "OK" },
        { Dialog::name, { tab }, "SAVE" },
        { Dialog::name, { tab, tab, tab }, "field" },
        { Dialog::name, { shiftTab }, "CANCEL" },
    };

    for (const auto& c : cases)
    {
        showFocused ([&]
        {
            if (c.dialog == Dialog::name)
                MorDialog::showPresetNameDialog (&parent, "Save Preset", "Name", "Warm Tape", {});
            else
                MorDialog::showConfirmDialog (&parent, "Title", "Message", c.dialog == Dialog::question ? "Overwrite" : "OK",
                                              c.dialog == Dialog::question ? "Cancel" : "", {});
        });
        advance (250);
        // Each Tab must be taken by the dialog, and none may reach the panel, as counted below.
        for (const auto& key : c.keys)
            EXPECT_TRUE (pressKey (key));

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        EXPECT_TRUE (topDialog()->getContent()->isParentOf (focused)) << c.expected;
        // A text field reads as "field" and a button by its text. Anything else reads as "?",
        // which matches no row.
        const auto text = dynamic_cast<juce::TextEditor*> (focused) != nullptr ? juce::String ("field")
                        : dynamic_cast<juce::Button*> (focused) != nullptr ? dynamic_cast<juce::Button*> (focused)->getButtonText()
                                                                           : juce::String ("?");
        EXPECT_EQ (text, c.expected) << c.keys.size() << " keys";
        EXPECT_EQ (parent.keysReachingParent, 0);
        // Deleting reports nothing and leaves no host for the next row.
        delete topDialog();
    }
}

// The focused dialog button wears a white ring just inside its edge; the other button none.
TEST_F (DialogFixture, TheFocusedButtonShowsItsFocusRing)
{
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Title", "Message", "Delete", "Cancel", {}); });
    advance (250);
    auto* content = topContent<MorDialog::ConfirmContent>();
    ASSERT_NE (content, nullptr);
    // Two Tabs go from the host past the Delete button to Cancel.
    pressKeys ({ tab, tab });
    ASSERT_TRUE (content->cancelButton.hasKeyboardFocus (false));

    // A point on the ring: the middle of the top edge, 1 px in.
    auto ringPixel = [this] (juce::Component& button)
    {
        // A point in the middle of the button, 1 px below its top edge, mapped into the panel so
        // the snapshot includes everything drawn over it.
        const auto at = parent.getLocalPoint (&button, juce::Point<int> (button.getWidth() / 2, 1));
        return parent.createComponentSnapshot ({ at.x, at.y, 1, 1 }, true, 1.0f).getPixelAt (0, 0);
    };
    EXPECT_GT (ringPixel (content->cancelButton).getBrightness(), 0.9f);
    EXPECT_LT (ringPixel (content->confirmButton).getBrightness(), 0.3f);

    // One more Tab wraps round to the confirm button.
    pressKeys ({ tab });
    EXPECT_LT (ringPixel (content->cancelButton).getBrightness(), 0.3f) << "the ring follows the focus";
    EXPECT_GT (ringPixel (content->confirmButton).getBrightness(), 0.9f);
}

// A question that overwrites or deletes must be seen before it can be confirmed: a bounced or
// doubled key or click during its opening fade does nothing, while cancelling acts at once.
TEST_F (DialogFixture, ADestructiveQuestionTakesNoConfirmationWhileItFadesIn)
{
    using C = MorDialog::ConfirmContent;
    const juce::KeyPress ret (juce::KeyPress::returnKey);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    struct Case
    {
        const char* what;
        std::function<void (DialogFixture&, C&)> act;
        std::vector<int> atOnce;
    };
    const Case cases[] = {
        { "Return", [&] (auto& f, auto&) { f.pressKeys ({ ret }); }, {} },
        { "Ctrl+Return", [&] (auto& f, auto&) { f.pressKeys ({ juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0) }); }, {} },
        { "a click on the confirm button", [] (auto& f, C& c) { f.clickOn (c.confirmButton); }, {} },
        { "Space on the focused confirm button", [] (auto& f, auto&) { f.pressKeys ({ tab, space }); }, {} },
        { "Escape", [&] (auto& f, auto&) { f.pressKeys ({ escape }); }, { 0 } },
        { "a click on the cancel button", [] (auto& f, C& c) { f.clickOn (c.cancelButton); }, { 0 } },
        { "Return on the focused cancel button", [&] (auto& f, auto&) { f.pressKeys ({ tab, tab, ret }); }, { 0 } },
    };

    // Each row opens a destructive question and acts 5 ms into its fade. Confirmations must report
    // nothing, and cancellations must report 0 at once.
    for (const auto& c : cases)
    {
        std::vector<int> results;
        showFocused ([&]
        {
            MorDialog::showConfirmDialog (&parent, "Overwrite Preset", "Replace it?", "Overwrite", "Cancel",
                                          [&] (int r) { results.push_back (r); }, MorDialog::ConfirmKind::destructive);
        });
        auto* content = topContent<C>();
        ASSERT_NE (content, nullptr);
        advance (5);
        c.act (*this, *content);
        EXPECT_EQ (results, c.atOnce) << c.what;

        if (c.atOnce.empty())
        {
            // Once fully shown, the same question takes Return as usual.
            advance (245);
            EXPECT_TRUE (topDialog()->isFullyOpen()) << c.what;
            // The 245 further ms complete the 250 ms fade. The focus is then put back on the host,
            // since the row may have left it on a button, where Return would act on that button
            // instead.
            focusOn (*topDialog());
            pressKeys ({ ret });
            EXPECT_EQ (results, std::vector<int> { 1 }) << c.what;
        }
        // The closing fade ends, leaving no host for the next row.
        advance (250);
        EXPECT_TRUE (transitionHosts().empty()) << c.what;
    }
}

TEST_F (DialogFixture, UnhandledKeysTravelOnToTheWindow)
{
    // A one-button message. The letter below is taken by no control, so it travels past the dialog
    // to the panel.
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Title", "Message", "OK", "", {}); });
    EXPECT_FALSE (pressKey (juce::KeyPress ('p')));
    EXPECT_EQ (parent.keysReachingParent, 1);
}

TEST_F (DialogFixture, DeletingAnOpenDialogReportsNothing)
{
    int results = 0;
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Title", "Message", "OK", "Cancel", [&] (int) { ++results; }); });
    showFocused ([&] { MorDialog::showPresetNameDialog (&parent, "Save Preset", "Name", "x", [&] (int, const juce::String&) { ++results; }); });
    // Both dialogs are deleted 100 ms into their fades, while still opening.
    advance (100);
    // Safe pointers to the contents show whether each one went with its host.
    std::vector<juce::Component::SafePointer<juce::Component>> contents;
    for (auto* host : transitionHosts())
        contents.emplace_back (dynamic_cast<MorDialog::EmbeddedDialogHost*> (host)->getContent());

    for (auto* host : transitionHosts())
        delete host;
    // Stepping the clock afterwards shows that no deleted host reports late.
    advance (250);
    EXPECT_EQ (results, 0);
    for (auto& content : contents)
        EXPECT_EQ (content.getComponent(), nullptr);
}

TEST_F (DialogFixture, NothingIsShownWithoutParentOrContent)
{
    int results = 0;
    // A null parent, a missing content factory and a factory that returns null each show nothing
    // and report nothing.
    MorDialog::showConfirmDialog (nullptr, "Title", "Message", "OK", "Cancel", [&] (int) { ++results; });
    MorDialog::showEmbeddedDialog<MorDialog::ConfirmContent> (&parent, {}, {}, {});
    MorDialog::showEmbeddedDialog<MorDialog::ConfirmContent> (&parent, [] { return nullptr; }, {}, {});
    EXPECT_TRUE (transitionHosts().empty());
    EXPECT_EQ (results, 0);
}

TEST_F (DialogFixture, TwoOpenDialogsReportTheirOwnResults)
{
    std::vector<std::pair<char, int>> results;
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "First", "Message", "OK", "Cancel", [&] (int r) { results.push_back ({ 'a', r }); }); });
    auto* first = topContent<MorDialog::ConfirmContent>();
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Second", "Message", "OK", "Cancel", [&] (int r) { results.push_back ({ 'b', r }); }); });
    advance (250);

    // Escape goes to the top dialog, the second one, which reports 0. The first dialog's handlers
    // are then called directly: confirm reports 1, and the cancel after it adds nothing.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); // the top dialog has the focus
    first->confirmButton.onClick();
    first->cancelButton.onClick();
    advance (250);
    EXPECT_EQ (results, (std::vector<std::pair<char, int>> { { 'b', 0 }, { 'a', 1 } }));
}

TEST_F (DialogFixture, DialogShownFromAResultTakesOverTheDimming)
{
    int secondResult = -1;
    showFocused ([&]
    {
        // The first dialog's result shows a second dialog while the first is still fading out.
        MorDialog::showConfirmDialog (&parent, "Delete Preset", "Sure?", "Delete", "Cancel", [&] (int)
        {
            MorDialog::showConfirmDialog (&parent, "Preset not deleted", "We couldn't delete it.", "OK", "",
                                          [&] (int r) { secondResult = r; });
        });
    });
    advance (250);
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    auto hosts = transitionHosts();
    ASSERT_EQ (hosts.size(), 2u);
    // The first host, closing, has handed the dimming to the second.
    EXPECT_TRUE (hosts[0]->isClosing());
    EXPECT_FALSE (hosts[0]->isDrawingDim());
    EXPECT_TRUE (hosts[1]->isDrawingDim());
    // Reads at 0, 100 and 200 ms cover the hand-over and the first host's whole closing fade.
    // After 300 ms only the second host remains, fully open since it began at the Return.
    for (int step = 0; step < 3; ++step)
    {
        EXPECT_NEAR (brightnessAtCorner(), whiteUnderFullDim, 1) << "the dimming does not flicker";
        advance (100);
    }
    ASSERT_EQ (transitionHosts().size(), 1u);
    clickOn (topContent<MorDialog::ConfirmContent>()->confirmButton);
    EXPECT_EQ (secondResult, 1);
}

//==============================================================================
TEST_F (DialogFixture, ConfirmDialogLayout)
{
    struct Case
    {
        juce::String message, confirm, cancel, shownConfirm;
        bool twoButtons;
    };
    // The rows run from a one-line message to one far taller than the dialog can grow. An empty
    // confirm text shows OK, an empty cancel text hides the cancel button, and button texts are
    // shown upper-case.
    const Case cases[] = {
        { "We couldn't load this preset. Please try again.", "", "", "OK", false },
        { "A preset with this name exists. Overwrite it?", "Overwrite", "Cancel", "OVERWRITE", true },
        { juce::String::repeatedString ("This message goes on and on. ", 12), "Delete", "keep", "DELETE", true },
        { juce::String::repeatedString ("Line after line of text fills the dialog. ", 40), "ok", "", "OK", false },
    };

    for (const auto& c : cases)
    {
        MorDialog::ConfirmContent content ("Title", c.message, c.confirm, c.cancel);
        const auto ideal = content.messageLabel.getIdealHeight (452);
        // The dialog's height is the message's ideal height at the 452 px message width plus 112
        // px, held between 180 and 360.
        const auto h = juce::jlimit (180, 360, ideal + 112);
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 480, h)) << c.message;

        EXPECT_EQ (content.headerLabel.getText(), "Morvane  |");
        EXPECT_EQ (content.titleLabel.getText(), "Title");
        EXPECT_EQ (content.confirmButton.getButtonText(), c.shownConfirm);
        EXPECT_EQ (content.cancelButton.isVisible(), c.twoButtons);
        if (c.twoButtons)
        {
            EXPECT_EQ (content.cancelButton.getButtonText(), c.cancel.toUpperCase());
        }

        // The header label is as wide as its measured text in the bold 16 px font plus 10 px. The
        // title fills the rest of the 456 px row that starts at x = 12.
        const auto headerWidth = MorDialog::measureTextWidth ("Morvane  |", makeMontserratBoldFontNoFallback (16.0f)) + 10;
        EXPECT_EQ (content.headerLabel.getBounds(), juce::Rectangle<int> (12, 6, headerWidth, 28));
        EXPECT_EQ (content.titleLabel.getBounds(), juce::Rectangle<int> (12 + headerWidth, 6, 456 - headerWidth, 28));

        // The expression min (h − 40, h − 100) − 12 is h − 112. While h is not clamped, that is
        // while 68 ≤ ideal ≤ 248, the message gets exactly its ideal height. A clamped 360 px
        // dialog gives it 248 px, and the scroll bar shows only when the text needs more.
        const auto messageHeight = juce::jmin (h - 40, h - 100) - 12;
        EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, messageHeight)) << c.message;
        if (ideal >= 68 && ideal <= 248)
        {
            EXPECT_EQ (messageHeight, ideal) << "the message gets exactly the height it needs";
        }
        EXPECT_EQ (content.messageLabel.getScrollBar().isVisible(), ideal > messageHeight) << c.message;

        // Buttons are 128 px wide with 20 px between them. A pair spans 276 px, centred from (480
        // − 276) / 2 = 102, and a lone button starts at (480 − 128) / 2 = 176. Both sit 54 px
        // above the bottom.
        const auto x0 = c.twoButtons ? 102 : 176;
        EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (x0, h - 54, 128, 32));
        if (c.twoButtons)
        {
            EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (250, h - 54, 128, 32));
        }
    }

    // The shortest message gives the smallest dialog and the longest one the tallest, scrolling.
    EXPECT_EQ (MorDialog::ConfirmContent ("T", "Short.", "OK", "").getHeight(), 180);
    // Forty repeats of the sentence reach the 360 px limit, so the message scrolls.
    MorDialog::ConfirmContent longest ("T", juce::String::repeatedString ("Line after line of text fills the dialog. ", 40), "OK", "");
    EXPECT_EQ (longest.getHeight(), 360);
    EXPECT_TRUE (longest.messageLabel.getScrollBar().isVisible());
}

TEST_F (DialogFixture, DialogIsCentredInTheWindow)
{
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Title", "Message", "OK", "", {}); });
    // The host covers the whole window and the content is centred in it; the host draws with the
    // content's own look-and-feel.
    EXPECT_EQ (topDialog()->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (topDialog()->getContent()->getBounds(), juce::Rectangle<int> (136, 102, 480, 180));
    EXPECT_EQ (&topDialog()->getLookAndFeel(), &topDialog()->getContent()->dialogLookAndFeel);
}

//==============================================================================
TEST_F (DialogFixture, NameDialogLayoutAndInitialSelection)
{
    showFocused ([&] { MorDialog::showPresetNameDialog (&parent, "Save Preset", "Name your preset", "Warm Tape", {}); });
    auto* content = topContent<MorDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);
    // The 640 × 224 dialog is centred in the 752 × 384 window.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (56, 80, 640, 224));

    // The prompt row is its ideal height at 616 px plus 12, held between 36 and 48. The value m is
    // half the space left once 48 px of header, that row and 94 px below it are taken. For a
    // prompt whose ideal height is 24 or less, l = 36 and m = (224 − 48 − 36 − 94) / 2 = 23. That
    // puts the prompt at y = 54 + 23 = 77 and the field at 56 + 36 + 23 = 115, the values checked
    // below.
    const auto l = juce::jlimit (36, 48, content->promptLabel.getIdealHeight (616) + 12);
    const auto m = juce::jmax ((224 - 48 - l - 94) / 2, 0);
    EXPECT_EQ (content->promptLabel.getBounds(), juce::Rectangle<int> (12, 54 + m, 616, l - 12));
    EXPECT_EQ (content->nameEditor.getBounds(), juce::Rectangle<int> (24, 56 + l + m, 592, 32));
    EXPECT_EQ (content->confirmButton.getBounds(), juce::Rectangle<int> (182, 170, 128, 32));
    EXPECT_EQ (content->cancelButton.getBounds(), juce::Rectangle<int> (330, 170, 128, 32));
    if (content->promptLabel.getIdealHeight (616) <= 24)
    {
        EXPECT_EQ (content->promptLabel.getBounds(), juce::Rectangle<int> (12, 77, 616, 24));
        EXPECT_EQ (content->nameEditor.getBounds(), juce::Rectangle<int> (24, 115, 592, 32));
    }
    EXPECT_EQ (content->confirmButton.getButtonText(), "SAVE");
    EXPECT_EQ (content->cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (content->titleLabel.getText(), "Save Preset");

    EXPECT_TRUE (content->nameEditor.hasKeyboardFocus (false));
    EXPECT_EQ (content->nameEditor.getText(), "Warm Tape");
    // The whole nine-character name is selected, so the first typed character replaces it.
    EXPECT_EQ (content->nameEditor.getHighlightedRegion(), juce::Range<int> (0, 9));
}

TEST_F (DialogFixture, NameDialogKeysAndResults)
{
    struct Case
    {
        const char* what;
        std::function<void (DialogFixture&, MorDialog::PresetNameContent&)> act;
        int result;
        juce::String text;
    };
    // Each character is sent with the same value as key code and as text character.
    auto type = [] (DialogFixture& f, const juce::String& text)
    {
        for (auto ch : text)
            f.pressKey (juce::KeyPress (static_cast<int> (ch), {}, ch));
    };
    auto key = [] (DialogFixture& f, const juce::KeyPress& k) { f.pressKey (k); };
    const juce::KeyPress ret (juce::KeyPress::returnKey);
    // A 70-character name. The expected text is its first PresetStore::maxNameLength characters,
    // so typing past that limit must add nothing to the field.
    const auto longName = juce::String::repeatedString ("abcdefghij", 7);

    // Escape in the field stays with the field, and the dialog stays open. Shift+Return gets past
    // the field and confirms with the name unchanged. Emptying the field and clicking SAVE still
    // confirms, with an empty name. A second Return after the first answer adds nothing.
    const Case cases[] = {
        { "typing replaces the selected name, Return saves", [&] (auto& f, auto&) { type (f, "Bright"); key (f, ret); }, 1, "Bright" },
        { "Escape is the field's, the cancel button cancels", [&] (auto& f, auto& c)
          {
              type (f, "Dark");
              key (f, juce::KeyPress (juce::KeyPress::escapeKey));
              ASSERT_NE (f.topDialog(), nullptr);
              EXPECT_FALSE (f.topDialog()->isClosing()) << "Escape in the name field does not cancel";
              f.advance (250);
              f.clickOn (c.cancelButton);
          }, 0, "Dark" },
        { "Shift+Return reaches the host", [&] (auto& f, auto&) { key (f, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)); }, 1, "Warm Tape" },
        { "SAVE with an empty field", [&] (auto& f, auto& c) { type (f, " "); key (f, juce::KeyPress (juce::KeyPress::backspaceKey)); f.advance (250); f.clickOn (c.confirmButton); }, 1, "" },
        { "the field takes no more than the store keeps of a name", [&] (auto& f, auto&) { type (f, longName); key (f, ret); }, 1,
          longName.substring (0, PresetStore::maxNameLength) },
        { "Return twice", [&] (auto& f, auto&) { key (f, ret); key (f, ret); }, 1, "Warm Tape" },
    };

    for (const auto& c : cases)
    {
        std::vector<std::pair<int, juce::String>> results;
        showFocused ([&]
        {
            MorDialog::showPresetNameDialog (&parent, "Save Preset", "Name your preset", "Warm Tape",
                                            [&] (int r, const juce::String& text) { results.push_back ({ r, text }); });
        });
        auto* content = topContent<MorDialog::PresetNameContent>();
        ASSERT_NE (content, nullptr);
        c.act (*this, *content);
        // The closing fade runs out, so each row leaves exactly one result and no host for the
        // next.
        advance (250);
        ASSERT_EQ (results.size(), 1u) << c.what;
        EXPECT_EQ (results[0].first, c.result) << c.what;
        EXPECT_EQ (results[0].second, c.text) << c.what;
        EXPECT_TRUE (transitionHosts().empty()) << c.what;
    }
}

//==============================================================================
TEST_F (DialogFixture, MessageLabelIdealHeightAndScrolling)
{
    Morvane::ui::ModalMessageLabel label;
    label.setFont (makeMontserratMediumFontNoFallback (16.0f));
    // With no text, the ideal height is only the 4 px added to the laid-out text.
    EXPECT_EQ (label.getIdealHeight (300), 4) << "empty text";

    label.setText (juce::String::repeatedString ("Words that wrap over several lines of the label. ", 6), juce::dontSendNotification);
    label.resized();

    // The formula: the text laid out at the width less the scroll-bar column, rounded up, plus 4.
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byChar);
    text.append (label.getText(), label.getFont(), label.findColour (juce::Label::textColourId));
    juce::TextLayout layout;
    // The width of 286 is 300 − 14: the text is laid out 14 px narrower than the label.
    layout.createLayout (text, 286.0f, 10000000.0f);
    const auto textHeight = layout.getHeight();
    EXPECT_EQ (label.getIdealHeight (300), static_cast<int> (std::ceil (textHeight)) + 4);
    // At width 14 the text column would be 0 px and is held at 1 px, the same column that width 15
    // gives.
    EXPECT_EQ (label.getIdealHeight (14), label.getIdealHeight (15)) << "the column is never narrower than 1 px";
    EXPECT_GE (label.getIdealHeight (150), label.getIdealHeight (300));

    parent.addAndMakeVisible (label);
    const auto ideal = label.getIdealHeight (300);
    // At exactly the ideal height no scroll bar appears; one pixel less brings it.
    label.setBounds (10, 10, 300, ideal);
    EXPECT_FALSE (label.getScrollBar().isVisible()) << "fits exactly";
    label.setBounds (10, 10, 300, ideal - 1);
    ASSERT_TRUE (label.getScrollBar().isVisible());
    label.setBounds (10, 10, 300, ideal / 2);
    // The bar is 10 px wide at the label's right edge, and the range it scrolls is the text height
    // plus the 4 px.
    EXPECT_EQ (label.getScrollBar().getBounds(), juce::Rectangle<int> (290, 0, 10, ideal / 2));
    EXPECT_NEAR (label.getScrollBar().getMaximumRangeLimit(), textHeight + 4.0, 1e-3);
    EXPECT_EQ (label.getScrollBar().getCurrentRangeStart(), 0.0);

    juce::MouseWheelDetails notch {};
    notch.deltaY = -0.1f;
    // The event is built by hand so mouseWheelMove can be called directly, with the label as both
    // event and original component.
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &label, &label, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    label.mouseWheelMove (event, notch);
    // One notch of −0.1 scrolls 14 px down, and a smooth −0.05 then adds 25.6 px. A large smooth
    // move stops at the range less the visible height, where the end of the text fills the view.
    EXPECT_NEAR (label.getScrollBar().getCurrentRangeStart(), 14.0, 1e-3);
    auto smooth = notch;
    smooth.isSmooth = true;
    smooth.deltaY = -0.05f;
    label.mouseWheelMove (event, smooth);
    EXPECT_NEAR (label.getScrollBar().getCurrentRangeStart(), 14.0 + 25.6, 1e-3);
    smooth.deltaY = -10.0f;
    label.mouseWheelMove (event, smooth);
    EXPECT_NEAR (label.getScrollBar().getCurrentRangeStart(), textHeight + 4.0 - ideal / 2, 1e-3) << "clamped at the end";

    // A new text set with a synchronous notification puts the view back at the top. The short text
    // needs no bar, and the wheel then moves nothing.
    label.setText ("Short now.", juce::sendNotificationSync);
    EXPECT_EQ (label.getScrollBar().getCurrentRangeStart(), 0.0) << "a new text starts at the top";
    EXPECT_FALSE (label.getScrollBar().isVisible());
    label.mouseWheelMove (event, notch);
    EXPECT_EQ (label.getScrollBar().getCurrentRangeStart(), 0.0);
    parent.removeChildComponent (&label);
}

TEST_F (DialogFixture, MessageLabelCentresAShortTextAndStartsALongOneAtTheTop)
{
    Morvane::ui::ModalMessageLabel label;
    label.setFont (makeMontserratMediumFontNoFallback (16.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    // The rows the painted text covers.
    auto inkRows = [&label]
    {
        juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
        juce::Graphics g (image);
        // The label is painted straight into an image, not through a snapshot, so only its own
        // painting is measured.
        label.paint (g);
        juce::Range<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (juce::Range<int> (y, y + 1));
                    break;
                }
        return rows;
    };

    label.setText ("One line.", juce::dontSendNotification);
    label.setBounds (0, 0, 300, 200);
    const auto oneLine = inkRows();
    ASSERT_FALSE (oneLine.isEmpty());
    // The middle of the inked rows must lie within 4 px of 100, the middle of the 200 px label.
    EXPECT_NEAR ((oneLine.getStart() + oneLine.getEnd()) * 0.5, 100.0, 4.0) << "centred vertically";

    label.setText (juce::String::repeatedString ("Many words wrap into many lines here. ", 20), juce::dontSendNotification);
    const auto longText = inkRows();
    // The long text is measured in the same 300 × 200 bounds, where it overflows and brings the
    // scroll bar.
    ASSERT_TRUE (label.getScrollBar().isVisible());
    EXPECT_LT (longText.getStart(), 6) << "a text taller than the label starts at the top";
    EXPECT_EQ (longText.getEnd(), 200) << "and runs off the bottom";
}

TEST_F (DialogFixture, MessageLabelSwallowsTheWheelWhenNothingScrolls)
{
    struct WheelSpy : juce::Component
    {
        // The label's parent counts wheel events that get through to it.
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } behind;
    Morvane::ui::ModalMessageLabel label;
    label.setText ("One line.", juce::dontSendNotification);
    behind.addAndMakeVisible (label);
    label.setBounds (0, 0, 200, 100);
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &label, &label, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    // The one-line text needs no scrolling, yet the wheel event must stop at the label.
    label.mouseWheelMove (event, wheel);
    EXPECT_EQ (behind.wheels, 0);
}

//==============================================================================
TEST_F (DialogFixture, TextFieldLookShowsTheOutlineOnlyWithFocus)
{
    // A local look-and-feel set on the field alone. It is cleared at the end, after the field has
    // left the panel.
    MorDialogLookAndFeel lookAndFeel;
    MorDialog::MorDialogTextEditor field;
    juce::TextButton other;
    field.setLookAndFeel (&lookAndFeel);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2d2d2du));
    parent.addAndMakeVisible (field);
    parent.addAndMakeVisible (other);
    field.setBounds (20, 20, 200, 32);
    other.setBounds (300, 20, 50, 20);

    // Within a step of rounding of the expected colour.
    auto pixelIs = [this] (int x, int y, juce::Colour expected)
    {
        const auto p = parent.createComponentSnapshot ({ x, y, 1, 1 }, true, 1.0f).getPixelAt (0, 0);
        return std::abs (p.getRed() - expected.getRed()) <= 3 && std::abs (p.getGreen() - expected.getGreen()) <= 3
            && std::abs (p.getBlue() - expected.getBlue()) <= 3;
    };
    ASSERT_TRUE (focusOn (field));
    // The outline is checked in the middle of the top edge, and the background 16 px below it, in
    // the field's middle.
    EXPECT_TRUE (pixelIs (20 + 100, 20, juce::Colours::white)) << "white outline along the top edge";
    EXPECT_TRUE (pixelIs (20, 20, juce::Colours::white)) << "the rounded corner leaves the window's own white";
    EXPECT_TRUE (pixelIs (20 + 100, 20 + 16, juce::Colour (0xff2d2d2du)));

    // Moving the focus to the other button must take the outline away, leaving the background
    // colour on the top edge.
    ASSERT_TRUE (focusOn (other));
    EXPECT_TRUE (pixelIs (20 + 100, 20, juce::Colour (0xff2d2d2du))) << "no outline without focus";
    EXPECT_TRUE (pixelIs (20, 20, juce::Colours::white));

    parent.removeChildComponent (&field);
    parent.removeChildComponent (&other);
    field.setLookAndFeel (nullptr);
}

TEST_F (DialogFixture, ReturnHookReplacesTheFieldsOwnReturn)
{
    MorDialog::MorDialogTextEditor field;
    int hooks = 0, ownReturns = 0;
    // The text editor's own Return handler, counted to see when it runs.
    field.onReturnKey = [&] { ++ownReturns; };
    parent.addAndMakeVisible (field);
    field.setBounds (10, 10, 200, 30);
    ASSERT_TRUE (focusOn (field));

    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The wait lasts until the field's own handler has run, since it may run later from the
    // message loop.
    vyxtest::runMessageLoopUntil ([&] { return ownReturns == 1; });
    EXPECT_EQ (ownReturns, 1) << "without a hook the field behaves as a plain text editor";

    // With a hook set, Return goes to the hook and the field's own handler does not run.
    field.returnHook = [&] { ++hooks; };
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The 50 ms of message loop give a late own handler the chance to show itself.
    vyxtest::runMessageLoopFor (50);
    EXPECT_EQ (hooks, 1);
    EXPECT_EQ (ownReturns, 1);
    parent.removeChildComponent (&field);
}

// Both dialogs at full size over the focused window, the name field showing its focus outline.
TEST_F (DialogFixture, WritesAPictureOfBothDialogsAtFullSize)
{
    // Empty confirm and cancel texts give the one-button message dialog with OK.
    showFocused ([&] { MorDialog::showConfirmDialog (&parent, "Preset not loaded", "We couldn't load this preset. Please try again.", "", "", {}); });
    advance (250);
    const auto confirm = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
    // The first dialog is deleted before the second is shown, so each picture holds one dialog.
    for (auto* host : transitionHosts())
        delete host;

    showFocused ([&] { MorDialog::showPresetNameDialog (&parent, "Save Preset", "Enter a name for your preset.", "Warm Tape", {}); });
    advance (250);
    ASSERT_TRUE (topContent<MorDialog::PresetNameContent>()->nameEditor.hasKeyboardFocus (false));
    const auto name = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);

    // The two pictures are stacked into one sheet twice the window's height, the confirm dialog
    // above and the name dialog below.
    juce::Image sheet (juce::Image::ARGB, parent.getWidth(), 2 * parent.getHeight(), true);
    {
        juce::Graphics g (sheet);
        g.drawImageAt (confirm, 0, 0);
        g.drawImageAt (name, 0, parent.getHeight());
    }
    EXPECT_TRUE (vyxtest::saveScreenshot (sheet, "dialog-gallery").existsAsFile());
}

TEST (DialogLookAndFeels, EveryFontIsDrawnInAnEmbeddedTypeface)
{
    // Whatever font is asked for, the global look-and-feel answers with an embedded typeface. An
    // unknown family and the default font both get the medium typeface, a bold request for that
    // family gets the bold one, and the other family gets its black weight. The checks compare
    // pointers, so the same typeface object must come back each time.
    MorGlobalLNF lookAndFeel;
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("DejaVu Serif", 14.0f, juce::Font::plain)), getMontserratMediumTypeface());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f)), getMontserratMediumTypeface());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Montserrat", 14.0f, juce::Font::bold)), getMontserratBoldTypeface());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Jost", 14.0f, juce::Font::plain)), getJostBlackTypeface());
}
} // namespace
