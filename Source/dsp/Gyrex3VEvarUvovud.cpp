// The chain, stage by stage over chunks of frames, and the engine's preparation, transport and tail.
#include "dsp/VectorisedLoops.h"

#include "dsp/Gyrex3VEvarUvovud.h"
#include "dsp/NoteDivisions.h"

using namespace ChainFormulas;
using S = EngineSetting;

namespace
{
    // Blocks are processed in chunks of at most this many frames, so that the
    // values a chunk passes from stage to stage stay in the nearest cache.
    constexpr int longestChunk = 512;

    // The fixed reverb setting: damping 20 kHz, feedback 0.6, 0.3 (unused),
    // modulation depth 0.4 at 2.25 Hz, size 1.
    constexpr ReverbProcessorParameters roomSetting { 20000.0f, 0.6f, 0.3f, 0.4f, 2.25f, 1.0f };

    // The low-pass cutoff stays below half the sample rate, where the bilinear
    // design turns unstable. 12 kHz, the highest setting, passes unchanged from
    // 26.7 kHz up.
    constexpr float maximumCutoffRatio = 0.45f;

    const float minus3dB = gain (-3.0f);
    const float minus6dB = gain (-6.0f);
    const float minus12dB = gain (-12.0f);

    // The echo's line holds ten seconds, the longest delay it plays.
    constexpr double echoLineSeconds = 10.0;
}

// The length in beats of a note division chosen by a parameter's value.
float divisionBeats (float index) noexcept
{
    return noteDivisionBeats[(size_t) juce::jlimit (0, numNoteDivisions - 1, (int) index)];
}

double effectiveTempo (const std::optional<double>& hostBpm) noexcept
{
    if (! hostBpm.has_value() || ! std::isfinite (*hostBpm) || *hostBpm <= 0.0)
        return 120.0;

    return juce::jlimit (0.001, 1.0e6, *hostBpm);
}

// Everything the chain needs that depends only on the parameters, the rate
// and the tempo, worked out once per chunk.
template <typename SampleType>
struct Gyrex3VEvarUvovud<SampleType>::BlockSettings
{
    double rotationIncrement;

    float shapeMix, shapeDepth, shapeDepthGain;
    float echoDelaySamples, echoFeedbackGain, echoOutputGain, reverbReturnGain;
    float colourMix, colourDrive;
    float widthMix, widthTrim, widthPan;
    float bendScale, bendAmount;
    juce::int32 sliceThreshold;
    float sliceMix, filterMix;
};

template <typename SampleType>
Gyrex3VEvarUvovud<SampleType>::Gyrex3VEvarUvovud() = default;

template <typename SampleType>
float Gyrex3VEvarUvovud<SampleType>::CachedGain::operator() (float decibels) noexcept
{
    if (! (decibels == lastDecibels))
    {
        lastDecibels = decibels;
        lastGain = gain (decibels);
    }

    return lastGain;
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::prepare (double hostSampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (maximumBlockSize);
    sampleRate = (float) supportedSampleRate (hostSampleRate);
    preparedChannels = juce::jlimit (0, 2, numChannels);

    // Each line holds the longest delay it can be asked for at this rate. The
    // width and bend lines are written a chunk ahead of their reads, so they
    // hold a chunk more, and a chunk stays within half the echo's line even
    // at absurdly low rates.
    const auto echoLength = samplesToHold (echoLineSeconds, sampleRate);
    chunkCapacity = juce::jlimit (1, longestChunk, echoLength / 2);

    const juce::dsp::ProcessSpec spec { supportedSampleRate (hostSampleRate), (juce::uint32) chunkCapacity, (juce::uint32) juce::jmax (1, preparedChannels) };

    reverb.setParameters (roomSetting);
    reverb.prepare (spec);

    const auto lineChannels = (int) spec.numChannels;
    echoDelay.prepare (lineChannels, echoLength, chunkCapacity);
    widthDelay.prepare (lineChannels, samplesToHold (widthDelayTime, sampleRate) + chunkCapacity, chunkCapacity);
    bendDelay.prepare (lineChannels, samplesToHold (bendMaxDelayTime, sampleRate) + chunkCapacity, chunkCapacity);

    updateEQCurves();
    widthDelay.setDelay (widthDelayTime * sampleRate);
    if (sampleRate > 0.0f)
    {
        sliceSmoother.reset ((double) sampleRate, 0.001);
        startFromSilence();
    }

    wasPlaying = false;
    expectedPpqPosition.reset();

    wetBuffer.setSize ((int) spec.numChannels, chunkCapacity, false, true, false);
    reverbBuffer.setSize ((int) spec.numChannels, chunkCapacity, false, true, false);
    chunk.resize (chunkCapacity);
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::startFromSilence() noexcept
{
    phase = rotationIncrement = 0.0;
    reverb.startFromSilence();
    echoDelay.reset();
    widthDelay.reset();
    bendDelay.reset();
    bendDelay.setDelay (0.0f);

    for (auto& filter : lowPassFilters)
        filter.reset();

    sliceCounter = 0;
    gateClosed = false;
    sliceSmoother.setCurrentAndTargetValue (0.0f);
}

// The tail is the time until the echo and the room, fed a full-scale input,
// fall below -96 dB at the output. Each starts at most at its own level after
// the chain: the echo's tap (-12 dB) and output level, or the room's return
// (-6 dB) and level with the room's peak, lifted by what the stages after
// them can add to a quiet signal (the two clippers' slope of 1.5 and the
// colour's 1 + amount x drive), by the mix share and by the output gain.
// From there the echo falls by its feedback level at each repeat of its
// delay, the room by roomDecayDbPerSecond. Capped at 30 s; 0 when nothing
// of the chain is mixed in.
template <typename SampleType>
double Gyrex3VEvarUvovud<SampleType>::tailLengthSeconds() const noexcept
{
    // Measured from the room's response to a second of full-scale noise: it
    // peaks at +2.2 dB, and falls by 10 dB a second or faster from any level
    // up to +30 dB (fast at first, 5 dB a second only far below -96 dB).
    constexpr double roomPeakDb = 3.0, roomDecayDbPerSecond = 10.0;
    constexpr double floorDb = -96.0, longestTail = 30.0;

    const auto wetShare = value (S::mix) / 100.0;

    if (! (wetShare > 0.0))
        return 0.0;

    const auto clipperSlopeDb = 20.0 * std::log10 (1.5);
    const auto colourSlope = 1.0 + std::abs (value (S::gainMix)) / 100.0 * gainD (value (S::gainColor) / 100.0 * 12.0);
    const auto afterChainDb = 2.0 * clipperSlopeDb + 20.0 * std::log10 (colourSlope) + 20.0 * std::log10 (wetShare) + value (S::output);
    const auto dryness = 1.0 - value (S::space) / 100.0;

    const auto echoStartDb = afterChainDb - 12.0 - 24.0 * dryness;
    const auto echoFeedbackDb = -24.0 * dryness - 6.0;
    const auto echoRepeats = std::ceil (juce::jmax (0.0, echoStartDb - floorDb) / -echoFeedbackDb);
    const auto echoTail = juce::jmin ((double) echoDelaySeconds(), echoLineSeconds) * (1.0 + echoRepeats);

    const auto roomStartDb = afterChainDb + roomPeakDb - 6.0 - 18.0 * dryness;
    const auto roomTail = juce::jmax (0.0, roomStartDb - floorDb) / roomDecayDbPerSecond;

    return juce::jmin (longestTail, juce::jmax (echoTail, roomTail));
}

template <typename SampleType>
double Gyrex3VEvarUvovud<SampleType>::shapeLevelDb (double rotationPhase) const noexcept
{
    // The shape stage's formula A, or formula B with its extra depth, in decibels.
    const auto shapeValue = value (S::shape);
    const auto depth = (double) shapeDepthDb * (std::abs ((double) shapeValue) / 100.0);
    const auto sides = std::abs (panPositionForPhase (rotationPhase));
    const bool formulaA = (shapeValue >= 0.0f) == frontHalf (rotationPhase);
    return depth * (formulaA ? sides : 2.0 - sides);
}

template <typename SampleType>
float Gyrex3VEvarUvovud<SampleType>::echoDelaySeconds() const noexcept
{
    return value (S::echoSync) > 0.5f
               ? (60.0f / bpm.load (std::memory_order_relaxed)) * divisionBeats (value (S::echoFixed))
               : value (S::echoFree) / 1000.0f;
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::ChunkValues::resize (int frames)
{
    const auto size = (size_t) frames;

    rotationPhases.assign (size, 0.0);

    for (auto* values : { &frontWeights, &rearWeights, &colourAmounts, &widthAmounts, &sliceAmounts,
                          &filterAmounts, &left, &right, &middle, &stage[0], &stage[1], &scratch })
        values->assign (size, 0.0f);

    bendDelays.assign (size + 1, 0.0f);
    sliceGateClosed.assign (size, 0);
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::updateEQCurves() noexcept
{
    const auto frequency = value (S::filterFreq);

    if (frequency == eqCurveFrequency && sampleRate == eqCurveSampleRate)
        return;

    eqCurveFrequency = frequency;
    eqCurveSampleRate = sampleRate;

    // At rates far below any a host offers there is no usable cutoff: the
    // filter keeps the coefficients it had.
    if (! (maximumCutoffRatio * sampleRate > 1.0f))
        return;

    const auto cutoff = juce::jlimit (1.0f, maximumCutoffRatio * sampleRate, frequency);
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass ((double) sampleRate, cutoff, 0.7f);

    // The same normalisation by a0 the framework's coefficient object applies.
    const auto a0Inverse = 1.0f / design[3];
    lowPassCoefficients = { design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse,
                            design[4] * a0Inverse, design[5] * a0Inverse };
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::process (juce::AudioBuffer<SampleType>& buffer, const HostTransport& transport) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();

    for (int channel = numChannels; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numChannels == 0 || ! (sampleRate > 0.0f))
    {
        buffer.clear();
        return;
    }

    followTransport (transport, numSamples);

    const auto tempo = effectiveTempo (transport.bpm);
    std::array<SampleType*, 2> channels {};

    for (int start = 0; start < numSamples; start += chunkCapacity)
    {
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c] = buffer.getWritePointer (c, start);

        processChunk (channels.data(), numChannels, juce::jmin (chunkCapacity, numSamples - start), transport.playing, tempo);
    }
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::followTransport (const HostTransport& transport, int numSamples) noexcept
{
    // Every playback starts from silence, so that what is heard does not
    // depend on how long the host ran stopped or on what played before.
    const bool freshStart = transport.playing && ! wasPlaying;
    wasPlaying = transport.playing;

    if (freshStart)
        startFromSilence();

    const auto position = transport.ppqPosition.has_value() && std::isfinite (*transport.ppqPosition)
                              ? transport.ppqPosition : std::optional<double>();
    const auto tempo = effectiveTempo (transport.bpm);
    const auto beatsPerFrame = tempo / 60.0 / (double) sampleRate;

    // A synced rotation stands where steady playback from position 0 would
    // have brought it: at each start, and again whenever the host's
    // position jumps (a loop, a locate) while playing. Hosts round the
    // position they report (to 1/1920 of a beat, for one), so only a jump of
    // more than 10 ms counts.
    const auto jumpBeats = tempo / 60.0 * 0.01;
    const bool jumped = position.has_value() && expectedPpqPosition.has_value()
                        && std::abs (*position - *expectedPpqPosition) > jumpBeats;

    if (transport.playing && position.has_value() && (freshStart || jumped) && value (S::rotateSync) > 0.5f)
    {
        phase = rotationPhaseAtPosition (*position, (double) divisionBeats (value (S::rotateFixed)));
    }

    expectedPpqPosition = transport.playing && position.has_value()
                              ? std::optional<double> (*position + numSamples * beatsPerFrame)
                              : std::optional<double>();
}

template <typename SampleType>
GYREX_VECTOR_CLONES void Gyrex3VEvarUvovud<SampleType>::processChunk (SampleType* const* channels, int numChannels, int numSamples,
                                                                      bool playing, double tempo) noexcept
{
    // Input stage. A sample that is not a number counts as silence, so that
    // nothing non-finite ever enters a delay, filter or the reverb's loop.
    const auto inputGain = gains.input (value (S::input));

    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
        {
            const auto in = channels[c][n];
            channels[c][n] = softClip (std::isfinite (in) ? in * inputGain : 0.0f);
        }

    for (int c = 0; c < numChannels; ++c)
    {
        wetBuffer.copyFrom (c, 0, channels[c], numSamples);

        if (playing)
            reverbBuffer.copyFrom (c, 0, channels[c], numSamples);
    }

    if (numSamples > 0)
    {
        if (playing)
        {
            // The room rests while the transport is stopped.
            juce::AudioBuffer<SampleType> reverbBlock (reverbBuffer.getArrayOfWritePointers(), numChannels, numSamples);
            reverb.processBlock (reverbBlock, reverbMidi);
            runFrames (numChannels, numSamples, tempo);
        }
        else
        {
            phase = 0.0;
            sliceCounter = 0;
            gateClosed = false;
        }
    }

    // Output stage: dry/wet mix, output gain, clip.
    const auto wetShare = value (S::mix) / 100.0f;
    const auto outputGain = gains.output (value (S::output));

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* wet = wetBuffer.getReadPointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto mixed = (1.0f - wetShare) * channels[c][n] + wetShare * wet[n];
            channels[c][n] = softClip (mixed * outputGain);
        }
    }
}

template <typename SampleType>
typename Gyrex3VEvarUvovud<SampleType>::BlockSettings Gyrex3VEvarUvovud<SampleType>::readBlockSettings (double tempo) noexcept
{
    BlockSettings s {};

    const auto secondsPerBeat = 60.0f / (float) tempo;
    const auto period = value (S::rotateSync) > 0.5f
                            ? (double) (divisionBeats (value (S::rotateFixed)) * secondsPerBeat) * (double) sampleRate
                            : (double) sampleRate * ((double) value (S::rotateFree) / 1000.0);
    s.rotationIncrement = 1.0 / period;

    const auto shapeValue = value (S::shape);
    s.shapeMix = shapeValue;
    s.shapeDepth = shapeDepthDb * (std::abs (shapeValue) / 100.0f);
    s.shapeDepthGain = gains.shapeDepth (s.shapeDepth);

    const auto dryness = value (S::space) / -100.0f + 1.0f;
    s.echoDelaySamples = echoDelaySeconds() * sampleRate;
    s.echoFeedbackGain = gains.echoFeedback (dryness * -24.0f - 6.0f);
    s.echoOutputGain = gains.echoOutput (dryness * -24.0f);
    s.reverbReturnGain = gains.reverbReturn (dryness * -18.0f);

    s.colourMix = value (S::gainMix);
    s.colourDrive = gains.colourDrive (value (S::gainColor) / 100.0f * 12.0f);

    s.widthMix = value (S::widthMix);
    s.widthPan = value (S::widthPan);
    s.widthTrim = std::abs (s.widthPan) / -100.0f + 1.0f;

    s.bendScale = (bendMaxDelayTime * sampleRate) * (value (S::bendRange) / 100.0f);
    s.bendAmount = std::abs (value (S::bendMix)) / 100.0f;

    s.sliceThreshold = (juce::int32) (value (S::sliceTime) / 1000.0f * sampleRate);
    s.sliceMix = value (S::sliceMix);
    s.filterMix = value (S::filterMix);

    return s;
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::runFrames (int numChannels, int numSamples, double tempo) noexcept
{
    // The engine tempo follows the host's in steps of a hundredth of a beat per minute.
    if ((juce::int64) (100.0f * bpm.load (std::memory_order_relaxed)) != (juce::int64) (100.0f * (float) tempo))
        bpm.store ((float) tempo, std::memory_order_relaxed);

    const auto s = readBlockSettings (tempo);
    rotationIncrement = s.rotationIncrement;
    updateEQCurves();
    echoDelay.setDelay (s.echoDelaySamples);

    // The chain runs stage by stage over the chunk rather than frame by
    // frame. Each stage keeps its per-frame order where it has state: the
    // clocks, the echo (read before write), the bend (write, then read with
    // the delay set before), and the one slice smoother the channels step in turn.
    advanceClocks (s, numSamples);
    readChannelMeans (numChannels, numSamples);
    placeFrames (s, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        echoAndSpace (c, s, numSamples);
        colourWidthAndBend (c, s, numSamples);
    }

    const auto run = [&] (auto channels)
    {
        constexpr int count = decltype (channels)::value;

        if (chunk.sliceActs)
            chunk.filterActs ? sliceAndFilter<count, true, true> (numSamples) : sliceAndFilter<count, true, false> (numSamples);
        else
            chunk.filterActs ? sliceAndFilter<count, false, true> (numSamples) : sliceAndFilter<count, false, false> (numSamples);
    };

    if (numChannels == 2)
        run (std::integral_constant<int, 2>());
    else
        run (std::integral_constant<int, 1>());
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::advanceClocks (const BlockSettings& s, int numFrames) noexcept
{
    // The bend delay depends on the phase alone; its sine is worked out here,
    // where the library call overlaps the clocks' sample-to-sample steps.
    // Channel 0 reads with the delay of the frame before, so the list starts
    // with the one the last chunk left. With no bend mixed in, only the last
    // frame's is needed, for the next chunk.
    chunk.bendDelays[0] = bendDelay.getDelay();
    const bool bendHeard = s.bendAmount != 0.0f;

    // Held in locals: stores to the chunk's arrays could otherwise be
    // members for all the compiler knows, and the clocks would go through memory.
    auto clock = phase;
    auto counter = sliceCounter;
    auto closed = gateClosed;

    for (size_t n = 0; n < (size_t) numFrames; ++n)
    {
        clock += rotationIncrement;
        if (clock >= 1.0)
            clock -= std::floor (clock);

        chunk.rotationPhases[n] = clock;

        if (bendHeard || n + 1 == (size_t) numFrames)
        {
            const auto turn = juce::jlimit (0.0f, 1.0f, (float) clock);
            chunk.bendDelays[n + 1] = s.bendScale * (0.5f * std::sin ((turn + turn - 0.5f) * 3.1415927f) + 0.5f);
        }

        if (counter > s.sliceThreshold)
        {
            counter = 0;
            closed = ! closed;
        }

        chunk.sliceGateClosed[n] = closed ? 1 : 0;
        ++counter;
    }

    phase = clock;
    sliceCounter = counter;
    gateClosed = closed;
    bendDelay.setDelay (chunk.bendDelays[(size_t) numFrames]);
}

template <typename SampleType>
GYREX_VECTOR_CLONES void Gyrex3VEvarUvovud<SampleType>::readChannelMeans (int numChannels, int numFrames) noexcept
{
    const auto* first = wetBuffer.getReadPointer (0);
    const auto* second = wetBuffer.getReadPointer (numChannels - 1);

    // The input stage's output lies within [-1, 1], and so do the means.
    if (numChannels == 1)
    {
        for (size_t n = 0; n < (size_t) numFrames; ++n)
            chunk.left[n] = chunk.right[n] = chunk.middle[n] = softClipInside (first[n]);
    }
    else
    {
        for (size_t n = 0; n < (size_t) numFrames; ++n)
        {
            chunk.left[n] = softClipInside (first[n]);
            chunk.right[n] = softClipInside (second[n]);
            chunk.middle[n] = softClipInside ((first[n] + second[n]) / 2.0f);
        }
    }

    // Every channel's width line takes the middle before any channel reads it.
    for (int c = 0; c < numChannels; ++c)
        widthDelay.write (c, chunk.middle.data(), numFrames);
}

template <typename SampleType>
GYREX_VECTOR_CLONES void Gyrex3VEvarUvovud<SampleType>::placeFrames (const BlockSettings& s, int numFrames) noexcept
{
    const auto frames = (size_t) numFrames;
    const auto* __restrict phases = chunk.rotationPhases.data();
    const auto* __restrict left = chunk.left.data();
    const auto* __restrict right = chunk.right.data();
    auto* __restrict evenStage = chunk.stage[0].data();
    auto* __restrict oddStage = chunk.stage[1].data();
    const bool positiveShape = s.shapeMix >= 0.0f;
    const auto shapeDepth = (double) s.shapeDepth, shapeDepthGain = (double) s.shapeDepthGain;

    // The pan crossfeed and the shape of both channels, which depend on the
    // frame's position and its left and right inputs only. A mono chunk
    // uses the even channel's. The shape's input stays within ±0.51, so its
    // clipper needs no limit.
    for (size_t n = 0; n < frames; ++n)
    {
        const auto pan = panPositionForPhase (phases[n]);
        const auto sides = std::abs (pan);
        const auto evenCrossfed = panCrossfeed (left[n], right[n], pan, false);
        const auto oddCrossfed = panCrossfeed (left[n], right[n], pan, true);

        // Shape: quieter towards the sides from the centre of one half
        // (formula A), quietest at the centre of the other (formula B).
        const bool formulaA = positiveShape == frontHalf (phases[n]);
        const auto scale = (float) (formulaA ? 1.0 : shapeDepthGain);
        const auto shapeGain = gainAboveFloorD (shapeDepth * (formulaA ? sides : 1.0 - sides));
        evenStage[n] = softClipInside ((float) ((double) (evenCrossfed * scale) * shapeGain));
        oddStage[n] = softClipInside ((float) ((double) (oddCrossfed * scale) * shapeGain));
    }

    // The position weight of a control acting in the front or the rear half.
    auto* __restrict frontWeights = chunk.frontWeights.data();
    auto* __restrict rearWeights = chunk.rearWeights.data();
    int framesInFront = 0;

    for (size_t n = 0; n < frames; ++n)
    {
        const auto pan = panPositionForPhase (phases[n]);
        frontWeights[n] = positionWeight (-1.0f, phases[n], pan);
        rearWeights[n] = positionWeight (1.0f, phases[n], pan);
        framesInFront += frontHalf (phases[n]) ? 1 : 0;
    }

    // The position-dependent amounts: a positive control acts in the rear
    // half. A rotation's half is long, so a chunk often lies where a control
    // does not act at all; its amounts are then 0 throughout, and the stages
    // skip the work that would add nothing. A control within ±100 keeps the
    // clipper's input within [0, 1].
    const auto amounts = [&] (float mixControl, std::vector<float>& amount)
    {
        const bool rear = mixControl >= 0.0f;
        const auto size = std::abs (mixControl) / 100.0f;
        const auto framesActedOn = rear ? numFrames - framesInFront : framesInFront;

        if ((size == 0.0f || framesActedOn == 0) && std::isfinite (size))
            return false;

        const auto* weights = rear ? rearWeights : frontWeights;

        if (size <= 1.0f)
            for (size_t n = 0; n < frames; ++n)
                amount[n] = softClipInside (size * weights[n]);
        else
            for (size_t n = 0; n < frames; ++n)
                amount[n] = softClip (size * weights[n]);

        return true;
    };

    chunk.colourActs = amounts (s.colourMix, chunk.colourAmounts);
    chunk.widthActs = amounts (s.widthMix, chunk.widthAmounts);
    chunk.sliceActs = amounts (s.sliceMix, chunk.sliceAmounts);
    chunk.filterActs = amounts (s.filterMix, chunk.filterAmounts);
}

template <typename SampleType>
GYREX_VECTOR_CLONES void Gyrex3VEvarUvovud<SampleType>::echoAndSpace (int channel, const BlockSettings& s, int numFrames) noexcept
{
    auto* stage = chunk.stage[(size_t) channel].data();
    auto* echo = chunk.scratch.data();
    const auto* room = reverbBuffer.getReadPointer (channel);

    // Echo and the room's return. The echo reads before it writes, so it runs
    // in pieces no longer than its delay.
    const auto piece = juce::jmin (echoDelay.getMaximumRunLength(), juce::jmax (1, echoDelay.getWholeDelay()));

    for (int start = 0; start < numFrames; start += piece)
    {
        const auto length = juce::jmin (piece, numFrames - start);
        auto* shaped = stage + start;
        echoDelay.read (channel, echo, length);

        for (size_t n = 0; n < (size_t) length; ++n)
        {
            const auto echoInput = echo[n] + shaped[n];
            echo[n] = s.echoFeedbackGain * echoInput;
            const auto echoed = (echoInput * minus12dB) * s.echoOutputGain;
            const auto roomReturn = (room[(size_t) start + n] * minus6dB) * s.reverbReturnGain;
            shaped[n] = softClip ((shaped[n] + echoed) + roomReturn);
        }

        echoDelay.write (channel, echo, length);
        echoDelay.advance (channel, length);
    }
}

template <typename SampleType>
GYREX_VECTOR_CLONES void Gyrex3VEvarUvovud<SampleType>::colourWidthAndBend (int channel, const BlockSettings& s, int numFrames) noexcept
{
    const bool odd = (channel & 1) != 0;
    auto* stage = chunk.stage[(size_t) channel].data();
    auto* delayed = chunk.scratch.data();

    // Colour. Where its amount is 0 the driven term adds nothing, and K is
    // the same with or without it (at most a zero's sign could differ).
    if (chunk.colourActs)
        for (size_t n = 0; n < (size_t) numFrames; ++n)
            stage[n] = tanhApprox (stage[n] + chunk.colourAmounts[n] * tanhApprox (s.colourDrive * stage[n]));
    else
        for (size_t n = 0; n < (size_t) numFrames; ++n)
            stage[n] = tanhApprox (stage[n]);

    // Width: the middle 12 ms ago, inverted on the right, trimmed on one
    // side. The line moves on whether or not its copy is added.
    if (chunk.widthActs)
    {
        const auto polarity = odd ? -1.0f : 1.0f;
        const bool trimmed = (s.widthPan > 0.0f && ! odd) || (s.widthPan <= 0.0f && odd);
        const auto trim = trimmed ? s.widthTrim : 1.0f;
        widthDelay.read (channel, delayed, numFrames);

        for (size_t n = 0; n < (size_t) numFrames; ++n)
        {
            const auto widthCopy = ((polarity * delayed[n]) * minus3dB) * trim;
            stage[n] = chunk.widthAmounts[n] * widthCopy + stage[n];
        }
    }

    widthDelay.advance (channel, numFrames);

    // Bend: written first, so a delay of 0 returns the frame's own input.
    // With no bend mixed in, the delayed signal need not be read.
    bendDelay.write (channel, stage, numFrames);

    if (s.bendAmount != 0.0f)
    {
        bendDelay.readEach (channel, chunk.bendDelays.data() + (channel == 0 ? 0 : 1), delayed, numFrames);

        for (size_t n = 0; n < (size_t) numFrames; ++n)
            stage[n] = (1.0f - s.bendAmount) * stage[n] + s.bendAmount * delayed[n];
    }

    bendDelay.advance (channel, numFrames);
}

template <typename SampleType>
template <int numChannels, bool sliceActs, bool filterActs>
void Gyrex3VEvarUvovud<SampleType>::sliceAndFilter (int numFrames) noexcept
{
    // The smoother and the filters run sample after sample, and always, as
    // their state carries on; held in locals so that they stay in registers.
    // Where a stage's amount is 0 throughout the chunk its signal passes as it is.
    auto smoother = sliceSmoother;
    auto filters = lowPassFilters;
    const auto coefficients = lowPassCoefficients;
    auto* const* wet = wetBuffer.getArrayOfWritePointers();

    for (size_t n = 0; n < (size_t) numFrames; ++n)
    {
        const bool closed = chunk.sliceGateClosed[n] != 0;

        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            const auto bent = chunk.stage[c][n];
            smoother.setTargetValue (closed ? 0.0f : bent);
            const auto smoothed = smoother.getNextValue();
            const auto sliced = sliceActs ? (1.0f - chunk.sliceAmounts[n]) * bent + chunk.sliceAmounts[n] * smoothed : bent;

            const auto filtered = filters[c].process (sliced, coefficients);
            wet[c][n] = filterActs ? (1.0f - chunk.filterAmounts[n]) * sliced + chunk.filterAmounts[n] * filtered : sliced;
        }
    }

    sliceSmoother = smoother;
    lowPassFilters = filters;
}

template class Gyrex3VEvarUvovud<float>;
