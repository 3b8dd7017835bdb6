// The factory presets as the repository's preset files give them, and the hand-made bad states the host tests load.
#pragma once

#include "plugin/FactoryPresets.h"

#include <map>
#include <vector>

struct PresetFile
{
    juce::String stem;                  // the file name without ".preset"
    FactoryPresets::Preset preset;
};

// Every presets/*.preset, read with the plug-in's own reader, in file-name
// order. A file that does not give a whole preset throws.
std::vector<PresetFile> factoryPresetFiles();

std::ostream& operator<< (std::ostream&, const PresetFile&);

// A name gtest accepts for a test of this preset.
std::string testNameFor (const PresetFile&);

// Presets hold hundredths at most; a value read back must be the preset's to well within that.
inline constexpr float presetTolerance = 1.0e-3f;

// A value for every parameter that differs from the preset's: its minimum,
// or its maximum where the preset has the minimum.
std::array<float, numParameters> valuesUnlike (const FactoryPresets::Preset&);

// Every parameter at its minimum.
std::array<float, numParameters> minimumValues();

// A saved state in the plug-in's own form that a host might be handed: one
// PARAM child for each id and value text given, in order.
struct BadState
{
    const char* name;
    std::vector<std::pair<juce::String, juce::String>> parameters;

    // What the plug-in must take from it; every other parameter keeps its
    // value, except the one given out of its range, which must stay in range.
    std::map<juce::String, float> validValues;
    juce::String outOfRange;
};

extern const std::vector<BadState> badStates;

std::ostream& operator<< (std::ostream&, const BadState&);

juce::MemoryBlock savedStateWith (const BadState&);

// Checks, as test expectations, the values a plug-in holds after it held
// `before` and was handed the state.
void expectOnlyValidValuesTaken (const BadState&, const std::array<float, numParameters>& before,
                                 const std::array<float, numParameters>& held);
