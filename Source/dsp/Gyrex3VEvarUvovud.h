// The signal engine: the chain that moves the sound round the listener, its
// clocks, lines, filters and room, set by its settings and driven block by block.
#pragma once

#include "dsp/ChainFormulas.h"
#include "dsp/GardnerRooms.h"
#include "dsp/LinearDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <vector>

// The settings the chain runs by, one for each control, in plain units:
// milliseconds, percent, hertz, decibels, a note division's index, or a
// switch that counts as on above 0.5.
enum class EngineSetting
{
    rotateFixed, rotateFree, rotateSync, shape, space, echoFixed, echoFree, echoSync, gainColor, gainMix,
    filterFreq, filterMix, widthPan, widthMix, bendRange, bendMix, sliceTime, sliceMix, input, mix, output
};

inline constexpr int numEngineSettings = (int) EngineSetting::output + 1;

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

// The signal engine. It depends on the audio modules only, so it runs
// without a host: prepare it, give it its settings, and process blocks.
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

    // A setting, written whole from any thread and read whole by the audio
    // thread. Give every setting a value before processing.
    void set (EngineSetting which, float value) noexcept { settings[(size_t) which].store (value, std::memory_order_relaxed); }
    float get (EngineSetting which) const noexcept { return settings[(size_t) which].load (std::memory_order_relaxed); }

    // How long the echo and the room ring on after the input stops, for the
    // current settings.
    double tailLengthSeconds() const noexcept;

    // Where the sound is on its circle: the rotation's phase, 0 … 1, as of the
    // last frame processed.
    double rotationPhase() const noexcept { return phase; }

    // How far the shape lowers the level at a phase of the rotation, in
    // decibels (0 or below), at the current settings: from 0 in the middle of
    // the half it spares to its depth at the sides and twice its depth in the
    // middle of the other half.
    double shapeLevelDb (double rotationPhase) const noexcept;

    // The tempo the chain last ran at, in beats per minute.
    float tempo() const noexcept { return bpm.load (std::memory_order_relaxed); }

    // Whether the slice gate was closed at the last frame processed, and the
    // gate's smoothed signal there, which falls to 0 within a millisecond of
    // the gate closing.
    bool sliceGateClosed() const noexcept { return gateClosed; }
    float lastSlicedSample() const noexcept { return sliceSmoother.getCurrentValue(); }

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
        bool colourActs = false, widthActs = false, sliceActs = false, filterActs = false;    // somewhere in the chunk
    };

    float value (EngineSetting which) const noexcept { return get (which); }
    float echoDelaySeconds() const noexcept;
    void updateEQCurves() noexcept;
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
    template <int numChannels, bool sliceActs, bool filterActs> void sliceAndFilter (int numFrames) noexcept;

    // gain() of the decibels asked for last, worked out again only when they
    // change: the levels change with the settings only.
    struct CachedGain
    {
        float operator() (float decibels) noexcept;

        float lastDecibels = std::numeric_limits<float>::quiet_NaN(), lastGain = 0.0f;
    };

    // The fixed times of the width copy and of the bend's deepest delay, and
    // the shape's depth at full amount.
    static constexpr float widthDelayTime = 0.012f, bendMaxDelayTime = 0.1f, shapeDepthDb = -12.0f;

    std::array<std::atomic<float>, numEngineSettings> settings {};

    float sampleRate = 44100.0f;
    std::atomic<float> bpm { 120.0f };
    double phase = 0.0;
    double rotationIncrement = 0.0;

    GardnerLargeRoom reverb;
    juce::AudioBuffer<SampleType> reverbBuffer;
    juce::MidiBuffer reverbMidi;

    LinearDelayLine echoDelay;
    std::array<LowPassSection, 2> lowPassFilters;    // even channels, odd channels
    std::array<float, 5> lowPassCoefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    LinearDelayLine widthDelay;
    LinearDelayLine bendDelay;

    juce::int32 sliceCounter = 0;
    bool gateClosed = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> sliceSmoother;

    juce::AudioBuffer<SampleType> wetBuffer;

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
