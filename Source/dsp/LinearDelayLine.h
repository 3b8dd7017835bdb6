// A multi-channel delay line with linear interpolation, and the sizes lines take at a sample rate.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The highest sample rate the plug-in supports, and so the one its lines are
// sized for; hosts run it at 8 to 384 kHz.
constexpr double highestSampleRate = 384000.0;

// A host's sample rate held within 0 … highestSampleRate; anything that is not
// a positive number is 0. Sizes worked out from it never overflow.
inline double supportedSampleRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? std::min (sampleRate, highestSampleRate) : 0.0;
}

// The whole number of samples that holds a time at a (supported) rate.
inline int samplesToHold (double seconds, double sampleRate) noexcept
{
    return (int) std::ceil (std::clamp (seconds, 0.0, 3600.0) * supportedSampleRate (sampleRate));
}

// A multi-channel delay line with linear interpolation. In the frame whose
// input is w[n], a read at a delay of D + f samples (D whole, 0 <= f < 1)
// gives w[n - D] + f (w[n - D - 1] - w[n - D]): what
// juce::dsp::DelayLine<float, Linear> gives when every frame pushes and pops
// one sample per channel, with the same buffer length, clamping and
// interpolation, so the same output to the bit.
//
// It works on runs of consecutive frames, so that the stages around it can
// be vectorised: write() stores a run's input, read(), readEach() and
// readSwept() give a run's output, advance() moves the channel on to the
// frame after the run.
// A run's reads see its writes only when the writes come first, so the
// caller keeps the per-frame order through the run length:
//  - read before write (an all-pass or a feedback echo): no longer than the
//    whole delay D, or a single frame, so no read needs a sample of its run;
//  - write before read (a plain delay): no longer than the maximum delay
//    minus D, or a single frame, so no write overwrites a sample that a read
//    of the run still needs.
class LinearDelayLine
{
public:
    // Allocates: call from the preparation path only. The buffer holds
    // maximumDelay + 1 samples per channel and after them a copy of its first
    // maximumRunLength samples, so that no run's reads wrap round.
    void prepare (int numChannels, int maximumDelayInSamples, int maximumRunLength)
    {
        channels = std::max (0, numChannels);
        length = std::max (4, maximumDelayInSamples + 1);
        runLength = std::max (1, maximumRunLength);
        stride = (size_t) (length + runLength);
        data.assign ((size_t) channels * stride, 0.0f);
        positions.assign ((size_t) channels, 0);
        writtenExtent = 0;
        wholes.assign ((size_t) runLength, 0);
        fractionsOfRun.assign ((size_t) runLength, 0.0f);
        setDelay (delay);
    }

    int getMaximumDelayInSamples() const noexcept { return length - 1; }
    int getMaximumRunLength() const noexcept { return runLength; }

    // The delay read() uses, shared by all channels.
    void setDelay (float newDelayInSamples) noexcept
    {
        delay = limit (newDelayInSamples);
        whole = (int) delay;
        fraction = delay - (float) whole;
    }

    float getDelay() const noexcept { return delay; }
    int getWholeDelay() const noexcept { return whole; }

    // A delay limited to 0 ... the maximum; anything that is not a number reads as 0.
    float limit (float delayInSamples) const noexcept { return limit (delayInSamples, (float) (length - 1)); }

    static float limit (float delayInSamples, float maximumDelay) noexcept
    {
        return delayInSamples >= 0.0f ? std::min (delayInSamples, maximumDelay) : 0.0f;
    }

    void write (int channel, const float* samples, int numFrames) noexcept
    {
        auto* channelData = data.data() + (size_t) channel * stride;
        auto position = positions[(size_t) channel];
        writtenExtent = position + numFrames >= length ? length : std::max (writtenExtent, position + numFrames);

        for (int done = 0; done < numFrames;)
        {
            const auto count = std::min (numFrames - done, length - position);
            std::copy (samples + done, samples + done + count, channelData + position);

            if (position < runLength)
                std::copy (samples + done, samples + done + std::min (count, runLength - position),
                           channelData + length + position);

            done += count;
            position = 0;
        }
    }

    // The run's output at the delay set with setDelay.
    void read (int channel, float* __restrict out, int numFrames) const noexcept
    {
        const auto* __restrict older = data.data() + (size_t) channel * stride + firstIndex (channel, whole);
        const auto* __restrict newer = older + 1;
        const auto f = fraction;

        for (int i = 0; i < numFrames; ++i)
            out[i] = newer[i] + f * (older[i] - newer[i]);
    }

    // The run's output with a delay of its own for each frame, each limited
    // as setDelay limits it.
    void readEach (int channel, const float* __restrict delays, float* __restrict out, int numFrames) noexcept
    {
        const auto* __restrict channelData = data.data() + (size_t) channel * stride;
        const auto position = positions[(size_t) channel];
        const auto maximumDelay = (float) (length - 1);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto d = limit (delays[i], maximumDelay);
            const auto wholeDelay = (int) d;
            const auto f = d - (float) wholeDelay;
            const auto index = position + i - wholeDelay - 1;
            const auto older = index < 0 ? index + length : index;
            out[i] = channelData[older + 1] + f * (channelData[older] - channelData[older + 1]);
        }
    }

    // The same for delays that change by much less than a sample from frame
    // to frame: frames whose whole delays agree are read as one stretch.
    void readSwept (int channel, const float* __restrict delays, float* __restrict out, int numFrames) noexcept
    {
        auto* __restrict wholeDelays = wholes.data();
        auto* __restrict fractions = fractionsOfRun.data();
        const auto maximumDelay = (float) (length - 1);
        auto shortest = length, longest = 0;

        for (int i = 0; i < numFrames; ++i)
        {
            const auto d = limit (delays[i], maximumDelay);
            wholeDelays[i] = (int) d;
            fractions[i] = d - (float) wholeDelays[i];
            shortest = std::min (shortest, wholeDelays[i]);
            longest = std::max (longest, wholeDelays[i]);
        }

        const auto* channelData = data.data() + (size_t) channel * stride;

        for (int start = 0; start < numFrames;)
        {
            const auto wholeDelay = wholeDelays[start];
            auto end = shortest == longest ? numFrames : start + 1;

            while (end < numFrames && wholeDelays[end] == wholeDelay)
                ++end;

            const auto* __restrict older = channelData + firstIndex (channel, wholeDelay) + start;
            const auto* __restrict newer = older + 1;
            const auto* __restrict f = fractions + start;
            auto* __restrict o = out + start;

            for (int i = 0; i < end - start; ++i)
                o[i] = newer[i] + f[i] * (older[i] - newer[i]);

            start = end;
        }
    }

    void advance (int channel, int numFrames) noexcept
    {
        auto& position = positions[(size_t) channel];
        position += numFrames;
        position -= position >= length ? length : 0;
    }

    // Clears the contents and the position of every channel; keeps the delay.
    // Only what was written since the last reset needs clearing, so a reset
    // after a short stretch of audio is cheap.
    void reset() noexcept
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* channelData = data.data() + (size_t) channel * stride;
            std::fill (channelData, channelData + writtenExtent, 0.0f);
            std::fill (channelData + length, channelData + length + std::min (runLength, writtenExtent), 0.0f);
        }

        std::fill (positions.begin(), positions.end(), 0);
        writtenExtent = 0;
    }

private:
    // Where the run's oldest needed sample, w[n - D - 1] of its first frame, lies.
    int firstIndex (int channel, int wholeDelay) const noexcept
    {
        const auto index = positions[(size_t) channel] - wholeDelay - 1;
        return index < 0 ? index + length : index;
    }

    std::vector<float> data;
    std::vector<int> positions;
    std::vector<int> wholes;
    std::vector<float> fractionsOfRun;
    int channels = 0, length = 4, runLength = 1;
    int writtenExtent = 0;    // samples from the start of each channel's buffer written since the last reset
    size_t stride = 5;
    float delay = 0.0f, fraction = 0.0f;
    int whole = 0;
};
