#include "GardnerRooms.h"

#include <cmath>

namespace
{
    // Base delay of lines 1 … 11 in milliseconds.
    constexpr std::array<float, GardnerLargeRoom::numLines> lineTimesMs { 8.0f, 12.0f, 4.0f, 17.0f, 62.0f, 25.0f,
                                                                          31.0f, 3.0f, 76.0f, 30.0f, 24.0f };

    // Index into the line table of line 1 … 11.
    constexpr size_t line (int lineNumber) { return (size_t) (lineNumber - 1); }

    constexpr double seriesGain = 0.3;
    constexpr double nestedInnerGain = 0.25;
    constexpr double nestedOuterGain = 0.5;
    constexpr double firstTapGain = 0.68;
    constexpr double laterTapGain = 0.28;
    constexpr double samplesPerModulationUnit = 24.0;

    // A one-pole TPT low-pass stops decaying once its cutoff reaches half the
    // sample rate. 20 kHz at 44.1 kHz is 0.4535 of the rate, so a limit of 0.46
    // leaves that cutoff untouched from 44.1 kHz up and keeps G below 0.89.
    constexpr double maximumCutoffRatio = 0.46;

    float clampDelay (float samples)
    {
        return juce::jlimit (0.0f, (float) GardnerLargeRoom::maximumDelaySamples, samples);
    }
}

//==============================================================================
void GardnerLargeRoom::OnePoleLowPass::prepare (double newSampleRate, size_t numChannels)
{
    sampleRate = newSampleRate;
    state.resize (numChannels);
    setCutoff (cutoffHz);
    reset();
}

void GardnerLargeRoom::OnePoleLowPass::setCutoff (float newCutoffHz)
{
    cutoffHz = newCutoffHz;
    const auto usableCutoff = juce::jlimit (0.0f, (float) (maximumCutoffRatio * sampleRate), cutoffHz);
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * usableCutoff / sampleRate);
    coefficient = g / (1.0f + g);
}

void GardnerLargeRoom::OnePoleLowPass::reset()
{
    std::fill (state.begin(), state.end(), 0.0f);
}

float GardnerLargeRoom::OnePoleLowPass::processSample (size_t channel, float input) noexcept
{
    auto& z = state[channel];
    const auto v = (input - z) * coefficient;
    const auto lowPass = z + v;
    z = lowPass + v;
    return lowPass;
}

//==============================================================================
GardnerLargeRoom::GardnerLargeRoom()
{
    for (auto& delayLine : lines)
        delayLine.setMaximumDelayInSamples (maximumDelaySamples);
}

void GardnerLargeRoom::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (int) spec.sampleRate;

    for (auto& delayLine : lines)
        delayLine.prepare (spec);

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
        delayLine.reset();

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
    const auto numProcessed = juce::jmin (numChannels, (int) lfos.size(), maximumChannels);

    for (int channel = 0; channel < numProcessed; ++channel)
        processChannel (buffer.getWritePointer (channel), buffer.getNumSamples(), (size_t) channel);

    for (int channel = numProcessed; channel < numChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

float GardnerLargeRoom::allPass (Line& delayLine, size_t channel, double gain, float input)
{
    const auto delayed = delayLine.popSample ((int) channel);
    const auto scaled = (float) (gain * (delayed - gain * input));
    delayLine.pushSample ((int) channel, input + scaled);
    return (float) (delayed - gain * input);
}

float GardnerLargeRoom::plainDelay (Line& delayLine, size_t channel, float input)
{
    delayLine.pushSample ((int) channel, input);
    return delayLine.popSample ((int) channel);
}

void GardnerLargeRoom::modulate (Line& delayLine, double lfoValue, float baseDelay)
{
    const auto delay = (float) (parameters.modulationDepth * (lfoValue * samplesPerModulationUnit) + baseDelay);

    if (delay >= 0.0f)
        delayLine.setDelay (clampDelay (delay));
}

void GardnerLargeRoom::processChannel (float* samples, int numSamples, size_t channel)
{
    auto& lfo = lfos[channel];
    auto lfoSettings = lfo.getParameters();
    lfoSettings.frequency = (double) parameters.modulationRate;
    lfo.setParameters (lfoSettings);

    const auto samplesPerMs = (float) (sampleRate / 1000);
    std::array<float, numLines> baseDelays {};

    for (size_t k = 0; k < lines.size(); ++k)
    {
        baseDelays[k] = samplesPerMs * lineTimesMs[k] * parameters.size + channelDelayOffsets[channel];
        lines[k].setDelay (clampDelay (baseDelays[k]));
    }

    auto& feedbackSample = feedbackSamples[channel];
    auto& outputSample = outputSamples[channel];

    for (int n = 0; n < numSamples; ++n)
    {
        lfoOutput = lfo.renderAudioOutput();

        const auto x = samples[n] + feedbackSample;
        const auto y1 = allPass (lines[line (1)], channel, seriesGain, x);

        modulate (lines[line (2)], lfoOutput.normal, baseDelays[line (2)]);
        const auto y2 = allPass (lines[line (2)], channel, seriesGain, y1);

        const auto tap1 = plainDelay (lines[line (3)], channel, y2);
        outputSample = (float) (firstTapGain * tap1);

        const auto x4 = plainDelay (lines[line (4)], channel, tap1);

        const auto delayedA = lines[line (6)].popSample ((int) channel);
        const auto innerA = (float) (nestedOuterGain * (delayedA - nestedOuterGain * x4));
        modulate (lines[line (5)], lfoOutput.quadrature, baseDelays[line (5)]);
        lines[line (6)].pushSample ((int) channel, allPass (lines[line (5)], channel, nestedInnerGain, innerA));
        const auto y5 = (float) (delayedA - nestedOuterGain * x4);

        const auto tap2 = plainDelay (lines[line (7)], channel, y5);
        outputSample += laterTapGain * tap2;

        const auto x8 = plainDelay (lines[line (8)], channel, tap2);

        const auto delayedB = lines[line (11)].popSample ((int) channel);
        const auto innerB = (float) (nestedOuterGain * (delayedB - nestedOuterGain * x8));
        const auto y9 = allPass (lines[line (9)], channel, nestedInnerGain, innerB);
        lines[line (11)].pushSample ((int) channel, allPass (lines[line (10)], channel, nestedInnerGain, y9));
        const auto y11 = (float) (delayedB - nestedOuterGain * x8);

        outputSample += laterTapGain * y11;
        feedbackSample = dampingFilter.processSample (channel, y11 * parameters.feedback);

        samples[n] = outputSample;
    }
}
