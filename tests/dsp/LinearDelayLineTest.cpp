// The delay line against the framework's own, run by run.
#include "dsp/LinearDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
    using JuceLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    // The line is prepared with capacity as its maximum delay in samples and longestRun as the
    // longest run; every read, write and advance below keeps within longestRun.
    constexpr int capacity = 1000, longestRun = 64, numChannels = 2;

    struct Pair
    {
        // The members are built with their initialisers, including juceLine with capacity, before
        // this body prepares both lines for the same channel count and run length.
        Pair()
        {
            juceLine.prepare ({ 48000.0, (juce::uint32) longestRun, (juce::uint32) numChannels });
            line.prepare (numChannels, capacity, longestRun);
        }

        JuceLine juceLine { capacity };
        LinearDelayLine line;
        // The fixed seed makes every run reproducible, so a failure reported by run and frame can
        // be replayed.
        juce::Random random { 7 };
    };

    // One pick in four is an edge value: zero, fractions, the longest run and its neighbour, the
    // capacity and just below it, and values beyond either end. The other picks are uniform in [0,
    // 1000).
    float pickDelay (juce::Random& random)
    {
        const float edges[] = { 0.0f, 0.25f, 1.0f, 1.5f, 63.0f, 64.0f, 999.0f, 999.5f, 1000.0f, 1200.0f, -3.0f };
        return random.nextInt (4) == 0 ? edges[random.nextInt ((int) std::size (edges))] : 1000.0f * random.nextFloat();
    }
}

// Runs within the length rules give, frame by frame, what the framework's
// line gives when each frame pops and pushes (or pushes and pops) one sample
// per channel, across many wraps of the buffer and of its copied start.
TEST (LinearDelayLine, RunsReadLikeTheFrameworksLineFrameByFrame)
{
    Pair pair;
    auto& random = pair.random;

    for (int run = 0; run < 20000; ++run)
    {
        const auto delay = pickDelay (random);
        const bool readFirst = random.nextBool();
        pair.line.setDelay (delay);
        // The framework's line takes the clamped delay from getDelay, so 1200 and -3 compare
        // against the same value in both lines.
        pair.juceLine.setDelay (pair.line.getDelay());

        const auto whole = pair.line.getWholeDelay();
        // Reading first, a run may be at most the whole delay; writing first, at most capacity
        // minus it. std::max keeps at least one frame, for example delay 0 read first gives 1.
        const auto allowed = std::max (1, readFirst ? whole : capacity - whole);
        // nextInt (n) returns 0 to n − 1, so the length runs from 1 to min (allowed, 64).
        const auto length = 1 + random.nextInt (std::min (allowed, longestRun));

        for (int c = 0; c < numChannels; ++c)
        {
            std::array<float, longestRun> input {}, output {};
            for (auto& x : input)
                x = random.nextFloat() - 0.5f;

            if (readFirst)
            {
                pair.line.read (c, output.data(), length);
                pair.line.write (c, input.data(), length);
            }
            else
            {
                pair.line.write (c, input.data(), length);
                pair.line.read (c, output.data(), length);
            }

            // Both the read and the write of the channel happen before its position moves on by
            // the run's length.
            pair.line.advance (c, length);

            for (int n = 0; n < length; ++n)
            {
                float expected;
                if (readFirst)
                {
                    // Popping before pushing mirrors read-then-write.
                    expected = pair.juceLine.popSample (c);
                    pair.juceLine.pushSample (c, input[(size_t) n]);
                }
                else
                {
                    pair.juceLine.pushSample (c, input[(size_t) n]);
                    expected = pair.juceLine.popSample (c);
                }

                ASSERT_EQ (output[(size_t) n], expected) << "run " << run << ", frame " << n << ", delay " << delay;
            }
        }
    }
}

// readEach and readSwept give the same, for delays that jump about and for
// slowly swept ones.
TEST (LinearDelayLine, EachFrameCanReadAtADelayOfItsOwn)
{
    for (const bool swept : { false, true })
    {
        SCOPED_TRACE (swept ? "readSwept" : "readEach");
        Pair pair;
        auto& random = pair.random;
        auto sweptDelay = 500.0f;

        for (int run = 0; run < 20000; ++run)
        {
            const auto length = 1 + random.nextInt (longestRun);
            // Two runs in three use the slowly swept delay; every third run uses jumping picks.
            const bool slowly = run % 3 != 0;

            for (int c = 0; c < numChannels; ++c)
            {
                std::array<float, longestRun> input {}, delays {}, output {};
                for (int n = 0; n < length; ++n)
                {
                    input[(size_t) n] = random.nextFloat() - 0.5f;
                    // The swept delay drifts by -0.04 to +0.06 per frame, clamped to [0, 900].
                    sweptDelay = juce::jlimit (0.0f, 900.0f, sweptDelay + 0.1f * random.nextFloat() - 0.04f);
                    // Every delay is capped at capacity minus the run length, or at capacity for
                    // one-frame runs. A pick of -3 passes through unchanged.
                    delays[(size_t) n] = std::min (slowly ? sweptDelay : pickDelay (random),
                                                   (float) (length == 1 ? capacity : capacity - length));
                }

                pair.line.write (c, input.data(), length);
                if (swept)
                    pair.line.readSwept (c, delays.data(), output.data(), length);
                else
                    pair.line.readEach (c, delays.data(), output.data(), length);
                pair.line.advance (c, length);

                for (int n = 0; n < length; ++n)
                {
                    pair.juceLine.pushSample (c, input[(size_t) n]);
                    // A negative delay is raised to 0 for the framework's line, while readEach and
                    // readSwept receive it as it is.
                    pair.juceLine.setDelay (std::max (0.0f, delays[(size_t) n]));
                    ASSERT_EQ (output[(size_t) n], pair.juceLine.popSample (c)) << "run " << run << ", frame " << n;
                }
            }
        }
    }
}

TEST (LinearDelayLine, LimitsTheDelayAndClearsOnReset)
{
    LinearDelayLine line;
    // Capacity 100, so setDelay clamps to [0, 100], and NaN becomes 0.
    line.prepare (1, 100, 8);
    EXPECT_EQ (line.getMaximumDelayInSamples(), 100);

    line.setDelay (250.0f);
    EXPECT_EQ (line.getDelay(), 100.0f);
    line.setDelay (-1.0f);
    EXPECT_EQ (line.getDelay(), 0.0f);
    line.setDelay (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (line.getDelay(), 0.0f);

    const float ones[] = { 1.0f, 1.0f, 1.0f };
    line.write (0, ones, 3);
    line.setDelay (1.5f);
    // Reset clears what was written but keeps the delay of 1.5.
    line.reset();
    EXPECT_EQ (line.getDelay(), 1.5f);

    float out[3] = { 9.0f, 9.0f, 9.0f };
    line.read (0, out, 3);
    // The 9s prefilled in out show that the read overwrote all three samples with zeros.
    EXPECT_EQ (out[0] + out[1] + out[2], 0.0f);
}

TEST (LinearDelayLine, ResetLeavesNothingOfWhatWasWrittenHoweverMuch)
{
    // Stretches that end before, inside and past the copy of the first run,
    // and ones that wrap round the buffer once or more.
    for (const int written : { 1, 7, 8, 9, 50, 100, 101, 102, 250 })
    {
        SCOPED_TRACE (written);
        LinearDelayLine line;
        line.prepare (2, 100, 8);

        std::vector<float> ones ((size_t) written, 1.0f);
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int done = 0; done < written; done += 8)
            {
                // Writing goes in runs of at most 8; for example, 9 samples are written as 8 then
                // 1.
                const auto length = std::min (8, written - done);
                line.write (channel, ones.data() + done, length);
                line.advance (channel, length);
            }
        }

        line.reset();

        // Every delay of every frame over more than a whole buffer reads silence.
        std::vector<float> out (8), delays (8);
        // 120 frames per channel exceed the capacity of 100.
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < 120; frame += 8)
            {
                for (int i = 0; i < 8; ++i)
                    delays[(size_t) i] = (float) ((frame * 7 + i * 13) % 101);
                line.readEach (channel, delays.data(), out.data(), 8);
                for (const auto x : out)
                    ASSERT_EQ (x, 0.0f) << "channel " << channel << " frame " << frame;
                line.advance (channel, 8);
            }
    }
}
