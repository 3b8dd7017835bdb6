// The small pure formulas the chain is built from: clippers, gains, the rotation's halves and weights, crossfeed, tanh.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The small formulas the signal chain is built from. Each is a pure function
// so that it can be checked on its own against worked figures.
namespace ChainFormulas
{
    // The soft clipper's cubic 1.5 c - 0.5 c^3 for c within [-1, 1], in double
    // and rounded to float. Its result never leaves [-1, 1] (checked for every
    // float c in that range), so where the input is known to lie within it,
    // this is the whole soft clipper.
    inline float softClipInside (float c) noexcept
    {
        const auto wide = (double) c;
        return (float) (wide * 1.5 + ((wide * -0.5) * wide) * wide);
    }

    // A cubic soft clipper: unity slope 1.5 at 0, flat at ±1, exact ±1 beyond.
    // Its input is limited to [-1, 1]; the limit after the cubic never acts.
    inline float softClip (float x) noexcept
    {
        return softClipInside (juce::jlimit (-1.0f, 1.0f, x));
    }

    // The framework's decibel conversion, floor -100 dB, in single or double precision.
    inline float gain (float decibels) noexcept    { return juce::Decibels::decibelsToGain (decibels); }
    inline double gainD (double decibels) noexcept { return juce::Decibels::decibelsToGain (decibels); }

    // gainD above the floor, as an exponential: within a rounding step of the
    // power form and a good deal cheaper, for gains that change every sample.
    // No library call, so that loops over it vectorise: e^x = 2^k e^r with k
    // the integer nearest x / ln 2 (rounded by adding 1.5 * 2^52, which also
    // leaves k in the low bits), |r| <= ln 2 / 2, e^r from its Taylor series
    // to the 13th power (remainder below 1e-17) and 2^k made from its bits.
    // For decibels from the floor up to +6000.
    inline double gainAboveFloorD (double decibels) noexcept
    {
        constexpr double shifter = 6755399441055744.0;
        constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
        const auto x = decibels * (0.05 * 2.302585092994045684);
        const auto shifted = x * 1.4426950408889634074 + shifter;
        const auto k = shifted - shifter;
        const auto r = (x - k * ln2High) - k * ln2Low;

        auto p = 1.0 / 6227020800.0;
        for (const auto inverseFactorial : { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                             1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0,
                                             1.0 / 6.0, 0.5, 1.0, 1.0 })
            p = p * r + inverseFactorial;

        std::int64_t bits, shifterBits;
        std::memcpy (&bits, &shifted, sizeof bits);
        std::memcpy (&shifterBits, &shifter, sizeof shifterBits);
        const auto scaleBits = (bits - shifterBits + 1023) * (std::int64_t { 1 } << 52);
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        return p * scale;
    }

    // The two halves of the rotation. The front half is centred on phase 0,
    // where the sound passes the middle from right to left.
    inline bool frontHalf (double rotationPhase) noexcept { return rotationPhase <= 0.25 || rotationPhase >= 0.75; }
    inline bool rearHalf (double rotationPhase) noexcept  { return ! frontHalf (rotationPhase); }

    // How strongly a mix control acts at the current position: a positive
    // control works in the rear half, a negative one in the front half, fully
    // where the sound passes the middle of that half and not at all at the sides.
    inline float positionWeight (float mixControl, double rotationPhase, double panPosition) noexcept
    {
        const bool acts = mixControl >= 0.0f ? rearHalf (rotationPhase) : frontHalf (rotationPhase);
        return acts ? (float) (1.0 - std::abs (panPosition)) : 0.0f;
    }

    // The effect amount of a position-dependent stage: 0 … 1.
    inline float stageAmount (float mixControl, double rotationPhase, double panPosition) noexcept
    {
        return softClip (std::abs (mixControl) / 100.0f * positionWeight (mixControl, rotationPhase, panPosition));
    }

    // Left/right position for a rotation phase: a triangle wave that is 0 at
    // phase 0, -1 (left) at 0.25, 0 at 0.5 and +1 (right) at 0.75. It is
    // asin (sin (x)) * 2 / pi for the angle x = (phase + 0.5) * 2 pi, with 2 pi
    // and 2 / pi rounded to single precision as the chain has always used
    // them; the arcsine of the sine is folded in closed form, which gives the
    // same values without the two transcendental calls per sample.
    inline double panPositionForPhase (double rotationPhase) noexcept
    {
        constexpr double pi = juce::MathConstants<double>::pi;
        const auto x = (rotationPhase + 0.5) * 6.2831854820251465;
        const auto folded = x < 1.5 * pi ? pi - x
                          : x < 2.5 * pi ? x - 2.0 * pi
                                         : 3.0 * pi - x;
        return folded * 0.6366197466850281;
    }

    // Where a synced rotation stands at a musical position (in quarter notes)
    // had playback run from position 0 at a steady tempo: the part of the
    // current cycle already turned, 0 … 1.
    inline double rotationPhaseAtPosition (double ppqPosition, double beatsPerCycle) noexcept
    {
        const auto cycles = ppqPosition / beatsPerCycle;
        const auto phase = cycles - std::floor (cycles);
        return std::isfinite (phase) && phase < 1.0 ? phase : 0.0;
    }

    // The [7/6] Padé approximant of tanh; unbounded for large inputs.
    inline float tanhApprox (float x) noexcept
    {
        const auto x2 = x * x;
        const auto numerator = x * (((x2 + 378.0f) * x2 + 17325.0f) * x2 + 135135.0f);
        const auto denominator = ((28.0f * x2 + 3150.0f) * x2 + 62370.0f) * x2 + 135135.0f;
        return numerator / denominator;
    }

    // Stage 1: crossfeed from the left and right inputs for an even (left) or
    // odd (right) channel, then the fixed -12 dB.
    inline float panCrossfeed (float left, float right, double panPosition, bool oddChannel) noexcept
    {
        const auto fromLeft = (double) left, fromRight = (double) right;
        const auto towardSide = std::abs (panPosition);
        double crossfed;

        if (panPosition >= 0.0)
            crossfed = oddChannel ? panPosition * fromLeft + fromRight : (1.0 - panPosition) * fromLeft;
        else
            crossfed = oddChannel ? (1.0 - towardSide) * fromRight : towardSide * fromRight + fromLeft;

        return (float) crossfed * gain (-12.0f);
    }
}
