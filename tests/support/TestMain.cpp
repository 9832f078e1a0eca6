#include "support/FreshHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Last: Xlib's macros would clash with the headers above.
#include "support/WindowManagerAtoms.h"

int main (int argc, char** argv)
{
    const vyxtest::FreshHome home;
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);

    const vyxtest::WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
