#include "plugin/Parameters.h"

#define GYREX_DEFINE_PARAMETER_STRINGS(name, displayName, ...) \
    const juce::String name##ID { #name };                     \
    const juce::String name##Name { displayName };
GYREX_PARAMETERS (GYREX_DEFINE_PARAMETER_STRINGS)
#undef GYREX_DEFINE_PARAMETER_STRINGS

const std::array<ParameterInfo, numParameters> parameterTable {{
#define GYREX_PARAMETER_INFO(name, displayName, minimum, maximum, interval, skew, defaultValue) \
    { name##ID, name##Name, minimum, maximum, interval, skew, defaultValue },
    GYREX_PARAMETERS (GYREX_PARAMETER_INFO)
#undef GYREX_PARAMETER_INFO
}};
