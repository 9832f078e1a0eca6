#pragma once

// The host's own X windows, on a connection of the host's own. Two builds of the same host differ
// only here: one talks to the X server through Xlib, as most hosts do, and one through XCB alone,
// as hosts built on XCB- or Wayland-first toolkits do, which never load Xlib themselves.
namespace HostWindows
{
using Window = unsigned long;

// Opens the host's connection; false without a display.
bool open();

// From here on every X error the host's connection is told of is printed, as
// "error on=host request=<major opcode> code=<error code>"; under Xlib, whose error handler serves
// the whole process, errors of any other connection are printed with "on=other".
void logErrors();

// A plain top-level window of the host's, mapped, for a plug-in's view to be embedded in.
Window createShown();

// Whether a child window (the plug-in's) is mapped and viewable inside the given one.
bool showsChild (Window parent);

void destroy (Window window);

// A request of the host's own that fails on the host's own connection.
void failOnHostConnection();

// Waits until the server has handled every request the host sent.
void sync();
} // namespace HostWindows
