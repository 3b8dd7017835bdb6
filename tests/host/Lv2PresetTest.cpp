/*
 * Checks the factory presets and the handling of saved state as an LV2 host meets them. lv2info
 * must list every preset beside the default program, loading a preset must set each of its values,
 * and bad or unusable states may change only what they validly hold. Values go in as patch:Set
 * messages followed by a silent block. They are read back by saving lilv state, cutting out the
 * quoted text under the wrapper's single state key, base64-decoding it and parsing the JUCE XML
 * inside for PARAM children.
 */
#include "FactoryPresetFiles.h"
#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

// The factory presets as LV2 hosts see them: listed by lilv's lv2info, and
// applied by lilv_state_restore, as Ardour applies a preset picked in its menu.
namespace
{
    constexpr int blockSize = 256;

    // Sets no sample rate, so the Settings default applies.
    std::unique_ptr<Lv2Host> loadPlugin()
    {
        Lv2Host::Settings settings;
        settings.maxBlockLength = blockSize;
        return std::make_unique<Lv2Host> (GYREX_LV2_BUNDLE, GYREX_LV2_URI, settings);
    }

    void runSilentBlock (Lv2Host& host)
    {
        const std::vector<float> silence (blockSize, 0.0f);
        std::vector<float> left (blockSize), right (blockSize);
        const float* in[] = { silence.data(), silence.data() };
        float* out[] = { left.data(), right.data() };
        host.run (in, out, blockSize);
    }

    // Sets every parameter as a host's controls do, by patch:Set, and lets the plug-in take them.
    void setValues (Lv2Host& host, const std::array<float, numParameters>& values)
    {
        // values[i] goes to the parameter at index i of parameterTable, under the plug-in URI, a
        // colon and that parameter's id.
        for (size_t i = 0; i < values.size(); ++i)
            host.sendPatchSet (std::string (GYREX_LV2_URI ":") + parameterTable[i].id.toStdString(), values[i]);

        // The silent block lets the plug-in take the messages before anything reads its state.
        runSilentBlock (host);
    }

    // JUCE's wrapper keeps the processor's whole state under one key, as text.
    const std::string stateKey = std::string ("<" GYREX_LV2_URI ":StateString> \"");

    // Returns the offset and length of the quoted text after stateKey; for a state holding the key
    // followed by abc" it gives the offset of a and length 3. The text ends at the next double
    // quote, and a state without the key throws.
    std::pair<size_t, size_t> wrappedStateSpan (const std::string& lilvState)
    {
        const auto start = lilvState.find (stateKey);

        if (start == std::string::npos)
            throw std::runtime_error ("no wrapped state in\n" + lilvState);

        const auto text = start + stateKey.size();
        return { text, lilvState.find ('"', text) - text };
    }

    // Works on a copy and replaces only the text between the quotes, leaving the key and the
    // quotes in place.
    std::string withWrappedState (std::string lilvState, const juce::String& replacement)
    {
        const auto [start, length] = wrappedStateSpan (lilvState);
        return lilvState.replace (start, length, replacement.toStdString());
    }

    // The plug-in's 21 values, read from the state lilv saves from it.
    std::array<float, numParameters> heldValues (Lv2Host& host)
    {
        const auto lilvState = host.saveState();
        const auto [start, length] = wrappedStateSpan (lilvState);
        juce::MemoryBlock block;

        // The quoted text must decode as JUCE base64, or the helper throws.
        if (! block.fromBase64Encoding (lilvState.substr (start, length)))
            throw std::runtime_error ("the wrapped state is not JUCE's base64");

        // Unpacks the XML document that JUCE wraps in binary, getting null when the bytes hold
        // none.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (xml == nullptr)
            throw std::runtime_error ("the wrapped state holds no document");

        std::array<float, numParameters> values {};
        // NaN marks any parameter the state lacks; NaN never equals itself, so an array comparison
        // against such a result fails.
        values.fill (std::nanf (""));

        // Matches each PARAM child's id against the table; a child without a value attribute also
        // reads as NaN.
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            for (size_t i = 0; i < values.size(); ++i)
                if (child->getStringAttribute ("id") == parameterTable[i].id)
                    values[i] = (float) child->getDoubleAttribute ("value", std::nan (""));

        return values;
    }

    // The URI of the preset the bundle lists under the preset's name.
    std::string presetUriFor (const Lv2Host& host, const FactoryPresets::Preset& preset)
    {
        // Compares each listed label with the preset's name; the first match wins.
        for (const auto& listed : host.presets())
            if (listed.label == preset.name.toStdString())
                return listed.uri;

        throw std::runtime_error ("the bundle lists no preset labelled " + preset.name.toStdString());
    }

    class Lv2PresetLoading : public ::testing::TestWithParam<PresetFile>
    {
    };
}

TEST (Lv2Presets, Lv2infoListsEveryFactoryPresetBesideTheDefaultProgram)
{
    juce::ChildProcess lv2info;
    const auto lv2Path = juce::File (GYREX_LV2_BUNDLE).getParentDirectory().getFullPathName();
    // Runs lv2info through env with LV2_PATH set to the bundle's parent directory, so lilv looks
    // for the plug-in there.
    ASSERT_TRUE (lv2info.start (juce::StringArray { "env", "LV2_PATH=" + lv2Path, GYREX_LV2INFO, GYREX_LV2_URI }));
    const auto output = lv2info.readAllProcessOutput();

    // lv2info prints each preset's label on a line of its own, between "Presets:" and the ports.
    juce::StringArray listed;
    // Keeps only the text between "Presets:" and "Port 0:", one label per line.
    listed.addLines (output.fromFirstOccurrenceOf ("Presets:", false, false).upToFirstOccurrenceOf ("Port 0:", false, false));
    listed.trim();
    listed.removeEmptyStrings();
    // Both lists are sorted case-sensitively and joined, so the order does not matter and a
    // failure prints both lists whole.
    listed.sort (false);

    // The default program is listed beside the factory presets.
    juce::StringArray expected { "Default" };
    for (const auto& file : factoryPresetFiles())
        expected.add (file.preset.name);
    expected.sort (false);

    EXPECT_EQ (listed.joinIntoString ("\n").toStdString(), expected.joinIntoString ("\n").toStdString()) << output;
}

// Every parameter starts away from the preset's value, so each of the 21 must change.
TEST_P (Lv2PresetLoading, LoadingThePresetSetsEveryOneOfItsValues)
{
    const auto& preset = GetParam().preset;
    auto host = loadPlugin();

    // Moves every value away from the preset first, and the ASSERT confirms the plug-in holds them
    // before the preset is loaded.
    const auto before = valuesUnlike (preset);
    setValues (*host, before);
    ASSERT_EQ (heldValues (*host), before);

    host->loadPreset (presetUriFor (*host, preset));
    // This block lets the loaded values take effect before they are read.
    runSilentBlock (*host);
    const auto held = heldValues (*host);

    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_NEAR (held[i], preset.values[i], presetTolerance) << parameterTable[i].id;
}

INSTANTIATE_TEST_SUITE_P (PresetFiles, Lv2PresetLoading, ::testing::ValuesIn (factoryPresetFiles()),
                          [] (const auto& test) { return testNameFor (test.param); });

//==============================================================================
namespace
{
    class Lv2BadState : public ::testing::TestWithParam<BadState>
    {
    };
}

TEST_P (Lv2BadState, OnlyItsValidValuesAreTaken)
{
    auto host = loadPlugin();
    // Starts from the minimum of every parameter, so any value taken from the bad state shows as a
    // change.
    const auto before = minimumValues();
    setValues (*host, before);

    // Swaps the wrapped text of a fresh save for the base64 of savedStateWith's state, keeping the
    // rest of the lilv state as saved.
    const auto state = withWrappedState (host->saveState(), savedStateWith (GetParam()).toBase64Encoding());
    host->restoreState (state);
    runSilentBlock (*host);
    const auto held = heldValues (*host);

    expectOnlyValidValuesTaken (GetParam(), before, held);
}

INSTANTIATE_TEST_SUITE_P (States, Lv2BadState, ::testing::ValuesIn (badStates),
                          [] (const auto& test) { return std::string (test.param.name); });

namespace
{
    // make builds the damaged lilv state from a current save and the preset's wrapped text.
    struct UnusableState
    {
        const char* name;
        std::string (*make) (const std::string& savedState, const juce::String& presetState);
    };

    std::ostream& operator<< (std::ostream& out, const UnusableState& state) { return out << state.name; }

    // A value as a property of its own, in place of the wrapped state: JUCE's
    // wrapper reads only its one key.
    std::string withValueAsProperty (std::string lilvState)
    {
        const auto [start, length] = wrappedStateSpan (lilvState);
        const auto key = start - stateKey.size();
        // Replaces everything from the key's opening bracket through the closing quote (start +
        // length + 1) with a lone shape property, so the wrapper's key is gone entirely.
        return lilvState.replace (key, start + length + 1 - key, "<" GYREX_LV2_URI ":shape> -25.0");
    }

    // States the plug-in cannot use at all: nothing may change.
    const UnusableState unusableStates[] = {
        { "CutShort", [] (const std::string& saved, const juce::String& preset)
                      { return withWrappedState (saved, preset.substring (0, preset.length() / 2)); } },
        { "NotBase64", [] (const std::string& saved, const juce::String&)
                       { return withWrappedState (saved, "not base64 at all"); } },
        { "ValueAsAPropertyOfItsOwn", [] (const std::string& saved, const juce::String&) { return withValueAsProperty (saved); } },
    };

    class Lv2UnusableState : public ::testing::TestWithParam<UnusableState>
    {
    };
}

TEST_P (Lv2UnusableState, ChangesNothing)
{
    // The first factory preset supplies the wrapped text that CutShort cuts to half its length.
    const auto preset = factoryPresetFiles().front().preset;
    auto host = loadPlugin();

    // A preset's state, as its bundle gives it, damaged.
    host->loadPreset (presetUriFor (*host, preset));
    runSilentBlock (*host);
    const auto saved = host->saveState();
    const auto [start, length] = wrappedStateSpan (saved);
    const auto presetState = juce::String (saved.substr (start, length));

    // Values unlike the preset, so any part of it that took effect would show up.
    const auto before = valuesUnlike (preset);
    setValues (*host, before);
    // The state is built from a save that holds the values just set, so it differs from a usable
    // state only in the damaged part.
    host->restoreState (GetParam().make (host->saveState(), presetState));
    runSilentBlock (*host);
    // Requires exact equality: nothing from the damaged state may reach any parameter.
    EXPECT_EQ (heldValues (*host), before);
}

INSTANTIATE_TEST_SUITE_P (States, Lv2UnusableState, ::testing::ValuesIn (unusableStates),
                          [] (const auto& test) { return std::string (test.param.name); });
