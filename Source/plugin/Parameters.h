// The one table of host parameters: each one's identifier, name, kind of value, range and default, in host order.
#pragma once

#include "dsp/NoteDivisions.h"
#include "plugin/ParameterFormats.h"

#include <juce_core/juce_core.h>

#include <array>

// One row per parameter; the row's position is the parameter's host index.
// Every other list of parameters in the code base is made from it, and the
// kind makes the value's steps, its text in a host and its caption. A
// division's value is an index into the note divisions.
//   X (identifier, display name, kind, minimum, maximum, skew, default)
#define GYREX_PARAMETERS(X)                                                          \
    X (rotateFixed, "Rotate Fixed", division,            0.0f,    19.0f, 1.0f,   18.0f) \
    X (rotateFree,  "Rotate Free",  milliseconds,        5.0f,  5000.0f, 1.0f, 1200.0f) \
    X (rotateSync,  "Rotate Sync",  onOff,               0.0f,     1.0f, 1.0f,    1.0f) \
    X (shape,       "Shape",        percentPlainZero, -100.0f,   100.0f, 1.0f,   60.0f) \
    X (space,       "Space",        percent,             0.0f,   100.0f, 1.0f,   70.0f) \
    X (echoFixed,   "Echo Fixed",   division,            0.0f,    19.0f, 1.0f,   10.0f) \
    X (echoFree,    "Echo Free",    milliseconds,        5.0f,  2000.0f, 1.0f,  200.0f) \
    X (echoSync,    "Echo Sync",    onOff,               0.0f,     1.0f, 1.0f,    1.0f) \
    X (gainColor,   "Gain Color",   percent,             0.0f,   100.0f, 1.0f,  100.0f) \
    X (gainMix,     "Gain Mix",     percent,          -100.0f,   100.0f, 1.0f,    0.0f) \
    X (filterFreq,  "Filter Freq",  hertz,              20.0f, 12000.0f, 0.4f,  800.0f) \
    X (filterMix,   "Filter Mix",   percent,          -100.0f,   100.0f, 1.0f,    0.0f) \
    X (widthPan,    "Width Pan",    pan,              -100.0f,   100.0f, 1.0f,    0.0f) \
    X (widthMix,    "Width Mix",    percentPlainZero, -100.0f,   100.0f, 1.0f,    0.0f) \
    X (bendRange,   "Bend Range",   percent,             0.0f,   100.0f, 1.0f,   50.0f) \
    X (bendMix,     "Bend Mix",     percent,          -100.0f,   100.0f, 1.0f,    0.0f) \
    X (sliceTime,   "Slice Time",   milliseconds,       10.0f,   200.0f, 1.0f,   50.0f) \
    X (sliceMix,    "Slice Mix",    percent,          -100.0f,   100.0f, 1.0f,    0.0f) \
    X (input,       "Input",        decibels,          -12.0f,    12.0f, 1.0f,    0.0f) \
    X (mix,         "Mix",          percent,             0.0f,   100.0f, 1.0f,  100.0f) \
    X (output,      "Output",       decibels,          -12.0f,    12.0f, 1.0f,    0.0f)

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
    ValueKind kind;
    float minimum;
    float maximum;
    float skew;
    float defaultValue;

    // The values a host can set: minimum to maximum in the kind's steps, skewed.
    juce::NormalisableRange<float> range() const
    {
        return { minimum, maximum, ParameterFormats::step (kind), skew };
    }
};

#define GYREX_COUNT_PARAMETER(...) +1
inline constexpr int numParameters = 0 GYREX_PARAMETERS (GYREX_COUNT_PARAMETER);
#undef GYREX_COUNT_PARAMETER

#define GYREX_COUNT_SWITCH(name, displayName, kind, ...) +(ValueKind::kind == ValueKind::onOff ? 1 : 0)
inline constexpr int numSwitches = 0 GYREX_PARAMETERS (GYREX_COUNT_SWITCH);
#undef GYREX_COUNT_SWITCH

extern const std::array<ParameterInfo, numParameters> parameterTable;

inline const ParameterInfo& parameterInfo (ParameterIndex index)
{
    return parameterTable[(size_t) index];
}

// The row of the parameter with this identifier, or nullptr when there is none.
inline const ParameterInfo* findParameter (const juce::String& id)
{
    for (const auto& info : parameterTable)
        if (info.id == id)
            return &info;

    return nullptr;
}
