#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/EditorInternals.h"
#include "support/EditorLayout.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <functional>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
using vyxtest::runMessageLoopFor;
using vyxtest::runMessageLoopUntil;

// The test's own connection to the X server: it reads back what the server shows and sends
// input through the XTest extension, as a user's mouse and keyboard would arrive.
class XServer
{
public:
    XServer() : display (XOpenDisplay (nullptr)) {}
    ~XServer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The window's pixels as the server composes them, child windows (the plug-in's own) included.
    juce::Image grab (juce::ComponentPeer& peer, int width, int height)
    {
        XSync (display, False);
        const auto window = (Window) (juce::pointer_sized_int) peer.getNativeHandle();
        auto* xImage = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (xImage == nullptr)
            return {};
        juce::Image image (juce::Image::RGB, width, height, false);
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto p = XGetPixel (xImage, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                               (juce::uint8) (p & 0xff)));
                }
        }
        XDestroyImage (xImage);
        return image;
    }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
    }

    void click (juce::Point<int> screen)
    {
        moveTo (screen);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    void type (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }

private:
    Display* display;
};

// Share of pixels whose colour differs by more than a small tolerance.
double differingShare (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8
                || std::abs (p.getBlue() - q.getBlue()) > 8)
                ++differing;
        }
    return differing / (double) (a.getWidth() * a.getHeight());
}

// The plug-in window as a host shows it: the built bundle loaded through JUCE's VST3 hosting,
// its editor put on the Xvfb desktop, pictures read back from the X server.
TEST (EditorScreenshot, TheHostedWindowWithEachPanel)
{
    XServer server;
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
        }, 30000);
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
            }, 30000);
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
