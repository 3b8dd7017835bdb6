/*
 * Renders audio through the plug-in from the command line. Arguments become Options, and the input
 * is either a checked WAV file or a generated demo groove. The processor is set up in a fixed
 * order: a state file first, then a factory preset, then each --set value. It is then driven block
 * by block under a SimulatedTransport, and the output goes through a temporary file that is
 * renamed only at the end. Every error meant for the user is thrown as Failure, and run turns it
 * into a message and exit code 1.
 */
#include "RenderTool.h"

#include "DemoSignal.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"
#include "SimulatedTransport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace RenderTool
{
namespace
{
    // Where the play head starts: beats, or seconds that the tempo turns into beats.
    struct StartPosition
    {
        double amount = 0.0;
        bool inSeconds = false;

        // Seconds become beats at the given tempo: 2.5 s at 120 bpm gives 2.5 * 120 / 60 = 5
        // beats.
        double inBeats (double bpm) const { return inSeconds ? amount * bpm / 60.0 : amount; }
    };

    // settings maps each id to its raw value text, and settingOrder keeps each id once, in the
    // order first seen. A repeated --set replaces the value but keeps its first position.
    struct Options
    {
        juce::File input, output;
        juce::StringPairArray settings;
        juce::StringArray settingOrder;
        double tempo = 120.0;
        StartPosition start;
        bool stopped = false;
        int toggleEvery = 0;
        int blockSize = 512;
        juce::File loadState, saveState;
        const FactoryPresets::Preset* preset = nullptr;
        bool help = false, listPresets = false;
    };

    // A failure with the message the user sees.
    struct Failure
    {
        juce::String message;
    };

    // Succeeds only if the whole trimmed text is one finite number. Empty text, trailing
    // characters ("12x"), an out-of-range value that sets errno, and infinity or NaN all give an
    // empty result.
    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty())
            return {};

        errno = 0;
        char* end = nullptr;
        const auto value = std::strtod (trimmed.toRawUTF8(), &end);

        if (errno != 0 || end == nullptr || *end != 0 || ! std::isfinite (value))
            return {};

        return value;
    }

    int parseCount (const juce::String& option, const juce::String& text, int minimum, int maximum)
    {
        const auto value = parseNumber (text);
        // The bounds are inclusive, and fractions are refused: "2.5" fails the floor test, and "0"
        // fails for --block.
        if (! value || *value != std::floor (*value) || *value < minimum || *value > maximum)
            throw Failure { option + " needs a whole number from " + juce::String (minimum) + " to " + juce::String (maximum)
                            + ", not '" + text + "'" };
        return (int) *value;
    }

    const FactoryPresets::Preset& findPreset (const juce::String& name)
    {
        // An unknown name fails with the full list of preset names in the message.
        if (const auto* preset = FactoryPresets::find (name))
            return *preset;

        juce::StringArray names;
        for (const auto& preset : FactoryPresets::all())
            names.add (preset.name);
        throw Failure { "unknown preset '" + name + "'; the presets are: " + names.joinIntoString (", ") };
    }

    // True when both name one existing file, however the paths are spelled
    // (., .., symbolic or hard links).
    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        std::error_code error;
        // This is the error_code overload, so it reports through error instead of throwing. If
        // either path does not exist (no input given, or the output not yet written), the result
        // is false and the check passes.
        return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
    }

    // "8" is eight beats in, "2.5s" two and a half seconds in.
    StartPosition parseStart (const juce::String& text)
    {
        constexpr double latest = 1.0e6;
        const auto trimmed = text.trim();
        // The suffix test ignores case, so "2.5S" also means seconds. A bare "s" leaves empty
        // text, which parseNumber rejects.
        const bool inSeconds = trimmed.endsWithIgnoreCase ("s");
        const auto amount = parseNumber (inSeconds ? trimmed.dropLastCharacters (1) : trimmed);

        // The 0 to 1000000 range applies to the number as written, whichever unit it is in.
        if (! amount || *amount < 0.0 || *amount > latest)
            throw Failure { "--start needs a position from 0 to 1000000 in beats (8) or seconds (2.5s), not '" + text + "'" };

        return { *amount, inSeconds };
    }

    Options parseArguments (const juce::StringArray& arguments)
    {
        Options options;

        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];

            // Takes the next argument by advancing i, so the loop does not see it again. It throws
            // if the option is the last argument.
            auto value = [&]() -> juce::String
            {
                if (i + 1 >= arguments.size())
                    throw Failure { argument + " needs a value" };
                return arguments[++i];
            };

            // Options are handled as they appear, so --preset and every value check run before
            // --help is looked at. An unknown preset name therefore fails even with --help. A
            // repeated single-valued option keeps the last value.
            if (argument == "--help" || argument == "-h")
                options.help = true;
            else if (argument == "--list-presets")
                options.listPresets = true;
            else if (argument == "--preset")
                options.preset = &findPreset (value());
            else if (argument == "-o" || argument == "--output")
                options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value());
            else if (argument == "--set")
            {
                const auto assignment = value();
                // The id is the trimmed text before the first '=', and the value is everything
                // after it: "a=b=c" stores "b=c", which later fails as a number.
                const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
                if (! assignment.containsChar ('=') || id.isEmpty())
                    throw Failure { "--set needs id=value, not '" + assignment + "'" };
                options.settings.set (id, assignment.fromFirstOccurrenceOf ("=", false, false));
                options.settingOrder.addIfNotAlreadyThere (id);
            }
            else if (argument == "--tempo")
            {
                const auto text = value();
                const auto tempo = parseNumber (text);
                if (! tempo || *tempo < 20.0 || *tempo > 999.0)
                    throw Failure { "--tempo needs beats per minute from 20 to 999, not '" + text + "'" };
                options.tempo = *tempo;
            }
            else if (argument == "--start")
                options.start = parseStart (value());
            else if (argument == "--stopped")
                options.stopped = true;
            else if (argument == "--toggle-every")
                options.toggleEvery = parseCount (argument, value(), 1, 1 << 20);
            else if (argument == "--block")
                options.blockSize = parseCount (argument, value(), 1, 8192);
            else if (argument == "--load-state")
                options.loadState = juce::File::getCurrentWorkingDirectory().getChildFile (value());
            else if (argument == "--save-state")
                options.saveState = juce::File::getCurrentWorkingDirectory().getChildFile (value());
            else if (argument.startsWith ("-") && argument.length() > 1)
                throw Failure { "unknown option " + argument };
            else if (options.input == juce::File())
                options.input = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            else
                throw Failure { "only one input file, please (got '" + argument + "' as well)" };
        }

        if (options.stopped && options.toggleEvery > 0)
            throw Failure { "--stopped and --toggle-every exclude each other" };

        // The default output goes to the working directory, not the input's folder:
        // "music/song.wav" gives "song-gyrex.wav" in the current folder.
        if (options.output == juce::File())
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (
                options.input == juce::File() ? "gyrex-demo.wav" : options.input.getFileNameWithoutExtension() + "-gyrex.wav");

        // Refuses to render over the file being read.
        if (isSameFile (options.input, options.output))
            throw Failure { "-o " + options.output.getFullPathName() + " is the input file; name another output" };

        return options;
    }

    // The sample rates the plug-in is made for, in hertz.
    constexpr int lowestSampleRate = 8000, highestSampleRate = 384000;

    struct FrameLayoutInHeader
    {
        juce::int64 byteRate;
        int blockAlign;
        juce::int64 dataStart;   // where the samples begin in the file
    };

    // The byte rate and block alignment of a WAV file's first format chunk,
    // and where its data chunk starts. The reader derives the frame size from
    // channels and bits alone and never looks at them; a file whose header
    // disagrees with itself is damaged.
    std::optional<FrameLayoutInHeader> readFrameLayout (const juce::File& file)
    {
        // Walks the RIFF chunks: "RIFF" or "RF64", a 4-byte size, "WAVE", then chunks each made of
        // a 4-byte id and a little-endian size. Only the first "fmt " chunk is used. An empty
        // result means the header is not RIFF/WAVE, the fmt body is short, or no data chunk was
        // reached.
        std::optional<FrameLayoutInHeader> layout;

        juce::FileInputStream in (file);
        char id[4];

        if (! in.openedOk() || in.read (id, 4) != 4 || (std::memcmp (id, "RIFF", 4) != 0 && std::memcmp (id, "RF64", 4) != 0))
            return {};

        in.skipNextBytes (4);

        if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
            return {};

        while (in.read (id, 4) == 4)
        {
            // The cast through uint32 keeps sizes of 2 GiB and over from turning negative.
            const auto size = (juce::int64) (juce::uint32) in.readInt();

            if (std::memcmp (id, "fmt ", 4) == 0 && ! layout)
            {
                // Format tag, channels, sample rate, byte rate, block alignment, bits per sample.
                char body[16];
                if (size < 16 || in.read (body, 16) != 16)
                    return {};

                // The byte rate is at offset 8 of the fmt body and the block alignment at offset
                // 12; dataStart is filled in when the data chunk is reached.
                layout = FrameLayoutInHeader { (juce::int64) juce::ByteOrder::littleEndianInt (body + 8),
                                               (int) juce::ByteOrder::littleEndianShort (body + 12), 0 };
                // Steps back over the 16 bytes just read so that the common skip below moves past
                // the whole chunk from its start.
                in.setPosition (in.getPosition() - 16);
            }
            else if (std::memcmp (id, "data", 4) == 0)
            {
                // The samples come after the format; an RF64 file's size field here is a placeholder.
                if (layout)
                    layout->dataStart = in.getPosition();
                // If the data chunk comes before any fmt chunk, layout is still empty and the
                // caller reports a damaged header.
                return layout;
            }

            // Chunks are padded to an even length.
            in.setPosition (in.getPosition() + size + (size & 1));
        }

        return {};
    }

    juce::String duration (juce::int64 frames, double sampleRate)
    {
        // Shows both units: 96000 frames at 48000 Hz gives "2.000 s (96000 frames)".
        return juce::String ((double) frames / sampleRate, 3) + " s (" + juce::String (frames) + " frames)";
    }

    std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file)
    {
        if (! file.existsAsFile())
            throw Failure { "cannot read " + file.getFullPathName() + ": no such file" };

        auto stream = file.createInputStream();
        if (stream == nullptr)
            throw Failure { "cannot read " + file.getFullPathName() + ": permission denied or not readable" };

        juce::WavAudioFormat wav;
        // The reader is told to take ownership of the stream, so the stream's unique_ptr gives it
        // up here.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            throw Failure { file.getFullPathName() + " is not a WAV file this tool can read" };

        // Only these encodings and channel counts are accepted: 16- or 24-bit integer PCM, or
        // 32-bit float, in mono or stereo.
        const bool pcm = ! reader->usesFloatingPointData && (reader->bitsPerSample == 16 || reader->bitsPerSample == 24);
        const bool floats = reader->usesFloatingPointData && reader->bitsPerSample == 32;

        if (! (pcm || floats) || (reader->numChannels != 1 && reader->numChannels != 2))
            throw Failure { file.getFullPathName() + ": unsupported format (" + juce::String (reader->numChannels) + " channels, "
                            + juce::String (reader->bitsPerSample) + (reader->usesFloatingPointData ? "-bit float" : "-bit")
                            + "); mono or stereo 16/24-bit PCM or 32-bit float, please" };

        // The format chunk holds the rate as a whole number.
        const auto rate = juce::String ((juce::int64) reader->sampleRate);

        if (reader->sampleRate < lowestSampleRate || reader->sampleRate > highestSampleRate)
            throw Failure { file.getFullPathName() + ": a sample rate of " + rate + " Hz is outside the supported "
                            + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz" };

        const auto layout = readFrameLayout (file);
        if (! layout)
            throw Failure { file.getFullPathName() + ": damaged header: no complete format chunk before the data" };

        // A stereo 24-bit file has 2 * 24 / 8 = 6 bytes per frame, so at 48000 Hz its header must
        // say a block alignment of 6 and a byte rate of 288000.
        const auto frameBytes = (int) reader->numChannels * (int) reader->bitsPerSample / 8;
        if (layout->blockAlign != frameBytes || (double) layout->byteRate != reader->sampleRate * frameBytes)
            throw Failure { file.getFullPathName() + ": damaged header: byte rate " + juce::String (layout->byteRate)
                            + " and block alignment " + juce::String (layout->blockAlign) + " do not fit "
                            + juce::String (reader->numChannels) + " channels of " + juce::String (reader->bitsPerSample)
                            + " bits at " + rate + " Hz" };

        // The reader would make up the missing frames as silence.
        const auto framesHeld = (file.getSize() - layout->dataStart) / frameBytes;
        // Integer division drops a trailing partial frame. A 1044-byte stereo 16-bit file whose
        // data starts at byte 44 holds (1044 - 44) / 4 = 250 frames, and a header declaring more
        // than that is rejected.
        if (framesHeld < reader->lengthInSamples)
            throw Failure { file.getFullPathName() + ": cut short: the header declares " + duration (reader->lengthInSamples, reader->sampleRate)
                            + " but the file holds " + duration (framesHeld, reader->sampleRate) };

        return reader;
    }

    // The order is state file, then preset, then each --set in the order first given. A later step
    // overrides an earlier one for the same parameter, which matches the order the usage text
    // describes.
    void applySettings (const Options& options, ZRGyrex3VEvarUvovudAudioProcessor& processor)
    {
        if (options.loadState != juce::File())
        {
            juce::MemoryBlock state;
            if (! options.loadState.loadFileAsData (state))
                throw Failure { "cannot read " + options.loadState.getFullPathName() };

            // The bytes are checked here as a PARAMETERS saved state before the processor sees
            // them, so a wrong file stops with a message.
            const auto xml = SavedState::read (state.getData(), (int) state.getSize());
            if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
                throw Failure { options.loadState.getFullPathName() + " is not a saved state of this plug-in" };

            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (options.preset != nullptr)
            FactoryPresets::apply (*options.preset, processor.valueTreeState);

        for (const auto& id : options.settingOrder)
        {
            auto* parameter = processor.valueTreeState.getParameter (id);
            if (parameter == nullptr)
            {
                juce::StringArray known;
                // The list of known ids shown in the message comes from parameterTable.
                for (const auto& info : parameterTable)
                    known.add (info.id);
                throw Failure { "unknown parameter '" + id + "'; known: " + known.joinIntoString (", ") };
            }

            const auto text = options.settings[id];
            const auto value = parseNumber (text);
            if (! value)
                throw Failure { "--set " + id + " needs a number, not '" + text + "'" };

            const auto& info = *std::find_if (parameterTable.begin(), parameterTable.end(), [&id] (const ParameterInfo& row) { return row.id == id; });
            // The check uses the plain range from parameterTable, before the value is converted to
            // the parameter's 0-to-1 form.
            if (*value < info.minimum || *value > info.maximum)
                throw Failure { "--set " + id + " takes " + ParameterFormats::rangeText (info.kind, info.minimum, info.maximum)
                                + ", not '" + text + "'" };

            // setValueNotifyingHost takes a normalised value, so the plain value is mapped with
            // convertTo0to1 first.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) *value));
        }
    }

    // Writes through a temporary sibling and renames it at the end, so a failed
    // run never leaves a half-written file under the requested name.
    class AtomicWavWriter
    {
    public:
        // The temporary file sits in the same folder as a hidden name: "out.wav" is written as
        // ".out.wav.partial". Any file left under that name from an earlier run is deleted first.
        AtomicWavWriter (const juce::File& destination, double sampleRate, int numChannels)
            : target (destination),
              temporary (destination.getSiblingFile ("." + destination.getFileName() + ".partial"))
        {
            if (! destination.getParentDirectory().isDirectory())
                throw Failure { "cannot write " + destination.getFullPathName() + ": no such folder" };

            temporary.deleteFile();
            auto stream = std::make_unique<juce::FileOutputStream> (temporary);
            if (stream->failedToOpen())
                throw Failure { "cannot write " + destination.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };

            juce::WavAudioFormat wav;
            // The writer is created for 32 bits per sample, which is the 32-bit float output that
            // render reports. The stream is released only after the writer exists, so that
            // ownership passes to the writer once.
            writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));
            if (writer == nullptr)
                throw Failure { "cannot write a WAV file at " + juce::String (sampleRate) + " Hz" };
            stream.release();
        }

        // Resetting the writer first closes the temporary file before it is deleted. A Failure
        // thrown during render therefore leaves neither a partial output nor the temporary file.
        ~AtomicWavWriter()
        {
            writer.reset();
            if (! committed)
                temporary.deleteFile();
        }

        void write (const juce::AudioBuffer<float>& buffer, int numSamples)
        {
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
                throw Failure { "cannot write " + target.getFullPathName() + " (disk full?)" };
        }

        void commit()
        {
            // Resetting the writer closes the file, so the complete WAV is what gets moved over
            // the target.
            writer.reset();
            if (! temporary.moveFileTo (target))
                throw Failure { "cannot write " + target.getFullPathName() };
            committed = true;
        }

    private:
        juce::File target, temporary;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        bool committed = false;
    };

    void writeState (const juce::File& file, ZRGyrex3VEvarUvovudAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // Written beside the target first and then moved over it, so an existing state file is
        // replaced only by a complete one.
        juce::TemporaryFile temporary (file);

        if (! temporary.getFile().replaceWithData (state.getData(), state.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
            throw Failure { "cannot write " + file.getFullPathName() };
    }

    void render (const Options& options, std::ostream& out)
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> demo;
        // These defaults apply only to the demo, which is stereo at 48 kHz. An input file replaces
        // them with its own rate and channel count.
        double sampleRate = 48000.0;
        int numChannels = 2;
        juce::int64 totalSamples = 0;

        if (options.input != juce::File())
        {
            reader = openInput (options.input);
            sampleRate = reader->sampleRate;
            numChannels = (int) reader->numChannels;
            totalSamples = reader->lengthInSamples;
        }
        else
        {
            // Four bars of four beats: at 120 bpm that is 16 * 0.5 s = 8 s, or 384000 samples.
            demo = makeDemoSignal (sampleRate, options.tempo, 4);
            totalSamples = demo.getNumSamples();
        }

        ZRGyrex3VEvarUvovudAudioProcessor processor;
        // The input and output buses both get the input's channel count, so the block buffer is
        // processed in place.
        const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        processor.setBusesLayout (buses);

        applySettings (options, processor);

        // The transport starts at --start converted to beats, and it is playing unless --stopped
        // was given.
        SimulatedTransport transport (options.tempo, sampleRate, options.start.inBeats (options.tempo), ! options.stopped);
        processor.setPlayHead (&transport);
        processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
        processor.prepareToPlay (sampleRate, options.blockSize);

        // The writer is created after the settings are applied, so a bad --set or state file fails
        // before any temporary file appears.
        AtomicWavWriter writer (options.output, sampleRate, numChannels);
        juce::AudioBuffer<float> block (numChannels, options.blockSize);
        juce::MidiBuffer midi;

        // Progress is shown only for material longer than a minute.
        const bool showProgress = totalSamples > (juce::int64) (sampleRate * 60.0);
        int lastPercent = -1, blockIndex = 0;

        for (juce::int64 start = 0; start < totalSamples; start += options.blockSize, ++blockIndex)
        {
            // The last block may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
            const auto length = (int) juce::jmin ((juce::int64) options.blockSize, totalSamples - start);
            // With avoidReallocating set, a shorter final block reuses the existing allocation.
            block.setSize (numChannels, length, false, false, true);

            if (reader != nullptr)
            {
                if (! reader->read (&block, 0, length, start, true, true))
                    throw Failure { "cannot read " + options.input.getFullPathName() + " past sample " + juce::String (start) };
            }
            else
            {
                for (int c = 0; c < numChannels; ++c)
                    block.copyFrom (c, 0, demo, c, (int) start, length);
            }

            // The transport toggles at the start of every Nth block, never block 0: with N = 4 it
            // changes before blocks 4, 8, 12 and so on.
            if (options.toggleEvery > 0 && blockIndex > 0 && blockIndex % options.toggleEvery == 0)
                transport.toggle();

            processor.processBlock (block, midi);
            // The transport advances only after the block is processed, so each block sees the
            // play head at its own first sample.
            transport.advance (length);
            writer.write (block, length);

            // The percentage is printed when its tens digit changes. Since -1 / 10 truncates to 0,
            // nothing prints until 10 %, then again at 20 %, 30 % and so on.
            const auto percent = (int) (100 * (start + length) / totalSamples);
            if (showProgress && percent / 10 != lastPercent / 10)
            {
                out << "\rrendering " << percent << " %" << std::flush;
                lastPercent = percent;
            }
        }

        if (showProgress)
            out << "\n";

        processor.releaseResources();
        // The output is committed before the state is saved, so a failed render writes no state
        // file.
        writer.commit();

        if (options.saveState != juce::File())
            writeState (options.saveState, processor);

        out << "wrote " << options.output.getFullPathName() << " (" << juce::String (totalSamples / sampleRate, 2)
            << " s, " << numChannels << (numChannels == 1 ? " channel" : " channels") << ", "
            << juce::String (sampleRate, 0) << " Hz, 32-bit float)\n";
    }
}

juce::String usage()
{
    return "usage: gyrex-render [input.wav] [options]\n"
           "Runs a WAV file (mono or stereo, 16/24-bit PCM or 32-bit float) through the plug-in\n"
           "and writes a 32-bit float WAV. Without an input file it renders a short demo.\n"
           "\n"
           "  -o, --output FILE      where to write (default: <input>-gyrex.wav or gyrex-demo.wav)\n"
           "  --preset NAME          start from a factory preset (after --load-state, before --set)\n"
           "  --list-presets         list the factory presets' names and exit\n"
           "  --set ID=VALUE         set a parameter to a plain value in its range, e.g. --set shape=80 (repeatable)\n"
           "  --tempo BPM            tempo the simulated host reports (default 120)\n"
           "  --start POSITION       where the play head starts: beats (8) or seconds (2.5s) (default 0)\n"
           "  --stopped              keep the transport stopped\n"
           "  --toggle-every N       start playing and toggle the transport every N blocks\n"
           "  --block N              block size in samples, 1 to 8192 (default 512)\n"
           "  --load-state FILE      restore parameters from a saved-state file first\n"
           "  --save-state FILE      write the parameters used to a saved-state file\n"
           "  -h, --help             show this text\n";
}

// Returns 0 on success and 1 on any Failure. Help and the preset list are handled before JUCE is
// initialised, but argument errors are reported even when --help is present.
int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    try
    {
        const auto options = parseArguments (arguments);

        if (options.help)
        {
            out << usage();
            return 0;
        }

        if (options.listPresets)
        {
            for (const auto& preset : FactoryPresets::all())
                out << preset.name << "\n";
            return 0;
        }

        // The initialiser stays alive for the whole render and shuts JUCE down when run returns.
        juce::ScopedJuceInitialiser_GUI juce;
        render (options, out);
        return 0;
    }
    catch (const Failure& failure)
    {
        err << "gyrex-render: " << failure.message << "\n";
        return 1;
    }
}
}
