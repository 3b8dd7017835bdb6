// The room reverb: its parameter record, its abstract interface and the large room built of eleven lines.
#pragma once

#include "dsp/LFO.h"
#include "dsp/LinearDelayLine.h"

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
//
// The room is computed in runs of frames, each stage over the whole run
// before the next. A run is never longer than the delay of a line it reads
// before writing, so that no read needs a sample of its own run. From line 7
// on, the loop then reads only what earlier runs wrote, so its output, and
// with it the feedback entering each frame of the run, is worked out first,
// for both channels side by side. Each sample goes through the same float
// and double steps as in a frame-by-frame loop, so the output is the same to
// the bit.
class GardnerLargeRoom final : public ReverbProcessorBase
{
public:
    static constexpr int numLines = 11;
    static constexpr int maximumChannels = 2;
    static constexpr int maximumRunLength = 256;

    // Sizes the lines for the rate and for the size and swing set before:
    // set the parameters first. Allocates.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Clears the lines and the damping; the loop's feedback samples and the
    // oscillators' phases carry on.
    void reset() override;

    // Silence as on the first preparation: reset, and the feedback samples and
    // the oscillators' phases back to 0 as well.
    void startFromSilence();

    const ReverbProcessorParameters& getParameters() const override { return parameters; }
    void setParameters (const ReverbProcessorParameters& newParameters) override;

    // Current delay in samples of line 1 … 11, as last set for the channel
    // processed last.
    float getLineDelay (int lineNumber) const;
    float getFeedbackSample (int channel) const { return feedbackSamples[(size_t) channel]; }
    const LFO& getLfo (int channel) const { return lfos[(size_t) channel]; }
    float getDampingCoefficient() const noexcept { return dampingFilter.getCoefficient(); }

private:
    // One-pole low-pass in topology-preserving-transform form.
    class OnePoleLowPass
    {
    public:
        void prepare (double newSampleRate, size_t numChannels);
        void setCutoff (float newCutoffHz);
        void reset();
        float getCoefficient() const noexcept { return coefficient; }
        float getCutoff() const noexcept { return cutoffHz; }
        float& stateOf (size_t channel) noexcept { return state[channel]; }

        // One sample through a channel whose state z is held by the caller.
        static float step (float& z, float input, float g) noexcept
        {
            const auto v = (input - z) * g;
            const auto lowPass = z + v;
            z = lowPass + v;
            return lowPass;
        }

    private:
        std::vector<float> state;
        float cutoffHz = 20000.0f;
        double sampleRate = 44100.0;
        float coefficient = 0.0f;
    };

    using Run = std::array<float, maximumRunLength>;

    // One channel's values for the run being computed.
    struct ChannelRun
    {
        float* samples;
        std::array<float, numLines> baseDelays;
        std::array<double, maximumRunLength> lfoPhases, lfoNormal, lfoQuadrature;
        Run line2Delays, line5Delays;
        Run signal, sectionA, sectionB, tap2, loopOutput, output;
        float line2Delay, line5Delay;    // as last set, kept while a swing value is negative
        const ChannelRun* lfoRun;        // the run whose LFO values this channel uses
    };

    int runLength (int numChannels, int framesLeft, bool& loopAhead) const noexcept;
    void processRun (int numChannels, int start, int numFrames, bool loopAhead) noexcept;
    void modulationDelays (ChannelRun& run, int channel, int numFrames) noexcept;
    void settleModulationDelays (ChannelRun& run, int channel, int numFrames) noexcept;
    void readLoopOutput (ChannelRun& run, int channel, int numFrames) noexcept;
    template <int numChannels> void closeLoop (int start, int numFrames) noexcept;
    void seriesAllPass (int lineNumber, int channel, float* signal, int numFrames, const float* delays = nullptr) noexcept;
    void innerAllPass (int lineNumber, int channel, float* signal, int numFrames, const float* delays = nullptr) noexcept;
    void plainDelay (int lineNumber, int channel, float* signal, int numFrames, float* out = nullptr) noexcept;
    void readLine (int lineNumber, int channel, float* out, int numFrames, const float* delays) noexcept;

    ReverbProcessorParameters parameters;
    std::array<LinearDelayLine, numLines> lines;
    OnePoleLowPass dampingFilter;
    OscillatorParameters lfoParameters;
    OscillatorOutput lfoOutput;
    std::vector<LFO> lfos;
    std::array<float, maximumChannels> feedbackSamples {};
    std::array<float, maximumChannels> channelDelayOffsets { 0.0f, 23.0f };
    int sampleRate = 44100;
    double lfoSampleRate = 44100.0;

    std::array<ChannelRun, maximumChannels> runs {};
    LFO lfoBeforeRun;
    Run delayed {}, written {};
};
