#include "support/HostedPlugin.h"
#include "support/JuceAssertionLog.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// A host opens and closes the plug-in's window through JUCE's VST3 hosting, twice: the second
// time the plug-in finds what the first left behind. JUCE checks on which thread each step of
// that runs, in the host's copy of JUCE and in the plug-in's own; none of its checks may fail.
TEST (HostedEditorLifetime, OpeningAndClosingTheWindowFailsNoJuceAssertion)
{
    if (! vyxtest::JuceAssertionLog::assertionsReported)
        GTEST_SKIP() << "JUCE's assertions are compiled out of this build";

    vyxtest::XServer server;
    ASSERT_TRUE (server.isOpen());
    auto plugin = vyxtest::loadBuiltVst3();
    ASSERT_NE (plugin, nullptr) << "could not load " << vyxtest::builtVst3Bundle().getFullPathName();

    vyxtest::JuceAssertionLog assertions;
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->setVisible (true);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        ASSERT_TRUE (vyxtest::runMessageLoopUntil ([&window] { return window->isShowing() && window->getPeer() != nullptr; }));
        window.reset();
        // What the closed window left to the message loop runs before the next step.
        ASSERT_TRUE (vyxtest::drainPostedMessages());
    }
    EXPECT_EQ (assertions.failed(), std::vector<std::string> {});
}
} // namespace
