// The chain's formulas against figures worked out by hand.
#include "dsp/ChainFormulas.h"
#include "dsp/Gyrex3VEvarUvovud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

using namespace ChainFormulas;

TEST (ChainFormulas, SoftClipIsCubicInsideAndFlatOutside)
{
    // 1.5 c - 0.5 c^3 for c within ±1
    const std::pair<float, float> cases[] = {
        { 1.0f, 1.0f }, { 0.5f, 0.6875f }, { 3.0f, 1.0f }, { -0.25f, -0.3671875f },
        { 0.0f, 0.0f }, { -1.0f, -1.0f }, { -7.0f, -1.0f }, { 0.1f, 0.1495f },
    };

    // Inside ±1, 0.5 gives 0.75 − 0.0625 = 0.6875 and 0.1 gives 0.15 − 0.0005 = 0.1495; 3 and −7
    // lie beyond and clamp.
    for (const auto& [x, y] : cases)
        EXPECT_FLOAT_EQ (softClip (x), y) << x;
}

// The clipper leaves out the limit after its cubic, which is safe only if
// the cubic never leaves [-1, 1]: every 61st float of [0, 1] and its negative.
TEST (ChainFormulas, SoftClipCubicStaysWithinItsLimits)
{
    // Non-negative floats order like their bit patterns, so stepping the bits by 61 samples [0, 1]
    // evenly in the float grid; memcpy reinterprets the bits.
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 61)
    {
        float c;
        std::memcpy (&c, &bits, sizeof c);

        // ±1 are checked on every pass too, since the cubic reaches its limits exactly there.
        for (const auto x : { c, -c, 1.0f, -1.0f })
        {
            const auto d = (double) x;
            // The expected value repeats the cubic in double in a fixed order and rounds once to
            // float; ASSERT_EQ then requires softClipInside to give that float bit for bit.
            const auto y = (float) (d * 1.5 + ((d * -0.5) * d) * d);
            // ASSERT stops at the first failure, so a broken clipper reports one input instead of
            // thousands.
            ASSERT_LE (std::abs (y), 1.0f) << x;
            ASSERT_EQ (softClipInside (x), y);
        }
    }
}

TEST (ChainFormulas, DecibelGainsUseTheFrameworkFloor)
{
    // gain turns decibels into an amplitude factor: −12 dB gives about 0.2512 and +12 dB about
    // 3.981.
    EXPECT_FLOAT_EQ (gain (-12.0f), 0.25118864f);
    EXPECT_FLOAT_EQ (gain (-6.0f), 0.5011872f);
    EXPECT_FLOAT_EQ (gain (-3.0f), 0.7079458f);
    EXPECT_FLOAT_EQ (gain (12.0f), 3.9810717f);
    // At −100 dB the gain is exactly zero, not a tiny factor.
    EXPECT_EQ (gain (-100.0f), 0.0f);
    EXPECT_DOUBLE_EQ (gainD (-24.0), 0.063095734448019325);

    // From −24 dB to 0 dB in steps of 0.37, gainAboveFloorD must agree with gainD to one part in
    // 10^15.
    for (double dB = -24.0; dB <= 0.0; dB += 0.37)
        EXPECT_NEAR (gainAboveFloorD (dB) / gainD (dB), 1.0, 1.0e-15) << dB;
}

TEST (ChainFormulas, PositionWeightChoosesTheHalfBySign)
{
    struct Case { float mix; double phase; float weight; };

    // Phase 0.5 passes the centre of the rear half, 0 the centre of the front
    // half; at 0.25 and 0.75 the sound is hard left and hard right.
    const Case cases[] = {
        { 50.0f, 0.5, 1.0f },   { 50.0f, 0.0, 0.0f },   { -50.0f, 0.0, 1.0f }, { -50.0f, 0.5, 0.0f },
        { 0.0f, 0.5, 1.0f },    { 100.0f, 0.25, 0.0f }, { -100.0f, 0.75, 0.0f },
        { 100.0f, 0.375, 0.5f }, { -100.0f, 0.875, 0.5f }, { 100.0f, 0.875, 0.0f },
    };

    for (const auto& c : cases)
    {
        // The pan position is worked out here rather than taken from panPositionForPhase, so these
        // weights do not depend on that function; the next test compares the two.
        const auto pan = std::asin (std::sin ((c.phase + 0.5) * 6.2831854820251465)) * 0.6366197466850281;
        EXPECT_NEAR (positionWeight (c.mix, c.phase, pan), c.weight, 1.0e-6f) << c.mix << " at " << c.phase;
    }

    // The quarter points themselves count as front half; a step just past 0.25 already counts as
    // rear.
    EXPECT_TRUE (frontHalf (0.25));
    EXPECT_TRUE (frontHalf (0.75));
    EXPECT_TRUE (rearHalf (0.2500001));
    // With mix 50 at the rear centre the amount equals softClip(0.5) = 0.6875, and with mix −100
    // at the front centre softClip(1) = 1.
    EXPECT_FLOAT_EQ (stageAmount (50.0f, 0.5, 0.0), 0.6875f);
    EXPECT_FLOAT_EQ (stageAmount (-100.0f, 0.0, 0.0), 1.0f);
}

TEST (ChainFormulas, PanPositionIsTheArcsineOfTheSineOfThePhaseAngle)
{
    // Near the corners the arcsine of a sine close to ±1 magnifies the sine's
    // last-bit rounding; elsewhere the two forms agree to the last bits.
    double largestDifference = 0.0, largestAtCorners = 0.0;

    for (int i = 0; i < 200000; ++i)
    {
        // 200000 evenly spaced phases over one cycle, each compared with the arcsine form written
        // out here.
        const auto phase = i / 200000.0;
        const auto reference = std::asin (std::sin ((phase + 0.5) * 6.2831854820251465)) * 0.6366197466850281;
        const auto difference = std::abs (panPositionForPhase (phase) - reference);
        // Samples whose reference lies beyond ±0.999 count as corners and are held to the looser
        // 1e-9 bound.
        auto& largest = std::abs (reference) > 0.999 ? largestAtCorners : largestDifference;
        largest = std::max (largest, difference);
    }

    EXPECT_LT (largestDifference, 1.0e-13);
    EXPECT_LT (largestAtCorners, 1.0e-9);
    // The position is 0 at phase 0, −1 (hard left) at a quarter, 0 at a half and +1 at three
    // quarters.
    EXPECT_NEAR (panPositionForPhase (0.0), 0.0, 1.0e-6);
    EXPECT_NEAR (panPositionForPhase (0.25), -1.0, 1.0e-6);
    EXPECT_NEAR (panPositionForPhase (0.5), 0.0, 1.0e-6);
    EXPECT_NEAR (panPositionForPhase (0.75), 1.0, 1.0e-6);
    EXPECT_NEAR (panPositionForPhase (0.125), -0.5, 1.0e-6);
}

TEST (ChainFormulas, TanhApproxIsTheSevenSixPadeApproximant)
{
    // At x = 1: (379 + 17325 + 135135) / (28 + 3150 + 62370 + 135135)
    EXPECT_FLOAT_EQ (tanhApprox (1.0f), 152839.0f / 200683.0f);
    EXPECT_NEAR (tanhApprox (1.0f), 0.7616, 0.0001);
    // The approximant is odd: zero maps exactly to zero and negative inputs mirror positive ones.
    EXPECT_EQ (tanhApprox (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (tanhApprox (-0.5f), -tanhApprox (0.5f));
    EXPECT_NEAR (tanhApprox (0.5f), std::tanh (0.5), 1.0e-7);
    // The rational function is not clamped, so far outside its useful range it exceeds 1, unlike
    // tanh.
    EXPECT_GT (tanhApprox (20.0f), 1.0f);
}

TEST (ChainFormulas, PanCrossfeedFoldsOneSideIntoTheOther)
{
    // g is the −12 dB gain from the decibel test, applied to both outputs; at pan 0 that is all
    // that happens.
    const float l = 0.4f, r = -0.2f, g = 0.25118864f;

    struct Case { double pan; float even, odd; };
    // A positive pan moves that fraction of l from the even output into the odd one: at 0.5 the
    // even side keeps 0.5 l and the odd side gets 0.5 l + r; a negative pan moves r the other way,
    // so at −0.25 the odd side keeps 0.75 r.
    const Case cases[] = {
        { 0.0, l * g, r * g },
        { 1.0, 0.0f, (l + r) * g },
        { -1.0, (r + l) * g, 0.0f },
        { 0.5, 0.5f * l * g, (0.5f * l + r) * g },
        { -0.25, (0.25f * r + l) * g, 0.75f * r * g },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (panCrossfeed (l, r, c.pan, false), c.even) << c.pan;
        EXPECT_FLOAT_EQ (panCrossfeed (l, r, c.pan, true), c.odd) << c.pan;
    }
}

TEST (ChainFormulas, UnusableHostTemposCountAsNoTempo)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // No tempo, zero, negative and non-finite tempos fall back to 120 BPM; finite positive ones
    // pass through, held within [0.001, 1e6].
    const std::pair<std::optional<double>, double> cases[] = {
        { std::nullopt, 120.0 }, { 0.0, 120.0 }, { -90.0, 120.0 }, { nan, 120.0 }, { inf, 120.0 }, { -inf, 120.0 },
        { 90.0, 90.0 }, { 174.5, 174.5 }, { 1.0e9, 1.0e6 }, { 1.0e-9, 0.001 },
    };

    for (const auto& [host, tempo] : cases)
        EXPECT_EQ (effectiveTempo (host), tempo);
}
