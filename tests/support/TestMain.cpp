#include "JuceTestEnvironment.h"

#include <gtest/gtest.h>

// Runs every Google Test case with JUCE's GUI support initialised and JUCE assertion messages
// turned into test failures.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    AssertionsFailTests assertionsFailTests;
    return RUN_ALL_TESTS();
}
