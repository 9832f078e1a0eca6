#pragma once

// While at least one of these exists in the process, the X errors of JUCE's own X connection are
// swallowed, as JUCE itself does in a standalone app, and every other X error goes on to the
// handler that was installed before.
//
// JUCE looks at its windows' surroundings on its own connection: the focus check walks up the
// parents of whichever window holds the input focus, and that window is the host's, which the
// host may destroy at any moment (it does when it closes the plug-in's window). The X error
// that follows is harmless to JUCE, but inside a plug-in JUCE leaves Xlib's process-wide error
// handler to the host, and a host's handler (GTK's) ends the process on any error it did not
// expect. The host's own connection keeps its own handling.
//
// Xlib has one handler for the whole process and every editor of the process shares it: the
// first one installs it, the last one puts back what it found, unless the host has put a handler
// of its own in place meanwhile, which then stays. Whoever saved ours may put it back later, with
// no editor open: it then goes on passing errors on as before, and never passes them on to
// itself, nor round a circle of handlers that lead back to it. Elsewhere than under X11 it does
// nothing. Created and destroyed on the message thread, or where JUCE's message manager lock is
// held.
class JuceXErrorHandler
{
public:
    JuceXErrorHandler();
    ~JuceXErrorHandler();

    JuceXErrorHandler (const JuceXErrorHandler&) = delete;
    JuceXErrorHandler& operator= (const JuceXErrorHandler&) = delete;

private:
    bool shared = false;
};
