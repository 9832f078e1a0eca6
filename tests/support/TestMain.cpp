#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test process gets a fresh, empty HOME, so JUCE's application-data folder (and with
// it the preset folders) lies in a temporary folder and never in the user's own.
int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/vyx-test-home-XXXXXX";
    const char* home = mkdtemp (homeTemplate);
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
