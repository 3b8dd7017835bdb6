// The oscillator's waveforms, phase and block rendering.
#include "dsp/LFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
    // Waveform selectors as plain values. The first test also feeds 3 and -1, which lie outside
    // these three, and expects all zeros from them.
    constexpr OscillatorWaveform triangle = 0, sine = 1, sawtooth = 2;

    // Parameters are set before reset, so the reset computes the increment from this frequency and
    // rate. The reset also starts the phase at 0 and the quadrature phase at 0.25.
    LFO makeLfo (OscillatorWaveform waveform, double frequency, double sampleRate)
    {
        LFO lfo;
        lfo.setParameters ({ waveform, frequency });
        lfo.reset (sampleRate);
        return lfo;
    }

    // One row of expectations: valuesAtQuarters[k] is the normal output at phase k/4. A tolerance
    // of 0 makes EXPECT_NEAR demand exact equality.
    struct QuarterSteps
    {
        OscillatorWaveform waveform;
        std::array<double, 4> valuesAtQuarters; // at phase 0, 0.25, 0.5, 0.75
        double tolerance;
    };
}

// 1 Hz at a rate of 4 steps the phase by exactly a quarter cycle per call,
// so call i sits at phase i/4 (wrapped) and its quadrature at (i + 1)/4.
TEST (LFO, WaveformsAtQuarterCyclesWithQuadratureOneStepAhead)
{
    // The triangle starts at its peak of 1. The sine starts at 0. The sawtooth is 2·phase − 1, so
    // it climbs from -1 by 0.5 per quarter.
    const QuarterSteps cases[] = {
        { triangle, { 1.0, 0.0, -1.0, 0.0 }, 0.0 },
        { sine, { 0.0, 1.0, 0.0, -1.0 }, 1.0e-6 },
        { sawtooth, { -1.0, -0.5, 0.0, 0.5 }, 0.0 },
        { 3, { 0.0, 0.0, 0.0, 0.0 }, 0.0 },
        { -1, { 0.0, 0.0, 0.0, 0.0 }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveform);
        auto lfo = makeLfo (c.waveform, 1.0, 4.0);

        // Twelve calls cover three whole cycles, so the wrap from phase 1 back to 0 is crossed
        // three times.
        for (size_t i = 0; i < 12; ++i)
        {
            SCOPED_TRACE (i);
            const auto out = lfo.renderAudioOutput();
            EXPECT_NEAR (out.normal, c.valuesAtQuarters[i % 4], c.tolerance);
            EXPECT_NEAR (out.quadrature, c.valuesAtQuarters[(i + 1) % 4], c.tolerance);
            EXPECT_EQ (out.inverted, -out.normal);
            EXPECT_EQ (out.quadratureInverted, -out.quadrature);
            // The quadrature phase is reported already wrapped, but getPhase is not wrapped until
            // the next call. At i = 3, for example, getPhase is 1.0 while the quadrature phase is
            // 0.0.
            EXPECT_DOUBLE_EQ (lfo.getQuadraturePhase(), (double) ((i + 1) % 4) * 0.25);
            EXPECT_DOUBLE_EQ (lfo.getPhase(), (double) (i % 4 + 1) * 0.25);
        }
    }
}

// The first call takes its value at phase 0, giving sin 0 = 0 and cos 0 = 1. At 0.25 Hz, 44100
// calls add 44100 × 0.25 / 44100 = 0.25 to the phase, so call 44101 sits at the sine's peak.
TEST (LFO, SineAtAQuarterHertzReachesItsPeakAfterOneSecond)
{
    auto lfo = makeLfo (sine, 0.25, 44100.0);

    const auto first = lfo.renderAudioOutput();
    EXPECT_NEAR (first.normal, 0.0, 1.0e-6);
    EXPECT_NEAR (first.quadrature, 1.0, 1.0e-12);

    for (int i = 1; i < 44100; ++i)
        lfo.renderAudioOutput();

    EXPECT_NEAR (lfo.renderAudioOutput().normal, 1.0, 1.0e-9);
}

TEST (LFO, SineFollowsSinOfTwoPiTimesPhaseOverManyCycles)
{
    const auto sampleRate = 48000.0, frequency = 7.3;
    auto lfo = makeLfo (sine, frequency, sampleRate);
    constexpr double twoPi = 6.283185307179586;

    for (int n = 0; n < 48000; ++n)
    {
        // Call n sits at n·7.3/48000 cycles, wrapped. Over 48000 calls that is 7.3 cycles, so
        // small phase errors have many steps in which to build up past 1e-6.
        const auto expectedPhase = std::fmod (frequency * n / sampleRate, 1.0);
        const auto out = lfo.renderAudioOutput();
        ASSERT_NEAR (out.normal, std::sin (twoPi * expectedPhase), 1.0e-6) << n;
        ASSERT_NEAR (out.quadrature, std::cos (twoPi * expectedPhase), 1.0e-6) << n;
    }
}

TEST (LFO, ZeroFrequencyHoldsThePhaseAndTheOutput)
{
    // At 3 Hz and a rate of 100 the increment is 0.03, so seven calls leave the phase at 0.21,
    // mid-cycle, before the frequency drops to 0.
    auto lfo = makeLfo (sine, 3.0, 100.0);

    for (int i = 0; i < 7; ++i)
        lfo.renderAudioOutput();

    lfo.setParameters ({ sine, 0.0 });
    const auto phase = lfo.getPhase();
    const auto held = lfo.renderAudioOutput();

    for (int i = 0; i < 100; ++i)
    {
        const auto out = lfo.renderAudioOutput();
        EXPECT_EQ (out.normal, held.normal);
        EXPECT_EQ (out.quadrature, held.quadrature);
        EXPECT_EQ (lfo.getPhase(), phase);
    }
}

TEST (LFO, NegativeFrequencyRunsBackwardsWithinOneCycle)
{
    // 0.3 cycles back per call; the wrap happens before the value is taken.
    auto lfo = makeLfo (sawtooth, -3.0, 10.0);
    // The expected phase is bumped to 1 before the first comparison, so the first sawtooth value
    // is 1. It then goes 0.7, 0.4, 0.1, and next -0.2, which wraps to 0.8.
    double expectedPhase = 0.0;

    for (int i = 0; i < 1000; ++i)
    {
        if (expectedPhase <= 0.0)
            expectedPhase += 1.0;

        const auto out = lfo.renderAudioOutput();
        ASSERT_NEAR (out.normal, 2.0 * expectedPhase - 1.0, 1.0e-9) << i;
        ASSERT_GE (out.normal, -1.0);
        ASSERT_LE (out.normal, 1.0);
        // After a call the phase is the wrapped phase less 0.3, so it can dip below zero but stays
        // above -1.
        ASSERT_GT (lfo.getPhase(), -1.0);
        ASSERT_LT (lfo.getPhase(), 1.0);
        expectedPhase -= 0.3;
    }
}

TEST (LFO, FrequencyChangeKeepsThePhaseAndUsesTheLastResetRate)
{
    LFO lfo;
    lfo.setParameters ({ triangle, 441.0 });
    // The increment is frequency / rate: 441 / 44100 = 0.01, and 882 / 44100 = 0.02. After reset
    // (88200), 882 / 88200 = 0.01.
    EXPECT_TRUE (std::isinf (lfo.getPhaseIncrement())); // no rate before the first reset

    EXPECT_TRUE (lfo.reset (44100.0));
    EXPECT_DOUBLE_EQ (lfo.getPhaseIncrement(), 0.01);
    EXPECT_EQ (lfo.getPhase(), 0.0);
    EXPECT_EQ (lfo.getQuadraturePhase(), 0.25);

    for (int i = 0; i < 30; ++i)
        lfo.renderAudioOutput();

    const auto phase = lfo.getPhase();
    lfo.setParameters ({ sine, 882.0 });
    EXPECT_EQ (lfo.getPhase(), phase);
    EXPECT_DOUBLE_EQ (lfo.getPhaseIncrement(), 0.02);
    EXPECT_EQ (lfo.getParameters().waveform, sine);

    // NaN compares unequal to everything, so the increment becomes NaN here.
    lfo.setParameters ({ sine, std::numeric_limits<double>::quiet_NaN() });
    EXPECT_TRUE (std::isnan (lfo.getPhaseIncrement()));
    lfo.setParameters ({ sine, 882.0 }); // NaN before counts as a change
    EXPECT_DOUBLE_EQ (lfo.getPhaseIncrement(), 0.02);

    lfo.reset (88200.0);
    EXPECT_DOUBLE_EQ (lfo.getPhaseIncrement(), 0.01);
    EXPECT_EQ (lfo.getPhase(), 0.0);
}

// Block rendering gives what the same number of renderAudioOutput calls
// gives: the same phases, the other waveforms exactly and the sine, which is
// rotated from sample to sample, within its tolerance. It leaves the
// oscillator where those calls would.
TEST (LFO, BlockRenderingMatchesCallByCall)
{
    struct Case { OscillatorWaveform waveform; double frequency, sampleRate; };
    const Case cases[] = {
        { sine, 2.25, 48000.0 }, { sine, 2.25, 44100.0 }, { sine, 731.0, 44100.0 }, { sine, -57.0, 48000.0 },
        { sine, 0.0, 48000.0 }, { sine, 20000.0, 44100.0 }, { triangle, 91.0, 48000.0 }, { sawtooth, -13.0, 8000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.waveform << ", " << c.frequency << " Hz");
        auto byCall = makeLfo (c.waveform, c.frequency, c.sampleRate);
        // A copy, so both oscillators start from the same state.
        auto byBlock = byCall;
        std::array<double, 700> phases {}, normal {}, quadrature {};
        double largestError = 0.0;

        for (int block = 0; block < 300; ++block)
        {
            // Lengths vary from block to block, for example block 0 → 1, block 1 → 98 and block 8
            // → 1 + 776 % 700 = 77, and stay within 1 to 700.
            const auto length = 1 + (block * 97) % (int) phases.size();
            byBlock.renderBlock (phases.data(), normal.data(), quadrature.data(), length);

            for (size_t n = 0; n < (size_t) length; ++n)
            {
                // The phase the call takes its values at: the current one, wrapped.
                auto phase = byCall.getPhase();
                if (byCall.getPhaseIncrement() > 0.0 && phase >= 1.0)
                    phase -= 1.0;
                else if (byCall.getPhaseIncrement() < 0.0 && phase <= 0.0)
                    phase += 1.0;

                const auto out = byCall.renderAudioOutput();
                ASSERT_EQ (phases[n], phase);

                if (c.waveform == sine)
                {
                    largestError = std::max ({ largestError, std::abs (normal[n] - out.normal), std::abs (quadrature[n] - out.quadrature) });
                }
                else
                {
                    ASSERT_EQ (normal[n], out.normal);
                    ASSERT_EQ (quadrature[n], out.quadrature);
                }
            }

            // The phase state must be identical at each block's end, so any drift in renderBlock
            // fails at the first block where it appears.
            ASSERT_EQ (byBlock.getPhase(), byCall.getPhase());
            ASSERT_EQ (byBlock.getQuadraturePhase(), byCall.getQuadraturePhase());
        }

        EXPECT_LT (largestError, LFO::sineTolerance);
    }
}
