#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/EditorInternals.h"
#include "support/EditorLayout.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/XServer.h"

#include <X11/keysym.h>

namespace
{
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;
using vyxtest::differingShare;

// The plug-in window as a host shows it: the built bundle loaded through JUCE's VST3 hosting,
// its editor put on the Xvfb desktop, pictures read back from the X server.
TEST (EditorScreenshot, TheHostedWindowWithEachPanel)
{
    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());

    auto plugin = vyxtest::loadBuiltVst3();
    ASSERT_NE (plugin, nullptr) << "could not load " << vyxtest::builtVst3Bundle().getFullPathName();
    std::unique_ptr<juce::AudioProcessorEditor> hostWindow (plugin->createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);
    ASSERT_EQ (hostWindow->getWidth(), 752);
    ASSERT_EQ (hostWindow->getHeight(), 384);

    // The same window built in this process: its component tree is open to inspection, and the
    // hosted window must show exactly what it paints.
    CindervaleVYXAudioProcessor localProcessor;
    auto localEditor = vyxtest::openEditor (localProcessor);
    EXPECT_EQ (vyxtest::layoutMismatches (*localEditor).joinIntoString ("\n"), "");
    const auto localPicture = localEditor->createComponentSnapshot (localEditor->getLocalBounds());

    {
        // On the desktop as a host puts it; the window is deleted while still there, so the
        // plug-in takes its own window down before the host's goes.
        hostWindow->setVisible (true);
        hostWindow->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        hostWindow->toFront (true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hostWindow->isShowing() && hostWindow->getPeer() != nullptr; }));
        auto* peer = hostWindow->getPeer();
        const auto origin = peer->getBounds().getPosition();
        const auto at = [origin] (int x, int y) { return origin + juce::Point<int> (x, y); };
        const juce::Point<int> away (1200, 1000); // off the window: no hover look in the pictures

        server.moveTo (away);
        juce::Image picture;
        const bool painted = runMessageLoopUntil ([&] {
            picture = server.grab (*peer, 752, 384);
            return differingShare (picture, localPicture) < 0.01;
        });
        vyxtest::saveScreenshot (picture, "editor");
        EXPECT_TRUE (painted) << "the hosted window differs from the window built here in "
                              << differingShare (picture, localPicture) * 100.0 << " % of its pixels";

        // Waits until the window shows what the condition looks for (the plug-in handles its input
        // on its own time), lets the fades finish and keeps the picture.
        const auto grabWhen = [&] (const std::function<bool (const juce::Image&)>& condition) {
            server.moveTo (away);
            juce::Image shot;
            const bool reached = runMessageLoopUntil ([&] {
                shot = server.grab (*peer, 752, 384);
                return condition (shot);
            });
            runMessageLoopFor (500);
            return reached ? server.grab (*peer, 752, 384) : juce::Image();
        };
        const auto differsFrom = [] (const juce::Image& reference, double share) {
            return [&reference, share] (const juce::Image& shot) { return differingShare (shot, reference) > share; };
        };
        const auto backToStart = [&] (const juce::Image& shot) { return differingShare (shot, picture) < 0.01; };

        // The info panel: a click on the logo; a click elsewhere closes it again.
        server.click (at (96, 32));
        const auto info = grabWhen (differsFrom (picture, 0.1));
        ASSERT_TRUE (info.isValid()) << "the info panel did not open";
        vyxtest::saveScreenshot (info, "editor-info-panel");
        server.click (at (360, 340));
        ASSERT_TRUE (grabWhen (backToStart).isValid()) << "the info panel did not close";

        // The advanced panel: the "+" button, clicked again to close it.
        server.click (at (625, 32));
        const auto advanced = grabWhen (differsFrom (picture, 0.1));
        ASSERT_TRUE (advanced.isValid()) << "the advanced panel did not open";
        vyxtest::saveScreenshot (advanced, "editor-advanced-panel");
        server.click (at (625, 32));
        ASSERT_TRUE (grabWhen (backToStart).isValid()) << "the advanced panel did not close";

        // The hidden panel: the g key, once the window has the keyboard focus.
        server.click (at (360, 340));
        runMessageLoopFor (200);
        server.type (XK_g);
        const auto hidden = grabWhen (differsFrom (picture, 0.1));
        ASSERT_TRUE (hidden.isValid()) << "the hidden panel did not open";
        vyxtest::saveScreenshot (hidden, "editor-hidden-panel");
        EXPECT_GT (differingShare (hidden, advanced), 0.01);
    }

    hostWindow.reset();
    plugin.reset();
}
} // namespace
