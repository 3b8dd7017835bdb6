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

// For the length of a scope, counts JUCE assertions instead of failing on
// them: for tests that feed the framework hostile input on purpose.
class ScopedAssertionsExpected : private juce::Logger
{
public:
    ScopedAssertionsExpected() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~ScopedAssertionsExpected() override { juce::Logger::setCurrentLogger (previous); }

    int count() const { return assertions.load(); }

private:
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure"))
            ++assertions;
    }

    juce::Logger* previous;
    std::atomic<int> assertions { 0 };
};
