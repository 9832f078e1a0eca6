#include <gtest/gtest.h>

#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/EditorInternals.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Screenshots.h"
// After gtest: X11 defines macros (None) that clash with its names.
#include "support/XServer.h"

#include <X11/keysym.h>

namespace
{
using vyxtest::differingShare;
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;

// The preset browser and the A/B state menu as a host shows them: the built bundle loaded
// through JUCE's VST3 hosting, its window on the Xvfb desktop, opened by real clicks and read
// back from the X server.
TEST (EditorScreenshot, ThePresetBrowserAndTheStateMenu)
{
    for (const auto* name : { "User/Warm Bus.mor", "User/Vocal Glue.mor" })
        vyxtest::writeText (vyxtest::presetsRoot().getChildFile (name), "<x/>");

    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());

    auto plugin = vyxtest::loadBuiltVst3();
    ASSERT_NE (plugin, nullptr) << "could not load " << vyxtest::builtVst3Bundle().getFullPathName();
    std::unique_ptr<juce::AudioProcessorEditor> hostWindow (plugin->createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);

    // Where the buttons are, from the same window built here.
    CindervaleVYXAudioProcessor localProcessor;
    auto localEditor = vyxtest::openEditor (localProcessor);
    const auto presetDisplay = EditorInternals::presetDisplay (*localEditor).getBounds().getCentre();
    const auto slotA = EditorInternals::slotButton (*localEditor, 0).getBounds();
    const auto localPicture = localEditor->createComponentSnapshot (localEditor->getLocalBounds());
    localEditor.reset();

    {
        hostWindow->setVisible (true);
        hostWindow->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        hostWindow->toFront (true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hostWindow->isShowing() && hostWindow->getPeer() != nullptr; }));
        auto* peer = hostWindow->getPeer();
        const auto origin = peer->getBounds().getPosition();
        const juce::Point<int> away (1200, 1000);

        server.moveTo (away);
        juce::Image start;
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            start = server.grab (*peer, 752, 384);
            return differingShare (start, localPicture) < 0.01;
        })) << "the hosted window never showed its start picture";

        // Waits until the area differs from the start picture, lets the fade-in end and keeps the picture.
        const auto grabWhenOpen = [&] (juce::Rectangle<int> area) {
            juce::Image shot;
            const bool opened = runMessageLoopUntil ([&] {
                shot = server.grab (*peer, 752, 384);
                return differingShare (shot, start, area) > 0.3;
            });
            runMessageLoopFor (600);
            return opened ? server.grab (*peer, 752, 384) : juce::Image();
        };
        const auto backToStart = [&] {
            return runMessageLoopUntil ([&] { return differingShare (server.grab (*peer, 752, 384), start) < 0.01; });
        };

        // The browser: a click on the preset display; it hangs under the top bar.
        server.click (origin + presetDisplay);
        server.moveTo (away);
        const auto browser = grabWhenOpen ({ 172, 60, 344, 270 });
        ASSERT_TRUE (browser.isValid()) << "the preset browser did not open";
        vyxtest::saveScreenshot (browser, "editor-preset-browser");

        // Scrolled to its end by the wheel: the user presets and the action rows.
        server.wheel (origin + juce::Point<int> (344, 200), 12);
        server.moveTo (away);
        juce::Image scrolled;
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            scrolled = server.grab (*peer, 752, 384);
            return differingShare (scrolled, browser, { 172, 60, 344, 270 }) > 0.05;
        })) << "the browser did not scroll";
        runMessageLoopFor (600);
        vyxtest::saveScreenshot (server.grab (*peer, 752, 384), "editor-preset-browser-user");
        server.type (XK_Escape);
        ASSERT_TRUE (backToStart()) << "the preset browser did not close";

        // The state menu: a right-click on A.
        server.click (origin + slotA.getCentre(), 3);
        server.moveTo (away);
        const auto menu = grabWhenOpen (slotA.translated (0, -12).withSizeKeepingCentre (160, 128)
                                            .constrainedWithin ({ 0, 0, 752, 384 }));
        ASSERT_TRUE (menu.isValid()) << "the state menu did not open";
        vyxtest::saveScreenshot (menu, "editor-state-menu");
        server.type (XK_Escape);
        ASSERT_TRUE (backToStart()) << "the state menu did not close";
    }

    hostWindow.reset();
    plugin.reset();
}
} // namespace
