#include "support/EditorLayout.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/keysym.h>

#include <functional>
#include <memory>

namespace
{
using vyxtest::differingShare;
using vyxtest::runMessageLoopUntil;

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
        runMessageLoopUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; });
    }

    ~HostedInstance()
    {
        closeWindow();
        plugin.reset();
    }

    // As a host closes the plug-in's window: the view is removed from its frame.
    void closeWindow() { window.reset(); }

    bool isOpen() const { return window != nullptr && window->getPeer() != nullptr; }

    juce::Point<int> centreOf (const char* id) const
    {
        for (const auto& row : vyxtest::editorLayout)
            if (std::strcmp (row.id, id) == 0)
                return window->getScreenPosition() + juce::Rectangle<int> (row.x, row.y, row.w, row.h).getCentre();
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    // The pointer leaves both windows after each click, as it does between a user's clicks.
    void click (const char* id, unsigned int button = 1, int clicks = 1)
    {
        server.click (centreOf (id), button, clicks);
        server.moveTo ({ 1270, 1010 });
        server.sync();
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
} // namespace
