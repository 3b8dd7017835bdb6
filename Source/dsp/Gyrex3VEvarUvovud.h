#pragma once

#include "dsp/ChainFormulas.h"
#include "dsp/GardnerRooms.h"
#include "dsp/LinearDelayLine.h"
#include "plugin/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <vector>

// What the host's transport says for one block: playing or not, the tempo,
// and the musical position of the block's first frame in quarter notes.
struct HostTransport
{
    bool playing = false;
    std::optional<double> bpm;
    std::optional<double> ppqPosition;
};

// The tempo the chain runs at: the host's when it reports a usable one, else 120.
// A missing, zero, negative or non-finite tempo is no tempo; a positive one is
// held inside 0.001 … 1000000 bpm so that every time derived from it stays finite.
double effectiveTempo (const std::optional<double>& hostBpm) noexcept;

// The length in beats of the note division a rotateFixed or echoFixed value chooses.
float divisionBeats (float index) noexcept;

// A second-order section in transposed direct form II, computed exactly as
// juce::dsp::IIR::Filter<float>::processSample does.
struct LowPassSection
{
    float process (float input, const std::array<float, 5>& c) noexcept
    {
        const auto output = (c[0] * input) + s1;
        s1 = (c[1] * input) - (c[3] * output) + s2;
        s2 = (c[2] * input) - (c[4] * output);
        return output;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float s1 = 0.0f, s2 = 0.0f;
};

// The signal engine: its copy of the parameter values, the rotation and slice
// clocks, the delay lines, filters and room reverb, and the chain that runs
// over them. It depends on the audio modules only, so it runs without a host.
template <typename SampleType>
class Gyrex3VEvarUvovud
{
public:
    Gyrex3VEvarUvovud();

    // Sizes and clears everything for a sample rate and a channel count (1 or
    // 2). Blocks of any length are processed in chunks of at most 512 frames,
    // so the largest block announced does not matter. Allocates; never called
    // while process runs.
    void prepare (double hostSampleRate, int maximumBlockSize, int numChannels);

    // Runs the whole chain over a block in place. Allocates nothing, also for
    // blocks longer than announced or with fewer channels than prepared.
    void process (juce::AudioBuffer<SampleType>& buffer, const HostTransport& transport) noexcept;

    // Recomputes the low-pass coefficients from the sample rate and filterFreq.
    void updateEQCurves() noexcept;

    // How long the echo and the room ring on after the input stops, for the
    // current settings.
    double tailLengthSeconds() const noexcept;

    float sampleRate = 44100.0f;
    std::atomic<float> bpm { 120.0f };

    // One mirror per host parameter, written whole from any thread and read
    // whole by the audio thread.
#define GYREX_DECLARE_MIRROR(name, displayName, minimum, maximum, interval, skew, defaultValue) \
    std::atomic<float> name { defaultValue };
    GYREX_PARAMETERS (GYREX_DECLARE_MIRROR)
#undef GYREX_DECLARE_MIRROR

    std::atomic<float>& mirror (ParameterIndex index) noexcept { return *mirrors[(size_t) index]; }
    const std::atomic<float>& mirror (ParameterIndex index) const noexcept { return *mirrors[(size_t) index]; }

    float shapeDepthDb = -12.0f;
    double rotationPhase = 0.0;
    double rotationIncrement = 0.0;
    double panPosition = 0.0;

    GardnerLargeRoom reverb;
    juce::AudioBuffer<SampleType> reverbBuffer;
    juce::MidiBuffer reverbMidi;
    ReverbProcessorParameters reverbParameters;

    LinearDelayLine echoDelay;
    std::array<LowPassSection, 2> lowPassFilters;    // even channels, odd channels
    std::array<float, 5> lowPassCoefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    LinearDelayLine widthDelay;
    float widthDelayTime = 0.012f;
    LinearDelayLine bendDelay;
    float bendMaxDelayTime = 0.1f;

    juce::int32 sliceCounter = 0;
    bool sliceGateClosed = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> sliceSmoother;

    juce::AudioBuffer<SampleType> wetBuffer;

private:
    struct BlockSettings;

    // What the chain needs of each frame of a chunk: the values the channels
    // share, and each channel's signal between its stages.
    struct ChunkValues
    {
        void resize (int frames);

        std::vector<double> rotationPhases;
        std::vector<float> frontWeights, rearWeights;
        std::vector<float> colourAmounts, widthAmounts, sliceAmounts, filterAmounts;
        std::vector<float> bendDelays;    // bendDelays[n] is the delay before frame n
        std::vector<float> left, right, middle;
        std::vector<unsigned char> sliceGateClosed;
        std::array<std::vector<float>, 2> stage;
        std::vector<float> scratch;
        bool colourActs = false, widthActs = false;    // somewhere in the chunk
    };

    float echoDelaySeconds() const noexcept;
    void followTransport (const HostTransport& transport, int numSamples) noexcept;
    void startFromSilence() noexcept;
    void processChunk (SampleType* const* channels, int numChannels, int numSamples, bool playing, double tempo) noexcept;
    void runFrames (int numChannels, int numSamples, double tempo) noexcept;
    BlockSettings readBlockSettings (double tempo) noexcept;
    void advanceClocks (const BlockSettings& s, int numFrames) noexcept;
    void placeFrames (const BlockSettings& s, int numFrames) noexcept;
    void readChannelMeans (int numChannels, int numFrames) noexcept;
    void echoAndSpace (int channel, const BlockSettings& s, int numFrames) noexcept;
    void colourWidthAndBend (int channel, const BlockSettings& s, int numFrames) noexcept;
    template <int numChannels> void sliceAndFilter (int numFrames) noexcept;

    const std::array<std::atomic<float>*, numParameters> mirrors {{
#define GYREX_MIRROR_ADDRESS(name, ...) &name,
        GYREX_PARAMETERS (GYREX_MIRROR_ADDRESS)
#undef GYREX_MIRROR_ADDRESS
    }};

    // gain() of the decibels asked for last, worked out again only when they
    // change: the levels change with the parameters only.
    struct CachedGain
    {
        float operator() (float decibels) noexcept;

        float lastDecibels = std::numeric_limits<float>::quiet_NaN(), lastGain = 0.0f;
    };

    struct
    {
        CachedGain input, output, shapeDepth, echoFeedback, echoOutput, reverbReturn, colourDrive;
    } gains;

    ChunkValues chunk;
    bool wasPlaying = false;
    std::optional<double> expectedPpqPosition;    // where steady playback puts the next block
    int preparedChannels = 0;
    int chunkCapacity = 1;
    float eqCurveSampleRate = 0.0f, eqCurveFrequency = 0.0f;
};
