/*
 * Runs a fully wet large-room reverb per channel. Each block sets the damping cutoff and sets
 * every line's base delay from the size scale and the channel's offset. Each sample then passes
 * through series all-passes, plain delays and two nested all-pass sections, and the last section's
 * output is scaled by feedback, low-passed and added to the next input. All eleven lines of a
 * channel share one write position that runs backwards, so reading at position plus a delay looks
 * back in time. prepare must run before processBlock to size the buffers, the filter and the LFOs.
 */
#include "GardnerRooms.h"

#include <cmath>

namespace
{
    // Base delay of lines 1 … 11 in milliseconds.
    constexpr std::array<float, GardnerLargeRoom::numLines> lineTimesMs { 8.0f, 12.0f, 4.0f, 17.0f, 62.0f, 25.0f,
                                                                          31.0f, 3.0f, 76.0f, 30.0f, 24.0f };

    // Index into the line table of line 1 … 11.
    constexpr size_t line (int lineNumber) { return (size_t) (lineNumber - 1); }

    // The two series all-passes use 0.3; the all-passes inside the nested sections use 0.25; the
    // nested sections' outer loops use 0.5.
    constexpr double seriesGain = 0.3;
    constexpr double nestedInnerGain = 0.25;
    constexpr double nestedOuterGain = 0.5;
    // The first tap is scaled by 0.68; the second tap and the final nested output are scaled by
    // 0.28 each.
    constexpr double firstTapGain = 0.68;
    constexpr double laterTapGain = 0.28;
    // With modulation depth 0.4 and an LFO value of 1, modulate adds 0.4 × 24 = 9.6 samples to the
    // base delay.
    constexpr double samplesPerModulationUnit = 24.0;

    // A one-pole TPT low-pass stops decaying once its cutoff reaches half the
    // sample rate. 20 kHz at 44.1 kHz is 0.4535 of the rate, so a limit of 0.46
    // leaves that cutoff untouched from 44.1 kHz up and keeps G below 0.89.
    constexpr double maximumCutoffRatio = 0.46;
}

//==============================================================================
void GardnerLargeRoom::OnePoleLowPass::prepare (double newSampleRate, size_t numChannels)
{
    sampleRate = newSampleRate;
    state.resize (numChannels);
    // Recomputes the coefficient for the new rate from the stored cutoff, so a cutoff set before
    // prepare is kept.
    setCutoff (cutoffHz);
    reset();
}

void GardnerLargeRoom::OnePoleLowPass::setCutoff (float newCutoffHz)
{
    cutoffHz = newCutoffHz;
    const auto usableCutoff = juce::jlimit (0.0f, (float) (maximumCutoffRatio * sampleRate), cutoffHz);
    // Prewarped gain g = tan(pi fc / fs). At 44.1 kHz the limit is 20286 Hz, so the default 20 kHz
    // passes as is.
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * usableCutoff / sampleRate);
    // G = g / (1 + g) lies in [0, 1) for any cutoff of zero or more. A zero cutoff gives G = 0, so
    // the output just holds the stored state.
    coefficient = g / (1.0f + g);
}

void GardnerLargeRoom::OnePoleLowPass::reset()
{
    std::fill (state.begin(), state.end(), 0.0f);
}

float GardnerLargeRoom::OnePoleLowPass::processSample (size_t channel, float input) noexcept
{
    auto& z = state[channel];
    // Trapezoidal integrator step: the output is the state plus v, and the state then moves on by
    // a second v.
    const auto v = (input - z) * coefficient;
    const auto lowPass = z + v;
    z = lowPass + v;
    return lowPass;
}

//==============================================================================
void GardnerLargeRoom::Line::prepare (size_t numChannels)
{
    samples.assign (numChannels * length, 0.0f);
}

void GardnerLargeRoom::Line::clear()
{
    std::fill (samples.begin(), samples.end(), 0.0f);
}

void GardnerLargeRoom::Line::setDelay (float newDelay) noexcept
{
    // Clamping to maximumDelaySamples keeps position + whole + 1 below twice length, so the single
    // subtraction in read always lands inside the buffer.
    delay = juce::jlimit (0.0f, (float) maximumDelaySamples, newDelay);
    whole = (int) delay; // the floor, as the delay is not negative
    fraction = delay - (float) whole;
}

float GardnerLargeRoom::Line::read (size_t channel, int position) const noexcept
{
    const auto wrap = [] (int index) { return index >= length ? index - length : index; };
    const auto* channelSamples = samples.data() + channel * length;
    const auto newer = channelSamples[wrap (position + whole)];
    const auto older = channelSamples[wrap (position + whole + 1)];
    // Interpolates linearly between the sample whole steps back and the one a step older, weighted
    // by fraction.
    return newer + fraction * (older - newer);
}

void GardnerLargeRoom::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Truncated to an integer, which processChannel later divides by 1000 in integer arithmetic.
    sampleRate = (int) spec.sampleRate;

    // Only the first two channels have a room of their own.
    for (auto& delayLine : lines)
        delayLine.prepare (juce::jmin ((size_t) spec.numChannels, (size_t) maximumChannels));

    // The filter and the LFOs get state for every host channel, but the lines get at most two.
    // processBlock only processes channels that have all of them.
    dampingFilter.prepare (spec.sampleRate, spec.numChannels);

    lfoParameters = { 1, 0.25 };
    lfos.resize (spec.numChannels);

    for (auto& lfo : lfos)
    {
        lfo.setParameters (lfoParameters);
        lfo.reset (spec.sampleRate);
    }

    reset();
}

void GardnerLargeRoom::reset()
{
    for (auto& delayLine : lines)
        delayLine.clear();

    writePositions.fill (0);
    dampingFilter.reset();
}

void GardnerLargeRoom::setParameters (const ReverbProcessorParameters& newParameters)
{
    const auto& p = parameters;
    const auto& n = newParameters;

    if (n.dampingFrequency == p.dampingFrequency && n.feedback == p.feedback && n.reserved == p.reserved
        && n.modulationDepth == p.modulationDepth && n.modulationRate == p.modulationRate && n.size == p.size)
        return;

    parameters = newParameters;
    // Maps the size control to a delay scale: 0 gives 0.25 and 1 gives 1.75.
    parameters.size = 1.5f * newParameters.size + 0.25f;
}

float GardnerLargeRoom::getLineDelay (int lineNumber) const
{
    return lines[line (lineNumber)].getDelay();
}

//==============================================================================
void GardnerLargeRoom::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    dampingFilter.setCutoff (parameters.dampingFrequency);

    // Channels without state of their own are silenced rather than sharing
    // another channel's feedback.
    const auto numChannels = buffer.getNumChannels();
    // Example: a six-channel buffer after a stereo prepare processes channels 0 and 1 and clears
    // channels 2 to 5.
    const auto numProcessed = juce::jmin (numChannels, (int) lfos.size(), maximumChannels);

    for (int channel = 0; channel < numProcessed; ++channel)
        processChannel (buffer.getWritePointer (channel), buffer.getNumSamples(), (size_t) channel);

    for (int channel = numProcessed; channel < numChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void GardnerLargeRoom::modulate (Line& delayLine, double lfoValue, float baseDelay) const noexcept
{
    const auto delay = (float) (parameters.modulationDepth * (lfoValue * samplesPerModulationUnit) + baseDelay);

    // A swing below zero leaves the line at its previous delay instead of clamping it to 0.
    if (delay >= 0.0f)
        delayLine.setDelay (delay);
}

void GardnerLargeRoom::processChannel (float* samples, int numSamples, size_t channel)
{
    auto& lfo = lfos[channel];
    auto lfoSettings = lfo.getParameters();
    // Only the rate is taken from the parameters each block; the other LFO settings stay as they
    // were set in prepare.
    lfoSettings.frequency = (double) parameters.modulationRate;
    lfo.setParameters (lfoSettings);

    // Integer division: 44100 Hz gives 44 samples per millisecond, and 22050 Hz gives 22.
    const auto samplesPerMs = (float) (sampleRate / 1000);
    std::array<float, numLines> baseDelays {};

    for (size_t k = 0; k < lines.size(); ++k)
    {
        baseDelays[k] = samplesPerMs * lineTimesMs[k] * parameters.size + channelDelayOffsets[channel];
        lines[k].setDelay (baseDelays[k]);
    }

    // Held in locals during the loop: the compiler cannot tell the members
    // from the float buffers written in between.
    auto feedbackSample = feedbackSamples[channel];
    auto outputSample = outputSamples[channel];
    auto position = writePositions[channel];

    // All-pass: the line is read before this sample's write.
    const auto allPass = [channel, &position] (Line& delayLine, double gain, float input)
    {
        const auto delayed = delayLine.read (channel, position);
        // Stores the input plus gain times this section's output, which gives the usual all-pass
        // recursion.
        delayLine.write (channel, position, input + (float) (gain * (delayed - gain * input)));
        return (float) (delayed - gain * input);
    };

    // Plain delay: the line is written before it is read.
    const auto plainDelay = [channel, &position] (Line& delayLine, float input)
    {
        delayLine.write (channel, position, input);
        return delayLine.read (channel, position);
    };

    for (int n = 0; n < numSamples; ++n)
    {
        lfoOutput = lfo.renderAudioOutput();

        // Adds the previous sample's damped loop output to the input, which closes the feedback
        // loop.
        const auto x = samples[n] + feedbackSample;
        const auto y1 = allPass (lines[line (1)], seriesGain, x);

        modulate (lines[line (2)], lfoOutput.normal, baseDelays[line (2)]);
        const auto y2 = allPass (lines[line (2)], seriesGain, y1);

        const auto tap1 = plainDelay (lines[line (3)], y2);
        outputSample = (float) (firstTapGain * tap1);

        const auto x4 = plainDelay (lines[line (4)], tap1);

        const auto delayedA = lines[line (6)].read (channel, position);
        const auto innerA = (float) (nestedOuterGain * (delayedA - nestedOuterGain * x4));
        modulate (lines[line (5)], lfoOutput.quadrature, baseDelays[line (5)]);
        lines[line (6)].write (channel, position, allPass (lines[line (5)], nestedInnerGain, innerA));
        const auto y5 = (float) (delayedA - nestedOuterGain * x4);

        const auto tap2 = plainDelay (lines[line (7)], y5);
        outputSample += laterTapGain * tap2;

        const auto x8 = plainDelay (lines[line (8)], tap2);

        const auto delayedB = lines[line (11)].read (channel, position);
        const auto innerB = (float) (nestedOuterGain * (delayedB - nestedOuterGain * x8));
        const auto y9 = allPass (lines[line (9)], nestedInnerGain, innerB);
        lines[line (11)].write (channel, position, allPass (lines[line (10)], nestedInnerGain, y9));
        const auto y11 = (float) (delayedB - nestedOuterGain * x8);

        outputSample += laterTapGain * y11;
        // Only the last nested output is fed back. For example, a feedback of 0.35 scales it to 35
        // % before the damping filter.
        feedbackSample = dampingFilter.processSample (channel, y11 * parameters.feedback);

        samples[n] = outputSample;

        // Positions run backwards through the buffer, as in juce::dsp::DelayLine.
        position = (position == 0 ? Line::length : position) - 1;
    }

    // Stores the loop state back into the per-channel members, so the next block continues where
    // this one ended.
    feedbackSamples[channel] = feedbackSample;
    outputSamples[channel] = outputSample;
    writePositions[channel] = position;
}
