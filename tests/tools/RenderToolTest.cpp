/*
 * Tests the command-line render tool by calling RenderTool::run in-process with its output and
 * error text captured, and tests the SimulatedTransport that feeds the plug-in a position. A
 * fixture gives each test a fresh temporary folder, writes input WAVs either through JUCE's writer
 * or byte by byte with any header, and reads results back as float buffers. The cases cover the
 * demo render, supported layouts and rate limits, gains while stopped, state files, presets with
 * --set on top, transport toggling and start positions, and the message for each bad input, after
 * which the folder must hold nothing new. The transport cases compare positions with figures
 * worked out by hand.
 */
#include "dsp/ChainFormulas.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "RenderTool.h"
#include "SimulatedTransport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    struct Result
    {
        // 0 for success; the failure cases expect 1.
        int exitCode;
        std::string out, err;
    };

    class RenderToolTest : public ::testing::Test
    {
    protected:
        // Supplies only a unique path; SetUp creates a folder there and TearDown removes it with
        // everything in it.
        juce::TemporaryFile folderName;
        juce::File folder;

        void SetUp() override
        {
            folder = folderName.getFile();
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        // Captures both streams, so the tests can look for file names in out and for messages in
        // err.
        Result run (juce::StringArray arguments)
        {
            std::ostringstream out, err;
            const auto code = RenderTool::run (arguments, out, err);
            return { code, out.str(), err.str() };
        }

        // Writes a WAV of a slow sine, with the given layout.
        juce::File writeWav (const juce::String& name, int channels, int bits, double rate = 44100.0, double seconds = 1.0)
        {
            auto target = file (name);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (target), rate, (unsigned int) channels, bits, {}, 0));
            EXPECT_NE (writer, nullptr);

            juce::AudioBuffer<float> buffer (channels, (int) (rate * seconds));
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    buffer.setSample (c, n, 0.5f * (float) std::sin (n * 0.05 + c));
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            return target;
        }

        struct WavHeader
        {
            juce::uint32 rate;
            int channels, bits;
            juce::uint32 byteRate;
            int blockAlign;
        };

        // A header whose byte rate and block alignment agree with its format.
        static WavHeader consistentHeader (juce::uint32 rate, int channels, int bits)
        {
            // For 44100 Hz, 2 channels and 16 bits: 4 bytes per frame, a byte rate of 176400 and a
            // block alignment of 4.
            const auto frameBytes = channels * bits / 8;
            return { rate, channels, bits, rate * (juce::uint32) frameBytes, frameBytes };
        }

        // A PCM WAV of silence written byte by byte, so that its header can say anything.
        juce::File writeHandMadeWav (const juce::String& name, const WavHeader& header, int frames = 4800)
        {
            // With the default 4800 stereo 16-bit frames the data is 19200 bytes after a 44-byte
            // header.
            const auto dataBytes = frames * header.channels * header.bits / 8;
            juce::MemoryOutputStream wav;
            wav.write ("RIFF", 4);
            // The RIFF size counts everything after the first 8 bytes: the 36 header bytes that
            // follow plus the data.
            wav.writeInt (36 + dataBytes);
            wav.write ("WAVEfmt ", 8);
            wav.writeInt (16);
            // Format tag 1, plain PCM, followed by a 16-byte fmt chunk body.
            wav.writeShort (1);
            wav.writeShort ((short) header.channels);
            wav.writeInt ((int) header.rate);
            wav.writeInt ((int) header.byteRate);
            wav.writeShort ((short) header.blockAlign);
            wav.writeShort ((short) header.bits);
            wav.write ("data", 4);
            wav.writeInt (dataBytes);
            wav.writeRepeatedByte (0, (size_t) dataBytes);

            auto target = file (name);
            EXPECT_TRUE (target.replaceWithData (wav.getData(), wav.getDataSize()));
            return target;
        }

        static std::unique_ptr<juce::AudioFormatReader> read (const juce::File& f)
        {
            juce::WavAudioFormat wav;
            // The reader takes over the released stream; the result is null when the file is not a
            // readable WAV.
            return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (f.createInputStream().release(), true));
        }

        static juce::AudioBuffer<float> samples (const juce::File& f)
        {
            // Expects a readable WAV: the reader is used without a check for null.
            auto reader = read (f);
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            return buffer;
        }

        // Lists only the folder's own entries, files and folders alike, and compares both name
        // lists after a case-sensitive sort, so any file left behind makes it false.
        bool folderHoldsOnly (const juce::StringArray& names) const
        {
            juce::StringArray found;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                found.add (entry.getFile().getFileName());
            found.sort (false);
            auto expected = names;
            expected.sort (false);
            return found == expected;
        }
    };
}

TEST_F (RenderToolTest, RendersTheDemoWithoutAnInputFile)
{
    const auto result = run ({ "-o", file ("demo.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("demo.wav"), std::string::npos);

    auto reader = read (file ("demo.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // Eight seconds at 48 kHz: 384000 frames.
    EXPECT_EQ (reader->lengthInSamples, 8 * 48000);

    // The sound travels: the balance between the sides moves through the bars.
    const auto output = samples (file ("demo.wav"));
    std::vector<double> balance;
    // Windows of 12000 frames, a quarter of a second each; the 1e-9 keeps the ratio defined when
    // both sides are silent.
    for (int start = 0; start + 12000 <= output.getNumSamples(); start += 12000)
    {
        const auto left = output.getRMSLevel (0, start, 12000), right = output.getRMSLevel (1, start, 12000);
        balance.push_back ((right - left) / (right + left + 1.0e-9));
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (output.getMagnitude (c, start, 12000), 1.0f);
    }
    const auto [lowest, highest] = std::minmax_element (balance.begin(), balance.end());
    // The balance must swing more than 0.2 to each side over the render.
    EXPECT_LT (*lowest, -0.2);
    EXPECT_GT (*highest, 0.2);
    EXPECT_TRUE (folderHoldsOnly ({ "demo.wav" }));
}

TEST_F (RenderToolTest, ReadsEachSupportedLayout)
{
    struct Case { const char* name; int channels, bits; };
    const Case cases[] = { { "mono16.wav", 1, 16 }, { "stereo24.wav", 2, 24 }, { "stereo32.wav", 2, 32 } };

    for (const auto& c : cases)
    {
        const auto input = writeWav (c.name, c.channels, c.bits);
        const auto output = file (juce::String ("out-") + c.name);
        // A block of 333 frames does not divide 44100, so the last block is a short one; the
        // output must still keep every frame.
        const auto result = run ({ input.getFullPathName(), "-o", output.getFullPathName(),
                                   "--set", "shape=80", "--set", "rotateSync=0", "--block", "333" });
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.err;

        const auto rendered = samples (output);
        EXPECT_EQ (rendered.getNumChannels(), c.channels);
        EXPECT_EQ (rendered.getNumSamples(), 44100);
        EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.01f);
    }
}

TEST_F (RenderToolTest, AcceptsTheLowestAndHighestSampleRates)
{
    for (const juce::uint32 rate : { 8000u, 384000u })
    {
        // A tenth of a second at each rate: 800 frames at 8000 Hz and 38400 at 384000 Hz.
        const auto input = writeHandMadeWav ("in.wav", consistentHeader (rate, 2, 16), (int) rate / 10);
        const auto result = run ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << rate << ": " << result.err;

        auto reader = read (file ("out.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, (double) rate);
        EXPECT_EQ (reader->lengthInSamples, rate / 10);
    }
}

TEST_F (RenderToolTest, StoppedTransportAppliesOnlyTheGains)
{
    const auto input = writeWav ("in.wav", 2, 32);
    // 6 dB of input gain is a factor of 1.9952623; with the transport stopped the wet signal
    // equals the gained dry one, so mix 50 changes nothing and the output is that signal clipped
    // twice.
    const auto result = run ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName(),
                               "--stopped", "--set", "input=6", "--set", "mix=50" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto dry = samples (input), wet = samples (file ("out.wav"));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < dry.getNumSamples(); n += 97)
            ASSERT_NEAR (wet.getSample (c, n), ChainFormulas::softClip (ChainFormulas::softClip (dry.getSample (c, n) * 1.9952623f)), 1.0e-6f);
}

TEST_F (RenderToolTest, SavesAndLoadsParameterSets)
{
    const auto first = run ({ "-o", file ("a.wav").getFullPathName(), "--set", "space=12.5", "--set", "echoFixed=3",
                              "--save-state", file ("set.state").getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.err;

    const auto second = run ({ "-o", file ("b.wav").getFullPathName(), "--load-state", file ("set.state").getFullPathName(),
                               "--save-state", file ("again.state").getFullPathName() });
    ASSERT_EQ (second.exitCode, 0) << second.err;

    juce::MemoryBlock saved, savedAgain;
    ASSERT_TRUE (file ("set.state").loadFileAsData (saved));
    ASSERT_TRUE (file ("again.state").loadFileAsData (savedAgain));
    EXPECT_EQ (saved, savedAgain);
    // Skips the 8 bytes in front of the XML text and its final terminating byte.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    EXPECT_TRUE (text.contains ("<PARAM id=\"space\" value=\"12.5\"/>")) << text;
    const auto a = samples (file ("a.wav")), b = samples (file ("b.wav"));
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()));
}

TEST_F (RenderToolTest, ListsTheFactoryPresetsOnePerLine)
{
    const auto result = run ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    juce::StringArray names;
    for (const auto& preset : FactoryPresets::all())
        names.add (preset.name);
    // Exact text: names in the order FactoryPresets::all gives them, each ending with a newline,
    // nothing on the error stream and no file written.
    EXPECT_EQ (result.out, (names.joinIntoString ("\n") + "\n").toStdString());
    EXPECT_TRUE (result.err.empty());
    EXPECT_TRUE (folderHoldsOnly ({}));
}

TEST_F (RenderToolTest, APresetRendersWithTheValuesItHasInThePlugIn)
{
    // 0.02 s at 48 kHz, 960 frames, keeps the loop over every preset quick.
    const auto input = writeWav ("in.wav", 2, 16, 48000.0, 0.02);

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto result = run ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName(),
                                   "--preset", preset.name, "--save-state", file ("preset.state").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        ZRGyrex3VEvarUvovudAudioProcessor rendered, applied;
        juce::MemoryBlock state;
        ASSERT_TRUE (file ("preset.state").loadFileAsData (state));
        rendered.setStateInformation (state.getData(), (int) state.getSize());
        FactoryPresets::apply (preset, applied.valueTreeState);

        // Every parameter in the saved state must equal what FactoryPresets::apply gives a fresh
        // processor.
        for (const auto& info : parameterTable)
            EXPECT_EQ (rendered.valueTreeState.getRawParameterValue (info.id)->load(),
                       applied.valueTreeState.getRawParameterValue (info.id)->load()) << info.id;
    }
}

TEST_F (RenderToolTest, SettingsGoOnTopOfAPresetWhicheverComesFirst)
{
    // --set comes before --preset here, and space must still end up 12.5 while the preset supplies
    // the rest.
    const auto result = run ({ "-o", file ("out.wav").getFullPathName(), "--set", "space=12.5", "--preset", "Slow Halo",
                               "--save-state", file ("set.state").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    ZRGyrex3VEvarUvovudAudioProcessor processor;
    juce::MemoryBlock state;
    ASSERT_TRUE (file ("set.state").loadFileAsData (state));
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // Slow Halo's file gives space 90, shape 35 and the two-bar rotation (division 19).
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("space")->load(), 12.5f);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("shape")->load(), 35.0f);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("rotateFixed")->load(), 19.0f);
}

TEST_F (RenderToolTest, TogglingTransportRendersEveryBlock)
{
    const auto input = writeWav ("in.wav", 2, 16, 48000.0, 0.5);
    // Half a second at 48 kHz is 24000 frames; toggling every 3 blocks of 64 flips the transport
    // every 192 frames, and the output must still keep all of them.
    const auto result = run ({ input.getFullPathName(), "-o", file ("out.wav").getFullPathName(), "--toggle-every", "3",
                               "--block", "64", "--tempo", "97.5" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (samples (file ("out.wav")).getNumSamples(), 24000);
}

TEST_F (RenderToolTest, StartInSecondsIsTheSameAsStartInBeatsAtTheTempo)
{
    // At 100 bpm, 2 beats are 1.2 s: half a turn of the default one-bar rotation.
    const auto input = writeWav ("in.wav", 2, 32, 48000.0, 0.5);
    // Start positions as a beat count and as seconds with an s suffix; at 100 bpm a beat is 0.6 s.
    for (const auto* start : { "0", "2", "1.2s" })
    {
        const auto result = run ({ input.getFullPathName(), "-o", file (juce::String ("from-") + start + ".wav").getFullPathName(),
                                   "--tempo", "100", "--block", "256", "--start", start });
        ASSERT_EQ (result.exitCode, 0) << start << ": " << result.err;
    }

    const auto fromZero = samples (file ("from-0.wav")), inBeats = samples (file ("from-2.wav")),
               inSeconds = samples (file ("from-1.2s.wav"));
    ASSERT_EQ (inBeats.getNumSamples(), 24000);
    ASSERT_EQ (inSeconds.getNumSamples(), 24000);
    for (int c = 0; c < 2; ++c)
    {
        const auto bytes = sizeof (float) * (size_t) inBeats.getNumSamples();
        // Byte-identical output shows that 2 beats and 1.2 s reach the plug-in as the same
        // position.
        EXPECT_EQ (0, std::memcmp (inBeats.getReadPointer (c), inSeconds.getReadPointer (c), bytes));
        EXPECT_NE (0, std::memcmp (inBeats.getReadPointer (c), fromZero.getReadPointer (c), bytes)) << "the start position reaches the plug-in";
    }
}

TEST_F (RenderToolTest, FailsClearlyAndLeavesNoOutput)
{
    file ("notes.txt").replaceWithText ("not audio");
    const auto eightBit = writeWav ("eight.wav", 1, 8);
    const auto quad = writeWav ("quad.wav", 4, 16);
    const auto good = writeWav ("good.wav", 2, 16);
    const auto out = file ("out.wav").getFullPathName();

    // About 19 KB each: 4800 stereo 16-bit frames.
    const auto wavClaiming = [this] (const char* name, WavHeader header) { return writeHandMadeWav (name, header).getFullPathName(); };
    auto byteRateOff = consistentHeader (44100, 2, 16);
    // 176404 instead of 176400, while the rest of the header stays consistent.
    byteRateOff.byteRate += 4;
    auto blockAlignOff = consistentHeader (44100, 2, 16);
    // 2 where 2 channels of 16 bits need 4.
    blockAlignOff.blockAlign = 2;
    const auto tooSlow = wavClaiming ("7999.wav", consistentHeader (7999, 2, 16));
    const auto tooFast = wavClaiming ("384001.wav", consistentHeader (384001, 2, 16));
    const auto byteRate = wavClaiming ("byte-rate.wav", byteRateOff);
    const auto blockAlign = wavClaiming ("block-align.wav", blockAlignOff);
    const auto twentyMegahertz = wavClaiming ("20M.wav", consistentHeader (20000000, 2, 16));
    const auto oneGigahertz = wavClaiming ("1G.wav", consistentHeader (1000000000, 2, 16));

    // Four seconds declared, 132 frames (3 ms at 44.1 kHz) held: the 44-byte header and 528 bytes of data.
    juce::MemoryBlock fourSeconds;
    ASSERT_TRUE (writeHandMadeWav ("cut.wav", consistentHeader (44100, 2, 16), 4 * 44100).loadFileAsData (fourSeconds));
    // Keeps the 44-byte header, which still declares 176400 frames, and only 132 frames of 4
    // bytes.
    ASSERT_TRUE (file ("cut.wav").replaceWithData (fourSeconds.getData(), 44 + 132 * 4));
    const auto cutShort = file ("cut.wav").getFullPathName();

    // The input named again through a different spelling and through a link; paths without a folder are read from here.
    const juce::File previousFolder (juce::File::getCurrentWorkingDirectory());
    // Puts the working folder back even when an ASSERT below ends the test early.
    const juce::ScopeGuard backToPreviousFolder { [&previousFolder] { previousFolder.setAsCurrentWorkingDirectory(); } };
    folder.setAsCurrentWorkingDirectory();
    // link.wav points at good.wav, so naming either one as the output must be refused as the
    // input.
    ASSERT_TRUE (good.createSymbolicLink (file ("link.wav"), true));

    juce::StringArray presetNames;
    for (const auto& preset : FactoryPresets::all())
        presetNames.add (preset.name);

    struct Case { juce::StringArray arguments; juce::String message; };
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), "-o", out }, "no such file" },
        { { file ("notes.txt").getFullPathName(), "-o", out }, "not a WAV file" },
        { { tooSlow, "-o", out }, "7999.wav: a sample rate of 7999 Hz is outside the supported 8000 to 384000 Hz" },
        { { tooFast, "-o", out }, "384001.wav: a sample rate of 384001 Hz is outside the supported 8000 to 384000 Hz" },
        { { byteRate, "-o", out }, "byte-rate.wav: damaged header: byte rate 176404 and block alignment 4 do not fit 2 channels of 16 bits at 44100 Hz" },
        { { blockAlign, "-o", out }, "block-align.wav: damaged header: byte rate 176400 and block alignment 2 do not fit 2 channels of 16 bits at 44100 Hz" },
        { { twentyMegahertz, "-o", out }, "a sample rate of 20000000 Hz is outside" },
        { { oneGigahertz, "-o", out }, "a sample rate of 1000000000 Hz is outside" },
        { { eightBit.getFullPathName(), "-o", out }, "unsupported format" },
        { { quad.getFullPathName(), "-o", out }, "unsupported format" },
        { { good.getFullPathName(), "-o", out, "--set", "loudness=3" }, "unknown parameter 'loudness'" },
        { { good.getFullPathName(), "-o", out, "--set", "shape=lots" }, "needs a number" },
        { { good.getFullPathName(), "-o", out, "--set", "shape" }, "--set needs id=value" },
        { { good.getFullPathName(), "-o", out, "--frobnicate" }, "unknown option --frobnicate" },
        { { good.getFullPathName(), "-o", out, "--block", "0" }, "--block needs a whole number" },
        { { good.getFullPathName(), "-o", out, "--tempo", "nan" }, "--tempo needs beats per minute" },
        { { good.getFullPathName(), "-o", out, "--start", "-1" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start", "-0.5s" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start", "eight" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start", "s" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start", "2.5ms" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start", "inf" }, "--start needs a position" },
        { { good.getFullPathName(), "-o", out, "--start" }, "--start needs a value" },
        { { good.getFullPathName(), "-o", out, "--stopped", "--toggle-every", "2" }, "exclude each other" },
        { { good.getFullPathName(), "-o", out, "--load-state", file ("notes.txt").getFullPathName() }, "not a saved state" },
        { { good.getFullPathName(), "-o", file ("no/such/folder/out.wav").getFullPathName() }, "no such folder" },
        { { good.getFullPathName(), "-o" }, "-o needs a value" },
        { { cutShort, "-o", out }, "cut.wav: cut short: the header declares 4.000 s (176400 frames) but the file holds 0.003 s (132 frames)" },
        { { good.getFullPathName(), "-o", out, "--set", "space=500" }, "--set space takes 0 to 100 %, not '500'" },
        { { good.getFullPathName(), "-o", out, "--set", "input=-12.5" }, "--set input takes -12 to 12 dB, not '-12.5'" },
        { { good.getFullPathName(), "-o", out, "--set", "rotateFixed=20" }, "--set rotateFixed takes 0 to 19, not '20'" },
        { { good.getFullPathName(), "-o", out, "--set", "echoSync=2" }, "--set echoSync takes 0 or 1, not '2'" },
        { { good.getFullPathName(), "-o", out, "--set", "filterFreq=1e9" }, "--set filterFreq takes 20 to 12000 Hz, not '1e9'" },
        { { good.getFullPathName(), "-o", good.getFullPathName() }, "good.wav is the input file; name another output" },
        { { "good.wav", "-o", "./good.wav" }, "good.wav is the input file" },
        { { "./good.wav", "--output", "sub/../good.wav" }, "good.wav is the input file" },
        { { "link.wav", "-o", good.getFullPathName() }, "good.wav is the input file" },
        { { good.getFullPathName(), "-o", "link.wav" }, "link.wav is the input file" },
        { { good.getFullPathName(), "-o", out, "--preset", "No Such Preset" },
          "unknown preset 'No Such Preset'; the presets are: " + presetNames.joinIntoString (", ") },
        { { good.getFullPathName(), "-o", out, "--preset" }, "--preset needs a value" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, 1) << c.arguments.joinIntoString (" ");
        // Only a substring of the error is matched, so a case may check just the telling part of a
        // longer message.
        EXPECT_NE (result.err.find (c.message.toStdString()), std::string::npos) << result.err;
        // After each failure the folder must hold exactly the inputs, so no output or partial file
        // is left behind.
        EXPECT_TRUE (folderHoldsOnly ({ "notes.txt", "eight.wav", "quad.wav", "good.wav", "7999.wav", "384001.wav",
                                        "byte-rate.wav", "block-align.wav", "20M.wav", "1G.wav", "cut.wav", "link.wav" })) << c.message;
    }

    EXPECT_EQ (juce::File (good).getSize(), file ("link.wav").getSize()) << "the input is untouched";
}

TEST (SimulatedTransportTest, ReportsTheWholePositionFromTheStart)
{
    struct Case
    {
        double bpm, rate, startBeats;
        bool playing;
        int blocks, blockSize;
        double ppq, seconds, lastBarStart;
        juce::int64 samples;
    };

    // Figures by hand: beats = start + frames x bpm / 60 / rate while playing.
    const Case cases[] = {
        { 120.0, 48000.0, 0.0, true, 0, 512, 0.0, 0.0, 0.0, 0 },
        { 120.0, 48000.0, 8.0, true, 3, 512, 8.064, 4.032, 8.0, 193536 },
        { 100.0, 44100.0, 2.5 * 100.0 / 60.0, true, 100, 441, 2.5 * 100.0 / 60.0 + 100.0 / 60.0, 3.5, 4.0, 154350 },
        { 90.0, 48000.0, 7.5, true, 10, 3200, 7.5 + 1.0, 5.0 + 2.0 / 3.0, 8.0, 240000 + 32000 },
        { 120.0, 48000.0, 6.0, false, 5, 1000, 6.0, 3.0, 4.0, 144000 },
    };

    for (const auto& c : cases)
    {
        SimulatedTransport transport (c.bpm, c.rate, c.startBeats, c.playing);
        for (int i = 0; i < c.blocks; ++i)
            transport.advance (c.blockSize);

        const auto position = transport.getPosition();
        ASSERT_TRUE (position.hasValue());
        const auto label = "start " + std::to_string (c.startBeats) + " after " + std::to_string (c.blocks) + " blocks";
        EXPECT_EQ (position->getIsPlaying(), c.playing) << label;
        EXPECT_EQ (position->getBpm().orFallback (0.0), c.bpm) << label;
        EXPECT_NEAR (position->getPpqPosition().orFallback (-1.0), c.ppq, 1.0e-9) << label;
        EXPECT_NEAR (position->getTimeInSeconds().orFallback (-1.0), c.seconds, 1.0e-9) << label;
        EXPECT_EQ (position->getTimeInSamples().orFallback (-1), c.samples) << label;
        EXPECT_NEAR (position->getPpqPositionOfLastBarStart().orFallback (-1.0), c.lastBarStart, 1.0e-9) << label;
        const auto signature = position->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 0, 0 });
        EXPECT_EQ (signature.numerator, 4) << label;
        EXPECT_EQ (signature.denominator, 4) << label;
    }
}

TEST (SimulatedTransportTest, MovesOnlyWhilePlaying)
{
    SimulatedTransport transport (120.0, 48000.0, 0.0, true);
    // 24000 frames at 120 bpm and 48 kHz are one beat; the next 24000 pass while stopped and do
    // not count.
    transport.advance (24000);
    transport.toggle();
    transport.advance (24000);
    EXPECT_FALSE (transport.getPosition()->getIsPlaying());
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPosition(), 1.0);
    transport.toggle();
    transport.advance (12000);
    EXPECT_TRUE (transport.getPosition()->getIsPlaying());
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPosition(), 1.5);
    // Only the 36000 frames played count: 24000 before the stop and 12000 after it.
    EXPECT_EQ (*transport.getPosition()->getTimeInSamples(), 36000);
}
