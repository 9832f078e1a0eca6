#pragma once

#include <string>
#include <sys/types.h>

namespace vyxtest
{
// An X server of its own (Xvfb) on a display number nobody else has: Xvfb picks up a number and
// reports it through -displayfd once it accepts connections; a number another process took first
// just makes that Xvfb exit, and the next one is tried.
class Xvfb
{
public:
    // Tries display numbers from firstNumber up; isRunning() tells whether one started. With
    // endsWithLastClient the server ends by itself once its last client has gone.
    Xvfb (int firstNumber, bool endsWithLastClient);

    // The server is not stopped here: see end().
    ~Xvfb() = default;

    Xvfb (const Xvfb&) = delete;
    Xvfb& operator= (const Xvfb&) = delete;

    bool isRunning() const { return server > 0; }

    // ":<number>", as DISPLAY names it.
    const std::string& displayName() const { return name; }

    // Sends the server the signal and waits until it has ended, so every client's connection to
    // it is closed by then.
    void end (int signal);

private:
    bool start (int displayNumber, bool endsWithLastClient);

    pid_t server = 0;
    std::string name;
};
} // namespace vyxtest
