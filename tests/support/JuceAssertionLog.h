#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace vyxtest
{
// While it lives: the JUCE assertions that fail in this process, those of the built plug-in's
// own copy of JUCE included, as JUCE reports them in a build that keeps them: a line on the
// standard error. Everything written there still reaches the standard error as it comes.
class JuceAssertionLog
{
public:
    // Whether this build reports JUCE's assertions at all; a release build compiles them out.
   #if JUCE_DEBUG || JUCE_LOG_ASSERTIONS
    static constexpr bool assertionsReported = true;
   #else
    static constexpr bool assertionsReported = false;
   #endif

    JuceAssertionLog();
    ~JuceAssertionLog();

    // Where each assertion that failed so far is, as "file:line", in order: everything written
    // before the call is in.
    std::vector<std::string> failed();

    JuceAssertionLog (const JuceAssertionLog&) = delete;
    JuceAssertionLog& operator= (const JuceAssertionLog&) = delete;

private:
    struct Tee;
    std::unique_ptr<Tee> tee;
};
} // namespace vyxtest
