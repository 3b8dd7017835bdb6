/*
 * Builds repeatable test audio and measures output. It makes stereo noise from a fixed-seed
 * generator, checks that samples are finite, computes RMS level and RMS difference through one
 * shared summing helper, and finds the range of left-right energy balance over short stretches.
 * The measures take the first channel's length as the frame count.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

Channels stereoNoise (size_t numFrames)
{
    uint32_t seed = 12345;
    const auto next = [&seed]
    {
        // The fixed seed and linear congruential step make every call produce the same noise, and
        // the top 24 bits are scaled into [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
    };

    Channels noise (2, std::vector<float> (numFrames));

    for (size_t n = 0; n < numFrames; ++n)
    {
        // Each frame draws the shared value, then left, then right, so changing this order changes
        // the noise. The shared part correlates the channels, and each sample stays within ±0.55.
        const auto shared = next();
        noise[0][n] = 0.4f * shared + 0.15f * next();
        noise[1][n] = 0.4f * shared + 0.15f * next();
    }

    return noise;
}

bool allFinite (const Channels& audio)
{
    return std::all_of (audio.begin(), audio.end(), [] (const std::vector<float>& channel)
                        { return std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }); });
}

namespace
{
    template <typename SampleOf>
    double rootMeanSquare (size_t numChannels, size_t numFrames, SampleOf sampleOf)
    {
        double sum = 0.0;

        for (size_t c = 0; c < numChannels; ++c)
            for (size_t n = 0; n < numFrames; ++n)
                sum += sampleOf (c, n) * sampleOf (c, n);

        const auto count = (double) (numChannels * numFrames);
        // Empty input gives 0 instead of dividing by zero.
        return count > 0.0 ? std::sqrt (sum / count) : 0.0;
    }
}

double rms (const Channels& audio)
{
    return rootMeanSquare (audio.size(), audio.empty() ? 0 : audio.front().size(),
                           [&audio] (size_t c, size_t n) { return (double) audio[c][n]; });
}

double rmsDifference (const Channels& a, const Channels& b)
{
    const auto numChannels = std::min (a.size(), b.size());
    // Only the overlap is compared: the smaller channel count and the shorter of the two first
    // channels.
    const auto numFrames = numChannels == 0 ? 0 : std::min (a.front().size(), b.front().size());

    return rootMeanSquare (numChannels, numFrames,
                           [&a, &b] (size_t c, size_t n) { return (double) a[c][n] - (double) b[c][n]; });
}

BalanceRange balanceRange (const Channels& stereo, size_t framesPerTurn)
{
    // Each stretch is an eighth of framesPerTurn, so 48000 gives windows of 6000. A trailing
    // partial window is skipped, and a framesPerTurn below 8 skips the loop.
    const auto stretch = framesPerTurn / 8;
    // at throws std::out_of_range when fewer than two channels are given.
    const auto& left = stereo.at (0);
    const auto& right = stereo.at (1);
    BalanceRange range;

    for (size_t start = 0; stretch > 0 && start + stretch <= left.size(); start += stretch)
    {
        double leftEnergy = 0.0, rightEnergy = 0.0;

        for (size_t n = start; n < start + stretch; ++n)
        {
            leftEnergy += (double) left[n] * left[n];
            rightEnergy += (double) right[n] * right[n];
        }

        // Balance runs from -1 for all left to +1 for all right, and the tiny term makes a silent
        // window 0 instead of dividing by zero.
        const auto balance = (rightEnergy - leftEnergy) / (rightEnergy + leftEnergy + 1.0e-12);
        range.lowest = std::min (range.lowest, balance);
        range.highest = std::max (range.highest, balance);
    }

    return range;
}
