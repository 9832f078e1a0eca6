#include "support/EditorLayout.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using vyxtest::differingShare;
using vyxtest::runMessageLoopUntil;

// Where the pointer rests between a user's actions, outside every window.
constexpr juce::Point<int> awayFromEveryWindow { 1270, 1010 };

// A host keeps every instance of a plug-in in one process: here two instances of the built
// bundle, each in a window of its own on the one X server, one above the other.
class HostedInstance
{
public:
    HostedInstance (vyxtest::XServer& x, juce::Point<int> topLeft) : server (x), plugin (vyxtest::loadBuiltVst3())
    {
        if (plugin == nullptr)
            return;
        window.reset (plugin->createEditorIfNeeded());
        if (window == nullptr)
            return;
        window->setTopLeftPosition (topLeft);
        window->setVisible (true);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        runMessageLoopUntil ([this] {
            return window->isShowing() && window->getPeer() != nullptr && server.showsEmbeddedWindow (*window->getPeer());
        });
    }

    ~HostedInstance()
    {
        closeWindow();
        plugin.reset();
    }

    // As a host closes the plug-in's window: the view is removed from its frame.
    void closeWindow() { window.reset(); }

    bool isOpen() const { return window != nullptr && window->getPeer() != nullptr; }

    static juce::Rectangle<int> areaOf (const char* id)
    {
        for (const auto& row : vyxtest::editorLayout)
            if (std::strcmp (row.id, id) == 0)
                return { row.x, row.y, row.w, row.h };
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    juce::Point<int> centreOf (const char* id) const { return window->getScreenPosition() + areaOf (id).getCentre(); }

    // The pointer leaves both windows after each click, as it does between a user's clicks.
    void click (const char* id, unsigned int button = 1, int clicks = 1) { clickAt (areaOf (id).getCentre(), button, clicks); }

    void clickAt (juce::Point<int> inWindow, unsigned int button = 1, int clicks = 1)
    {
        server.click (window->getScreenPosition() + inWindow, button, clicks);
        server.moveTo (awayFromEveryWindow);
        server.sync();
    }

    // The host moves its window, as a user drags it by its title bar: the plug-in's window moves
    // with it and is told nothing.
    bool moveTo (juce::Point<int> topLeft)
    {
        window->setTopLeftPosition (topLeft);
        return runMessageLoopUntil ([&] { return server.screenPositionOf (*window->getPeer()) == topLeft; });
    }

    // The host hides its window and keeps the plug-in's view in it, as Ardour does when its
    // plug-in window is closed.
    bool hide()
    {
        window->setVisible (false);
        return runMessageLoopUntil ([this] { return ! server.isViewable (*window->getPeer()); });
    }

    juce::Image grab() { return server.grab (*window->getPeer(), 752, 384); }

    // The picture once every fade has ended: two grabs a while apart show the same.
    juce::Image settledGrab()
    {
        auto previous = grab();
        juce::Image current;
        runMessageLoopUntil ([&] {
            vyxtest::runMessageLoopFor (100);
            current = grab();
            const bool still = differingShare (current, previous) < 0.001;
            previous = current;
            return still;
        });
        return current;
    }

    // Waits for the window to show a change from the picture, then for it to settle.
    bool settlesAfterChangeFrom (const juce::Image& before, juce::Rectangle<int> area = {})
    {
        const bool changed = runMessageLoopUntil ([&] { return differingShare (grab(), before, area) > 0.002; });
        settledGrab();
        return changed;
    }

    bool waitForKeyboardFocus()
    {
        return runMessageLoopUntil ([this] { return server.hasKeyboardFocusInside (*window->getPeer()); });
    }

    float bypass() { return parameter ("Bypass"); }
    float tube() { return parameter ("TUBE"); }
    float tape() { return parameter ("TAPE"); }

    // Slot A is live: as the host stores the plug-in's state.
    bool slotAIsLive()
    {
        const auto root = vyxtest::hostedPluginState (*plugin);
        return root == nullptr || root->getBoolAttribute ("isStateA", true);
    }

private:
    float parameter (const char* name)
    {
        auto* p = vyxtest::findHostedParameter (*plugin, name);
        return p != nullptr ? p->getValue() : -1.0f;
    }

    vyxtest::XServer& server;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};

struct OpenThing
{
    const char* what;
    // Opens it in the instance and returns once the window shows it.
    std::function<bool (HostedInstance&, vyxtest::XServer&)> open;
};

// The knob's value field, with a value typed and not yet confirmed.
bool openTubeField (HostedInstance& instance, vyxtest::XServer& server)
{
    const auto before = instance.settledGrab();
    instance.click ("tubeMixKnob", 1, 2);
    const juce::Rectangle<int> knob (48, 144, 128, 128);
    if (! instance.settlesAfterChangeFrom (before, knob) || ! instance.waitForKeyboardFocus())
        return false;
    const auto empty = instance.settledGrab();
    server.type (XK_4);
    server.type (XK_4);
    return instance.settlesAfterChangeFrom (empty, knob);
}

bool openBrowser (HostedInstance& instance, vyxtest::XServer&)
{
    const auto before = instance.settledGrab();
    instance.click ("presetDisplay");
    return instance.settlesAfterChangeFrom (before);
}

bool openStateMenu (HostedInstance& instance, vyxtest::XServer&)
{
    const auto before = instance.settledGrab();
    instance.click ("slotAButton", 3);
    return instance.settlesAfterChangeFrom (before);
}

// While one instance waits for input in a field, its preset browser or its A/B menu, a click on
// BYP or on B of the other window acts on the instance whose window it lands in, and never on
// the one that was waiting.
TEST (EditorHostedFlows, AClickInTheOtherWindowActsOnTheInstanceItLandsIn)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());

    const OpenThing openers[] = { { "the TUBE value field", openTubeField },
                                  { "the preset browser", openBrowser },
                                  { "the A/B menu", openStateMenu } };

    for (const auto& opener : openers)
        for (const char* target : { "bypassButton", "slotBButton" })
        {
            SCOPED_TRACE (juce::String (opener.what) + " open, a click on " + target);
            HostedInstance waiting (server, { 0, 0 });
            HostedInstance other (server, { 0, 420 });
            ASSERT_TRUE (waiting.isOpen() && other.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
            const auto tubeBefore = waiting.tube();

            ASSERT_TRUE (opener.open (waiting, server)) << opener.what << " did not open";

            other.click (target);
            const bool bypassClick = std::strcmp (target, "bypassButton") == 0;
            const auto actedOn = [bypassClick] (HostedInstance& instance) {
                return bypassClick ? instance.bypass() > 0.5f : ! instance.slotAIsLive();
            };
            EXPECT_TRUE (runMessageLoopUntil ([&] { return actedOn (other) || actedOn (waiting); }))
                << "the click acted on neither instance";
            // The click's release came with its press: once either instance acted, both were handled.
            vyxtest::drainPostedMessages();
            EXPECT_TRUE (actedOn (other)) << "the window the click landed in did not act";
            EXPECT_FALSE (actedOn (waiting)) << "the instance that was waiting for input acted on a click in the other window";
            EXPECT_FLOAT_EQ (waiting.tube(), tubeBefore) << "the typed value was kept";
        }
}

// JUCE's VST3 hosting, like Ardour, hands every plug-in window the one run loop it shares. When
// one window closes and then its instance is removed, the other window still carries out a
// click and repaints.
TEST (EditorHostedFlows, TheOtherWindowStaysAliveWhenOneClosesAndItsInstanceGoes)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());

    auto leaving = std::make_unique<HostedInstance> (server, juce::Point<int> { 0, 0 });
    HostedInstance staying (server, { 0, 420 });
    ASSERT_TRUE (leaving->isOpen() && staying.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();

    struct Step
    {
        const char* what;
        std::function<void()> take;
    };
    const Step steps[] = { { "the first window closed", [&leaving] { leaving->closeWindow(); } },
                           { "the first instance removed", [&leaving] { leaving.reset(); } } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.take();

        const bool wasBypassed = staying.bypass() > 0.5f;
        const auto before = staying.settledGrab();
        staying.click ("bypassButton");
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (staying.bypass() > 0.5f) != wasBypassed; }))
            << "the click on BYP was not carried out";
        // The dimmer over the whole window fades in or out.
        EXPECT_TRUE (staying.settlesAfterChangeFrom (before)) << "the window did not repaint";
    }
}

// What happens to the windows between the click in one of them and the pointer's going to another.
enum class Meanwhile
{
    nothing,
    clickedWindowHidden,
    windowsSwapPlaces,
};

// What the pointer does over the other instance's window.
enum class PointerAction
{
    wheelOverTape,
    restOnBypass,
    // A click on the first window's preset display, then on the other's: the browser moves there.
    clickBothPresetDisplays,
};

struct PointerCase
{
    const char* what;
    std::vector<juce::Point<int>> places; // where each instance's window opens, later ones on top
    size_t clickedIn;
    Meanwhile meanwhile;
    size_t pointerOver;
    PointerAction action;
};

// A point of the window's empty panel, clear of every control.
constexpr juce::Point<int> emptyPanel { 20, 300 };

// A host keeps every instance in one process and puts each plug-in window inside a window of
// its own, wherever that window is. After a click in one instance's window, the wheel turned
// and the pointer resting over another instance's window act on that instance, and only on it,
// and the first window's top bar no longer counts the pointer as its own.
TEST (EditorHostedFlows, TheWheelAndThePointerActOnTheInstanceWhoseWindowTheyAreOver)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());

    const std::vector<juce::Point<int>> oneAboveTheOther { { 0, 0 }, { 0, 420 } };
    const PointerCase cases[] = {
        { "a click in 1, the wheel over 2", oneAboveTheOther, 0, Meanwhile::nothing, 1, PointerAction::wheelOverTape },
        { "a click in 2, the wheel over 1", oneAboveTheOther, 1, Meanwhile::nothing, 0, PointerAction::wheelOverTape },
        { "a click in 1, its window hidden, the wheel over 2", oneAboveTheOther, 0, Meanwhile::clickedWindowHidden, 1,
          PointerAction::wheelOverTape },
        { "a click in 1, the windows swap places, the wheel over 2", oneAboveTheOther, 0, Meanwhile::windowsSwapPlaces, 1,
          PointerAction::wheelOverTape },
        { "three windows, a click in 3, the wheel over 2", { { 0, 0 }, { 0, 400 }, { 500, 640 } }, 2, Meanwhile::nothing, 1,
          PointerAction::wheelOverTape },
        { "2 lying over 1, a click in 1, the wheel over 2 where it covers 1", { { 0, 0 }, { 100, 100 } }, 0, Meanwhile::nothing, 1,
          PointerAction::wheelOverTape },
        { "a click in 1, the pointer over 2's BYP", oneAboveTheOther, 0, Meanwhile::nothing, 1, PointerAction::restOnBypass },
        { "a click on 1's preset display, then on 2's", oneAboveTheOther, 0, Meanwhile::nothing, 1,
          PointerAction::clickBothPresetDisplays },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::unique_ptr<HostedInstance>> instances;
        for (const auto& place : c.places)
        {
            instances.push_back (std::make_unique<HostedInstance> (server, place));
            ASSERT_TRUE (instances.back()->isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
        }
        auto& over = *instances[c.pointerOver];

        instances[c.clickedIn]->clickAt (emptyPanel);
        vyxtest::drainPostedMessages();

        if (c.meanwhile == Meanwhile::clickedWindowHidden)
        {
            ASSERT_TRUE (instances[c.clickedIn]->hide());
        }
        if (c.meanwhile == Meanwhile::windowsSwapPlaces)
        {
            ASSERT_TRUE (instances[0]->moveTo (c.places[1]) && instances[1]->moveTo (c.places[0]));
        }

        if (c.action == PointerAction::clickBothPresetDisplays)
        {
            // The display stays lit while its browser is open, and goes dark once the browser
            // closes with the pointer elsewhere.
            auto& first = *instances[c.clickedIn];
            const auto display = HostedInstance::areaOf ("presetDisplay");
            const auto firstDark = first.settledGrab(), overDark = over.settledGrab();
            const auto lit = [&] (HostedInstance& instance, const juce::Image& dark) {
                return differingShare (instance.grab(), dark, display) > 0.05;
            };
            ASSERT_TRUE (openBrowser (first, server)) << "1's browser did not open";
            first.settledGrab();
            ASSERT_TRUE (lit (first, firstDark)) << "1's preset display did not light up";
            // The pointer stays on 2's display after the click, as a user's does.
            const auto overBefore = over.settledGrab();
            server.click (over.centreOf ("presetDisplay"));
            server.sync();
            ASSERT_TRUE (over.settlesAfterChangeFrom (overBefore)) << "2's browser did not open";
            runMessageLoopUntil ([&] { return ! lit (first, firstDark); });
            first.settledGrab();
            EXPECT_FALSE (lit (first, firstDark)) << "1's preset display stayed lit after the click on 2's";
            EXPECT_TRUE (lit (over, overDark)) << "2's preset display is not lit with its browser open";
        }
        else if (c.action == PointerAction::restOnBypass)
        {
            const auto bypass = HostedInstance::areaOf ("bypassButton");
            std::vector<juce::Image> before;
            for (auto& instance : instances)
                before.push_back (instance->settledGrab());
            const auto lit = [&] (size_t i) { return differingShare (instances[i]->grab(), before[i], bypass) > 0.05; };

            server.moveTo (over.centreOf ("bypassButton"));
            server.sync();
            EXPECT_TRUE (runMessageLoopUntil ([&] {
                for (size_t i = 0; i < instances.size(); ++i)
                    if (lit (i))
                        return true;
                return false;
            })) << "no window's BYP lit up";
            for (auto& instance : instances)
                instance->settledGrab();
            for (size_t i = 0; i < instances.size(); ++i)
                EXPECT_EQ (lit (i), i == c.pointerOver) << "BYP of instance " << i + 1;
        }
        else
        {
            std::vector<float> before;
            for (auto& instance : instances)
                before.push_back (instance->tape());

            server.wheel (over.centreOf ("tapeMixKnob"), -5);
            server.sync();
            EXPECT_TRUE (runMessageLoopUntil ([&] {
                for (size_t i = 0; i < instances.size(); ++i)
                    if (instances[i]->tape() != before[i])
                        return true;
                return false;
            })) << "the wheel turned no instance's TAPE";
            vyxtest::drainPostedMessages();
            for (size_t i = 0; i < instances.size(); ++i)
                EXPECT_EQ (instances[i]->tape() != before[i], i == c.pointerOver) << "TAPE of instance " << i + 1;
        }

        server.moveTo (awayFromEveryWindow);
        server.sync();
    }
}
} // namespace
