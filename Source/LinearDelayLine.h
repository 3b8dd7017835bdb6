#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// A multi-channel delay line with linear interpolation that reads and writes
// exactly as juce::dsp::DelayLine<float, Linear> does (same buffer length,
// positions, clamping and interpolation, so the same output to the bit), but
// wraps its positions with a compare instead of an integer division, which
// matters when a dozen lines run per sample.
//
// One delay setting is shared by all channels. pushSample writes at the
// channel's write position; popSample reads `delay` samples behind the read
// position. Both positions start together, so pushing before popping returns
// the input delayed by exactly `delay` samples, and popping first returns
// what was written `delay` samples before the coming push.
class LinearDelayLine
{
public:
    explicit LinearDelayLine (int maximumDelayInSamples = 0) { setMaximumDelayInSamples (maximumDelayInSamples); }

    // Allocates: call from the preparation path only.
    void prepare (int numChannels)
    {
        channels = std::max (0, numChannels);
        allocate();
    }

    // Allocates: call from the preparation path only.
    void setMaximumDelayInSamples (int maximumDelayInSamples)
    {
        totalSize = std::max (4, maximumDelayInSamples + 1);
        allocate();
        setDelay (delay);
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }
    int getNumChannels() const noexcept { return channels; }

    // Limited to 0 … the maximum delay; anything that is not a number reads as 0.
    void setDelay (float newDelayInSamples) noexcept
    {
        const auto upperLimit = (float) getMaximumDelayInSamples();
        delay = newDelayInSamples >= 0.0f ? std::min (newDelayInSamples, upperLimit) : 0.0f;
        delayInt = (int) std::floor (delay);
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }

    void pushSample (int channel, float sample) noexcept
    {
        auto& position = writePositions[(size_t) channel];
        data[(size_t) (channel * totalSize + position)] = sample;

        if (--position < 0)
            position = totalSize - 1;
    }

    float popSample (int channel) noexcept
    {
        auto& position = readPositions[(size_t) channel];
        auto index1 = position + delayInt;
        auto index2 = index1 + 1;

        if (index1 >= totalSize) index1 -= totalSize;
        if (index2 >= totalSize) index2 -= totalSize;

        const auto* channelData = data.data() + (size_t) (channel * totalSize);
        const auto value1 = channelData[index1];
        const auto value2 = channelData[index2];

        if (--position < 0)
            position = totalSize - 1;

        return value1 + delayFrac * (value2 - value1);
    }

    // Clears the contents and both positions of every channel; keeps the delay.
    void reset() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        std::fill (writePositions.begin(), writePositions.end(), 0);
        std::fill (readPositions.begin(), readPositions.end(), 0);
    }

private:
    void allocate()
    {
        data.assign ((size_t) (channels * totalSize), 0.0f);
        writePositions.assign ((size_t) channels, 0);
        readPositions.assign ((size_t) channels, 0);
    }

    std::vector<float> data;
    std::vector<int> writePositions, readPositions;
    int channels = 0, totalSize = 4;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};
