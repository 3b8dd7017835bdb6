// The parameter table's rows and its identifier and name strings, made from GYREX_PARAMETERS.
#include "plugin/Parameters.h"

#define GYREX_DEFINE_PARAMETER_STRINGS(name, displayName, ...) \
    const juce::String name##ID { #name };                     \
    const juce::String name##Name { displayName };
GYREX_PARAMETERS (GYREX_DEFINE_PARAMETER_STRINGS)
#undef GYREX_DEFINE_PARAMETER_STRINGS

const std::array<ParameterInfo, numParameters> parameterTable {{
#define GYREX_PARAMETER_INFO(name, displayName, kind, minimum, maximum, skew, defaultValue) \
    { name##ID, name##Name, ValueKind::kind, minimum, maximum, skew, defaultValue },
    GYREX_PARAMETERS (GYREX_PARAMETER_INFO)
#undef GYREX_PARAMETER_INFO
}};
