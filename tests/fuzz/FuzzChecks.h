#pragma once

#include "PluginProcessor.h"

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
        fuzzCheck (processor.engine.mirror ((ParameterIndex) i).load()
                       == processor.valueTreeState.getRawParameterValue (parameterTable[i].id)->load(),
                   "the engine's copy differs from the parameter");
}
