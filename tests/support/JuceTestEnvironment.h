#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Turns every logged JUCE assertion into a failure of the running test, so
// misuse of the framework shows up in optimised test builds too.
class AssertionsFailTests : private juce::Logger
{
public:
    AssertionsFailTests()  { juce::Logger::setCurrentLogger (this); }
    ~AssertionsFailTests() override { juce::Logger::setCurrentLogger (nullptr); }

private:
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
