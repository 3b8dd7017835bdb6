// Setting a factory preset's values on the plug-in's parameters, apart from the reading, which the build runs before the audio modules are compiled.
#include "plugin/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace FactoryPresets
{
namespace
{
    void setAsAGesture (juce::AudioProcessorValueTreeState& tree, const ParameterInfo& info, float value)
    {
        if (auto* parameter = tree.getParameter (info.id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}

void apply (const Preset& preset, juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        setAsAGesture (tree, parameterTable[i], preset.values[i]);
}

void apply (const Reading& reading, juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (const auto value = reading.values[i])
            setAsAGesture (tree, parameterTable[i], *value);
}
}
