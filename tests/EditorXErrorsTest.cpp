#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/JuceXConnection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/Xproto.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// An X error as a host's handler is told of it. GTK's handler ends the process on an error it
// did not expect; these keep a record instead.
struct ReportedError
{
    Display* display;
    int request;
};

std::mutex reportedMutex;
std::vector<ReportedError> reported;

int recordHostError (Display* display, XErrorEvent* error)
{
    const std::lock_guard<std::mutex> lock (reportedMutex);
    reported.push_back ({ display, (int) error->request_code });
    return 0;
}

// Another handler of the host's, put in place while an editor is open.
int recordLaterHostError (Display* display, XErrorEvent* error)
{
    return recordHostError (display, error);
}

using vyxtest::juceDisplay;

int queryTreeErrorsReportedOn (Display* display)
{
    const std::lock_guard<std::mutex> lock (reportedMutex);
    return (int) std::count_if (reported.begin(), reported.end(), [display] (const ReportedError& error) {
        return error.display == display && error.request == X_QueryTree;
    });
}

// A window of the host's that the host has destroyed.
Window goneWindow (vyxtest::XServer& server)
{
    const auto window = server.createTopLevel (10, 10);
    server.destroyWindow (window);
    return window;
}

// The parents of a window that no longer exists, asked for on a connection of the host's. The
// error is in by the time this returns.
void queryParentsOnHostConnection (vyxtest::XServer& server, Window gone)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (server.connection(), gone, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
    server.sync();
}

XErrorHandler installedHandler()
{
    const auto current = XSetErrorHandler (recordHostError);
    XSetErrorHandler (current);
    return current;
}

struct OpenEditor
{
    CindervaleVYXAudioProcessor processor;
    std::unique_ptr<CindervaleVYXAudioProcessorEditor> editor = vyxtest::openEditor (processor);
};

// The process as a host has it: the host's X error handler installed before any editor opens.
class EditorXErrors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isOpen());
        ASSERT_NE (juceDisplay(), nullptr);
        {
            const std::lock_guard<std::mutex> lock (reportedMutex);
            reported.clear();
        }
        beforeTheHost = XSetErrorHandler (recordHostError);
    }

    void TearDown() override
    {
        editors.clear();
        XSetErrorHandler (beforeTheHost);
    }

    void open (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            editors.push_back (std::make_unique<OpenEditor>());
            ASSERT_NE (editors.back()->editor, nullptr);
        }
    }

    void close (int count)
    {
        for (int i = 0; i < count; ++i)
            editors.erase (editors.begin());
    }

    vyxtest::XServer server;
    std::vector<std::unique_ptr<OpenEditor>> editors;
    XErrorHandler beforeTheHost = nullptr;
};

enum class Installed
{
    vyxHandler,
    hostHandler,
    laterHostHandler
};

struct HandlerCase
{
    const char* name;
    int editorsOpened;
    bool hostReplacesTheHandler;
    int editorsClosed;
    bool juceErrorsReachTheHost;
    Installed installed;
};

const HandlerCase handlerCases[] = {
    { "OneEditorOpen", 1, false, 0, false, Installed::vyxHandler },
    { "OneOfTwoEditorsClosed", 2, false, 1, false, Installed::vyxHandler },
    { "BothEditorsClosed", 2, false, 2, true, Installed::hostHandler },
    { "HostReplacedTheHandlerThenTheEditorClosed", 1, true, 1, true, Installed::laterHostHandler },
};

void PrintTo (const HandlerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ErrorHandlerOfTheProcess : public EditorXErrors,
                            public ::testing::WithParamInterface<HandlerCase>
{
};

TEST_P (ErrorHandlerOfTheProcess, KeepsJucesConnectionErrorsFromTheHostWhileAnEditorIsOpen)
{
    const auto& c = GetParam();
    open (c.editorsOpened);
    if (c.hostReplacesTheHandler)
        XSetErrorHandler (recordLaterHostError);
    close (c.editorsClosed);
    // What JUCE's connection still had to report from the editors' own requests is in first.
    vyxtest::roundTripOnJuceConnection();

    // As JUCE's focus check asks when the host has just destroyed the window that held the focus.
    ASSERT_FALSE (vyxtest::queryParentsOnJuceConnection (goneWindow (server)));
    EXPECT_EQ (queryTreeErrorsReportedOn (juceDisplay()), c.juceErrorsReachTheHost ? 1 : 0);

    // The host's own connection: its errors are the host's, whatever is open.
    queryParentsOnHostConnection (server, goneWindow (server));
    EXPECT_EQ (queryTreeErrorsReportedOn (server.connection()), 1);

    const auto handler = installedHandler();
    switch (c.installed)
    {
        case Installed::vyxHandler:
            EXPECT_NE (handler, recordHostError);
            EXPECT_NE (handler, recordLaterHostError);
            break;
        case Installed::hostHandler:
            EXPECT_EQ (handler, recordHostError);
            break;
        case Installed::laterHostHandler:
            EXPECT_EQ (handler, recordLaterHostError);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (EditorXErrors, ErrorHandlerOfTheProcess, ::testing::ValuesIn (handlerCases),
                          [] (const ::testing::TestParamInfo<HandlerCase>& param) { return std::string (param.param.name); });

//==============================================================================
// The host closes the plug-in's window: the focus leaves for a window of the host's, which the
// host tears down while JUCE handles the focus-out (XEmbed's, as a host embedding the editor
// sends it) and walks up from the window that holds the focus.
TEST_F (EditorXErrors, TheHostsFocusWindowVanishingDuringAFocusOutIsNoErrorOfTheHosts)
{
    open (1);
    auto& editor = *editors.front()->editor;
    const vyxtest::DesktopWindow shown (editor);
    ASSERT_NE (shown.peer(), nullptr);

    // The editor's own focus requests are in before the host takes the focus.
    vyxtest::roundTripOnJuceConnection();
    const auto hostWindow = server.createTopLevel (200, 100);
    server.focus (hostWindow);
    // The race, caught where it bites: the host destroys its window after JUCE has asked which
    // window holds the focus and before it asks for that window's parents.
    bool destroyed = false;
    const vyxtest::JuceParentQueries parentQueries ([&] (unsigned long window) {
        if (window == hostWindow && ! destroyed)
        {
            server.destroyWindow (hostWindow);
            destroyed = true;
        }
    });

    auto* connection = server.connection();
    XEvent focusOut {};
    focusOut.xclient.type = ClientMessage;
    focusOut.xclient.window = (Window) (juce::pointer_sized_int) shown.peer()->getNativeHandle();
    focusOut.xclient.message_type = XInternAtom (connection, "_XEMBED", False);
    focusOut.xclient.format = 32;
    focusOut.xclient.data.l[0] = CurrentTime;
    constexpr long xembedFocusOut = 5;
    focusOut.xclient.data.l[1] = xembedFocusOut;
    XSendEvent (connection, focusOut.xclient.window, False, NoEventMask, &focusOut);
    server.sync();

    const auto queriedTheGoneWindow = [&] {
        for (const auto& query : parentQueries.queries())
            if (query.window == hostWindow)
                return true;
        return false;
    };
    ASSERT_TRUE (vyxtest::runMessageLoopUntil (queriedTheGoneWindow)) << "JUCE never asked for the focus window's parents";
    for (const auto& query : parentQueries.queries())
        ASSERT_FALSE (query.window == hostWindow && query.found) << "the server still knew the focus window: no error to keep";
    EXPECT_EQ (queryTreeErrorsReportedOn (juceDisplay()), 0);
}
} // namespace
