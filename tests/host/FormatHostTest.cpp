/*
 * Loads the built VST3 and LV2 binaries through JUCE's own format hosting and checks what a host
 * sees: the name, the 21 parameters plus a bypass with their defaults, the bus layouts, a state
 * round trip, and the audio with the transport playing and stopped. A second part loads each
 * factory .vstpreset through the VST3 client extension and checks that every value lands, that the
 * preset folder holds one file per preset file, that truncated files are refused without any
 * change, and that hand-made states give only their valid values. Each fixture's SetUp loads a
 * fresh instance with loadBinary, so tests share no plug-in; a test that needs a second instance
 * calls load() again. For VST3, plain values are read and written by index through
 * parameterTable's ranges.
 */
#include "FactoryPresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// Loads the binaries users install, through JUCE's own hosting of each format,
// the way a digital audio workstation does.
namespace
{
    // Pairs the name matched against each JUCE format's getName() with the bundle path the build
    // passes in.
    struct Format
    {
        const char* name;
        const char* bundle;
    };

    std::ostream& operator<< (std::ostream& out, const Format& format) { return out << format.name; }

    // The VST3 entry must stay first, since vst3 below refers to formats[0].
    const Format formats[] = {
        { "VST3", GYREX_VST3_BUNDLE },
        { "LV2", GYREX_LV2_BUNDLE },
    };

    // normalisedDefault is the 0..1 default as VST3 reports it; for LV2 the test works it out
    // linearly from the plain values instead.
    struct ExpectedParameter
    {
        const char* name;
        float minimum, maximum, defaultValue, normalisedDefault;
    };

    // In parameterTable order, which the VST3 wrapper keeps index by index. Shape's 60 in
    // -100..100 gives (60 + 100) / 200 = 0.8; Filter Freq's 0.3353 is not the linear (800 - 20) /
    // 11980 ≈ 0.0651 because of its skew.
    const ExpectedParameter expectedParameters[] = {
        { "Rotate Fixed",  0,    19,   18, 0.9474f }, { "Rotate Free",  5, 5000, 1200, 0.2392f },
        { "Rotate Sync",   0,     1,    1, 1.0f },    { "Shape",     -100,  100,   60, 0.8f },
        { "Space",         0,   100,   70, 0.7f },    { "Echo Fixed",   0,   19,   10, 0.5263f },
        { "Echo Free",     5,  2000,  200, 0.0977f }, { "Echo Sync",    0,    1,    1, 1.0f },
        { "Gain Color",    0,   100,  100, 1.0f },    { "Gain Mix",  -100,  100,    0, 0.5f },
        { "Filter Freq",  20, 12000,  800, 0.3353f }, { "Filter Mix", -100, 100,    0, 0.5f },
        { "Width Pan",  -100,   100,    0, 0.5f },    { "Width Mix", -100,  100,    0, 0.5f },
        { "Bend Range",    0,   100,   50, 0.5f },    { "Bend Mix",  -100,  100,    0, 0.5f },
        { "Slice Time",   10,   200,   50, 0.2105f }, { "Slice Mix", -100,  100,    0, 0.5f },
        { "Input",       -12,    12,    0, 0.5f },    { "Mix",          0,  100,  100, 1.0f },
        { "Output",      -12,    12,    0, 0.5f },
    };

    // A transport that plays at a fixed tempo and counts samples: JUCE's VST3
    // host needs the sample position, which the unit tests' play head leaves out.
    class PlayingTransport : public juce::AudioPlayHead
    {
    public:
        explicit PlayingTransport (double tempo) : bpm (tempo) {}

        // Always reports playing, at the fixed tempo, in 4/4 and at the counted sample position;
        // other fields stay unset.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setTimeInSamples (samplePosition);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }

        // Must be called after each processed block, so the next block's position follows on from
        // the last.
        void advance (int samples) { samplePosition += samples; }

    private:
        double bpm;
        juce::int64 samplePosition = 0;
    };

    // The same rate and block size create the instances and prepare them for every test.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // The built binary of one format, through JUCE's hosting of that format.
    std::unique_ptr<juce::AudioPluginInstance> loadBinary (juce::AudioPluginFormatManager& pluginFormats,
                                                           const Format& wanted, juce::String& error)
    {
        // A full path, so that the VST3 comparison with each description's file below compares
        // like with like.
        const auto bundle = juce::File (wanted.bundle).getFullPathName();

        // Returns from the first format whose name matches, whether it finds the plug-in or not;
        // formats of other names are skipped.
        for (auto* format : pluginFormats.getFormats())
        {
            if (format->getName() != wanted.name)
                continue;

            // An LV2 plug-in is named by its URI, a VST3 one by its file. Other
            // plug-ins installed on the machine must never be picked instead.
            const bool lv2 = format->getName() == "LV2";
            const juce::String identifier = lv2 ? GYREX_LV2_URI : bundle;

            // Points the LV2 format at the bundle's parent directory, without recursing, so that
            // the URI can be resolved there.
            if (lv2)
                format->searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle).getParentDirectory().getFullPathName()), false, false);

            juce::OwnedArray<juce::PluginDescription> found;
            // A file or URI may yield several descriptions; only one naming exactly this bundle or
            // URI is instantiated.
            format->findAllTypesForFile (found, identifier);

            for (const auto* description : found)
                if (lv2 ? description->fileOrIdentifier == GYREX_LV2_URI
                        : juce::File (description->fileOrIdentifier) == juce::File (bundle))
                    return pluginFormats.createPluginInstance (*description, sampleRate, blockSize, error);

            // Gives the count found, so that an empty search can be told apart from a mismatch.
            error = "no plug-in " + identifier + " among the " + juce::String (found.size()) + " found";
            return {};
        }

        // Reached when addDefaultFormats added no format of that name.
        error = juce::String ("format not available: ") + wanted.name;
        return {};
    }

    class FormatHost : public ::testing::TestWithParam<Format>
    {
    protected:
        // The ASSERT in SetUp keeps the test body from running with a null instance.
        void SetUp() override
        {
            pluginFormats.addDefaultFormats();
            instance = load();
            ASSERT_NE (instance, nullptr) << error;
        }

        // Reuses the fixture's manager and error string, so a failed second load reports through
        // the same error.
        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            return loadBinary (pluginFormats, GetParam(), error);
        }

        // The parameter the host shows under a display name.
        juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
        {
            // Compares the display name, cut to 100 characters, for equality; the first match
            // wins, and null means none.
            for (auto* p : plugin.getParameters())
                if (p->getName (100) == name)
                    return p;

            return nullptr;
        }

        // Prepares, processes one silent stereo block and releases, which lets the LV2 host
        // exchange values with the plug-in.
        static void runOneBlock (juce::AudioPluginInstance& plugin)
        {
            plugin.prepareToPlay (sampleRate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            juce::MidiBuffer midi;
            plugin.processBlock (buffer, midi);
            plugin.releaseResources();
        }

        juce::AudioPluginFormatManager pluginFormats;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };
}

TEST_P (FormatHost, ShowsTheNameAndTheTwentyOneParameters)
{
    EXPECT_EQ (instance->getName(), "Gyrex 3V Evar Uvovud");

    if (juce::String (GetParam().name) == "LV2")
    {
        EXPECT_EQ (instance->getPluginDescription().fileOrIdentifier, GYREX_LV2_URI);
    }

    // Both wrappers add a host-side bypass; the LV2 host lists parameters in an order of its own.
    const auto& parameters = instance->getParameters();
    // 21 plug-in parameters plus the host-side bypass gives 22.
    ASSERT_EQ (parameters.size(), 22);
    EXPECT_NE (parameterNamed (*instance, "Bypass"), nullptr);

    for (int i = 0; i < 21; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = parameterNamed (*instance, expected.name);
        ASSERT_NE (p, nullptr) << expected.name;

        // VST3 carries the plug-in's own normalisation (the skew of Filter Freq included);
        // LV2 carries plain ranges, which its host normalises linearly.
        auto normalisedDefault = expected.normalisedDefault;

        // Only VST3 keeps the table's order, so only there must index i hold the named parameter;
        // for LV2, Filter Freq's default becomes (800 - 20) / 11980 ≈ 0.0651 instead of 0.3353.
        if (juce::String (GetParam().name) == "VST3")
            EXPECT_EQ (p, parameters[i]) << expected.name;
        else
            normalisedDefault = (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum);

        // Both the declared default and the current value are checked, since a fresh instance must
        // hold its defaults.
        EXPECT_NEAR (p->getDefaultValue(), normalisedDefault, 0.0001f) << expected.name;
        EXPECT_NEAR (p->getValue(), normalisedDefault, 0.0001f) << expected.name;
    }

    // Rotate Fixed's default of 18 must be shown as the text "18".
    EXPECT_EQ (parameterNamed (*instance, "Rotate Fixed")->getText (parameterNamed (*instance, "Rotate Fixed")->getValue(), 100), "18");
}

TEST_P (FormatHost, AcceptsStereoAndRefusesMismatchedLayouts)
{
    using Set = juce::AudioChannelSet;
    // Builds a layout of exactly one input and one output bus.
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    // Only stereo in and stereo out is accepted; mono on either side and 5.1 on both are refused.
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_P (FormatHost, StateRoundTripsThroughTheWrapper)
{
    // Normalised values, set through the host as a user's automation would be.
    const std::pair<const char*, float> changes[] = {
        { "Shape", 0.25f }, { "Rotate Sync", 0.0f }, { "Filter Freq", 0.5f }, { "Output", 0.75f },
    };

    for (const auto& [name, value] : changes)
        parameterNamed (*instance, name)->setValueNotifyingHost (value);

    // LV2 hands parameter changes to the plug-in, and reports them back, while audio runs.
    runOneBlock (*instance);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A separately loaded instance, so its values can only come from the saved state.
    auto other = load();
    ASSERT_NE (other, nullptr) << error;
    // The block after setStateInformation lets the LV2 side pick up the restored values before
    // they are read.
    other->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*other);

    // Compared with what the first instance reports rather than the numbers set; Shape is then
    // checked as set, and Space, never changed, at its default 0.7.
    for (const auto& [name, value] : changes)
        EXPECT_NEAR (parameterNamed (*other, name)->getValue(), parameterNamed (*instance, name)->getValue(), 1.0e-6f) << name;

    EXPECT_NEAR (parameterNamed (*other, "Shape")->getValue(), 0.25f, 1.0e-6f);
    EXPECT_NEAR (parameterNamed (*other, "Space")->getValue(), 0.7f, 1.0e-6f);
}

TEST_P (FormatHost, TheSoundTravelsWhileTheTransportPlays)
{
    // At 120 bpm a 4/4 bar, and so one turn, lasts 2 s.
    PlayingTransport transport (120.0);
    instance->setPlayHead (&transport);
    // Buses are enabled before prepareToPlay, so that the plug-in is prepared with them.
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    // One turn per bar: 2 s at 120 bpm. The same tone on both sides goes in;
    // the balance between the sides must swing one way and the other.
    const int blocksPerEighthTurn = (int) (sampleRate / 4.0) / blockSize;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> balance;
    double left = 0.0, right = 0.0, peak = 0.0;
    bool allFinite = true;

    // An eighth turn is (int) (48000 / 4) / 256 = 46 blocks, 11776 samples; 8 × 46 × 2 = 736
    // blocks is about 3.9 s, nearly two turns.
    for (int block = 0; block < 8 * blocksPerEighthTurn * 2; ++block)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // A 220 Hz tone at 0.25, with its phase carried across blocks by using the absolute
            // sample index.
            const auto x = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (block * blockSize + n) / sampleRate);
            buffer.setSample (0, n, x);
            buffer.setSample (1, n, x);
        }

        instance->processBlock (buffer, midi);
        // Moved after processing, so each block sees the position of its own first sample.
        transport.advance (blockSize);

        for (int n = 0; n < blockSize; ++n)
        {
            const auto l = buffer.getSample (0, n), r = buffer.getSample (1, n);
            allFinite = allFinite && std::isfinite (l) && std::isfinite (r);
            // Energy of each side, summed over one eighth turn at a time.
            left += (double) l * l;
            right += (double) r * r;
            peak = std::max ({ peak, (double) std::abs (l), (double) std::abs (r) });
        }

        if ((block + 1) % blocksPerEighthTurn == 0)
        {
            // A balance in -1..1: right energy 3 against left 1 gives (3 - 1) / 4 = 0.5; the 1e-12
            // keeps a silent window from dividing by zero.
            balance.push_back ((right - left) / (right + left + 1.0e-12));
            left = right = 0.0;
        }
    }

    instance->releaseResources();
    EXPECT_TRUE (allFinite);
    EXPECT_LE (peak, 1.0);
    // Some window must lean past 0.3 towards each side.
    const auto [lowest, highest] = std::minmax_element (balance.begin(), balance.end());
    EXPECT_LT (*lowest, -0.3);
    EXPECT_GT (*highest, 0.3);
}

TEST_P (FormatHost, StoppedTransportPassesTheSoundThroughTheGainsOnly)
{
    // No setPlayHead here, so the instance runs with no play head.
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < blockSize; ++n)
    {
        buffer.setSample (0, n, 0.5f * (float) std::sin (n * 0.1));
        buffer.setSample (1, n, 0.3f);
    }
    // A copy of the input, since processBlock works in place.
    const auto input = buffer;

    // No play head at all counts as stopped: at the default gains of 0 dB each
    // sample is clipped twice by the cubic soft clipper.
    instance->processBlock (buffer, midi);
    instance->releaseResources();

    // Clamps to ±1, then applies 1.5c - 0.5c³; the right channel's 0.3 goes to 0.4365 and then to
    // about 0.6132.
    auto clip = [] (float x) { const auto c = juce::jlimit (-1.0f, 1.0f, x); return 1.5f * c - 0.5f * c * c * c; };
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_NEAR (buffer.getSample (c, n), clip (clip (input.getSample (c, n))), 1.0e-6f);
}

// Each instance is named after its format, for example "VST3".
INSTANTIATE_TEST_SUITE_P (Binaries, FormatHost, ::testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
// The factory presets as VST3 hosts load them: one .vstpreset file each,
// named after the preset, read by the VST3 SDK's preset reader in JUCE's hosting.
namespace
{
    const Format& vst3 = formats[0];

    // Reads "<preset name>.vstpreset" from the VST3 preset folder; a missing file leaves the block
    // empty, which callers test by its size.
    juce::MemoryBlock vstPresetFileFor (const FactoryPresets::Preset& preset)
    {
        juce::MemoryBlock data;
        juce::File (GYREX_VST3_PRESETS).getChildFile (preset.name + ".vstpreset").loadFileAsData (data);
        return data;
    }

    // Hands a .vstpreset file's bytes to the hosted instance, as a host does
    // when the user picks the file (VST3PluginFormat::setStateFromVSTPresetFile
    // does the same, and is deprecated).
    bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
    {
        // Only a VST3 instance calls visitVST3Client, so for any other format loaded stays false.
        struct PresetSetter : juce::ExtensionsVisitor
        {
            explicit PresetSetter (const juce::MemoryBlock& presetFile) : data (presetFile) {}
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }

            const juce::MemoryBlock& data;
            bool loaded = false;
        };

        PresetSetter setter (file);
        plugin.getExtensions (setter);
        return setter.loaded;
    }

    // The plug-in's 21 plain values, read through the host's parameters (in the table's order for VST3).
    std::array<float, numParameters> heldValues (juce::AudioPluginInstance& plugin)
    {
        std::array<float, numParameters> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = parameterTable[i].range().convertFrom0to1 (plugin.getParameters()[(int) i]->getValue());
        return values;
    }

    // The inverse of heldValues: plain values into normalised ones, set by index.
    void setValues (juce::AudioPluginInstance& plugin, const std::array<float, numParameters>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            plugin.getParameters()[(int) i]->setValueNotifyingHost (parameterTable[i].range().convertTo0to1 (values[i]));
    }

    class Vst3Presets : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            pluginFormats.addDefaultFormats();
            instance = loadBinary (pluginFormats, vst3, error);
            ASSERT_NE (instance, nullptr) << error;
            // Checks that index 0 carries the table's first name, as the index-by-index mapping of
            // heldValues and setValues needs.
            ASSERT_EQ (instance->getParameters()[0]->getName (100), parameterTable[0].name);
        }

        juce::AudioPluginFormatManager pluginFormats;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    class Vst3PresetLoading : public Vst3Presets,
                              public ::testing::WithParamInterface<PresetFile>
    {
    };
}

// Every parameter starts away from the preset's value, so each of the 21 must change.
TEST_P (Vst3PresetLoading, LoadingThePresetFileSetsEveryOneOfItsValues)
{
    const auto& preset = GetParam().preset;
    const auto before = valuesUnlike (preset);
    setValues (*instance, before);
    // The starting values must take hold exactly, so a later match can only come from the file.
    ASSERT_EQ (heldValues (*instance), before);

    const auto file = vstPresetFileFor (preset);
    // A size of 0 means no file of the preset's name was found.
    ASSERT_GT (file.getSize(), 0u) << "no file for " << preset.name << " in " << GYREX_VST3_PRESETS;
    ASSERT_TRUE (loadVstPreset (*instance, file));

    const auto held = heldValues (*instance);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_NEAR (held[i], preset.values[i], presetTolerance) << parameterTable[i].id;
}

// One test per preset file, named by testNameFor.
INSTANTIATE_TEST_SUITE_P (PresetFiles, Vst3PresetLoading, ::testing::ValuesIn (factoryPresetFiles()),
                          [] (const auto& test) { return testNameFor (test.param); });

// Lists every file in the VST3 preset folder, of any extension, so a leftover or a missing file
// shows in the joined text.
TEST (Vst3PresetFiles, OneFileForEachPresetAndNoOther)
{
    juce::StringArray expected, written;
    for (const auto& file : factoryPresetFiles())
        expected.add (file.preset.name + ".vstpreset");
    for (const auto& file : juce::File (GYREX_VST3_PRESETS).findChildFiles (juce::File::findFiles, false))
        written.add (file.getFileName());

    // Both lists are sorted case-sensitively, so the comparison ignores order.
    expected.sort (false);
    written.sort (false);
    EXPECT_EQ (written.joinIntoString ("\n").toStdString(), expected.joinIntoString ("\n").toStdString());
}

//==============================================================================
namespace
{
    // A preset file cut short at these byte counts: in the header, in the
    // component's state, at the chunk list and inside its first entry.
    enum class Cut { atStart, inTheHeader, afterTheHeader, inTheState, atTheList, inTheListsFirstEntry };

    struct Truncation
    {
        const char* name;
        Cut cut;
    };

    std::ostream& operator<< (std::ostream& out, const Truncation& t) { return out << t.name; }

    const Truncation truncations[] = {
        { "Empty", Cut::atStart },            { "InTheHeader", Cut::inTheHeader },
        { "AfterTheHeader", Cut::afterTheHeader }, { "InTheState", Cut::inTheState },
        { "AtTheChunkList", Cut::atTheList }, { "InTheChunkList", Cut::inTheListsFirstEntry },
    };

    // A .vstpreset begins "VST3", a version, a 32-character class ID and the chunk list's offset.
    constexpr size_t headerSize = 48;

    // Reads the list offset from header bytes 40..47 as little-endian; with an offset of 1000,
    // InTheState keeps (48 + 1000) / 2 = 524 bytes, AtTheChunkList 1000 and InTheChunkList 1018,
    // which is past the list's 4-byte tag and 4-byte count and 10 bytes into its first entry.
    size_t bytesKept (Cut cut, const juce::MemoryBlock& file)
    {
        const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (file.getData()) + 40);

        switch (cut)
        {
            case Cut::atStart:              return 0;
            case Cut::inTheHeader:          return 20;
            case Cut::afterTheHeader:       return headerSize;
            case Cut::inTheState:           return (headerSize + listOffset) / 2;
            case Cut::atTheList:            return listOffset;
            case Cut::inTheListsFirstEntry: return listOffset + 8 + 10;
        }

        // Reached only by a value outside the enum's cases.
        return 0;
    }

    class Vst3TruncatedPreset : public Vst3Presets,
                                public ::testing::WithParamInterface<Truncation>
    {
    };

    class Vst3BadState : public Vst3Presets,
                         public ::testing::WithParamInterface<BadState>
    {
    };
}

TEST_P (Vst3TruncatedPreset, IsRefusedAndChangesNothing)
{
    // The first preset in file-name order.
    const auto preset = factoryPresetFiles().front().preset;
    const auto file = vstPresetFileFor (preset);
    // A file longer than the header keeps bytesKept's read of bytes 40..47 within the data.
    ASSERT_GT (file.getSize(), headerSize);

    const auto before = valuesUnlike (preset);
    setValues (*instance, before);

    const juce::MemoryBlock cut (file.getData(), bytesKept (GetParam().cut, file));
    EXPECT_FALSE (loadVstPreset (*instance, cut));
    // Exact equality: a refused file must leave every value as it was set.
    EXPECT_EQ (heldValues (*instance), before);
}

INSTANTIATE_TEST_SUITE_P (Cuts, Vst3TruncatedPreset, ::testing::ValuesIn (truncations),
                          [] (const auto& test) { return std::string (test.param.name); });

// A preset file whose component state is hand-made: it has the class ID and
// layout of a factory preset file, and the plug-in's state replaced.
TEST_P (Vst3BadState, OnlyItsValidValuesAreTaken)
{
    const auto factoryFile = vstPresetFileFor (factoryPresetFiles().front().preset);
    ASSERT_GT (factoryFile.getSize(), headerSize);
    const auto state = savedStateWith (GetParam());

    juce::MemoryOutputStream file;
    // The factory file's first 40 bytes, with its "VST3" tag, version and class ID, so the host
    // takes the file as one for this plug-in.
    file.write (factoryFile.getData(), 40);
    // The state follows the header directly, so the list starts after it: a 300-byte state puts it
    // at 348.
    file.writeInt64 ((juce::int64) (headerSize + state.getSize()));
    file << state;
    // A one-entry list: "Comp", the state's offset of 48 and its size, written little-endian as
    // bytesKept reads them.
    file.write ("List", 4);
    file.writeInt (1);
    file.write ("Comp", 4);
    file.writeInt64 ((juce::int64) headerSize);
    file.writeInt64 ((juce::int64) state.getSize());

    // Every parameter starts at its minimum, against which expectOnlyValidValuesTaken compares.
    const auto before = minimumValues();
    setValues (*instance, before);

    EXPECT_TRUE (loadVstPreset (*instance, file.getMemoryBlock()));
    const auto held = heldValues (*instance);

    expectOnlyValidValuesTaken (GetParam(), before, held);
}

// One test per bad state, named by its name field.
INSTANTIATE_TEST_SUITE_P (States, Vst3BadState, ::testing::ValuesIn (badStates),
                          [] (const auto& test) { return std::string (test.param.name); });
