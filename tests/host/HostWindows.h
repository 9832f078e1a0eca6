#pragma once

// The host's own X windows, on a connection of the host's own. Two builds of the same host differ
// only here: one talks to the X server through Xlib, as most hosts do, and one through XCB alone,
// as hosts built on XCB- or Wayland-first toolkits do, which never load Xlib themselves.
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace HostWindows
{
using Window = unsigned long;

// Opens the host's connection; false without a display.
bool open();

// The host's connection's socket; -1 before open().
int connectionNumber();

// From here on the loss of the host's connection is reported to a handler of the host's own, which
// prints "io error on=<host or other> thread=<main or other>" and returns (Xlib then ends the
// process); false where the host has no such handler (over XCB alone, which calls none).
bool logIOErrors();

// Reads the host's connection, as a host's main loop does, until it is lost. Under Xlib this never
// returns: Xlib's handling of the loss ends the process.
void readUntilConnectionLost();

// "main" or "other": which thread of the process the caller runs on.
inline const char* currentThread() { return syscall (SYS_gettid) == getpid() ? "main" : "other"; }

// From here on every X error the host's connection is told of is printed, as
// "error on=host request=<major opcode> code=<error code>"; under Xlib, whose error handler serves
// the whole process, errors of any other connection are printed with "on=other".
void logErrors();

// A plain top-level window of the host's, mapped, for a plug-in's view to be embedded in.
Window createShown();

struct Size
{
    int width = 0, height = 0;
    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

// The child window (the plug-in's) that is mapped and viewable inside the given one, or 0.
Window shownChild (Window parent);

// A window's size; 0 x 0 where the server no longer knows it.
Size sizeOf (Window window);

// The window takes the size (at least 1 x 1) or the position on the screen.
void resize (Window window, Size size);
void move (Window window, int x, int y);

Size screenSize();

// A left click at a point of the screen, through the XTest extension; false where the host has
// no such way (over XCB alone).
bool click (int x, int y);

// What the server shows of the window's top left part of that size, as RGB bytes; empty where
// it cannot be read (or over XCB alone).
std::vector<unsigned char> picture (Window window, Size size);

void destroy (Window window);

// A request of the host's own that fails on the host's own connection.
void failOnHostConnection();

// Waits until the server has handled every request the host sent.
void sync();
} // namespace HostWindows
