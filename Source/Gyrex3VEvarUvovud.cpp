#include "Gyrex3VEvarUvovud.h"

using namespace ChainFormulas;

namespace
{
    // Blocks are processed in pieces of at most this many samples when the host
    // announced a smaller or no block size, so the working buffers stay useful.
    constexpr int minimumChunkCapacity = 512;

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
}

double effectiveTempo (const std::optional<double>& hostBpm) noexcept
{
    if (! hostBpm.has_value() || ! std::isfinite (*hostBpm) || *hostBpm <= 0.0)
        return 120.0;

    return juce::jlimit (0.001, 1.0e6, *hostBpm);
}

// Everything the frame loop needs that depends only on the parameters, the
// rate and the tempo, worked out once per block.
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
void Gyrex3VEvarUvovud<SampleType>::prepare (double hostSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = (float) hostSampleRate;
    preparedChannels = juce::jlimit (0, 2, numChannels);
    chunkCapacity = juce::jmax (minimumChunkCapacity, maximumBlockSize);

    const juce::dsp::ProcessSpec spec { hostSampleRate, (juce::uint32) chunkCapacity, (juce::uint32) juce::jmax (1, preparedChannels) };

    reverb.prepare (spec);
    reverbParameters = roomSetting;
    reverb.setParameters (reverbParameters);

    const auto tenSeconds = juce::jmax (0, (int) (sampleRate * 10.0f));

    for (auto* line : { &echoDelay, &widthDelay, &bendDelay })
        line->prepare ((int) spec.numChannels, tenSeconds, chunkCapacity);

    for (auto& filter : lowPassFilters)
        filter.reset();

    updateEQCurves();
    widthDelay.setDelay (widthDelayTime * sampleRate);

    sliceSmoother.reset ((double) sampleRate, 0.001);
    sliceSmoother.setTargetValue (0.0f);

    if (sampleRate > 0.0f)
    {
        rotationPhase = rotationIncrement = panPosition = 0.0;
        reverb.reset();
        echoDelay.reset();
        for (auto& filter : lowPassFilters)
            filter.reset();
        widthDelay.reset();
        bendDelay.reset();
        bendDelay.setDelay (0.0f);
        sliceCounter = 0;
        sliceGateClosed = false;
    }

    wetBuffer.setSize ((int) spec.numChannels, chunkCapacity, false, true, false);
    reverbBuffer.setSize ((int) spec.numChannels, chunkCapacity, false, true, false);
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::updateEQCurves() noexcept
{
    const auto frequency = filterFreq.load (std::memory_order_relaxed);

    if (frequency == eqCurveFrequency && sampleRate == eqCurveSampleRate)
        return;

    eqCurveFrequency = frequency;
    eqCurveSampleRate = sampleRate;

    if (! (sampleRate > 0.0f))
        return;

    const auto cutoff = juce::jlimit (1.0f, maximumCutoffRatio * sampleRate, frequency);
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass ((double) sampleRate, cutoff, 0.7f);

    // The same normalisation by a0 the framework's coefficient object applies.
    const auto a0Inverse = 1.0f / c[3];
    lowPassCoefficients = { c[0] * a0Inverse, c[1] * a0Inverse, c[2] * a0Inverse, c[4] * a0Inverse, c[5] * a0Inverse };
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

    std::array<SampleType*, 2> channels {};

    for (int start = 0; start < numSamples; start += chunkCapacity)
    {
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c] = buffer.getWritePointer (c, start);

        processChunk (channels.data(), numChannels, juce::jmin (chunkCapacity, numSamples - start), transport);
    }
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::processChunk (SampleType* const* channels, int numChannels, int numSamples,
                                                  const HostTransport& transport) noexcept
{
    // Input stage. A sample that is not a number counts as silence, so that
    // nothing non-finite ever enters a delay, filter or the reverb's loop.
    const auto inputGain = gain (input.load (std::memory_order_relaxed));

    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
        {
            const auto x = channels[c][n];
            channels[c][n] = softClip (std::isfinite (x) ? x * inputGain : 0.0f);
        }

    for (int c = 0; c < numChannels; ++c)
    {
        wetBuffer.copyFrom (c, 0, channels[c], numSamples);
        reverbBuffer.copyFrom (c, 0, channels[c], numSamples);
    }

    juce::AudioBuffer<SampleType> reverbBlock (reverbBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    reverb.processBlock (reverbBlock, reverbMidi);

    if (numSamples > 0)
    {
        if (transport.playing)
        {
            runFrames (numChannels, numSamples, effectiveTempo (transport.bpm));
        }
        else
        {
            rotationPhase = 0.0;
            sliceCounter = 0;
            sliceGateClosed = false;
        }
    }

    // Output stage: dry/wet mix, output gain, clip.
    const auto wetShare = mix.load (std::memory_order_relaxed) / 100.0f;
    const auto outputGain = gain (output.load (std::memory_order_relaxed));

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* wet = wetBuffer.getReadPointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto x = (1.0f - wetShare) * channels[c][n] + wetShare * wet[n];
            channels[c][n] = softClip (x * outputGain);
        }
    }
}

template <typename SampleType>
typename Gyrex3VEvarUvovud<SampleType>::BlockSettings Gyrex3VEvarUvovud<SampleType>::readBlockSettings (double tempo) const noexcept
{
    const auto load = [] (const std::atomic<float>& mirrorValue) { return mirrorValue.load (std::memory_order_relaxed); };
    const auto divisionBeats = [] (float index) { return noteDivisionBeats[(size_t) juce::jlimit (0, numNoteDivisions - 1, (int) index)]; };

    BlockSettings s {};

    const auto secondsPerBeat = 60.0f / (float) tempo;
    const auto period = load (rotateSync) > 0.5f
                            ? (double) (divisionBeats (load (rotateFixed)) * secondsPerBeat) * (double) sampleRate
                            : (double) sampleRate * ((double) load (rotateFree) / 1000.0);
    s.rotationIncrement = 1.0 / period;

    const auto shapeValue = load (shape);
    s.shapeMix = shapeValue;
    s.shapeDepth = shapeDepthDb * (std::abs (shapeValue) / 100.0f);
    s.shapeDepthGain = gain (s.shapeDepth);

    const auto k = load (space) / -100.0f + 1.0f;
    const auto echoSeconds = load (echoSync) > 0.5f ? (60.0f / bpm) * divisionBeats (load (echoFixed))
                                                    : load (echoFree) / 1000.0f;
    s.echoDelaySamples = echoSeconds * sampleRate;
    s.echoFeedbackGain = gain (k * -24.0f - 6.0f);
    s.echoOutputGain = gain (k * -24.0f);
    s.reverbReturnGain = gain (k * -18.0f);

    s.colourMix = load (gainMix);
    s.colourDrive = gain (load (gainColor) / 100.0f * 12.0f);

    s.widthMix = load (widthMix);
    s.widthPan = load (widthPan);
    s.widthTrim = std::abs (s.widthPan) / -100.0f + 1.0f;

    s.bendScale = (bendMaxDelayTime * sampleRate) * (load (bendRange) / 100.0f);
    s.bendAmount = std::abs (load (bendMix)) / 100.0f;

    s.sliceThreshold = (juce::int32) (load (sliceTime) / 1000.0f * sampleRate);
    s.sliceMix = load (sliceMix);
    s.filterMix = load (filterMix);

    return s;
}

template <typename SampleType>
void Gyrex3VEvarUvovud<SampleType>::runFrames (int numChannels, int numSamples, double tempo) noexcept
{
    // The engine tempo follows the host's in steps of a hundredth of a beat per minute.
    if ((juce::int64) (100.0f * bpm) != (juce::int64) (100.0f * (float) tempo))
        bpm = (float) tempo;

    const auto s = readBlockSettings (tempo);
    rotationIncrement = s.rotationIncrement;
    updateEQCurves();
    echoDelay.setDelay (s.echoDelaySamples);

    auto* const* wet = wetBuffer.getArrayOfWritePointers();
    const auto* const* room = reverbBuffer.getArrayOfReadPointers();
    const bool mono = numChannels == 1;

    for (int n = 0; n < numSamples; ++n)
    {
        // Left, right and middle of the input-stage signal.
        const auto left = softClip (wet[0][n]);
        const auto right = mono ? left : softClip (wet[1][n]);
        const auto middle = mono ? left : softClip ((wet[0][n] + wet[1][n]) / 2.0f);

        // Rotation clock.
        rotationPhase += rotationIncrement;
        if (rotationPhase >= 1.0)
            rotationPhase -= std::floor (rotationPhase);

        panPosition = panPositionForPhase (rotationPhase);
        const auto sides = std::abs (panPosition);
        const bool front = frontHalf (rotationPhase);

        // Shape: quieter towards the sides from the centre of one half, and
        // quietest at the centre of the other. Its depth stays within 0 … -24 dB.
        const bool formulaA = (s.shapeMix >= 0.0f) == front;
        const auto shapeGain = gainAboveFloorD ((double) s.shapeDepth * (formulaA ? sides : 1.0 - sides));

        // Position-dependent amounts, shared by all channels of the frame.
        const auto colourAmount = stageAmount (s.colourMix, rotationPhase, panPosition);
        const auto widthAmount = stageAmount (s.widthMix, rotationPhase, panPosition);
        const auto sliceAmount = stageAmount (s.sliceMix, rotationPhase, panPosition);
        const auto filterAmount = stageAmount (s.filterMix, rotationPhase, panPosition);

        // Bend delay for this frame; channel 0 still reads with the previous frame's.
        const auto q = juce::jlimit (0.0f, 1.0f, (float) rotationPhase);
        const auto bendDelayNow = s.bendScale * (0.5f * std::sin ((q + q - 0.5f) * 3.1415927f) + 0.5f);

        // Slice clock.
        if (sliceCounter > s.sliceThreshold)
        {
            sliceCounter = 0;
            sliceGateClosed = ! sliceGateClosed;
        }

        for (int c = 0; c < numChannels; ++c)
            widthDelay.write (c, &middle, 1);

        for (int c = 0; c < numChannels; ++c)
        {
            const bool odd = (c & 1) != 0;

            // Pan crossfeed and shape.
            const auto p = panCrossfeed (left, right, panPosition, odd);
            const auto shaped = formulaA ? (double) p * shapeGain
                                         : (double) (p * s.shapeDepthGain) * shapeGain;
            const auto S = softClip ((float) shaped);

            // Echo and the room's return.
            float echo;
            echoDelay.read (c, &echo, 1);
            const auto v = echo + S;
            const auto fed = s.echoFeedbackGain * v;
            echoDelay.write (c, &fed, 1);
            echoDelay.advance (c, 1);
            const auto E = (v * minus12dB) * s.echoOutputGain;
            const auto Rv = (room[c][n] * minus6dB) * s.reverbReturnGain;
            const auto T = softClip ((S + E) + Rv);

            // Colour.
            const auto K = tanhApprox (T + colourAmount * tanhApprox (s.colourDrive * T));

            // Width: the middle 12 ms ago, inverted on the right, trimmed on one side.
            float h;
            widthDelay.read (c, &h, 1);
            widthDelay.advance (c, 1);
            if (odd)
                h = -h;
            h = h * minus3dB;
            if ((s.widthPan > 0.0f && ! odd) || (s.widthPan <= 0.0f && odd))
                h = h * s.widthTrim;
            const auto W = widthAmount * h + K;

            // Bend: written first, so a delay of 0 returns this frame's input.
            bendDelay.write (c, &W, 1);
            float bent;
            bendDelay.read (c, &bent, 1);
            bendDelay.advance (c, 1);
            bendDelay.setDelay (bendDelayNow);
            const auto B = (1.0f - s.bendAmount) * W + s.bendAmount * bent;

            // Slice: one smoother shared by all channels.
            sliceSmoother.setTargetValue (sliceGateClosed ? 0.0f : B);
            const auto sliced = sliceSmoother.getNextValue();
            const auto Sl = (1.0f - sliceAmount) * B + sliceAmount * sliced;

            // Filter.
            const auto f = lowPassFilters[(size_t) (c & 1)].process (Sl, lowPassCoefficients);
            wet[c][n] = (1.0f - filterAmount) * Sl + filterAmount * f;
        }

        ++sliceCounter;
    }
}

template class Gyrex3VEvarUvovud<float>;
