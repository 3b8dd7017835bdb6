#pragma once

#include "LFO.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

struct ReverbProcessorParameters
{
    float dampingFrequency = 20000.0f; // Hz, low-pass in the feedback path
    float feedback = 0.35f;            // loop gain before the low-pass
    float reserved = 0.75f;            // stored and returned, never read
    float modulationDepth = 0.0f;      // one unit swings the delay by 24 samples
    float modulationRate = 0.35f;      // Hz
    float size = 1.0f;                 // delay-time scale factor
};

class ReverbProcessorBase
{
public:
    virtual ~ReverbProcessorBase() = default;
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual void reset() = 0;
    virtual const ReverbProcessorParameters& getParameters() const = 0;
    virtual void setParameters (const ReverbProcessorParameters& newParameters) = 0;
};

// Large-room reverberator: two series all-passes, plain delays and two nested
// all-pass sections in one damped feedback loop, three output taps, fully wet.
// Lines 2 and 5 are swung by a per-channel sine LFO. State exists for the
// left and right channel only.
class GardnerLargeRoom final : public ReverbProcessorBase
{
public:
    static constexpr int numLines = 11;
    static constexpr int maximumDelaySamples = 22050;
    static constexpr int maximumChannels = 2;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    const ReverbProcessorParameters& getParameters() const override { return parameters; }
    void setParameters (const ReverbProcessorParameters& newParameters) override;

    // Current delay in samples of line 1 … 11, as last set for the channel
    // processed last.
    float getLineDelay (int lineNumber) const;
    float getFeedbackSample (int channel) const { return feedbackSamples[(size_t) channel]; }
    const LFO& getLfo (int channel) const { return lfos[(size_t) channel]; }
    float getDampingCoefficient() const noexcept { return dampingFilter.getCoefficient(); }

private:
    // One delay line with a buffer per channel, read like
    // juce::dsp::DelayLine<float, Linear>: at a delay of D + f samples it gives
    // w[n - D] + f (w[n - D - 1] - w[n - D]). All lines of a channel move
    // their write position together, so the room keeps one per channel.
    class Line
    {
    public:
        static constexpr int length = maximumDelaySamples + 1;

        void prepare (size_t numChannels);
        void clear();
        void setDelay (float newDelay) noexcept;
        float getDelay() const noexcept { return delay; }

        float read (size_t channel, int position) const noexcept;
        void write (size_t channel, int position, float value) noexcept { samples[channel * length + (size_t) position] = value; }

    private:
        std::vector<float> samples;
        float delay = 0.0f, fraction = 0.0f;
        int whole = 0;
    };

    // One-pole low-pass in topology-preserving-transform form.
    class OnePoleLowPass
    {
    public:
        void prepare (double newSampleRate, size_t numChannels);
        void setCutoff (float newCutoffHz);
        void reset();
        float processSample (size_t channel, float input) noexcept;
        float getCoefficient() const noexcept { return coefficient; }

    private:
        std::vector<float> state;
        float cutoffHz = 20000.0f;
        double sampleRate = 44100.0;
        float coefficient = 0.0f;
    };

    void processChannel (float* samples, int numSamples, size_t channel);
    void modulate (Line& line, double lfoValue, float baseDelay) const noexcept;

    ReverbProcessorParameters parameters;
    std::array<Line, numLines> lines;
    OnePoleLowPass dampingFilter;
    OscillatorParameters lfoParameters;
    OscillatorOutput lfoOutput;
    std::vector<LFO> lfos;
    std::array<float, maximumChannels> feedbackSamples {};
    std::array<float, maximumChannels> outputSamples {};
    std::array<float, maximumChannels> channelDelayOffsets { 0.0f, 23.0f };
    int sampleRate = 44100;
    std::array<int, maximumChannels> writePositions {};
};
