#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/JuceXConnection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
// The handlers of the process's other owners, as each is told of an X error. GTK's handler ends
// the process on an error it did not expect; these keep a record instead.
enum class Owner
{
    host,
    laterHost,
    hostTrap,
    otherPlugin
};

std::ostream& operator<< (std::ostream& out, Owner owner)
{
    const char* names[] = { "host", "laterHost", "hostTrap", "otherPlugin" };
    return out << names[(int) owner];
}

struct ReportedError
{
    Display* display;
    int request;
    Owner seenBy;
};

std::mutex reportedMutex;
std::vector<ReportedError> reported;

void report (Display* display, XErrorEvent* error, Owner owner)
{
    const std::lock_guard<std::mutex> lock (reportedMutex);
    reported.push_back ({ display, (int) error->request_code, owner });
}

int recordHostError (Display* display, XErrorEvent* error)
{
    report (display, error, Owner::host);
    return 0;
}

// Another handler of the host's, put in place while an editor is open.
int recordLaterHostError (Display* display, XErrorEvent* error)
{
    report (display, error, Owner::laterHost);
    return 0;
}

// A host's error trap (GTK 2's, around a request that may fail): installed over whatever it
// finds, it keeps the errors for the code that set it and puts back what it found when it ends.
XErrorHandler beneathTheTrap = nullptr;

int recordTrappedError (Display* display, XErrorEvent* error)
{
    report (display, error, Owner::hostTrap);
    return 0;
}

// Another plug-in that installs its handler over what it finds when its window opens,
// passes every error on to that and puts it back when its window closes.
XErrorHandler beneathTheOtherPlugin = nullptr;
thread_local int otherPluginDepth = 0;

int otherPluginHandler (Display* display, XErrorEvent* error)
{
    report (display, error, Owner::otherPlugin);
    // Back here with an error still being passed on: the handlers go round in a circle, which
    // would never end. Reported twice, it fails the test instead.
    if (otherPluginDepth > 0)
        return 0;
    ++otherPluginDepth;
    const auto result = beneathTheOtherPlugin (display, error);
    --otherPluginDepth;
    return result;
}

using vyxtest::juceDisplay;

std::vector<Owner> queryTreeErrorsSeenOn (Display* display)
{
    const std::lock_guard<std::mutex> lock (reportedMutex);
    std::vector<Owner> seen;
    for (const auto& error : reported)
        if (error.display == display && error.request == X_QueryTree)
            seen.push_back (error.seenBy);
    return seen;
}

// A window of the host's that the host has destroyed.
Window goneWindow (vyxtest::XServer& server)
{
    const auto window = server.createTopLevel (10, 10);
    server.destroyWindow (window);
    return window;
}

// The parents of a window that no longer exists, asked for on a connection of the host's, on a
// thread of the host's own. The error is in by the time this returns. Handlers that pass it on
// to each other for ever would leave that thread spinning with Xlib's lock held: the test then
// fails and the process ends, as nothing could take the lock back.
void queryParentsOnHostConnection (vyxtest::XServer& server, Window gone)
{
    const auto answered = std::make_shared<std::atomic<bool>> (false);
    std::thread hostThread ([&server, gone, answered] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (server.connection(), gone, &root, &parent, &children, &count) != 0 && children != nullptr)
            XFree (children);
        server.sync();
        answered->store (true);
    });
    if (! vyxtest::runMessageLoopUntil ([&answered] { return answered->load(); }))
    {
        ADD_FAILURE() << "an X error on the host's connection is passed from handler to handler for ever";
        std::fflush (nullptr);
        std::_Exit (1);
    }
    hostThread.join();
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

// What happens to the process's handler, in order.
enum class Step
{
    editorOpens,
    oldestEditorCloses,
    hostReplacesTheHandler,
    // A host that keeps the handler it finds and puts it back later, without one of its own
    // between.
    hostSavesTheHandler,
    hostPutsBackWhatItSaved,
    hostTrapBegins,
    hostTrapEnds,
    otherPluginOpens,
    otherPluginCloses
};

struct HandlerCase
{
    const char* name;
    std::vector<Step> steps;
    // Who is told of a failing request on the host's own connection, in order. Nobody is ever
    // told of one on JUCE's.
    std::vector<Owner> hostErrorSeenBy;
    // The process's handler at the end: always the one the host or another owner put there last.
    XErrorHandler installed;
};

using S = Step;
using O = Owner;

const HandlerCase handlerCases[] = {
    { "OneEditorOpen", { S::editorOpens }, { O::host }, recordHostError },
    { "OneOfTwoEditorsClosed", { S::editorOpens, S::editorOpens, S::oldestEditorCloses }, { O::host }, recordHostError },
    // JUCE's last requests for a closed window may be answered after every editor has gone.
    { "BothEditorsClosed", { S::editorOpens, S::editorOpens, S::oldestEditorCloses, S::oldestEditorCloses }, { O::host },
      recordHostError },
    { "HostReplacedTheHandlerThenTheEditorClosed", { S::editorOpens, S::hostReplacesTheHandler, S::oldestEditorCloses },
      { O::laterHost }, recordLaterHostError },
    { "HostPutBackWhatItSavedAfterTheLastCloseThenAnEditorOpened",
      { S::editorOpens, S::hostSavesTheHandler, S::oldestEditorCloses, S::hostPutsBackWhatItSaved, S::editorOpens },
      { O::host }, recordHostError },
    { "HostTrapOpenWhileAnEditorIs", { S::editorOpens, S::hostTrapBegins }, { O::hostTrap }, recordTrappedError },
    { "HostTrapSpannedTheLastCloseThenAnEditorOpened",
      { S::editorOpens, S::hostTrapBegins, S::oldestEditorCloses, S::hostTrapEnds, S::editorOpens }, { O::host },
      recordHostError },
    { "HostTrapSpannedTheLastCloseThenAnEditorOpenedAndClosed",
      { S::editorOpens, S::hostTrapBegins, S::oldestEditorCloses, S::hostTrapEnds, S::editorOpens, S::oldestEditorCloses },
      { O::host }, recordHostError },
    // Another plug-in that chains handlers, closing out of step with Vyx's editors.
    { "OtherPluginClosedAfterOurLastEditorThenAnEditorOpened",
      { S::editorOpens, S::otherPluginOpens, S::oldestEditorCloses, S::otherPluginCloses, S::editorOpens }, { O::host },
      recordHostError },
    { "OtherPluginClosedAfterOurEditorReopened",
      { S::editorOpens, S::otherPluginOpens, S::oldestEditorCloses, S::editorOpens, S::otherPluginCloses }, { O::host },
      recordHostError },
    { "OtherPluginOpenWhileOurEditorReopened", { S::editorOpens, S::otherPluginOpens, S::oldestEditorCloses, S::editorOpens },
      { O::otherPlugin, O::host }, otherPluginHandler },
};

void PrintTo (const HandlerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ErrorHandlerOfTheProcess : public EditorXErrors,
                            public ::testing::WithParamInterface<HandlerCase>
{
protected:
    void take (Step step)
    {
        switch (step)
        {
            case Step::editorOpens: open (1); break;
            case Step::oldestEditorCloses: close (1); break;
            case Step::hostReplacesTheHandler: XSetErrorHandler (recordLaterHostError); break;
            case Step::hostSavesTheHandler: savedByTheHost = installedHandler(); break;
            case Step::hostPutsBackWhatItSaved: XSetErrorHandler (savedByTheHost); break;
            case Step::hostTrapBegins: beneathTheTrap = XSetErrorHandler (recordTrappedError); break;
            case Step::hostTrapEnds: XSetErrorHandler (beneathTheTrap); break;
            case Step::otherPluginOpens: beneathTheOtherPlugin = XSetErrorHandler (otherPluginHandler); break;
            case Step::otherPluginCloses: XSetErrorHandler (beneathTheOtherPlugin); break;
        }
    }

    XErrorHandler savedByTheHost = nullptr;
};

TEST_P (ErrorHandlerOfTheProcess, KeepsJucesConnectionErrorsFromTheHostAndLeavesTheHandlerToTheHost)
{
    const auto& c = GetParam();
    for (const auto step : c.steps)
    {
        take (step);
        if (HasFatalFailure())
            return;
    }
    // What JUCE's connection still had to report from the editors' own requests is in first.
    vyxtest::roundTripOnJuceConnection();

    // As JUCE's focus check asks when the host has just destroyed the window that held the focus.
    ASSERT_FALSE (vyxtest::queryParentsOnJuceConnection (goneWindow (server)));
    EXPECT_TRUE (queryTreeErrorsSeenOn (juceDisplay()).empty());

    // The host's own connection: its errors are the host's, whatever is open.
    queryParentsOnHostConnection (server, goneWindow (server));
    EXPECT_EQ (queryTreeErrorsSeenOn (server.connection()), c.hostErrorSeenBy);

    EXPECT_EQ (installedHandler(), c.installed);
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
    EXPECT_TRUE (queryTreeErrorsSeenOn (juceDisplay()).empty());
}
} // namespace
