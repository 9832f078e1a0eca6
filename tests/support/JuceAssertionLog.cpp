#include "support/JuceAssertionLog.h"

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vyxtest
{
// The standard error goes into a pipe; a thread passes what comes on to where it went before and
// keeps a copy.
struct JuceAssertionLog::Tee
{
    Tee()
    {
        std::cerr.flush();
        std::fflush (stderr);
        int ends[2];
        if (pipe (ends) != 0)
            return;
        readEnd = ends[0];
        original = dup (2);
        dup2 (ends[1], 2);
        close (ends[1]);
        reader = std::thread ([this] { pass(); });
    }

    ~Tee()
    {
        if (readEnd < 0)
            return;
        std::cerr.flush();
        std::fflush (stderr);
        // The pipe ends for the reader once no descriptor writes into it any more.
        dup2 (original, 2);
        reader.join();
        close (original);
        close (readEnd);
    }

    void pass()
    {
        char buffer[4096];
        std::string line;
        for (;;)
        {
            const auto n = read (readEnd, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                text.append (buffer, (size_t) n);
                arrived.notify_all();
            }
            for (ssize_t i = 0; i < n; ++i)
            {
                line += buffer[i];
                if (buffer[i] == '\n')
                    passOn (line);
            }
        }
        passOn (line);
    }

    // A whole line, so that the markers of allWritten stay out of the test's output.
    void passOn (std::string& line)
    {
        if (line.rfind (markerStart, 0) != 0)
            for (size_t written = 0; written < line.size();)
            {
                const auto w = write (original, line.data() + written, line.size() - written);
                if (w <= 0)
                    break;
                written += (size_t) w;
            }
        line.clear();
    }

    // Everything written to the standard error before the call, once it has come through.
    std::string allWritten()
    {
        if (readEnd < 0)
            return {};
        const auto marker = markerStart + std::to_string (++markers) + "]\n";
        std::cerr.flush();
        std::fflush (stderr);
        (void) ! write (2, marker.data(), marker.size());
        std::unique_lock<std::mutex> lock (mutex);
        arrived.wait (lock, [&] { return text.find (marker) != std::string::npos; });
        return text;
    }

    static inline const std::string markerStart = "[JuceAssertionLog ";
    int readEnd = -1;
    int original = -1;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    std::string text;
    int markers = 0;
};

JuceAssertionLog::JuceAssertionLog() : tee (std::make_unique<Tee>()) {}

JuceAssertionLog::~JuceAssertionLog() = default;

std::vector<std::string> JuceAssertionLog::failed()
{
    // JUCE's words for a failed assertion (juce::logAssertion), followed by "file:line".
    static const std::string prefix = "JUCE Assertion failure in ";
    const auto text = tee->allWritten();
    std::vector<std::string> places;
    for (auto at = text.find (prefix); at != std::string::npos; at = text.find (prefix, at))
    {
        at += prefix.size();
        const auto end = text.find ('\n', at);
        places.push_back (text.substr (at, end == std::string::npos ? std::string::npos : end - at));
    }
    return places;
}
} // namespace vyxtest
