#include "editor/PresetList.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/keysym.h>

#include <limits>

namespace
{
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;

// The plug-in window as a host shows it, driven through the X server: key presses and clicks
// arrive at the plug-in's own window peer exactly as a user's do. Inside a foreign top-level,
// the host's window is a child of a window of another program, which holds the input focus.
class HostedWindow
{
public:
    // Inside a foreign top-level of 752 x 384, the host's window fills it, or lies in a pane of
    // the host 520 pixels wide, scrolled 100 pixels to the right so the slot buttons show, with
    // a host's field right of the pane over the part of the window the pane clips away; or a
    // host's field is stacked over the window's right part.
    enum class Place { ownTopLevel, insideForeignTopLevel, scrolledInANarrowerPane, underAHostField };

    explicit HostedWindow (Place place = Place::ownTopLevel) : plugin (vyxtest::loadBuiltVst3())
    {
        if (! server.isOpen() || plugin == nullptr)
            return;
        window.reset (plugin->createEditorIfNeeded());
        if (window == nullptr)
            return;
        window->setVisible (true);
        if (place == Place::ownTopLevel)
        {
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->toFront (true);
        }
        else
        {
            foreignTopLevel = server.createTopLevel (752, 384);
            hostFocusWindow = server.createFocusWindow (foreignTopLevel);
            server.focus (foreignTopLevel);
            auto parent = foreignTopLevel;
            if (place == Place::scrolledInANarrowerPane)
            {
                // A scroll area moves what it shows inside the pane that clips it.
                const auto pane = server.createChild (foreignTopLevel, { 0, 0, 520, 384 });
                parent = server.createChild (pane, { -100, 0, 752, 384 });
            }
            window->addToDesktop (0, (void*) parent);
        }
        runMessageLoopUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; });
        settledGrab();
        // A click on an empty spot gives the plug-in's window the keyboard focus, once the
        // plug-in has handled it.
        click (360, 340);
        waitForKeyboardFocus();
        if (place == Place::scrolledInANarrowerPane)
            hostField = server.createChild (foreignTopLevel, { 540, 250, 100, 28 }, true);
        else if (place == Place::underAHostField)
            hostField = server.createChild (foreignTopLevel, { 600, 250, 120, 28 }, true);
        settledGrab();
    }

    ~HostedWindow()
    {
        window.reset();
        plugin.reset();
        if (foreignTopLevel != 0)
            server.destroyWindow (foreignTopLevel);
    }

    bool isOpen() const { return window != nullptr && window->getPeer() != nullptr; }
    juce::AudioPluginInstance& instance() { return *plugin; }

    // A point of the window on the screen, where the server has the window now.
    juce::Point<int> at (int x, int y) { return server.screenPositionOf (*window->getPeer()) + juce::Point<int> (x, y); }

    // The pointer leaves the window after each click, so no hover look stays in the pictures.
    void click (int x, int y, int clicks = 1)
    {
        server.click (at (x, y), 1, clicks);
        server.moveTo ({ 1200, 1000 });
        runMessageLoopFor (50);
    }

    // The foreign top-level takes the input focus back, as its program does after a click.
    void hostTakesFocus() { server.focus (foreignTopLevel); }

    // The focus window GTK keeps in the foreign top-level takes the input focus, as GTK's answer
    // to the window manager's offer of the focus for a click does.
    void hostFocusWindowTakesFocus() { server.focus (hostFocusWindow); }

    // Key presses that reached the host's own key bindings (its focus window) since the last call.
    int keysReachingHost() { return server.keyPressesAt (hostFocusWindow); }

    // A click after which the pointer rests where it clicked, as a user's does.
    void clickAndStay (int x, int y, unsigned int button = 1)
    {
        server.click (at (x, y), button);
        server.sync();
    }

    // A click into the host's field, as a Qt 5 host answers it (seen in a trace of one): on the
    // press it asks for the input focus for its top-level window, bearing the press's time, and
    // its field gets the keys typed while the pointer rests over it. A host whose field is a
    // window of its own may give the focus to that window instead. False when the press did not
    // reach the field.
    bool clickIntoHostField (bool focusTopLevel)
    {
        server.click (server.screenPositionOf (hostField) + juce::Point<int> (50, 14));
        const auto pressed = server.lastPressAt (hostField);
        if (pressed == 0)
            return false;
        server.focus (focusTopLevel ? foreignTopLevel : hostField, pressed);
        return true;
    }

    // Key presses that reached the host's field since the last call.
    int keysReachingHostField() { return server.keyPressesAt (hostField); }

    // Whether the server sends key presses into the plug-in's own window.
    bool pluginHasKeyboardFocus() { return server.hasKeyboardFocusInside (*window->getPeer()); }

    // Returns once the plug-in has handled everything the server told its window so far (a
    // change of the focus) and whatever that made it do. A part of its window drawn over and
    // exposed shows again once the plug-in has read the exposure, which comes after that, and
    // repainted; the repaint runs from a timer, whose call may have been queued before the
    // plug-in's answer to the focus change was, but the call that repaints a second exposure
    // is queued after the first repaint, so after that answer.
    bool pluginCaughtUp()
    {
        const auto pluginWindow = server.embeddedWindowOf (*window->getPeer());
        const juce::Rectangle<int> area (560, 352, 8, 8);
        const auto before = server.grab (pluginWindow, area);
        for (int exposure = 0; exposure < 2; ++exposure)
        {
            server.drawOverAndExpose (pluginWindow, area);
            if (! runMessageLoopUntil ([&] { return vyxtest::differingShare (server.grab (pluginWindow, area), before) < 0.01; }))
                return false;
        }
        return true;
    }

    // Whether the plug-in's window (inside the foreign top-level) holds the input focus.
    bool pluginHasXFocus()
    {
        const auto focused = server.focusedWindow();
        return focused != foreignTopLevel && focused != hostFocusWindow && focused != PointerRoot && focused != 0;
    }

    void key (KeySym symbol)
    {
        server.type (symbol);
        runMessageLoopFor (20);
    }

    void keyWith (KeySym modifier, KeySym symbol)
    {
        server.typeWith (modifier, symbol);
        runMessageLoopFor (20);
    }

    void shift (KeySym symbol) { keyWith (XK_Shift_L, symbol); }

    // A destructive question takes no answer until its opening fade has ended, and on a loaded
    // machine the fade can outlast any picture of it: the key is pressed again until its answer
    // shows. Once the question has gone, the key does nothing in the window.
    bool keyUntil (KeySym symbol, const std::function<bool()>& answered)
    {
        return runMessageLoopUntil ([&] {
            waitForKeyboardFocus();
            key (symbol);
            return runMessageLoopUntil (answered, 3000);
        });
    }

    // Keys reach the plug-in only once the server sends them into its window: a dialog that
    // has just opened may still be taking the focus there.
    bool waitForKeyboardFocus()
    {
        return runMessageLoopUntil ([this] { return server.hasKeyboardFocusInside (*window->getPeer()); });
    }

    // Lower-case letters and spaces, key by key.
    void type (const juce::String& text)
    {
        for (auto c : text)
            key (c == ' ' ? (KeySym) XK_space : (KeySym) (XK_a + (c - 'a')));
    }

    void wheelDown (int x, int y, int notches)
    {
        server.wheel (at (x, y), notches);
        runMessageLoopFor (50);
    }

    // What the screen shows of the window; inside a foreign top-level, the whole top-level, host's
    // windows included (the server reads no part of a window that a parent clips away).
    juce::Image grab()
    {
        return foreignTopLevel != 0 ? server.grab (foreignTopLevel, { 752, 384 }) : server.grab (*window->getPeer(), 752, 384);
    }

    // The picture once every fade has ended: two grabs 100 ms apart show the same.
    juce::Image settledGrab()
    {
        auto previous = grab();
        juce::Image current;
        runMessageLoopUntil ([&] {
            runMessageLoopFor (100);
            current = grab();
            const bool still = vyxtest::differingShare (current, previous) < 0.001;
            previous = current;
            return still;
        });
        return current;
    }

    // Waits until the window shows a change from the picture and every fade has ended: the
    // plug-in handles input on its own time, so a fixed wait could end before it did.
    bool settlesAfterChangeFrom (const juce::Image& before)
    {
        const bool changed = runMessageLoopUntil ([&] { return vyxtest::differingShare (grab(), before) > 0.002; });
        settledGrab();
        return changed;
    }

    // A click that changes what the window shows (opens or closes a panel, a browser, a dialog).
    bool clickThenSettle (int x, int y)
    {
        const auto before = settledGrab();
        click (x, y);
        return settlesAfterChangeFrom (before);
    }

    // The plug-in's own state, as the host stores it.
    std::unique_ptr<juce::XmlElement> state() { return vyxtest::hostedPluginState (*plugin); }

    juce::String livePresetName()
    {
        auto root = state();
        if (root == nullptr || root->getChildByName ("UI") == nullptr)
            return {};
        return root->getChildByName ("UI")->getStringAttribute (root->getBoolAttribute ("isStateA") ? "presetAPath" : "presetBPath");
    }

private:
    vyxtest::XServer server;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
    Window foreignTopLevel = 0;
    Window hostFocusWindow = 0;
    Window hostField = 0;
};

// What the host hears of one parameter: complete gestures and value changes.
struct HostedParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit HostedParameterWatch (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~HostedParameterWatch() override { parameter->removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    juce::AudioProcessorParameter* parameter;
    int changes = 0, begun = 0, ended = 0;
};

using vyxtest::differingShare;

TEST (EditorHostedFlows, StepSwitchCopyBypassLimiterAndShortcutsThroughTheHostedWindow)
{
    HostedWindow host;
    ASSERT_TRUE (host.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();

    const auto entries = scanPresetEntries (vyxtest::presetsRoot(), {});
    ASSERT_GE (entries.size(), 19u);
    const auto indexOf = [&entries] (const juce::String& path) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path)
                return (int) i;
        return -1;
    };
    const auto reaches = [&host] (const juce::String& name) {
        return runMessageLoopUntil ([&] { return host.livePresetName() == name; });
    };

    // Shift+Right from the default preset, three times: a picture of each preset the window shows.
    int index = indexOf (host.livePresetName());
    ASSERT_GE (index, 0);
    for (int i = 0; i < 3; ++i)
    {
        index = (index + 1) % (int) entries.size();
        host.shift (XK_Right);
        ASSERT_TRUE (reaches (entries[(size_t) index].path)) << "Shift+Right did not load " << entries[(size_t) index].path;
        host.settledGrab(); // the display's flash
        vyxtest::saveScreenshot (host.grab(), "editor-preset-" + juce::String (i + 1));
    }

    // Shift+Left down to the first preset, then once more: the last; Shift+Right: the first again.
    while (index > 0)
    {
        host.shift (XK_Left);
        ASSERT_TRUE (reaches (entries[(size_t) --index].path));
    }
    host.shift (XK_Left);
    EXPECT_TRUE (reaches (entries.back().path)) << "Shift+Left at the first preset did not wrap to the last";
    host.shift (XK_Right);
    EXPECT_TRUE (reaches (entries.front().path)) << "Shift+Right at the last preset did not wrap to the first";
    // No Shift: no step. Keys are handled in order, so once the A that follows has switched
    // slots, the Right before it has been handled too, and slot A still holds the first preset.
    host.key (XK_Right);

    // A switches to slot B, C copies it into A.
    host.key (XK_a);
    ASSERT_TRUE (runMessageLoopUntil ([&] { auto s = host.state(); return s != nullptr && ! s->getBoolAttribute ("isStateA"); }));
    EXPECT_EQ (host.state()->getChildByName ("UI")->getStringAttribute ("presetAPath"), entries.front().path)
        << "Right without Shift stepped the preset";
    const auto slotBIndex = indexOf (host.livePresetName());
    ASSERT_GE (slotBIndex, 0);
    const auto slotBPreset = entries[(size_t) (slotBIndex + 1) % entries.size()].path;
    host.shift (XK_Right);
    EXPECT_TRUE (reaches (slotBPreset)) << "Shift+Right in slot B did not step to " << slotBPreset;
    host.key (XK_c);
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        auto s = host.state();
        return s != nullptr && s->getChildByName ("UI")->getStringAttribute ("presetAPath") == host.livePresetName();
    }));

    // B and a click on BYP: one complete gesture each.
    HostedParameterWatch bypass (vyxtest::findHostedParameter (host.instance(), "Bypass"));
    host.key (XK_b);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bypass.parameter->getValue() > 0.5f; }));
    host.click (752 - 98 + 25, 32);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bypass.parameter->getValue() < 0.5f; }));
    EXPECT_EQ (bypass.begun, 2);
    EXPECT_EQ (bypass.ended, 2);

    // The limiter mode: "+" opens the panel; each click one gesture, SAFE, AGGRO, OFF, SAFE.
    HostedParameterWatch limiter (vyxtest::findHostedParameter (host.instance(), "Limiter Mode"));
    ASSERT_TRUE (host.clickThenSettle (625, 32)) << "the + did not open the panel";
    auto* mode = limiter.parameter;
    const auto modeIs = [mode] (int n) { return juce::roundToInt (mode->getValue() * 2.0f) == n; };
    ASSERT_TRUE (modeIs (1));
    for (int n : { 2, 0, 1 })
    {
        host.click (504 + 56 + 64, 72 + 24 + 16);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return modeIs (n); })) << "limiter mode " << n;
    }
    EXPECT_EQ (limiter.begun, 3);
    EXPECT_EQ (limiter.ended, 3);
    EXPECT_TRUE (host.clickThenSettle (625, 32)) << "the + did not close the panel";

    // SHORTCUTS off in the info panel: letters do nothing, g still opens the hidden panel.
    ASSERT_TRUE (host.clickThenSettle (96, 32)) << "the info panel did not open";
    host.click (8 + 56 + 64, 72 + 232 + 16);
    ASSERT_TRUE (runMessageLoopUntil ([&] { auto s = host.state(); return s != nullptr && ! s->getBoolAttribute ("uiShortcutsEnabled"); }));
    ASSERT_TRUE (host.clickThenSettle (360, 340)) << "the info panel did not close";
    const auto before = host.settledGrab();
    const auto wasA = host.state()->getBoolAttribute ("isStateA");
    const auto name = host.livePresetName();
    host.key (XK_a);
    host.key (XK_b);
    host.shift (XK_Right);
    host.key (XK_g); // handled after the keys before it: once the panel shows, they have been too
    EXPECT_TRUE (runMessageLoopUntil ([&] { return differingShare (host.grab(), before) > 0.05; }));
    EXPECT_EQ (host.state()->getBoolAttribute ("isStateA"), wasA);
    EXPECT_EQ (host.livePresetName(), name);
    EXPECT_LT (bypass.parameter->getValue(), 0.5f);
    host.key (XK_g);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return differingShare (host.grab(), before) < 0.01; }));

    // On again: g still works, and so does a.
    ASSERT_TRUE (host.clickThenSettle (96, 32)) << "the info panel did not open again";
    host.click (8 + 56 + 64, 72 + 232 + 16);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.state()->getBoolAttribute ("uiShortcutsEnabled"); }));
    ASSERT_TRUE (host.clickThenSettle (360, 340)) << "the info panel did not close again";
    host.key (XK_g);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return differingShare (host.grab(), before) > 0.05; }));
    host.key (XK_a);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return host.state()->getBoolAttribute ("isStateA") != wasA; }));
}

// A parameter's value as a preset file stores it; NaN where the file does not hold it.
double storedValue (const juce::File& preset, const juce::String& id)
{
    if (const auto root = juce::parseXML (preset))
        for (auto* parameter : root->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == id)
                return parameter->getDoubleAttribute ("value");
    return std::numeric_limits<double>::quiet_NaN();
}

// The preset browser's rows under the top bar: a margin, then rows of 28 pixels.
int browserRowY (int visibleRow)
{
    return 55 + 4 + visibleRow * 28 + 14;
}

TEST (EditorHostedFlows, LoadSaveOverwriteAndDeleteFromTheBrowserOfTheHostedWindow)
{
    HostedWindow host;
    ASSERT_TRUE (host.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
    const auto entries = scanPresetEntries (vyxtest::presetsRoot(), {});
    ASSERT_GE (entries.size(), 19u);
    const auto mine = vyxtest::presetsRoot().getChildFile ("User/mine.mor");
    const auto waitFor = [] (const std::function<bool()>& condition) { return runMessageLoopUntil (condition); };

    // A factory preset chosen in the browser: the header row, then the presets in list order.
    ASSERT_TRUE (host.clickThenSettle (344, 32)) << "the browser did not open";
    vyxtest::saveScreenshot (host.grab(), "editor-flow-browser");
    host.click (344, browserRowY (1 + 5));
    ASSERT_TRUE (waitFor ([&] { return host.livePresetName() == entries[5].path; })) << "the browser did not load " << entries[5].path;
    vyxtest::saveScreenshot (host.settledGrab(), "editor-flow-loaded-from-browser");

    // Save: the last rows of the scrolled browser are "Save Preset" and "Delete Current Preset".
    juce::Image scrolledToEnd;
    const juce::Rectangle<int> saveRow (172, browserRowY (8) - 14, 344, 28);
    const auto openBrowserRow = [&] (int rowFromEnd) {
        // A closing dialog takes every click until its fade has ended: clickThenSettle waits
        // for that first.
        if (! host.clickThenSettle (344, 32))
            return false;
        // The browser opens at the current preset, which may already be at the end of the list;
        // the end, once seen, is recognised by its "Save Preset" row (the row below it looks
        // different for a user preset).
        const auto unscrolled = host.grab();
        host.wheelDown (344, 200, 20);
        const bool atEnd = runMessageLoopUntil ([&] {
            const auto now = host.grab();
            return scrolledToEnd.isValid() ? differingShare (now, scrolledToEnd, saveRow) < 0.01
                                           : differingShare (now, unscrolled) > 0.002;
        });
        const auto settled = host.settledGrab();
        if (! scrolledToEnd.isValid())
            scrolledToEnd = settled;
        return atEnd && host.clickThenSettle (344, browserRowY (9 - rowFromEnd));
    };
    ASSERT_TRUE (openBrowserRow (1)) << "the save row did not open its dialog";
    vyxtest::saveScreenshot (host.grab(), "editor-flow-save-dialog");
    ASSERT_TRUE (host.waitForKeyboardFocus());
    host.keyWith (XK_Control_L, XK_a);
    host.type ("mine");
    host.key (XK_Return);
    ASSERT_TRUE (waitFor ([&] { return mine.existsAsFile(); })) << "the save row did not save User/mine";
    EXPECT_TRUE (waitFor ([&] { return host.livePresetName() == "User/mine"; }));
    const auto firstSave = mine.loadFileAsString();

    // Overwrite: an edit, the same name, the question, Return.
    auto* tube = vyxtest::findHostedParameter (host.instance(), "TUBE");
    ASSERT_NE (tube, nullptr);
    const auto edited = tube->getValue() > 0.5f ? 0.1f : 0.9f;
    tube->setValueNotifyingHost (edited);
    ASSERT_TRUE (openBrowserRow (1)) << "the save row did not open its dialog again";
    ASSERT_TRUE (host.waitForKeyboardFocus());
    host.keyWith (XK_Control_L, XK_a);
    host.type ("mine");
    const auto named = host.settledGrab();
    // Return in the name field always answers: pressed twice, the second could confirm the question.
    host.key (XK_Return);
    ASSERT_TRUE (host.settlesAfterChangeFrom (named)) << "no overwrite question";
    vyxtest::saveScreenshot (host.grab(), "editor-flow-overwrite-dialog");
    EXPECT_EQ (mine.loadFileAsString(), firstSave) << "written before the overwrite was confirmed";
    EXPECT_TRUE (host.keyUntil (XK_Return, [&] { return mine.loadFileAsString() != firstSave; })) << "the overwrite wrote nothing";
    EXPECT_NEAR (storedValue (mine, "tubeMix"), edited * 100.0f, 0.01) << "the overwrite did not store the edit";

    // Delete: the question, Return, the file gone and the slot on the default preset.
    ASSERT_TRUE (openBrowserRow (0)) << "the delete row did not open its question";
    vyxtest::saveScreenshot (host.grab(), "editor-flow-delete-dialog");
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (host.keyUntil (XK_Return, [&] { return ! mine.exists(); })) << "the delete row did not delete User/mine";
    EXPECT_TRUE (waitFor ([&] { return host.livePresetName() == "Factory/Default"; }));
    host.settledGrab();
}
// Ardour keeps the X input focus on its own top-level window: each click in the plug-in moves
// it into the plug-in's window and Ardour takes it back. JUCE's window peer sees its window lose
// and regain the focus, and on regaining it hands the keyboard focus to whatever component had it
// when the window lost it, behind the back of a text field that took it in between.
TEST (EditorHostedFlows, TypingIntoOpenFieldsUnderAHostThatTakesBackTheXFocus)
{
    HostedWindow host (HostedWindow::Place::insideForeignTopLevel);
    ASSERT_TRUE (host.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
    const auto waitFor = [] (const std::function<bool()>& condition) { return runMessageLoopUntil (condition); };
    // Where the browser opens, under the preset display; the knob's value text lies outside it.
    const juce::Rectangle<int> browserArea (200, 60, 300, 250);
    const auto browserAreaChangesFrom = [&] (const juce::Image& before) {
        const bool changed = waitFor ([&] { return differingShare (host.grab(), before, browserArea) > 0.05; });
        host.settledGrab();
        return changed;
    };
    auto* tube = vyxtest::findHostedParameter (host.instance(), "TUBE");
    ASSERT_NE (tube, nullptr);
    ASSERT_LT (tube->getValue(), 0.01f);
    HostedParameterWatch bypass (vyxtest::findHostedParameter (host.instance(), "Bypass"));
    HostedParameterWatch trafo (vyxtest::findHostedParameter (host.instance(), "TRAFO"));
    const auto wasA = host.state()->getBoolAttribute ("isStateA");

    // A click on TUBE leaves JUCE's focus on the editor's first focusable button; the plug-in has
    // handled it (and its window's gain of the X focus) once the knob shows its value.
    const juce::Rectangle<int> knob (48, 144, 128, 128);
    host.hostTakesFocus();
    const auto idle = host.grab();
    host.click (112, 208);
    ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus() && differingShare (host.grab(), idle, knob) > 0.01; }));

    // The host takes the focus back; the double-click opens the field, and the plug-in's window
    // regains the X focus only after the field has taken JUCE's.
    host.hostTakesFocus();
    host.click (112, 208, 2);
    ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus(); }));

    // The letter B is text in the field, not the bypass shortcut; Return sets what is left.
    for (auto key : { XK_7, XK_5, XK_b })
        host.key (key);
    vyxtest::saveScreenshot (host.grab(), "editor-foreign-host-knob-field");
    host.key (XK_BackSpace);
    host.key (XK_Return);
    EXPECT_TRUE (waitFor ([&] { return std::abs (tube->getValue() - 0.75f) < 1.0e-4f; })) << "the typed value never arrived";
    EXPECT_EQ (bypass.changes, 0) << "a letter typed into the knob's field toggled bypass";

    // The name field of the save dialog, with the host taking the focus back around each click.
    const auto gesturesBefore = bypass.begun + trafo.begun;
    const auto closed = host.settledGrab();
    host.hostTakesFocus();
    host.click (344, 32);
    ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus(); }));
    ASSERT_TRUE (browserAreaChangesFrom (closed)) << "the browser did not open";
    const auto unscrolled = host.grab();
    host.wheelDown (344, 200, 20);
    ASSERT_TRUE (browserAreaChangesFrom (unscrolled)) << "the browser did not scroll";
    const auto scrolled = host.grab();
    host.hostTakesFocus();
    host.click (344, browserRowY (9 - 1));
    ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus(); }));
    ASSERT_TRUE (browserAreaChangesFrom (scrolled)) << "the save row did not open its dialog";
    ASSERT_TRUE (host.waitForKeyboardFocus());
    host.keyWith (XK_Control_L, XK_a);
    host.type ("bam cip");
    host.key (XK_Return);
    const auto saved = vyxtest::presetsRoot().getChildFile ("User/bam cip.mor");
    EXPECT_TRUE (waitFor ([&] { return saved.existsAsFile(); })) << "the typed name never reached the name field";
    // Saving announces every parameter to the host again, unchanged; a shortcut would have
    // flipped one inside a gesture.
    EXPECT_EQ (bypass.begun + trafo.begun, gesturesBefore) << "a letter typed into the name field ran a shortcut";
    EXPECT_LT (bypass.parameter->getValue(), 0.5f);
    EXPECT_GT (trafo.parameter->getValue(), 0.5f);
    EXPECT_EQ (host.state()->getBoolAttribute ("isStateA"), wasA);
    host.settledGrab();
}

// What Ardour 7 under a window manager was seen doing when keys typed into an open browser or
// A/B menu ran Ardour's own shortcuts ("a" started its transport): the window manager gives the
// host's top-level the focus for each click and offers it the focus; the plug-in's window takes
// the focus on the press and the browser or menu opens on the release; then GTK's answer to the
// offer, a focus request for its top-level's focus window bearing the click's time, is carried
// out by the server because it is not older than the plug-in's own request. Keys go to that
// focus window from then on, and Ardour gives them to its own bindings.
TEST (EditorHostedFlows, KeysReachAnOpenMenuAfterAGtkHostTookTheFocusForTheClickThatOpenedIt)
{
    HostedWindow host (HostedWindow::Place::insideForeignTopLevel);
    ASSERT_TRUE (host.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
    const auto waitFor = [] (const std::function<bool()>& condition) { return runMessageLoopUntil (condition); };
    // The plug-in's window takes the focus back at once or not at all.
    const auto waitBriefly = [] (const std::function<bool()>& condition) { return runMessageLoopUntil (condition, 3000); };

    struct Opener
    {
        const char* what;
        int x, y;
        unsigned int button;
    };
    // The preset display with the left button, the slot buttons with the right one.
    const Opener openers[] = { { "the browser", 344, 32, 1 }, { "the A menu", 545, 32, 3 }, { "the B menu", 579, 32, 3 } };
    struct Key
    {
        const char* name;
        KeySym symbol;
    };
    const Key keys[] = { { "Escape", XK_Escape }, { "p", XK_p }, { "a", XK_a } };

    for (const auto& opener : openers)
        for (const auto& key : keys)
        {
            SCOPED_TRACE (juce::String (key.name) + " with " + opener.what + " open");
            const auto closed = host.settledGrab();
            const auto wasA = host.state()->getBoolAttribute ("isStateA");

            host.hostTakesFocus();
            host.clickAndStay (opener.x, opener.y, opener.button);
            ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus(); }));
            ASSERT_TRUE (host.settlesAfterChangeFrom (closed)) << opener.what << " did not open";
            const auto open = host.settledGrab();
            ASSERT_TRUE (host.waitForKeyboardFocus());

            host.hostFocusWindowTakesFocus();
            EXPECT_TRUE (waitBriefly ([&] { return host.pluginHasXFocus(); })) << "the plug-in's window left the focus to the host";
            host.key (key.symbol);
            EXPECT_TRUE (host.settlesAfterChangeFrom (open)) << "the key did nothing in the plug-in";
            EXPECT_EQ (host.keysReachingHost(), 0) << "the key reached the host's own bindings";
            EXPECT_EQ (host.state()->getBoolAttribute ("isStateA"), key.symbol == XK_a ? ! wasA : wasA);

            // A click on the empty panel closes whatever the key left open.
            host.click (700, 350);
            host.settledGrab();
        }
}

// A host's field that lies inside the rectangle of the plug-in's window but over a part of it
// that does not show: the pane holding the window clips it there, or the field is stacked over
// it. A click into the field is the host's, and so are the keys typed then, though the browser
// or A/B menu is open; the focus the host took for the click that opened it is still taken back.
void expectKeysReachTheHostFieldClickedOverTheWindow (HostedWindow::Place place)
{
    HostedWindow host (place);
    ASSERT_TRUE (host.isOpen()) << "could not open " << vyxtest::builtVst3Bundle().getFullPathName();
    const auto waitFor = [] (const std::function<bool()>& condition) { return runMessageLoopUntil (condition); };

    struct Opener
    {
        const char* what;
        int x, y;
        unsigned int button;
    };
    const Opener openers[] = { { "the browser", 344, 32, 1 }, { "the A menu", 545, 32, 3 }, { "the B menu", 579, 32, 3 } };
    struct FocusTaker
    {
        const char* what;
        bool topLevel;
    };
    const FocusTaker takers[] = { { "its top-level window", true }, { "the field's window", false } };

    for (const auto& opener : openers)
        for (const auto& taker : takers)
        {
            SCOPED_TRACE (juce::String (opener.what) + " open, the host focusing " + taker.what);
            const auto closed = host.settledGrab();
            const auto wasA = host.state()->getBoolAttribute ("isStateA");

            host.hostTakesFocus();
            host.clickAndStay (opener.x, opener.y, opener.button);
            ASSERT_TRUE (waitFor ([&] { return host.pluginHasXFocus(); }));
            ASSERT_TRUE (host.settlesAfterChangeFrom (closed)) << opener.what << " did not open";
            ASSERT_TRUE (host.waitForKeyboardFocus());

            // A GTK host takes the focus for the click that opened it, the pointer still over it.
            host.hostFocusWindowTakesFocus();
            EXPECT_TRUE (waitFor ([&] { return host.pluginHasKeyboardFocus(); })) << "the plug-in's window left the focus to the host";

            ASSERT_TRUE (host.clickIntoHostField (taker.topLevel)) << "the click did not reach the host's field";
            ASSERT_TRUE (host.pluginCaughtUp());
            EXPECT_FALSE (host.pluginHasKeyboardFocus()) << "the plug-in's window took the focus from the host's field";
            host.key (XK_a);
            EXPECT_EQ (host.keysReachingHostField(), 1) << "the key did not reach the host's field";
            EXPECT_EQ (host.state()->getBoolAttribute ("isStateA"), wasA) << "the key switched the slot";

            // A click on the empty panel, where the pane shows it, closes what is open.
            host.click (600, 360);
            host.settledGrab();
        }
}

TEST (EditorHostedFlows, KeysReachAHostFieldClickedWhereANarrowerPaneClipsTheWindowWithAMenuOpen)
{
    expectKeysReachTheHostFieldClickedOverTheWindow (HostedWindow::Place::scrolledInANarrowerPane);
}

TEST (EditorHostedFlows, KeysReachAHostFieldStackedOverTheWindowWithAMenuOpen)
{
    expectKeysReachTheHostFieldClickedOverTheWindow (HostedWindow::Place::underAHostField);
}
} // namespace
