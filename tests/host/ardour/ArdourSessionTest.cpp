/*
 * Runs Ardour once per plug-in format through a chain of child processes and checks the WAV files
 * it leaves behind. ArdourRun::run clears a work folder, writes seeded random noise as the input,
 * builds a private HOME with the VST3 bundle linked and scanned, then runs the Lua steps create,
 * export, reload and, where the host loads factory presets, preset, and has gyrex-render make the
 * reference files. filesFor caches one Files per format name, so every test of a format reads the
 * same run, and any exception on the way is kept as Files::failure for SetUp to report. The tests
 * compare files sample by sample through compare, which reports the largest absolute difference
 * and whether every bit matches.
 */
#include "plugin/FactoryPresets.h"
#include "plugin/Parameters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

// The plug-in in a real DAW: Ardour 7, headless, loads the LV2 bundle or the
// VST3 bundle of this build tree into a session with a stereo track. Its
// exports are held against each other, against gyrex-render, and against a
// reload of the saved session. ArdourSession.lua drives Ardour; this file
// prepares the session, runs the steps and compares the WAV files.
namespace
{
    // readWav rejects any file at another rate, so every export and render must come out at this
    // rate.
    constexpr double sampleRate = 48000.0;
    // The same block size goes to every Ardour step and to gyrex-render, so both process the audio
    // in equal blocks.
    constexpr int blockSize = 256;
    constexpr double tempo = 100.0;
    // 144000 frames at 48 kHz are 3 seconds, which at 100 bpm are 5 beats; this is the noise
    // length, the region length and the export length.
    constexpr int songFrames = 144000;

    // Rotate Fixed 18 is "1 BAR": at 100 bpm in 4/4 a turn takes 4 beats, so a
    // region 2 beats into the song starts half a turn on.
    constexpr int oneBarDivision = 18;
    constexpr double halfTurnBeats = 2.0;
    // 2 beats * 60 / 100 s * 48000 = 57600 frames.
    constexpr int halfTurnFrames = (int) (halfTurnBeats * 60.0 / tempo * sampleRate);

    // The id is held by reference, so it names the parameter ID objects themselves; value is in
    // the parameter's plain units.
    struct Setting
    {
        const juce::String& id;
        float value;
    };

    // Both paths use this one list: hostAssignment turns it into Ardour's control settings and
    // settingArguments into gyrex-render's --set options.
    const Setting settings[] = {
        { rotateFixedID, (float) oneBarDivision },
        { shapeID, -35.0f },
        { spaceID, 40.0f },
        { echoFixedID, 12.0f },
    };

    // name labels the work folder, the cache entry and the test names; luaType and pluginId go to
    // the Lua create step.
    struct PluginFormat
    {
        const char* name;
        const char* luaType;
        const char* pluginId;
        bool hostValuesAreNormalised;
        bool hostLoadsFactoryPresets;
    };

    // Lets the std::cout lines in the tests print a format by its name.
    std::ostream& operator<< (std::ostream& out, const PluginFormat& format) { return out << format.name; }

    // Ardour finds an LV2 plug-in by URI and a VST3 plug-in by name; it shows
    // LV2 parameters with plain values and VST3 parameters normalised. Its
    // preset menu offers the LV2 bundle's presets; the VST3 preset files are
    // loaded in JUCE's hosting instead (tests/host/FormatHostTest.cpp).
    const PluginFormat formats[] = {
        { "LV2", "lv2", JucePlugin_LV2URI, false, true },
        { "VST3", "vst3", JucePlugin_Name, true, false },
    };

    // Of the two entries in formats, only LV2 has hostLoadsFactoryPresets set, so the preset suite
    // runs for LV2 alone.
    std::vector<PluginFormat> formatsWhoseHostLoadsFactoryPresets()
    {
        std::vector<PluginFormat> found;
        std::copy_if (std::begin (formats), std::end (formats), std::back_inserter (found),
                      [] (const PluginFormat& format) { return format.hostLoadsFactoryPresets; });
        return found;
    }

    // The factory preset that moves the most parameters away from their defaults.
    const FactoryPresets::Preset& presetFarthestFromTheDefaults()
    {
        // Counts entries that differ exactly from the default; entry i of preset.values belongs to
        // parameterTable[i].
        const auto moved = [] (const FactoryPresets::Preset& preset)
        {
            int count = 0;
            for (size_t i = 0; i < preset.values.size(); ++i)
                count += preset.values[i] != parameterTable[i].defaultValue ? 1 : 0;
            return count;
        };

        const auto& presets = FactoryPresets::all();
        // max_element with < returns the first of equal maxima, so on a tie the earliest preset in
        // FactoryPresets::all() wins, the same one in run() and in the test's message.
        return *std::max_element (presets.begin(), presets.end(),
                                  [&moved] (const auto& a, const auto& b) { return moved (a) < moved (b); });
    }

    const ParameterInfo& infoFor (const juce::String& id)
    {
        for (const auto& info : parameterTable)
            if (info.id == id)
                return info;
        // Thrown inside ArdourRun::run through hostAssignment, where the catch turns it into
        // Files::failure.
        throw std::invalid_argument (id.toStdString());
    }

    // "Label=value" as Ardour's controls for the plug-in take it.
    juce::String hostAssignment (const Setting& setting, const PluginFormat& format)
    {
        const auto& info = infoFor (setting.id);
        // VST3 values go through the parameter's range into 0 to 1; LV2 values stay plain.
        const auto value = format.hostValuesAreNormalised ? info.range().convertTo0to1 (setting.value) : setting.value;
        // Uses the parameter's name, not its id, and nine decimals so the value survives as text.
        return info.name + "=" + juce::String (value, 9);
    }

    struct Outcome
    {
        bool succeeded;
        juce::String output;
    };

    Outcome runToEnd (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command))
            return { false, "cannot start " + command[0] };

        // Reads until the child closes its output, then waits with no time limit; only exit code 0
        // counts as success.
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (-1);
        return { child.getExitCode() == 0, output };
    }

    // Ardour 7.3's mixing routines for AVX-512 write past the end of export
    // buffers; naming the CPU's features without them keeps Ardour to safe ones.
    juce::String fpuFlagsWithoutAvx512()
    {
        const auto cpuInfo = juce::File ("/proc/cpuinfo").loadFileAsString();
        // Takes the text after the first line starting "flags" up to its end, split on spaces,
        // tabs and colons, so only the first CPU's list is read.
        const auto flags = juce::StringArray::fromTokens (
            cpuInfo.fromFirstOccurrenceOf ("\nflags", false, false).upToFirstOccurrenceOf ("\n", false, false), " \t:", "");
        constexpr int sse = 15, avx = 16, fma = 64;
        // 15, plus 16 when "avx" is listed, plus 64 when "fma" is listed: both present give 95,
        // neither gives 15.
        return juce::String (sse + (flags.contains ("avx") ? avx : 0) + (flags.contains ("fma") ? fma : 0));
    }

    void writeNoise (const juce::File& file, int frames)
    {
        // A fixed seed makes the input the same on every run; samples are uniform in -0.5 to 0.5
        // on both channels.
        juce::Random random (20240601);
        juce::AudioBuffer<float> noise (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < frames; ++n)
                noise.setSample (c, n, random.nextFloat() - 0.5f);

        // Deleted first because JUCE's file output stream appends to an existing file.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (noise, 0, frames))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }

    // Ardour 7.3's Lua cannot import audio, so the file goes in by hand: copied
    // into the session's audio folder and named in the session file as one
    // source per channel, a whole-file region and a region at the start of the
    // track's playlist. Fades stay off, so the region plays the file untouched.
    juce::String importIntoSession (const juce::File& sessionFolder, const juce::String& sessionName, const juce::File& wav, int frames)
    {
        // createDirectory also succeeds when the folder already exists.
        const auto audioFolder = sessionFolder.getChildFile ("interchange").getChildFile (sessionName).getChildFile ("audiofiles");
        if (! audioFolder.createDirectory() || ! wav.copyFileTo (audioFolder.getChildFile (wav.getFileName())))
            return "cannot copy the input into " + audioFolder.getFullPathName();

        const auto sessionFile = sessionFolder.getChildFile (sessionName + ".ardour");
        auto session = juce::XmlDocument::parse (sessionFile);
        // Each lookup is guarded on the one before it, so a failed parse or any missing element
        // ends in the single message below.
        auto* sources = session != nullptr ? session->getChildByName ("Sources") : nullptr;
        auto* regions = session != nullptr ? session->getChildByName ("Regions") : nullptr;
        auto* playlists = session != nullptr ? session->getChildByName ("Playlists") : nullptr;
        auto* playlist = playlists != nullptr ? playlists->getChildByName ("Playlist") : nullptr;
        auto* tempoMap = session != nullptr ? session->getChildByName ("TempoMap") : nullptr;
        if (sources == nullptr || regions == nullptr || playlist == nullptr || tempoMap == nullptr)
            return sessionFile.getFullPathName() + " lacks the sources, regions, playlist or tempo map";

        // With id-counter N, the sources take N+1 and N+2, the two regions N+3 and N+4, and
        // id-counter becomes N+5.
        auto nextId = session->getIntAttribute ("id-counter");
        const juce::StringArray sourceIds { juce::String (nextId + 1), juce::String (nextId + 2) };
        nextId += 2;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* source = sources->createNewChildElement ("Source");
            source->setAttribute ("name", wav.getFileName());
            source->setAttribute ("take-id", "");
            source->setAttribute ("type", "audio");
            source->setAttribute ("flags", "");
            source->setAttribute ("id", sourceIds[channel]);
            source->setAttribute ("channel", channel);
            source->setAttribute ("origin", "");
            source->setAttribute ("gain", 1);
        }

        // Times are in the tempo map's superclock ticks; a length carries its position after '@'.
        const auto ticksPerSecond = tempoMap->getStringAttribute ("superclocks-per-second").getLargeIntValue();
        // Computed in 64 bits so frames * ticks cannot overflow: 144000 frames at 48 kHz give 3 *
        // superclocks-per-second, written "a<that>@a0".
        const auto length = "a" + juce::String ((juce::int64) frames * ticksPerSecond / (juce::int64) sampleRate) + "@a0";

        // Both regions reference both sources and start at a0; only wholeFile and the id differ.
        auto addRegion = [&] (juce::XmlElement& parent, bool wholeFile)
        {
            auto* region = parent.createNewChildElement ("Region");
            const std::pair<const char*, juce::String> attributes[] = {
                { "name", wav.getFileNameWithoutExtension() }, { "muted", "0" }, { "opaque", "1" }, { "locked", "0" },
                { "video-locked", "0" }, { "automatic", "0" }, { "whole-file", wholeFile ? "1" : "0" }, { "import", "0" },
                { "external", "0" }, { "sync-marked", "0" }, { "left-of-split", "0" }, { "right-of-split", "0" },
                { "hidden", "0" }, { "position-locked", "0" }, { "valid-transients", "0" }, { "start", "a0" },
                { "length", length }, { "sync-position", "a0" }, { "ancestral-start", "a0" }, { "ancestral-length", "a0@a0" },
                { "stretch", "1" }, { "shift", "1" }, { "layering-index", "0" }, { "tags", "" }, { "contents", "0" },
                { "envelope-active", "0" }, { "default-fade-in", "0" }, { "default-fade-out", "0" },
                { "fade-in-active", "0" }, { "fade-out-active", "0" }, { "scale-amplitude", "1" },
                { "id", juce::String (++nextId) }, { "type", "audio" }, { "first-edit", "nothing" },
                { "source-0", sourceIds[0] }, { "source-1", sourceIds[1] },
                { "master-source-0", sourceIds[0] }, { "master-source-1", sourceIds[1] }, { "channels", "2" },
            };
            for (const auto& [name, value] : attributes)
                region->setAttribute (name, value);
        };

        // The Regions entry is the whole-file region; the playlist entry is the one the track
        // plays.
        addRegion (*regions, true);
        addRegion (*playlist, false);
        session->setAttribute ("id-counter", nextId + 1);

        // An empty string means success; check() throws on anything else.
        return session->writeTo (sessionFile) ? juce::String() : "cannot write " + sessionFile.getFullPathName();
    }

    struct Wav
    {
        juce::AudioBuffer<float> samples;
        juce::String problem;
    };

    Wav readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return { {}, "cannot read " + file.getFullPathName() };
        // Rejected rather than converted, so compare never mixes sample formats.
        if (reader->sampleRate != sampleRate || ! reader->usesFloatingPointData || reader->bitsPerSample != 32)
            return { {}, file.getFullPathName() + " is not 32-bit float at 48 kHz" };

        juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Reads every frame into a buffer sized from the header's channel count and length.
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        return { std::move (samples), {} };
    }

    struct Difference
    {
        juce::String problem;
        double largest = 0.0;
        int channel = 0, frame = 0;
        bool bitIdentical = false;
        // -1 means no bit differed; compare sets it to the lowest differing frame over all
        // channels.
        int firstDifferentFrame = -1;
    };

    std::ostream& operator<< (std::ostream& out, const Difference& d)
    {
        if (d.problem.isNotEmpty())
            return out << d.problem;
        out << "largest difference " << d.largest << " (channel " << d.channel << ", frame " << d.frame << ")";
        // A problem is printed alone; otherwise the largest difference, then either bit identity
        // or the first differing frame.
        return d.bitIdentical ? out << ", bit-identical" : out << ", first different frame " << d.firstDifferentFrame;
    }

    // Sample by sample, with no alignment and no trimming: the files must
    // have the same layout and length.
    Difference compare (const juce::File& a, const juce::File& b)
    {
        // Both files are read even if the first fails, and both problems are joined.
        const auto first = readWav (a), second = readWav (b);
        if (first.problem.isNotEmpty() || second.problem.isNotEmpty())
            return { first.problem + second.problem };

        const auto& x = first.samples;
        const auto& y = second.samples;
        // Layout or length mismatches set only the problem and leave the numeric fields at their
        // defaults.
        if (x.getNumChannels() != y.getNumChannels() || x.getNumSamples() != y.getNumSamples())
            return { a.getFileName() + " has " + juce::String (x.getNumChannels()) + " channels of " + juce::String (x.getNumSamples())
                     + " frames, " + b.getFileName() + " " + juce::String (y.getNumChannels()) + " of " + juce::String (y.getNumSamples()) };

        Difference difference;
        for (int c = 0; c < x.getNumChannels(); ++c)
        {
            for (int n = 0; n < x.getNumSamples(); ++n)
            {
                const auto p = x.getSample (c, n), q = y.getSample (c, n);
                // memcmp compares bit patterns, so 0.0 and -0.0 count as different; each channel
                // restarts at frame 0, hence the minimum over channels.
                if (std::memcmp (&p, &q, sizeof (float)) != 0 && (difference.firstDifferentFrame < 0 || n < difference.firstDifferentFrame))
                    difference.firstDifferentFrame = n;

                const auto d = std::abs ((double) p - (double) q);
                // Strict > keeps the earliest channel and frame among equal differences.
                if (d > difference.largest)
                {
                    difference.largest = d;
                    difference.channel = c;
                    difference.frame = n;
                }
            }
        }
        difference.bitIdentical = difference.firstDifferentFrame < 0;
        return difference;
    }

    // A render whose outputs never reached the master bus is silence; say so
    // rather than report a difference.
    bool carriesSound (const juce::File& file)
    {
        const auto wav = readWav (file);
        // The first and last channels must each exceed an RMS of 0.01; the noise input itself has
        // an RMS near 0.29.
        return wav.problem.isEmpty() && wav.samples.getNumSamples() > 0
            && wav.samples.getRMSLevel (0, 0, wav.samples.getNumSamples()) > 0.01f
            && wav.samples.getRMSLevel (wav.samples.getNumChannels() - 1, 0, wav.samples.getNumSamples()) > 0.01f;
    }

    struct Files
    {
        juce::String failure;
        juce::File first, second, moved, reloaded, render, renderHalfATurnOn;
        // Left as default File objects unless the format's host loads factory presets.
        juce::File preset, renderPreset;   // where the host loads factory presets
    };

    class ArdourRun
    {
    public:
        // Each format gets its own folder under GYREX_ARDOUR_WORK, so the runs never share files.
        explicit ArdourRun (const PluginFormat& formatToRun)
            : format (formatToRun), work (juce::File (GYREX_ARDOUR_WORK).getChildFile (format.name))
        {
        }

        Files run()
        {
            Files files;
            const auto out = work.getChildFile ("exports");
            files.first = out.getChildFile ("first.wav");
            files.second = out.getChildFile ("second.wav");
            files.moved = out.getChildFile ("moved.wav");
            files.reloaded = out.getChildFile ("reloaded.wav");
            files.render = work.getChildFile ("render.wav");
            files.renderHalfATurnOn = work.getChildFile ("render-half-a-turn-on.wav");

            try
            {
                // Clears the previous run first so stale exports cannot pass as new ones.
                work.deleteRecursively();
                if (! out.createDirectory())
                    throw std::runtime_error ("cannot create " + out.getFullPathName().toStdString());

                const auto input = work.getChildFile ("noise.wav");
                writeNoise (input, songFrames);
                // Must come before any Ardour step: the variables it sets are inherited by every
                // child started afterwards.
                prepareHome();

                // Ardour names the audio folder after the session folder, so both take the session's name.
                const auto sessionFolder = work.getChildFile (sessionName).getFullPathName();
                // create, import, export and reload work on one session folder in this order, each
                // taking what the earlier ones left.
                ardourStep ({ "create", sessionFolder, sessionName, format.luaType, format.pluginId });
                check (importIntoSession (sessionFolder, sessionName, input, songFrames));

                // The export step gets the song length, the half-turn offset, tempo, block size
                // and one "Label=value" per setting.
                juce::StringArray exportStep { "export", sessionFolder, sessionName, out.getFullPathName(), juce::String (songFrames),
                                               juce::String (halfTurnFrames), juce::String (tempo), juce::String (blockSize) };
                for (const auto& setting : settings)
                    exportStep.add (hostAssignment (setting, format));
                ardourStep (exportStep);
                ardourStep ({ "reload", sessionFolder, sessionName, out.getFullPathName(), juce::String (songFrames), juce::String (blockSize) });

                // One reference from the song's start and one started 2 beats in, matching the
                // moved region's export.
                render (input, files.render, settingArguments());
                auto halfATurnOn = settingArguments();
                halfATurnOn.addArray ({ "--start", juce::String (halfTurnBeats) });
                render (input, files.renderHalfATurnOn, halfATurnOn);

                if (format.hostLoadsFactoryPresets)
                {
                    const auto presetName = presetFarthestFromTheDefaults().name;
                    files.preset = out.getChildFile ("preset.wav");
                    files.renderPreset = work.getChildFile ("render-preset.wav");
                    ardourStep ({ "preset", sessionFolder, sessionName, out.getFullPathName(), juce::String (songFrames),
                                  juce::String (tempo), juce::String (blockSize), presetName });
                    render (input, files.renderPreset, { "--preset", presetName });
                }
            }
            catch (const std::exception& failure)
            {
                files.failure = failure.what();
            }
            return files;
        }

    private:
        static constexpr const char* sessionName = "gyrex";
        // A reference: filesFor builds and runs an ArdourRun in one expression, so the format
        // outlives it.
        const PluginFormat& format;
        juce::File work;

        static void check (const juce::String& problem)
        {
            if (problem.isNotEmpty())
                throw std::runtime_error (problem.toStdString());
        }

        // A home of its own keeps the plug-ins installed in ~/.lv2 and ~/.vst3,
        // and any Ardour configuration, out of the session. LV2_PATH names the
        // built bundle's folder alone; the VST3 bundle is linked into ~/.vst3
        // and scanned into Ardour's cache there, as Ardour's own scan would.
        void prepareHome()
        {
            const auto home = work.getChildFile ("home");
            // Two folders up from the binary folder is taken as the bundle itself.
            const auto vst3Bundle = juce::File (GYREX_VST3_BINARY_FOLDER).getParentDirectory().getParentDirectory();
            const auto linkedVst3 = home.getChildFile (".vst3").getChildFile (vst3Bundle.getFileName());
            if (! linkedVst3.getParentDirectory().createDirectory() || ! vst3Bundle.createSymbolicLink (linkedVst3, true))
                throw std::runtime_error ("cannot link the VST3 bundle into " + linkedVst3.getFullPathName().toStdString());

            // setenv with overwrite 1 changes this test process's environment for every later
            // child.
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            setenv ("LV2_PATH", juce::File (GYREX_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);
            setenv ("ARDOUR_EXPORT_FORMATS_PATH", GYREX_ARDOUR_EXPORT_FORMATS, 1);
            setenv ("ARDOUR_FPU_FLAGS", fpuFlagsWithoutAvx512().toRawUTF8(), 1);

            // LD_LIBRARY_PATH is set through env for the scanner alone.
            const auto scan = runToEnd ({ "env", "LD_LIBRARY_PATH=" GYREX_ARDOUR_LIBRARIES, GYREX_ARDOUR_VST3_SCANNER, "-q",
                                          linkedVst3.getFullPathName() });
            if (! scan.succeeded)
                throw std::runtime_error ("Ardour's VST3 scanner failed:\n" + scan.output.toStdString());
        }

        void ardourStep (juce::StringArray arguments)
        {
            // After the two inserts, arguments[0] is the interpreter, [1] the script and [2] the
            // step name used in the error below.
            arguments.insert (0, GYREX_ARDOUR_SCRIPT);
            arguments.insert (0, GYREX_ARDOUR_LUA);
            const auto outcome = runToEnd (arguments);
            // A step needs both exit code 0 and "step done" in its output.
            if (! outcome.succeeded || ! outcome.output.contains ("step done"))
                throw std::runtime_error ("Ardour's " + arguments[2].toStdString() + " step failed:\n" + outcome.output.toStdString());
        }

        static juce::StringArray settingArguments()
        {
            juce::StringArray arguments;
            // gyrex-render takes ids and plain values for every format, unlike hostAssignment.
            for (const auto& setting : settings)
                arguments.addArray ({ "--set", setting.id + "=" + juce::String (setting.value) });
            return arguments;
        }

        static void render (const juce::File& input, const juce::File& output, const juce::StringArray& extra)
        {
            juce::StringArray command { GYREX_RENDER_TOOL, input.getFullPathName(), "-o", output.getFullPathName(),
                                        "--tempo", juce::String (tempo), "--block", juce::String (blockSize) };
            command.addArray (extra);

            const auto outcome = runToEnd (command);
            if (! outcome.succeeded)
                throw std::runtime_error ("gyrex-render failed:\n" + outcome.output.toStdString());
        }
    };

    // Ardour runs once for each format; every test reads the same files.
    const Files& filesFor (const PluginFormat& format)
    {
        // Keyed by format name; a failed run is cached too, so later tests report the same failure
        // without running Ardour again.
        static std::map<std::string, Files> runs;
        auto found = runs.find (format.name);
        if (found == runs.end())
            found = runs.emplace (format.name, ArdourRun (format).run()).first;
        return found->second;
    }

    class ArdourSession : public ::testing::TestWithParam<PluginFormat>
    {
    protected:
        void SetUp() override
        {
            files = &filesFor (GetParam());
            // An ASSERT in SetUp ends the test before its body runs.
            ASSERT_TRUE (files->failure.isEmpty()) << files->failure;
            // The preset export is checked in the preset suite only, since other formats never
            // make one.
            for (const auto& file : { files->first, files->second, files->moved, files->reloaded })
                ASSERT_TRUE (carriesSound (file)) << file.getFullPathName() << " is silent or unreadable";
        }

        const Files* files = nullptr;
    };
}

TEST_P (ArdourSession, TwoExportsOfOneSessionAreBitIdentical)
{
    const auto difference = compare (files->first, files->second);
    std::cout << GetParam() << ", first and second export: " << difference << "\n";
    ASSERT_TRUE (difference.problem.isEmpty()) << difference;
    // Two exports of one unchanged session must match bit for bit.
    EXPECT_TRUE (difference.bitIdentical) << difference;
}

TEST_P (ArdourSession, ExportEqualsTheRenderTool)
{
    const auto difference = compare (files->first, files->render);
    std::cout << GetParam() << ", export and gyrex-render: " << difference << "\n";
    ASSERT_TRUE (difference.problem.isEmpty()) << difference;
    // Against the standalone render a difference up to 1e-6 is allowed rather than bit identity.
    EXPECT_LE (difference.largest, 1.0e-6) << difference;
}

TEST_P (ArdourSession, RegionHalfATurnIntoTheSongComesOutHalfATurnOn)
{
    ASSERT_STREQ (noteDivisionNames[oneBarDivision], "1 BAR");
    // Guards the premise of halfTurnBeats: division 18 must still be one bar of 4 beats, twice 2.
    ASSERT_EQ (noteDivisionBeats[oneBarDivision], 2.0f * (float) halfTurnBeats);

    const auto difference = compare (files->moved, files->renderHalfATurnOn);
    std::cout << GetParam() << ", region " << halfTurnBeats << " beats in and gyrex-render --start " << halfTurnBeats << ": "
              << difference << "\n";
    ASSERT_TRUE (difference.problem.isEmpty()) << difference;
    // A looser tolerance of 1e-5 than the export from the song's start.
    EXPECT_LE (difference.largest, 1.0e-5) << difference;

    // Half a turn is audible: the same audio rendered from the start of the song differs.
    const auto fromTheStart = compare (files->moved, files->render);
    std::cout << GetParam() << ", region " << halfTurnBeats << " beats in and gyrex-render from 0: " << fromTheStart << "\n";
    // Above 0.05, so a region still rendered as if at beat 0 fails.
    EXPECT_GT (fromTheStart.largest, 0.05) << fromTheStart;
}

TEST_P (ArdourSession, ReloadedSessionExportsWhatItDidBeforeSaving)
{
    const auto difference = compare (files->reloaded, files->first);
    std::cout << GetParam() << ", export after reload and export before saving: " << difference << "\n";
    ASSERT_TRUE (difference.problem.isEmpty()) << difference;
    // The saved and reloaded session must export exactly what it did before saving.
    EXPECT_TRUE (difference.bitIdentical) << difference;
}

// Ardour's preset menu applies the preset through lilv; all 21 values must
// reach the plug-in, as gyrex-render --preset sets them.
class ArdourFactoryPreset : public ArdourSession
{
};

TEST_P (ArdourFactoryPreset, ExportEqualsTheRenderToolWithThePreset)
{
    // SetUp checks only the four session exports, so the preset export is checked here.
    ASSERT_TRUE (carriesSound (files->preset)) << files->preset.getFullPathName() << " is silent or unreadable";

    const auto difference = compare (files->preset, files->renderPreset);
    std::cout << GetParam() << ", preset '" << presetFarthestFromTheDefaults().name << "' in Ardour and gyrex-render --preset: "
              << difference << "\n";
    ASSERT_TRUE (difference.problem.isEmpty()) << difference;
    EXPECT_LE (difference.largest, 1.0e-6) << difference;

    // The preset is audible: the session's own settings sound otherwise.
    const auto fromTheSettings = compare (files->preset, files->first);
    std::cout << GetParam() << ", preset and the session's settings: " << fromTheSettings << "\n";
    // A preset that never reached the plug-in would leave the session's settings and fail this.
    EXPECT_GT (fromTheSettings.largest, 0.05) << fromTheSettings;
}

// Names each instance after its format; this suite gets only formats whose host loads factory
// presets.
INSTANTIATE_TEST_SUITE_P (Formats, ArdourFactoryPreset,
                          ::testing::ValuesIn (formatsWhoseHostLoadsFactoryPresets()),
                          [] (const ::testing::TestParamInfo<PluginFormat>& test) { return std::string (test.param.name); });

INSTANTIATE_TEST_SUITE_P (Formats, ArdourSession, ::testing::ValuesIn (formats),
                          [] (const ::testing::TestParamInfo<PluginFormat>& test) { return std::string (test.param.name); });
