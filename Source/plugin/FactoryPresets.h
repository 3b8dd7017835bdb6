// The factory presets: reading and checking their text, the list built into the plug-in, and setting one on the parameters.
#pragma once

#include "plugin/Parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace juce
{
    class AudioProcessorValueTreeState;
}

// A factory preset is a complete sound: a name and a value for every
// parameter. Its text, one file per preset in the repository's presets
// folder, has one "id = value" per line: "name = Slow Halo", then each
// parameter by its identifier with a plain value in its own units, a note
// division by its name ("1/4 D", "1 BAR"). Blank lines and anything from
// a "#" on are ignored.
//
// The build reads every file with parse, stops on any error, and builds the
// presets into the plug-in as all() (tools/presets). Nothing here keeps
// state; applying runs on the message thread.
namespace FactoryPresets
{
    struct Preset
    {
        juce::String name;
        std::array<float, numParameters> values;   // plain values, in host order
    };

    // What a preset text says: the name and each value it gives validly, and
    // one message for each problem (a line it cannot use, a value given
    // twice, a parameter or the name left out).
    struct Reading
    {
        juce::String name;
        std::array<std::optional<float>, numParameters> values;
        juce::StringArray errors;

        // The preset, when the text gives the name and every value without an error.
        std::optional<Preset> preset() const;
    };

    // Reads the text of one preset. Messages start with source and the line
    // number ("presets/slow-halo.preset:7: ...") and name the parameter and
    // the values it takes. Any bytes are safe: a line that is not UTF-8 is
    // one more error.
    Reading parse (std::string_view text, const juce::String& source);

    // The file name a preset of this name has: lower case, words joined by
    // hyphens, other characters left out ("Eighth-Note Spin" gives
    // "eighth-note-spin.preset").
    juce::String fileNameFor (const juce::String& presetName);

    // The presets built into the plug-in, in the order of their names.
    const std::vector<Preset>& all();

    // The built-in preset of this name, or nullptr.
    inline const Preset* find (const juce::String& name)
    {
        const auto& presets = all();
        const auto found = std::find_if (presets.begin(), presets.end(), [&name] (const Preset& p) { return p.name == name; });
        return found == presets.end() ? nullptr : &*found;
    }

    // Sets every parameter to the preset's value, each as a gesture of its
    // own so that the host hears it.
    void apply (const Preset&, juce::AudioProcessorValueTreeState&);

    // Sets only the parameters the reading has a valid value for; the
    // others keep theirs.
    void apply (const Reading&, juce::AudioProcessorValueTreeState&);
}
