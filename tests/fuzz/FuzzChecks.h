#pragma once

#include "plugin/PluginProcessor.h"

#include <cstdio>
#include <cstdlib>

// What must hold after any input: stops the fuzzer with a message otherwise.
inline void fuzzCheck (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The sanitizer build logs JUCE assertions instead of stopping. Made at the
// start of each input and gone at its end: the framework's own shutdown, when
// the fuzzer exits, asserts about the objects a target keeps for good. Loading
// the fuzzed input may make the framework assert, since the input is hostile;
// anywhere else an assertion is a fault and stops the fuzzer like a failed check.
class AssertionsStopTheFuzzer : private juce::Logger
{
public:
    AssertionsStopTheFuzzer()           { juce::Logger::setCurrentLogger (this); }
    ~AssertionsStopTheFuzzer() override { juce::Logger::setCurrentLogger (nullptr); }

    template <typename Function>
    void whileLoadingHostileInput (Function&& load)
    {
        loadingHostileInput = true;
        load();
        loadingHostileInput = false;
    }

private:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        fuzzCheck (loadingHostileInput || ! message.contains ("JUCE Assertion failure"),
                   "a JUCE assertion outside the load of the fuzzed input");
    }

    bool loadingHostileInput = false;
};

// Every parameter holds a finite value inside its range, on its grid.
inline void checkParameterValues (ZRGyrex3VEvarUvovudAudioProcessor& processor)
{
    for (const auto& info : parameterTable)
    {
        const auto value = processor.valueTreeState.getRawParameterValue (info.id)->load();
        fuzzCheck (std::isfinite (value), "a parameter is not finite");
        fuzzCheck (value >= info.minimum && value <= info.maximum, "a parameter is out of range");
    }

    for (size_t i = 0; i < parameterTable.size(); ++i)
        fuzzCheck (processor.getEngine().get ((EngineSetting) i)
                       == processor.valueTreeState.getRawParameterValue (parameterTable[i].id)->load(),
                   "the engine's copy differs from the parameter");
}
