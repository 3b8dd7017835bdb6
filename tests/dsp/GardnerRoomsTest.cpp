// The room against a plain model of it, sample for sample, and its sizes at every rate.
#include "AllocationCounter.h"
#include "dsp/GardnerRooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
    using Buffer = juce::AudioBuffer<float>;

    // Damping frequency, feedback, reserved, modulation depth, modulation rate and size; depth 0.4
    // and rate 2.25 Hz give the swing worked out in the modulation test.
    const ReverbProcessorParameters processorParameters { 20000.0f, 0.6f, 0.3f, 0.4f, 2.25f, 1.0f };

    // The engine's preparation sequence.
    void prepareLikeTheEngine (GardnerLargeRoom& room, double sampleRate, int numChannels, float size = 1.0f)
    {
        // setParameters maps this size (1.0 is stored as 1.75); prepare then takes a maximum block
        // of 256 samples, and reset follows it.
        auto parameters = processorParameters;
        parameters.size = size;
        room.setParameters (parameters);
        room.prepare ({ sampleRate, 256, (juce::uint32) numChannels });
        room.reset();
    }

    // Processes the buffer in place, blockSize samples per call.
    void processInBlocks (GardnerLargeRoom& room, Buffer& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // The last block is shorter when blockSize does not divide the buffer's length.
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // The block aliases the buffer's own channel memory from start on, so the room writes
            // its output in place.
            Buffer block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            room.processBlock (block, midi);
        }
    }

    Buffer noise (int numChannels, int numSamples, juce::int64 seed, float level = 0.5f)
    {
        // A fixed seed makes the buffer reproducible, so the room and the reference can be fed
        // identical copies.
        juce::Random random (seed);
        Buffer buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (c, n, level * (2.0f * random.nextFloat() - 1.0f));

        return buffer;
    }

    Buffer impulse (int numChannels, int numSamples, float height = 1.0f)
    {
        Buffer buffer (numChannels, numSamples);
        buffer.clear();

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, 0, height);

        return buffer;
    }

    int firstNonZero (const Buffer& buffer, int channel)
    {
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (buffer.getSample (channel, n) != 0.0f)
                return n;

        // −1 means the channel is silent throughout.
        return -1;
    }

    // Sum of squares over every channel within [start, start + length), accumulated in double.
    double energy (const Buffer& buffer, int start, int length)
    {
        double sum = 0.0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = start; n < start + length; ++n)
                sum += (double) buffer.getSample (c, n) * buffer.getSample (c, n);

        return sum;
    }

    bool allFinite (const Buffer& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                if (! std::isfinite (buffer.getSample (c, n)))
                    return false;

        return true;
    }

    // Base times of lines 1 … 11 in milliseconds.
    constexpr std::array<float, 11> lineMilliseconds { 8, 12, 4, 17, 62, 25, 31, 3, 76, 30, 24 };

    //==============================================================================
    // A delay line as a forward-indexed history: w[n − k] for k = 0 … capacity,
    // where w[n] is the current sample once written.
    class ReferenceLine
    {
    public:
        // capacity + 1 slots hold the current sample together with capacity past ones.
        explicit ReferenceLine (int capacity = 22050) : historyLength (capacity + 1) {}

        // clear zeroes the history and returns to slot 0; every prepare and reset of the reference
        // calls it before use.
        void clear() { history.assign ((size_t) historyLength, 0.0f); now = 0; }
        // write stores into the current slot, so a read at delay 0 after it returns the value just
        // written, while a read before it sees the slot's old contents.
        void write (float value) { history[(size_t) now] = value; }
        // advance moves to the next slot and wraps, so the next write overwrites the oldest
        // sample.
        void advance() { now = (now + 1) % historyLength; }

        // Linear interpolation between the samples whole and whole + 1 steps back: a delay of 2.25
        // gives past(2) + 0.25 × (past(3) − past(2)).
        float read (float delay) const
        {
            const auto whole = (int) std::floor (delay);
            const auto fraction = delay - (float) whole;
            const auto newer = past (whole);
            return newer + fraction * (past (whole + 1) - newer);
        }

    private:
        int historyLength;

        // Adding historyLength before the modulo keeps the index non-negative for any k up to
        // historyLength.
        float past (int k) const { return history[(size_t) ((now - k + historyLength) % historyLength)]; }

        // history is declared after historyLength, so its initialiser sees the capacity given to
        // the constructor.
        std::vector<float> history = std::vector<float> ((size_t) historyLength);
        int now = 0;
    };

    //==============================================================================
    // A plain per-sample model of the room, written independently of the class,
    // with the damping cutoff used as given.
    class ReferenceRoom
    {
    public:
        // The size is kept unmapped; processBlockOfChannel maps it to a delay scale itself.
        ReferenceRoom (double sampleRate, int numChannels, float sizeToUse = 1.0f) : size (sizeToUse)
        {
            prepare (sampleRate, numChannels);
        }

        void prepare (double sampleRate, int numChannels)
        {
            rate = sampleRate;
            // Channels are kept or added to match numChannels; every channel then gets fresh lines
            // and a restarted LFO.
            channels.resize ((size_t) numChannels);

            // 22050 samples hold every line up to 96 kHz; above, the lines
            // hold as much as their delays need.
            const auto capacity = rate > 96000.0 ? 1 << 17 : 22050;

            for (auto& channel : channels)
            {
                // The LFO restarts at phase 0 with 0.25 Hz, which the first block replaces with
                // the parameters' rate.
                channel.lines.fill (ReferenceLine (capacity));
                channel.lfoFrequency = 0.25;
                channel.lfoIncrement = 0.25 / rate;
                channel.lfoPhase = 0.0;
            }

            reset();
        }

        // reset clears the lines and the damping filter's state but keeps each channel's feedback
        // sample and LFO phase.
        void reset()
        {
            for (auto& channel : channels)
            {
                for (auto& line : channel.lines)
                    line.clear();

                channel.filterState = 0.0f;
            }
        }

        // Blocks are outer and channels inner, so each channel of a block runs before the next
        // block starts; each channel has its own lines, filter and LFO.
        void process (Buffer& buffer, int blockSize)
        {
            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    processBlockOfChannel (buffer.getWritePointer (c, start),
                                           juce::jmin (blockSize, buffer.getNumSamples() - start),
                                           (size_t) c);
        }

    private:
        // The LFO angle is built from π as a float, widened to double.
        static constexpr float floatPi = 3.14159265358979323846f;

        struct Channel
        {
            std::array<ReferenceLine, 11> lines;
            float filterState = 0.0f;
            float feedback = 0.0f;
            double lfoFrequency = 0.0, lfoIncrement = 0.0, lfoPhase = 0.0;
        };

        static float notNegative (float delay) { return std::max (delay, 0.0f); }

        float read (const Channel& channel, size_t line) const { return channel.lines[line].read (delays[line]); }
        static void write (Channel& channel, size_t line, float value) { channel.lines[line].write (value); }

        // An all-pass around one line: the line's output d gives d − g u, and u + g (d − g u) is
        // written back into the same line.
        float allPass (Channel& channel, size_t line, double g, float u) const
        {
            const auto d = read (channel, line);
            write (channel, line, u + (float) (g * (d - g * u)));
            return (float) (d - g * u);
        }

        // Writing before reading makes the delay count from the current sample: a delay of 308
        // returns the value written 308 steps earlier.
        float delay (Channel& channel, size_t line, float u) const
        {
            write (channel, line, u);
            return read (channel, line);
        }

        // −sin(2πp − π) equals sin(2πp), so phase 0 starts the LFO at zero and rising.
        static double sine (double phase) { return -std::sin (2.0 * phase * (double) floatPi - (double) floatPi); }

        void processBlockOfChannel (float* samples, int numSamples, size_t c)
        {
            auto& ch = channels[c];
            const auto depth = (double) processorParameters.modulationDepth;
            // Delay scale from the unmapped size: 1.0 gives 1.75, and −1/6 gives exactly 0.
            const auto scale = 1.5f * size + 0.25f;
            const auto feedbackGain = processorParameters.feedback;
            // One-pole lowpass coefficient: at 48 kHz and 20 kHz g = tan(π × 20000 / 48000) ≈ 3.73
            // and G ≈ 0.789.
            const auto g = (float) std::tan (juce::MathConstants<double>::pi * processorParameters.dampingFrequency / rate);
            const auto G = g / (1.0f + g);

            // The rate is re-read each block and only a change resets the increment; the phase
            // carries on.
            if ((double) processorParameters.modulationRate != ch.lfoFrequency)
            {
                ch.lfoFrequency = (double) processorParameters.modulationRate;
                ch.lfoIncrement = ch.lfoFrequency / rate;
            }

            // Whole samples per millisecond, truncated: 44 at 44.1 kHz and 48 at 48 kHz.
            const auto m = (float) ((int) rate / 1000);
            std::array<float, 11> base {};

            for (size_t k = 0; k < 11; ++k)
            {
                base[k] = m * lineMilliseconds[k] * scale + (c == 0 ? 0.0f : 23.0f);
                delays[k] = notNegative (base[k]);
            }

            for (int n = 0; n < numSamples; ++n)
            {
                // The phase wraps before it is sampled, so the LFO reads it within [0, 1) while
                // running.
                if (ch.lfoIncrement > 0.0 && ch.lfoPhase >= 1.0)
                    ch.lfoPhase -= 1.0;

                auto quadraturePhase = ch.lfoPhase + 0.25;
                if (quadraturePhase >= 1.0)
                    quadraturePhase -= 1.0;

                const auto normal = sine (ch.lfoPhase), quadrature = sine (quadraturePhase);
                ch.lfoPhase += ch.lfoIncrement;

                // Sets a modulated line to base + depth × 24 × lfo; a negative result leaves the
                // line's previous delay in place, which happens when the scale is 0 and the base
                // is 0.
                const auto modulate = [&] (size_t line, double lfo)
                {
                    const auto t = (float) (depth * (lfo * 24.0) + base[line]);
                    if (t >= 0.0f)
                        delays[line] = notNegative (t);
                };

                // The damped feedback from the previous sample joins the input before the first
                // all-pass.
                const auto x = samples[n] + ch.feedback;
                const auto y1 = allPass (ch, 0, 0.3, x);
                modulate (1, normal);
                const auto y2 = allPass (ch, 1, 0.3, y1);
                const auto t1 = delay (ch, 2, y2);
                auto out = (float) (0.68 * t1);
                const auto x4 = delay (ch, 3, t1);

                const auto dA = read (ch, 5);
                modulate (4, quadrature);
                write (ch, 5, allPass (ch, 4, 0.25, (float) (0.5 * (dA - 0.5 * x4))));
                const auto y5 = (float) (dA - 0.5 * x4);

                const auto t2 = delay (ch, 6, y5);
                out = (float) (out + 0.28 * t2);
                const auto x8 = delay (ch, 7, t2);

                const auto dB = read (ch, 10);
                const auto y9 = allPass (ch, 8, 0.25, (float) (0.5 * (dB - 0.5 * x8)));
                write (ch, 10, allPass (ch, 9, 0.25, y9));
                const auto y11 = (float) (dB - 0.5 * x8);
                out = (float) (out + 0.28 * y11);

                const auto v = (y11 * feedbackGain - ch.filterState) * G;
                ch.feedback = ch.filterState + v;
                ch.filterState = ch.feedback + v;

                samples[n] = out;

                // Every line advances once per sample, after all of this sample's reads and
                // writes.
                for (auto& line : ch.lines)
                    line.advance();
            }
        }

        double rate = 44100.0;
        float size = 1.0f;
        std::vector<Channel> channels;
        // Current delay of each line, shared by all channels and recomputed at the start of each
        // channel's block.
        std::array<float, 11> delays {};
    };
}

//==============================================================================
// The reference line reads as juce::dsp::DelayLine<float, Linear> with a
// maximum delay of 22050 does, in either order of reading and writing.
TEST (GardnerLargeRoom, ReferenceLineReadsLikeJuceDelayLine)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> juceLine (22050);
    juceLine.prepare ({ 48000.0, 64, 1 });
    ReferenceLine line;
    line.clear();
    juce::Random random (2);

    for (int n = 0; n < 60000; ++n)
    {
        // Every seventh step uses an edge delay: zero, a half, one, just below the maximum and the
        // maximum itself.
        const float edgeDelays[] = { 0.0f, 0.5f, 1.0f, 22049.25f, 22050.0f };
        const auto delay = n % 7 == 0 ? edgeDelays[(n / 7) % 5] : 22050.0f * random.nextFloat();
        const auto input = random.nextFloat() - 0.5f;
        // Alternating the order checks both the read-before-write and the write-before-read use of
        // a line.
        const auto readFirst = n % 2 == 0;

        juceLine.setDelay (delay);
        float expected = 0.0f, actual = 0.0f;

        if (readFirst)
        {
            expected = juceLine.popSample (0);
            juceLine.pushSample (0, input);
            actual = line.read (delay);
            line.write (input);
        }
        else
        {
            juceLine.pushSample (0, input);
            expected = juceLine.popSample (0);
            line.write (input);
            actual = line.read (delay);
        }

        line.advance();
        // Bitwise equality, not a tolerance: the reference must round exactly as JUCE's line does.
        ASSERT_EQ (actual, expected) << "sample " << n << ", delay " << delay;
    }
}

// One room setup, with a separate block size for each of the three segments.
struct ReferenceCase
{
    double sampleRate;
    int numChannels;
    int segmentLength;
    std::array<int, 3> blockSizes;
    // The size before mapping; −1/6 gives a delay scale of 1.5 × (−1/6) + 0.25 = 0.
    float size = 1.0f;
};

// Three segments: fresh, after reset(), after a second preparation. The
// reverb's feedback loop first closes after 96 ms, so each segment spans
// several trips round it; at 192 and 384 kHz no line may be held short.
// With a size of -1/6 the delay scale is 0: every left line has no delay at
// all and the swing turns negative, which the room computes frame by frame.
TEST (GardnerLargeRoom, MatchesThePlainReferenceModelSampleForSample)
{
    // Block sizes of 1 and odd lengths move the block boundaries, where both models recompute
    // their delays, to many points of the signal.
    const ReferenceCase cases[] = {
        { 44100.0, 2, 15000, { 256, 1, 333 } },
        { 48000.0, 1, 15000, { 512, 97, 64 } },
        { 192000.0, 2, 60000, { 1024, 256, 77 } },
        { 384000.0, 2, 90000, { 480, 2048, 128 } },
        { 48000.0, 2, 6000, { 64, 1, 100 }, -1.0f / 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        GardnerLargeRoom room;
        prepareLikeTheEngine (room, c.sampleRate, c.numChannels, c.size);
        ReferenceRoom reference (c.sampleRate, c.numChannels, c.size);

        for (int segment = 0; segment < 3; ++segment)
        {
            SCOPED_TRACE (segment);

            // Segment 1 checks reset() and segment 2 a full re-preparation; each carries on from
            // the state the previous segment left.
            if (segment == 1)
            {
                room.reset();
                reference.reset();
            }
            else if (segment == 2)
            {
                prepareLikeTheEngine (room, c.sampleRate, c.numChannels, c.size);
                reference.prepare (c.sampleRate, c.numChannels);
            }

            auto actual = noise (c.numChannels, c.segmentLength, 17 + segment);
            // An impulse on top of the noise at the first left sample.
            actual.setSample (0, 0, 1.0f);
            Buffer expected (actual);

            processInBlocks (room, actual, c.blockSizes[(size_t) segment]);
            {
                // The room flushes denormals while processing, so the reference runs under the
                // same mode to round identically.
                juce::ScopedNoDenormals sameFloatingPointModes;
                reference.process (expected, c.blockSizes[(size_t) segment]);
            }

            int mismatches = 0;
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int n = 0; n < c.segmentLength; ++n)
                    if (actual.getSample (ch, n) != expected.getSample (ch, n) && mismatches++ < 5)
                        ADD_FAILURE() << "channel " << ch << " sample " << n << ": " << actual.getSample (ch, n)
                                      << " instead of " << expected.getSample (ch, n);

            EXPECT_EQ (mismatches, 0);
            // The second half of each segment must carry energy, so the match cannot come from
            // both outputs being silent.
            EXPECT_GT (energy (actual, c.segmentLength / 2, c.segmentLength / 2), 1.0);
        }
    }
}

TEST (GardnerLargeRoom, ImpulseReachesTheFirstTapAfterLineThree)
{
    constexpr auto directPaths = 0.68f * 0.3f * 0.3f;

    GardnerLargeRoom stereo;
    prepareLikeTheEngine (stereo, 44100.0, 2);
    auto stereoOut = impulse (2, 2048);
    processInBlocks (stereo, stereoOut, 256);

    EXPECT_EQ (firstNonZero (stereoOut, 0), 308);
    EXPECT_NEAR (stereoOut.getSample (0, 308), directPaths, 1.0e-6f);
    EXPECT_NEAR (stereoOut.getSample (0, 308), 0.0612f, 1.0e-6f);
    EXPECT_EQ (firstNonZero (stereoOut, 1), 331);
    EXPECT_NEAR (stereoOut.getSample (1, 331), directPaths, 1.0e-6f);

    GardnerLargeRoom mono;
    prepareLikeTheEngine (mono, 44100.0, 1);
    auto monoOut = impulse (1, 2048);
    processInBlocks (mono, monoOut, 256);

    EXPECT_EQ (firstNonZero (monoOut, 0), 308);
    // The mono room's only channel must match the stereo room's left channel sample for sample.
    for (int n = 0; n < 2048; ++n)
        ASSERT_EQ (monoOut.getSample (0, n), stereoOut.getSample (0, n)) << n;
}

TEST (GardnerLargeRoom, LineLengthsFollowTheRateAndChannel)
{
    // Left-channel lengths m × ms × 1.75 with m = 44 at 44.1 kHz and 48 at
    // 48 kHz, worked out by hand.
    struct Case { double sampleRate; std::array<float, 11> left; };
    const Case cases[] = {
        { 44100.0, { 616, 924, 308, 1309, 4774, 1925, 2387, 231, 5852, 2310, 1848 } },
        { 48000.0, { 672, 1008, 336, 1428, 5208, 2100, 2604, 252, 6384, 2520, 2016 } },
    };

    for (const auto& c : cases)
    {
        for (int numChannels : { 1, 2 })
        {
            SCOPED_TRACE (c.sampleRate);
            SCOPED_TRACE (numChannels);
            GardnerLargeRoom room;
            prepareLikeTheEngine (room, c.sampleRate, numChannels);

            // An empty block applies every channel's settings; the last one stays.
            Buffer empty (numChannels, 0);
            juce::MidiBuffer midi;
            room.processBlock (empty, midi);

            // getLineDelay reports the last channel processed, so a stereo room shows the right
            // channel's extra 23 samples.
            const auto offset = numChannels == 2 ? 23.0f : 0.0f;
            for (int line = 1; line <= 11; ++line)
                EXPECT_EQ (room.getLineDelay (line), c.left[(size_t) line - 1] + offset) << "line " << line;
        }
    }
}

TEST (GardnerLargeRoom, TheRoomKeepsItsSizeAtHighRates)
{
    // The room counts whole samples per millisecond (44 at 44.1 kHz, 48 at
    // 48 kHz), so each high rate is compared with the base rate of its family.
    struct Case
    {
        double rate, baseRate;
    };

    // Samples per millisecond are 176 = 4 × 44, 192 = 4 × 48 and 384 = 8 × 48, scaling by the same
    // factors as the rates, so one sample of tolerance suffices.
    const Case cases[] = { { 176400.0, 44100.0 }, { 192000.0, 48000.0 }, { 384000.0, 48000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        GardnerLargeRoom room, base;
        prepareLikeTheEngine (room, c.rate, 2);
        prepareLikeTheEngine (base, c.baseRate, 2);

        for (auto* r : { &room, &base })
        {
            Buffer empty (1, 0);
            juce::MidiBuffer midi;
            r->processBlock (empty, midi);
        }

        const auto ratio = c.rate / c.baseRate;
        for (int line = 1; line <= 11; ++line)
            EXPECT_NEAR (room.getLineDelay (line), base.getLineDelay (line) * ratio, 1.0) << "line " << line;

        // And the longest line is as long as its time says: 76 ms x 1.75.
        EXPECT_NEAR (room.getLineDelay (9), c.rate / 1000.0 * 76.0 * 1.75, c.rate / 1000.0);

        // With lines longer than 22050 samples, noise must still come out free of NaN and
        // infinity.
        auto out = noise (2, 20000, 5);
        processInBlocks (room, out, 512);
        EXPECT_TRUE (allFinite (out));
    }
}

TEST (GardnerLargeRoom, ModulationSwingsLinesTwoAndFiveInQuadrature)
{
    // 2.25 Hz at 44.1 kHz: a cycle is 19600 samples, a quarter cycle 4900.
    // Depth 0.4 × 24 samples = ±9.6 samples round the base lengths.
    constexpr int cycle = 19600, quarter = 4900;
    constexpr float base2 = 924.0f, base5 = 4774.0f, swing = 9.6f;

    GardnerLargeRoom room;
    prepareLikeTheEngine (room, 44100.0, 1);
    Buffer oneSample (1, 1);
    juce::MidiBuffer midi;
    std::vector<float> line2, line5;

    for (int n = 0; n < cycle + quarter; ++n)
    {
        oneSample.clear();
        room.processBlock (oneSample, midi);
        line2.push_back (room.getLineDelay (2));
        line5.push_back (room.getLineDelay (5));
    }

    const auto twoPi = juce::MathConstants<double>::twoPi;
    for (size_t n = 0; n < (size_t) cycle; ++n)
    {
        const auto angle = twoPi * (double) n / cycle;
        ASSERT_NEAR (line2[n], base2 + swing * std::sin (angle), 2.0e-3) << n;
        ASSERT_NEAR (line5[n], base5 + swing * std::cos (angle), 2.0e-3) << n;
        ASSERT_NEAR (line5[n] - base5, line2[n + quarter] - base2, 3.0e-3) << n;
    }

    EXPECT_NEAR (*std::max_element (line2.begin(), line2.end()), base2 + swing, 1.0e-3);
    EXPECT_NEAR (*std::min_element (line2.begin(), line2.end()), base2 - swing, 1.0e-3);
    EXPECT_NEAR (*std::max_element (line5.begin(), line5.end()), base5 + swing, 1.0e-3);
    EXPECT_NEAR (*std::min_element (line5.begin(), line5.end()), base5 - swing, 1.0e-3);
}

TEST (GardnerLargeRoom, SetParametersMapsSizeAndIgnoresAnEqualRecord)
{
    GardnerLargeRoom room;
    EXPECT_EQ (room.getParameters().size, 1.0f); // a new room holds the unmapped default

    room.setParameters (ReverbProcessorParameters {}); // equal to the stored default: no mapping
    EXPECT_EQ (room.getParameters().size, 1.0f);

    room.setParameters (processorParameters);
    const auto stored = room.getParameters();
    EXPECT_EQ (stored.size, 1.75f);
    EXPECT_EQ (stored.dampingFrequency, 20000.0f);
    EXPECT_EQ (stored.feedback, 0.6f);
    EXPECT_EQ (stored.reserved, 0.3f);
    EXPECT_EQ (stored.modulationDepth, 0.4f);
    EXPECT_EQ (stored.modulationRate, 2.25f);

    room.setParameters (stored); // equal again: 1.75 is not mapped a second time
    EXPECT_EQ (room.getParameters().size, 1.75f);

    // A change in any one field counts, and the size is then mapped afresh.
    for (int field = 0; field < 6; ++field)
    {
        SCOPED_TRACE (field);
        GardnerLargeRoom fresh;
        // Each case starts from the default record and adds 1 to one field; for the size field 1.0
        // becomes 2.0, which maps to 3.25.
        auto changed = ReverbProcessorParameters {};
        float* fields[] = { &changed.dampingFrequency, &changed.feedback, &changed.reserved,
                            &changed.modulationDepth, &changed.modulationRate, &changed.size };
        *fields[field] += 1.0f;
        fresh.setParameters (changed);
        EXPECT_EQ (fresh.getParameters().size, 1.5f * changed.size + 0.25f);
    }

    struct SizeCase { float given, stored; };
    // Each size maps by 1.5 s + 0.25: 0 to 0.25, 0.5 to 1.0, 2 to 3.25.
    for (const auto& c : { SizeCase { 0.0f, 0.25f }, SizeCase { 0.5f, 1.0f }, SizeCase { 2.0f, 3.25f } })
    {
        auto record = processorParameters;
        record.size = c.given;
        room.setParameters (record);
        EXPECT_EQ (room.getParameters().size, c.stored);
    }
}

TEST (GardnerLargeRoom, SecondPrepareRestartsEverythingButTheFeedbackSamples)
{
    GardnerLargeRoom used;
    prepareLikeTheEngine (used, 44100.0, 2);
    auto warmUp = noise (2, 10000, 3);
    processInBlocks (used, warmUp, 256);

    // After 10000 noise samples both feedback samples are non-zero, so keeping them can be seen.
    const std::array<float, 2> feedback { used.getFeedbackSample (0), used.getFeedbackSample (1) };
    ASSERT_NE (feedback[0], 0.0f);
    ASSERT_NE (feedback[1], 0.0f);

    // A second prepare keeps the feedback samples but restarts each LFO at phase 0 with the 0.25
    // Hz starting rate.
    prepareLikeTheEngine (used, 44100.0, 2);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (used.getFeedbackSample (c), feedback[(size_t) c]);
        EXPECT_EQ (used.getLfo (c).getPhase(), 0.0);
        EXPECT_EQ (used.getLfo (c).getParameters().frequency, 0.25);
    }

    // A fresh room given the kept feedback sample on top of its first input
    // must then produce exactly the same output.
    auto probe = noise (2, 12000, 4);
    Buffer freshOut (probe);
    for (int c = 0; c < 2; ++c)
        freshOut.setSample (c, 0, probe.getSample (c, 0) + feedback[(size_t) c]);

    GardnerLargeRoom fresh;
    prepareLikeTheEngine (fresh, 44100.0, 2);
    // The used room takes the plain probe and the fresh room the probe with the feedback folded
    // into its first sample; exact equality shows no other kept state reaches the output.
    processInBlocks (used, probe, 256);
    processInBlocks (fresh, freshOut, 256);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < probe.getNumSamples(); ++n)
            ASSERT_EQ (probe.getSample (c, n), freshOut.getSample (c, n)) << c << ", " << n;
}

TEST (GardnerLargeRoom, ResetClearsTheLinesButKeepsFeedbackAndLfoPhase)
{
    GardnerLargeRoom room;
    prepareLikeTheEngine (room, 44100.0, 1);
    auto warmUp = noise (1, 7000, 9);
    processInBlocks (room, warmUp, 256);

    const auto feedback = room.getFeedbackSample (0);
    const auto phase = room.getLfo (0).getPhase();
    ASSERT_NE (feedback, 0.0f);
    // 7000 samples of a 2.25 Hz LFO leave its phase well away from 0.
    ASSERT_NE (phase, 0.0);

    room.reset();
    EXPECT_EQ (room.getFeedbackSample (0), feedback);
    EXPECT_EQ (room.getLfo (0).getPhase(), phase);

    // Silence in: only the kept feedback sample enters, then takes the direct path.
    Buffer out (1, 400);
    out.clear();
    processInBlocks (room, out, 256);
    EXPECT_EQ (firstNonZero (out, 0), 308);
    // The kept feedback sample takes the same path as an impulse, so it appears at sample 308
    // scaled by 0.0612.
    EXPECT_NEAR (out.getSample (0, 308), 0.0612 * feedback, 1.0e-6 * std::abs (feedback));
}

TEST (GardnerLargeRoom, SixtySecondsOfNoiseStayFiniteAndBounded)
{
    constexpr int rate = 48000;
    GardnerLargeRoom room;
    prepareLikeTheEngine (room, rate, 2);

    // Full-scale noise for sixty seconds at 48 kHz, processed in 256-sample blocks.
    auto out = noise (2, 60 * rate, 60, 1.0f);
    processInBlocks (room, out, 256);

    EXPECT_TRUE (allFinite (out));
    // The peak magnitude across both channels stays under 4.
    EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 4.0f);

    // Steady state: the last second carries no more energy than the second one.
    EXPECT_LT (energy (out, 59 * rate, rate), 1.5 * energy (out, rate, rate));
}

//==============================================================================
TEST (GardnerLargeRoom, DampingStaysStableAndDecaysAtEveryRate)
{
    // Rates below 44.1 kHz exercise the capped damping cutoff; the highest rates exercise the
    // longest lines.
    for (const double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 40000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        GardnerLargeRoom room;
        prepareLikeTheEngine (room, rate, 2);

        const auto halfSecond = (int) rate / 2;
        auto out = impulse (2, 8 * halfSecond);
        processInBlocks (room, out, 512);

        // The coefficient G = g / (1 + g), g = tan(π fc / fs): fc is 20 kHz
        // as long as that is at most 0.46 fs, and 0.46 fs below.
        const auto cutoff = rate >= 44100.0 ? 20000.0f : (float) (0.46 * rate);
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        // EXPECT_EQ requires the room's coefficient to equal this float result exactly.
        EXPECT_EQ (room.getDampingCoefficient(), g / (1.0f + g));
        EXPECT_GT (room.getDampingCoefficient(), 0.0f);
        // At 44.1 kHz g ≈ 6.79 and G ≈ 0.872; under the cap, tan(0.46 π) ≈ 7.92 gives G ≈ 0.888,
        // still below 0.9.
        EXPECT_LT (room.getDampingCoefficient(), 0.9f);

        // Every half second carries less energy than the one before, and the
        // last one less than 1e-5 of the first.
        ASSERT_TRUE (allFinite (out));
        auto previous = energy (out, 0, halfSecond);
        const auto first = previous;
        EXPECT_GT (first, 0.1);

        for (int window = 1; window < 8; ++window)
        {
            const auto current = energy (out, window * halfSecond, halfSecond);
            EXPECT_LT (current, previous) << "window " << window;
            previous = current;
        }

        EXPECT_LT (previous, 1.0e-5 * first);
    }
}

TEST (GardnerLargeRoom, ChannelsWithoutStateAreSilenced)
{
    // Channels beyond the prepared count or beyond two have no per-channel
    // state; they come out silent and the first two are unaffected.
    struct Case { int preparedChannels, bufferChannels; };

    // {2, 4} adds buffer channels beyond the prepared two, {4, 4} and {3, 3} prepare more than
    // two, and {1, 2} gives one buffer channel more than prepared.
    for (const auto& c : { Case { 2, 4 }, Case { 4, 4 }, Case { 1, 2 }, Case { 3, 3 } })
    {
        SCOPED_TRACE (testing::Message() << c.preparedChannels << " prepared, " << c.bufferChannels << " in buffer");
        const auto ownChannels = juce::jmin (c.preparedChannels, 2);

        GardnerLargeRoom wide;
        prepareLikeTheEngine (wide, 48000.0, c.preparedChannels);
        auto wideOut = noise (c.bufferChannels, 6000, 21);
        processInBlocks (wide, wideOut, 256);

        GardnerLargeRoom plain;
        prepareLikeTheEngine (plain, 48000.0, ownChannels);
        auto plainOut = noise (c.bufferChannels, 6000, 21);
        // Keeping the existing content leaves the first channels' noise unchanged, so the plain
        // room sees the same input as the wide one on its own channels.
        plainOut.setSize (ownChannels, 6000, true);
        processInBlocks (plain, plainOut, 256);

        for (int ch = 0; ch < c.bufferChannels; ++ch)
            for (int n = 0; n < 6000; ++n)
                ASSERT_EQ (wideOut.getSample (ch, n), ch < ownChannels ? plainOut.getSample (ch, n) : 0.0f)
                    << "channel " << ch << " sample " << n;
    }

    // A room that was never prepared has no channel state and must output silence.
    GardnerLargeRoom unprepared;
    auto out = noise (2, 64, 1);
    processInBlocks (unprepared, out, 64);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
}

TEST (GardnerLargeRoom, ProcessBlockAllocatesNothingAndFlushesDenormals)
{
    // The test needs denormals enabled at the start, both to see the subnormal flushed and to see
    // the mode restored afterwards.
    if (juce::FloatVectorOperations::areDenormalsDisabled())
        GTEST_SKIP() << "denormals are already flushed on this thread";

    GardnerLargeRoom room;
    prepareLikeTheEngine (room, 48000.0, 2);

    // 1e-39 is subnormal: with denormals-are-zero it enters as 0 and the
    // room stays silent; otherwise it would echo as a tiny non-zero value.
    auto buffer = impulse (2, 4096, 1.0e-39f);
    ASSERT_NE (buffer.getSample (0, 0), 0.0f);
    juce::MidiBuffer midi;

    int allocations = 0;
    for (int start = 0; start < 4096; start += 256)
    {
        Buffer block (buffer.getArrayOfWritePointers(), 2, start, 256);
        // The counter covers processBlock alone, not the building of the block view.
        ScopedAllocationCounter counter;
        room.processBlock (block, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
    // Zero magnitude shows the 1e-39 impulse never took part in the processing.
    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled()); // modes restored on return
}

TEST (GardnerLargeRoom, StartingFromSilenceSoundsLikeAFreshRoom)
{
    GardnerLargeRoom used, fresh;
    prepareLikeTheEngine (used, 48000.0, 2);
    prepareLikeTheEngine (fresh, 48000.0, 2);

    auto warmUp = noise (2, 30000, 5);
    processInBlocks (used, warmUp, 256);
    // startFromSilence, unlike reset, must leave nothing of the warm-up that reaches the output:
    // the used room must then match a fresh one exactly.
    used.startFromSilence();

    auto probe = noise (2, 20000, 6);
    Buffer expected (probe);
    processInBlocks (used, probe, 256);
    processInBlocks (fresh, expected, 256);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < probe.getNumSamples(); ++n)
            ASSERT_EQ (probe.getSample (c, n), expected.getSample (c, n)) << c << ", " << n;
}
