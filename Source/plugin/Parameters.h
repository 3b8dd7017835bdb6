#pragma once

#include "dsp/NoteDivisions.h"

#include <juce_core/juce_core.h>

#include <array>

// The one table of host parameters, in host order (parameter index = row).
// Every other list of parameters in the code base is generated from it.
//   X (identifier, display name, minimum, maximum, interval, skew, default)
#define GYREX_PARAMETERS(X)                                               \
    X (rotateFixed, "Rotate Fixed",    0.0f,    19.0f, 1.0f,  1.0f,   18.0f) \
    X (rotateFree,  "Rotate Free",     5.0f,  5000.0f, 1.0f,  1.0f, 1200.0f) \
    X (rotateSync,  "Rotate Sync",     0.0f,     1.0f, 1.0f,  1.0f,    1.0f) \
    X (shape,       "Shape",        -100.0f,   100.0f, 0.01f, 1.0f,   60.0f) \
    X (space,       "Space",           0.0f,   100.0f, 0.01f, 1.0f,   70.0f) \
    X (echoFixed,   "Echo Fixed",      0.0f,    19.0f, 1.0f,  1.0f,   10.0f) \
    X (echoFree,    "Echo Free",       5.0f,  2000.0f, 1.0f,  1.0f,  200.0f) \
    X (echoSync,    "Echo Sync",       0.0f,     1.0f, 1.0f,  1.0f,    1.0f) \
    X (gainColor,   "Gain Color",      0.0f,   100.0f, 0.01f, 1.0f,  100.0f) \
    X (gainMix,     "Gain Mix",     -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (filterFreq,  "Filter Freq",    20.0f, 12000.0f, 0.01f, 0.4f,  800.0f) \
    X (filterMix,   "Filter Mix",   -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (widthPan,    "Width Pan",    -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (widthMix,    "Width Mix",    -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (bendRange,   "Bend Range",      0.0f,   100.0f, 0.01f, 1.0f,   50.0f) \
    X (bendMix,     "Bend Mix",     -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (sliceTime,   "Slice Time",     10.0f,   200.0f, 1.0f,  1.0f,   50.0f) \
    X (sliceMix,    "Slice Mix",    -100.0f,   100.0f, 0.01f, 1.0f,    0.0f) \
    X (input,       "Input",         -12.0f,    12.0f, 0.01f, 1.0f,    0.0f) \
    X (mix,         "Mix",             0.0f,   100.0f, 0.01f, 1.0f,  100.0f) \
    X (output,      "Output",        -12.0f,    12.0f, 0.01f, 1.0f,    0.0f)

// Identifier and display-name constants: rotateFixedID, rotateFixedName, ...
#define GYREX_DECLARE_PARAMETER_STRINGS(name, ...) \
    extern const juce::String name##ID;            \
    extern const juce::String name##Name;
GYREX_PARAMETERS (GYREX_DECLARE_PARAMETER_STRINGS)
#undef GYREX_DECLARE_PARAMETER_STRINGS

// Position of each parameter in the table, for typed access by index.
enum class ParameterIndex : int
{
#define GYREX_PARAMETER_ENUMERATOR(name, ...) name,
    GYREX_PARAMETERS (GYREX_PARAMETER_ENUMERATOR)
#undef GYREX_PARAMETER_ENUMERATOR
};

struct ParameterInfo
{
    const juce::String& id;
    const juce::String& name;
    float minimum;
    float maximum;
    float interval;
    float skew;
    float defaultValue;
};

#define GYREX_COUNT_PARAMETER(...) +1
inline constexpr int numParameters = 0 GYREX_PARAMETERS (GYREX_COUNT_PARAMETER);
#undef GYREX_COUNT_PARAMETER

extern const std::array<ParameterInfo, numParameters> parameterTable;

inline const ParameterInfo& parameterInfo (ParameterIndex index)
{
    return parameterTable[(size_t) index];
}
