// Tests of the factory presets: the files and the list built from them, reading and checking preset text, applying a preset, and sessions saved before presets existed.
#include "JuceTestEnvironment.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // The preset files sit next to the test data folder, in "presets".
    const juce::File presetFolder = juce::File (GYREX_TEST_DATA).getSiblingFile ("presets");

    std::string contents (const juce::File& file)
    {
        return file.loadFileAsString().toStdString();
    }

    float valueOf (ZRGyrex3VEvarUvovudAudioProcessor& processor, const juce::String& parameterId)
    {
        // getRawParameterValue gives the plain value, in the parameter's own units.
        return processor.valueTreeState.getRawParameterValue (parameterId)->load();
    }

    // The text of a complete, valid preset; each case below changes one line of it.
    const std::string slowHalo = contents (presetFolder.getChildFile ("slow-halo.preset"));

    // The text with one line (counted from 1) replaced, byte for byte.
    std::string replacingLine (const std::string& text, int lineNumber, const std::string& replacement)
    {
        size_t start = 0;
        for (int line = 1; line < lineNumber; ++line)
            start = text.find ('\n', start) + 1;

        const auto end = text.find ('\n', start);
        // The kept newline is not replaced, so a trailing "\r" in a replacement makes a Windows
        // line end: replacingLine ("a\nb\nc", 2, "x") gives "a\nx\nc".
        return text.substr (0, start) + replacement + (end == std::string::npos ? "" : text.substr (end));
    }

    // What a host hears of parameter edits: gestures begun and ended, and changes, per host index.
    class HostEditCounts : public juce::AudioProcessorListener
    {
    public:
        // Registers itself on construction and unregisters on destruction, so each instance counts
        // one scope's edits.
        explicit HostEditCounts (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
        ~HostEditCounts() override { processor.removeListener (this); }

        // operator[] creates a zero count, so an index the host never heard reads as 0.
        std::map<int, int> begun, changed, ended;

    private:
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changed[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
        // Empty: only parameter edits are counted.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
    };
}

TEST (FactoryPresets, TheBuiltInListIsThePresetFolder)
{
    const auto files = presetFolder.findChildFiles (juce::File::findFiles, false, "*.preset");
    const auto& presets = FactoryPresets::all();

    // The built-in list must hold one preset per .preset file, between 10 and 16 of them.
    ASSERT_EQ (presets.size(), (size_t) files.size());
    EXPECT_GE (presets.size(), 10u);
    EXPECT_LE (presets.size(), 16u);

    for (const auto& file : files)
    {
        const auto reading = FactoryPresets::parse (contents (file), file.getFileName());
        EXPECT_TRUE (reading.errors.isEmpty()) << reading.errors.joinIntoString ("\n");

        const auto preset = reading.preset();
        ASSERT_TRUE (preset.has_value()) << file.getFileName();
        const auto* built = FactoryPresets::find (preset->name);
        ASSERT_NE (built, nullptr) << preset->name;
        // Each file, parsed on its own, must give the same values as the preset of that name in
        // the built-in list.
        EXPECT_EQ (built->values, preset->values) << preset->name;
    }

    // Strictly increasing names prove the list is sorted and has no duplicate names.
    for (size_t i = 1; i < presets.size(); ++i)
        EXPECT_LT (presets[i - 1].name.compare (presets[i].name), 0) << "in the order of their names, each once";

    EXPECT_EQ (FactoryPresets::find ("No Such Preset"), nullptr);
}

TEST (FactoryPresets, EachPresetIsADifferentSoundWithinTheRanges)
{
    // Equal value arrays collapse in the set, so its size equals the preset count only when every
    // preset differs.
    std::set<std::array<float, numParameters>> sounds;

    for (const auto& preset : FactoryPresets::all())
    {
        sounds.insert (preset.values);

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto& info = parameterTable[i];
            EXPECT_GE (preset.values[i], info.minimum) << preset.name << " " << info.id;
            EXPECT_LE (preset.values[i], info.maximum) << preset.name << " " << info.id;
        }
    }

    EXPECT_EQ (sounds.size(), FactoryPresets::all().size());
}

TEST (FactoryPresets, ReadsValuesInTheParametersOwnUnits)
{
    // Slow Halo's file by hand: "2 BARS" is division 19, "1/4 D" division 14.
    const auto preset = FactoryPresets::parse (slowHalo, "slow-halo.preset").preset();
    ASSERT_TRUE (preset.has_value());
    EXPECT_EQ (preset->name, "Slow Halo");
    EXPECT_EQ (preset->values[(size_t) ParameterIndex::rotateFixed], 19.0f);
    EXPECT_EQ (preset->values[(size_t) ParameterIndex::echoFixed], 14.0f);
    EXPECT_EQ (preset->values[(size_t) ParameterIndex::rotateSync], 1.0f);
    EXPECT_EQ (preset->values[(size_t) ParameterIndex::space], 90.0f);
    EXPECT_EQ (preset->values[(size_t) ParameterIndex::filterFreq], 2500.0f);

    // Comments after a value, spaces, Windows line ends and the limits of a range.
    auto text = replacingLine (slowHalo, 5, "rotateSync=0   # off");
    text = replacingLine (text, 6, "  shape = -100\r");
    text = replacingLine (text, 13, "filterFreq = 2137.78");
    text = replacingLine (text, 21, "input = -12 # quietest");
    const auto edited = FactoryPresets::parse (text, "edited").preset();
    ASSERT_TRUE (edited.has_value());
    EXPECT_EQ (edited->values[(size_t) ParameterIndex::rotateSync], 0.0f);
    EXPECT_EQ (edited->values[(size_t) ParameterIndex::shape], -100.0f);
    EXPECT_EQ (edited->values[(size_t) ParameterIndex::filterFreq], 2137.78f);
    EXPECT_EQ (edited->values[(size_t) ParameterIndex::input], -12.0f);
}

TEST (FactoryPresets, NamesEachProblemWithFileLineAndWhatTheParameterTakes)
{
    // Line numbers of slow-halo.preset: name 2, rotateFixed 3, rotateFree 4,
    // rotateSync 5, shape 6, space 7, sliceTime 19, input 21.
    const struct { int line; std::string replacement; const char* error; } cases[] {
        { 7, "space = 500", "x.preset:7: space: '500' is out of range; space takes 0 to 100 % in hundredths" },
        { 7, "space = 100.01", "x.preset:7: space: '100.01' is out of range; space takes 0 to 100 % in hundredths" },
        { 7, "space = lots", "x.preset:7: space: 'lots' is not a number; space takes 0 to 100 % in hundredths" },
        { 7, "space =", "x.preset:7: space: '' is not a number" },
        { 21, "input = inf", "x.preset:21: input: 'inf' is not a number; input takes -12 to 12 dB in hundredths" },
        { 21, "input = nan", "x.preset:21: input: 'nan' is not a number" },
        { 21, "input = 1e999", "x.preset:21: input: '1e999' is not a number" },
        { 21, "input = -", "x.preset:21: input: '-' is not a number" },
        { 21, "input = 3 dB", "x.preset:21: input: '3 dB' is not a number" },
        { 21, "input = 0x3", "x.preset:21: input: '0x3' is not a number" },
        { 19, "sliceTime = 50.5", "x.preset:19: sliceTime: '50.5' is not a whole number; sliceTime takes 10 to 200 ms in whole numbers" },
        { 6, "shape = 33.333", "x.preset:6: shape: '33.333' has more than two decimals; shape takes -100 to 100 % in hundredths" },
        { 5, "rotateSync = 2", "x.preset:5: rotateSync: '2' is out of range; rotateSync takes 0 or 1" },
        { 4, "rotateFree = 4", "x.preset:4: rotateFree: '4' is out of range; rotateFree takes 5 to 5000 ms in whole numbers" },
        { 3, "rotateFixed = 13", "x.preset:3: rotateFixed: '13' is not a note division; rotateFixed takes a note division: "
                                 "1/64 T, 1/64, 1/64 D, 1/32 T, 1/32, 1/32 D, 1/16 T, 1/16, 1/16 D, 1/8 T, 1/8, 1/8 D, "
                                 "1/4 T, 1/4, 1/4 D, 1/2 T, 1/2, 1/2 D, 1 BAR, 2 BARS" },
        { 3, "rotateFixed = 1 bar", "x.preset:3: rotateFixed: '1 bar' is not a note division" },
        { 1, "loudness = 3", "x.preset:1: unknown parameter 'loudness'" },
        { 1, "shape 60", "x.preset:1: expected 'id = value', not 'shape 60'" },
        { 1, "= 60", "x.preset:1: expected 'id = value', not '= 60'" },
        { 1, "shape = 10", "x.preset:6: shape given again (first on line 1)" },
        { 1, "\xff\xfe = 1", "x.preset:1: not UTF-8 text" },
        { 1, "name = Other", "x.preset:2: name given again (first on line 1)" },
        { 2, "name = Slow/Halo", "x.preset:2: name 'Slow/Halo' must be 1 to 32 letters, digits, spaces, hyphens or apostrophes" },
        { 2, "name = A Preset Name Longer Than Allowed", "x.preset:2: name 'A Preset Name Longer Than Allowed' must be 1 to 32 letters" },
        { 2, "# name = Slow Halo", "x.preset: no name (name = ...)" },
        { 4, "", "x.preset: no value for rotateFree, which takes 5 to 5000 ms in whole numbers" },
        { 3, "", "x.preset: no value for rotateFixed, which takes a note division: 1/64 T," },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.replacement);
        const auto reading = FactoryPresets::parse (replacingLine (slowHalo, c.line, c.replacement), "x.preset");

        ASSERT_EQ (reading.errors.size(), 1) << reading.errors.joinIntoString ("\n");
        // A prefix match, so long messages are checked only up to their cut.
        EXPECT_TRUE (reading.errors[0].startsWith (c.error)) << reading.errors[0];
        EXPECT_FALSE (reading.preset().has_value());
    }
}

TEST (FactoryPresets, FileNamesComeFromPresetNames)
{
    EXPECT_EQ (FactoryPresets::fileNameFor ("Slow Halo"), "slow-halo.preset");
    EXPECT_EQ (FactoryPresets::fileNameFor ("Eighth-Note Spin"), "eighth-note-spin.preset");
    // Apostrophes are dropped and runs of spaces become one hyphen.
    EXPECT_EQ (FactoryPresets::fileNameFor ("Rock 'n' Roll  2"), "rock-n-roll-2.preset");
}

TEST (FactoryPresets, ApplyingSetsEveryParameterAsAGestureTheHostHears)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    // One processor for all presets, each applied over the last, so a parameter whose value is
    // unchanged must still be reported once.
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        HostEditCounts heard (processor);
        FactoryPresets::apply (preset, processor.valueTreeState);

        for (int i = 0; i < numParameters; ++i)
        {
            const auto& info = parameterTable[(size_t) i];
            EXPECT_EQ (heard.begun[i], 1) << info.id;
            EXPECT_EQ (heard.changed[i], 1) << info.id;
            EXPECT_EQ (heard.ended[i], 1) << info.id;

            // On the step the preset names: within half of the finest step, a hundredth.
            EXPECT_NEAR (valueOf (processor, info.id), preset.values[(size_t) i], 0.005f) << info.id;
        }
    }
}

TEST (FactoryPresets, BadDataChangesOnlyTheValuesGivenValidly)
{
    // 200000 characters, far longer than any real line.
    const auto longLine = std::string (200000, 'x') + " = 1";
    const char garbageBytes[] = "\0\xff=\n=\n==\n\x01\x02 = \x03";
    // Built with an explicit length so the leading NUL byte stays in; sizeof - 1 drops the
    // literal's terminator.
    const std::string garbage (garbageBytes, sizeof (garbageBytes) - 1);

    // What each text leaves set, over Clean Pendulum's values; every other parameter keeps its value.
    const struct { std::string label, text; std::map<juce::String, float> set; } cases[] {
        { "empty", "", {} },
        { "unknown id", "loudness = 3\nmix = 50", { { "mix", 50.0f } } },
        { "out of range", "space = 500\nshape = 20", { { "shape", 20.0f } } },
        { "not a number", "space = lots\nshape = nan\noutput = -3.5", { { "output", -3.5f } } },
        { "not a division", "rotateFixed = 13\nechoFixed = 1/4 D", { { "echoFixed", 14.0f } } },
        { "given twice", "shape = 20\nshape = 30", { { "shape", 20.0f } } },
        { "cut off inside a line", "name = Cut\nrotateFixed = 1/2\nsha", { { "rotateFixed", 16.0f } } },
        { "cut off after '='", "widthMix = -40\nbendRange =", { { "widthMix", -40.0f } } },
        { "cut off inside a UTF-8 character", "mix = 75\nname = Caf\xc3", { { "mix", 75.0f } } },
        { "binary", garbage, {} },
        { "a very long line", longLine + "\ninput = 2", { { "input", 2.0f } } },
    };

    // Division names map by position in the listed order: "1/4 D" is 14 and "1/2" is 16.
    const auto& start = *FactoryPresets::find ("Clean Pendulum");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        // A new processor per case, set to Clean Pendulum, then given the parsed reading, valid
        // parts and all.
        FactoryPresets::apply (start, processor.valueTreeState);
        FactoryPresets::apply (FactoryPresets::parse (c.text, "bad"), processor.valueTreeState);

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto& parameterId = parameterTable[i].id;
            // Parameters named in the case take its value; every other one must still hold Clean
            // Pendulum's.
            const auto expected = c.set.count (parameterId) != 0 ? c.set.at (parameterId) : start.values[i];
            EXPECT_NEAR (valueOf (processor, parameterId), expected, 0.005f) << parameterId;
        }
    }
}

TEST (FactoryPresets, SessionsSavedBeforePresetsLoadTheSameValues)
{
    // Saved by the plug-in before it had presets: at the defaults, and with
    // rotateSync off, rotateFree 2500, shape -30, echoFixed 14, filterFreq
    // 2137.78, widthPan -12.5 and output -3, the rest at the defaults.
    const std::map<juce::String, float> changed {
        { "rotateSync", 0.0f }, { "rotateFree", 2500.0f }, { "shape", -30.0f }, { "echoFixed", 14.0f },
        { "filterFreq", 2137.78f }, { "widthPan", -12.5f }, { "output", -3.0f },
    };
    const struct { const char* file; std::map<juce::String, float> values; } sessions[] {
        { "plugin/sessions/defaults.state", {} },
        { "plugin/sessions/changed.state", changed },
    };

    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.file);
        juce::MemoryBlock state;
        ASSERT_TRUE (juce::File (GYREX_TEST_DATA).getChildFile (session.file).loadFileAsData (state));

        // Loaded over a preset, so that every value must come from the session.
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        // Applied first so a value left at a preset's setting cannot pass as the session's value.
        FactoryPresets::apply (*FactoryPresets::find ("Dub Echo Circle"), processor.valueTreeState);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        for (const auto& info : parameterTable)
        {
            const auto expected = session.values.count (info.id) != 0 ? session.values.at (info.id) : info.defaultValue;
            // Exact equality: the session's stored values must load without rounding.
            EXPECT_EQ (valueOf (processor, info.id), expected) << info.id;
        }

        // The processor reports one program named "Default".
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getProgramName (0), "Default");
    }
}
