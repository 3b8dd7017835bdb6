// The factory presets as the repository's preset files give them, and the hand-made bad states the host tests load.
#include "FactoryPresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <stdexcept>

// Reads each *.preset directly inside GYREX_PRESET_FOLDER, not its subfolders, sorted by full
// path, through the plug-in's own parser.
std::vector<PresetFile> factoryPresetFiles()
{
    std::vector<PresetFile> files;
    auto found = juce::File (GYREX_PRESET_FOLDER).findChildFiles (juce::File::findFiles, false, "*.preset");
    found.sort();

    for (const auto& file : found)
    {
        const auto text = file.loadFileAsString().toStdString();
        const auto reading = FactoryPresets::parse (text, file.getFullPathName());
        const auto preset = reading.preset();

        // A reading with no preset throws with every parser error joined line by line, so one bad
        // file fails the whole list.
        if (! preset)
            throw std::runtime_error (reading.errors.joinIntoString ("\n").toStdString());

        files.push_back ({ file.getFileNameWithoutExtension(), *preset });
    }

    // An empty or wrong folder throws too, instead of producing no parameterised tests at all.
    if (files.empty())
        throw std::runtime_error ("no preset files in " GYREX_PRESET_FOLDER);

    return files;
}

std::ostream& operator<< (std::ostream& out, const PresetFile& file)
{
    return out << file.preset.name;
}

std::string testNameFor (const PresetFile& file)
{
    // Hyphens are stripped, so a stem like "deep-space" gives "deepspace"; other characters are
    // kept as they are.
    return file.stem.removeCharacters ("-").toStdString();
}

std::array<float, numParameters> valuesUnlike (const FactoryPresets::Preset& preset)
{
    std::array<float, numParameters> values {};

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& info = parameterTable[i];
        // The minimum unless the preset sits exactly on it, then the maximum: with -100..100, a
        // preset of 60 gives -100 and one of -100 gives 100.
        values[i] = preset.values[i] == info.minimum ? info.maximum : info.minimum;
    }

    return values;
}

std::array<float, numParameters> minimumValues()
{
    std::array<float, numParameters> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterTable[i].minimum;
    return values;
}

// UnknownParameter must take only shape and exempt none; OutOfRangeValue gives space 500 and needs
// space to stay within its range.
const std::vector<BadState> badStates = {
    { "UnknownParameter", { { "noSuchParameter", "5" }, { "shape", "-25" } }, { { "shape", -25.0f } }, {} },
    { "OutOfRangeValue", { { "space", "500" }, { "shape", "-25" } }, { { "shape", -25.0f } }, "space" },
};

std::ostream& operator<< (std::ostream& out, const BadState& state)
{
    return out << state.name;
}

juce::MemoryBlock savedStateWith (const BadState& state)
{
    // id and value text go in unchecked, so unknown ids and out-of-range numbers reach the plug-in
    // as written.
    juce::XmlElement root ("PARAMETERS");

    for (const auto& [id, value] : state.parameters)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }

    juce::MemoryBlock block;
    // Wrapped in JUCE's binary XML form, which getXmlFromBinary reads back.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void expectOnlyValidValuesTaken (const BadState& state, const std::array<float, numParameters>& before,
                                 const std::array<float, numParameters>& held)
{
    for (size_t i = 0; i < held.size(); ++i)
    {
        const auto& info = parameterTable[i];
        // Three cases, tried in order: a listed value within presetTolerance, the named
        // out-of-range parameter anywhere in its range, and every other parameter exactly as
        // before.
        const auto valid = state.validValues.find (info.id);

        if (valid != state.validValues.end())
        {
            EXPECT_NEAR (held[i], valid->second, presetTolerance) << info.id;
        }
        else if (info.id == state.outOfRange)
        {
            EXPECT_GE (held[i], info.minimum) << info.id;
            EXPECT_LE (held[i], info.maximum) << info.id;
        }
        else
        {
            EXPECT_EQ (held[i], before[i]) << info.id;
        }
    }
}
