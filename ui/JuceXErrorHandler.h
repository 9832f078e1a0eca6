#pragma once

// Keeps the X errors of JUCE's own X connection to that connection, as JUCE itself does in a
// standalone app: no error of JUCE's reaches the process's X error handler, which in a plug-in
// is the host's.
//
// JUCE asks X about windows the host may already have destroyed: the focus check walks up the
// parents of whichever window holds the input focus (a host's window), and a host that destroys
// the window it embedded the plug-in in before it removes the plug-in's view leaves JUCE asking
// about windows that are gone while the editor and the wrapper's own window are torn down. Without
// a window manager JUCE also asks for a window manager's property that nobody created. Those
// errors are harmless to JUCE, but Xlib's default handler ends the process on any error, and a
// host's own handler (GTK's) ends it on any error it did not expect.
//
// The errors are held back on JUCE's connection itself, through Xlib's hook for each error code
// of a connection, which decides whether an error read from that connection is reported at all.
// The process-wide handler is never replaced, so the host's own errors reach the host's handler
// whatever Vyx windows, of however many copies of Vyx, are open or were, and nothing has to be
// handed back in any order. The hook lasts as long as JUCE's connection: it covers the requests
// that JUCE makes for a window after the editor has gone and errors that arrive only with the
// connection's next round trip. A failing request still fails for JUCE as before.
//
// The editor holds one as its first member, so JUCE's connection is covered before anything the
// editor builds asks X anything. It opens JUCE's connection if no window has yet; elsewhere than
// under X11, or without a display, it does nothing.
class JuceXErrorHandler
{
public:
    JuceXErrorHandler();

    JuceXErrorHandler (const JuceXErrorHandler&) = delete;
    JuceXErrorHandler& operator= (const JuceXErrorHandler&) = delete;
};
