#pragma once

namespace vyxtest
{
// The X connection of this process's JUCE, seen from outside JUCE's event handling.

// A round trip on the connection, as a repaint's sync or a pointer query makes one: whatever
// input the server has already sent is read into Xlib's queue on the way.
void roundTripOnJuceConnection();

// How many events wait in Xlib's queue, read without touching the connection.
int eventsQueuedOnJuceConnection();

// Whether the connection itself has data to read, which is what wakes JUCE's run loop.
bool juceConnectionIsReadable();
} // namespace vyxtest
