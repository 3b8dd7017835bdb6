#pragma once

#include <cstddef>
#include <vector>

// Audio of any number of channels, one vector of samples per channel.
using Channels = std::vector<std::vector<float>>;

// Deterministic stereo noise: a part both sides share, which a rotation
// carries from side to side, and a quieter part of each side's own.
Channels stereoNoise (size_t numFrames);

bool allFinite (const Channels& audio);

// Over every channel and frame.
double rms (const Channels& audio);
double rmsDifference (const Channels& a, const Channels& b);

struct BalanceRange
{
    double lowest = 0.0, highest = 0.0;
};

// The balance (right - left) / (right + left) of the energy in each eighth of
// a turn of a stereo signal: the lowest and the highest.
BalanceRange balanceRange (const Channels& stereo, size_t framesPerTurn);
