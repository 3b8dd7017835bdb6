// The large room: its line table, how its lines are sized, and the room computed run by run.
#include "dsp/VectorisedLoops.h"

#include "dsp/GardnerRooms.h"

#include <cmath>

namespace
{
    // What a line does in the room. Plain delays are written before they are
    // read; every other line is read first, the loop's line when its output
    // is read ahead to close the loop.
    enum class LineRole { seriesAllPass, plainDelay, loopDelay, nestedOuter, nestedInner };

    struct LineDesign
    {
        float milliseconds;    // base delay at a size of 1
        LineRole role;
        double tapGain;        // share of the line's (or its section's) output in the room's output
        bool swung;            // moved by the room's oscillator
    };

    // Lines 1 … 11 in signal order: two series all-passes (2 swung), a plain
    // delay with the first tap, section A (outer line 6 round the swung inner
    // all-pass 5), the loop's line with the second tap, a plain delay, and
    // section B (outer line 11 round inner all-passes 9 and 10), whose output
    // is the third tap and, damped, the feedback.
    constexpr std::array<LineDesign, GardnerLargeRoom::numLines> lineTable {{
        { 8.0f,  LineRole::seriesAllPass, 0.0,  false },
        { 12.0f, LineRole::seriesAllPass, 0.0,  true },
        { 4.0f,  LineRole::plainDelay,    0.68, false },
        { 17.0f, LineRole::plainDelay,    0.0,  false },
        { 62.0f, LineRole::nestedInner,   0.0,  true },
        { 25.0f, LineRole::nestedOuter,   0.0,  false },
        { 31.0f, LineRole::loopDelay,     0.28, false },
        { 3.0f,  LineRole::plainDelay,    0.0,  false },
        { 76.0f, LineRole::nestedInner,   0.0,  false },
        { 30.0f, LineRole::nestedInner,   0.0,  false },
        { 24.0f, LineRole::nestedOuter,   0.28, false },
    }};

    // Index into the line table of line 1 … 11.
    constexpr size_t line (int lineNumber) { return (size_t) (lineNumber - 1); }

    constexpr double seriesGain = 0.3;

    // The nested sections' gains are powers of two, so their double steps
    // give what the same steps give in float: g u is exact in both, d - g u
    // rounded to double and then to float is the correctly rounded float
    // difference (double has more than twice float's precision), and halving
    // or quartering commutes with rounding. Only values within a factor of
    // four of the smallest normal float, which float flushes to zero, differ.
    constexpr float nestedInnerGain = 0.25f;
    constexpr float nestedOuterGain = 0.5f;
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

//==============================================================================
void GardnerLargeRoom::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (int) supportedSampleRate (spec.sampleRate);

    // Each line holds its longest delay at this rate and the size in force:
    // its time, the second channel's offset and the full swing, and a run
    // beyond, so that no delay is held short and no run cut short (sizes
    // beyond a second for the longest line are held there). A line read
    // before it is written at no delay returns its oldest sample, so no line
    // holds less than the 22050 samples it always has, and the room sounds
    // the same as ever at the rates where that was enough. Only the first
    // two channels have a room of their own.
    constexpr int shortestCapacity = 22050;
    const auto samplesPerMs = (double) (sampleRate / 1000);
    const auto scale = juce::jlimit (0.0, 1000.0 / lineTable[line (9)].milliseconds, (double) parameters.size);
    const auto swing = std::ceil (std::abs ((double) parameters.modulationDepth) * samplesPerModulationUnit);

    for (size_t k = 0; k < lines.size(); ++k)
    {
        const auto longest = std::ceil (samplesPerMs * lineTable[k].milliseconds * scale) + channelDelayOffsets[1] + juce::jmin (swing, 1000.0);
        lines[k].prepare (juce::jmin ((int) spec.numChannels, maximumChannels), juce::jmax (shortestCapacity, (int) longest + maximumRunLength), maximumRunLength);
    }

    dampingFilter.prepare (spec.sampleRate, spec.numChannels);

    lfoParameters = { 1, 0.25 };
    lfos.resize (spec.numChannels);

    lfoSampleRate = spec.sampleRate;

    for (auto& lfo : lfos)
    {
        lfo.setParameters (lfoParameters);
        lfo.reset (lfoSampleRate);
    }

    reset();
}

void GardnerLargeRoom::reset()
{
    for (auto& delayLine : lines)
        delayLine.reset();

    dampingFilter.reset();
}

void GardnerLargeRoom::startFromSilence()
{
    reset();

    for (auto& lfo : lfos)
        lfo.reset (lfoSampleRate);

    feedbackSamples = {};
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

    // The coefficient follows the rate on preparation; here only a new cutoff needs it worked out again.
    if (! (parameters.dampingFrequency == dampingFilter.getCutoff()))
        dampingFilter.setCutoff (parameters.dampingFrequency);

    // Channels without state of their own are silenced rather than sharing
    // another channel's feedback.
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto numProcessed = juce::jmin (numChannels, (int) lfos.size(), maximumChannels);
    const auto samplesPerMs = (float) (sampleRate / 1000);

    for (int channel = 0; channel < numProcessed; ++channel)
    {
        auto& lfo = lfos[(size_t) channel];
        auto lfoSettings = lfo.getParameters();
        lfoSettings.frequency = (double) parameters.modulationRate;
        lfo.setParameters (lfoSettings);

        auto& run = runs[(size_t) channel];
        run.samples = buffer.getWritePointer (channel);

        for (size_t k = 0; k < lines.size(); ++k)
            run.baseDelays[k] = samplesPerMs * lineTable[k].milliseconds * parameters.size + channelDelayOffsets[(size_t) channel];

        run.line2Delay = lines[line (2)].limit (run.baseDelays[line (2)]);
        run.line5Delay = lines[line (5)].limit (run.baseDelays[line (5)]);
    }

    for (int start = 0; numProcessed > 0 && start < numSamples;)
    {
        bool loopAhead = false;
        const auto length = runLength (numProcessed, numSamples - start, loopAhead);
        processRun (numProcessed, start, length, loopAhead);
        start += length;
    }

    // The lines keep the settings of the channel processed last.
    if (numProcessed > 0)
    {
        const auto& last = runs[(size_t) numProcessed - 1];

        for (size_t k = 0; k < lines.size(); ++k)
            lines[k].setDelay (last.baseDelays[k]);

        lines[line (2)].setDelay (last.line2Delay);
        lines[line (5)].setDelay (last.line5Delay);
    }

    for (int channel = numProcessed; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);
}

int GardnerLargeRoom::runLength (int numChannels, int framesLeft, bool& loopAhead) const noexcept
{
    auto frames = juce::jmin (framesLeft, maximumRunLength);
    const auto swing = std::abs ((double) parameters.modulationDepth * samplesPerModulationUnit);
    std::array<int, maximumChannels> loopLineDelays {};

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        const auto& run = runs[c];

        for (int lineNumber = 1; lineNumber <= numLines; ++lineNumber)
        {
            const auto& design = lineTable[line (lineNumber)];
            const auto& delayLine = lines[line (lineNumber)];
            auto shortest = run.baseDelays[line (lineNumber)];

            // A swung line can come down to its base less the swing, or keep
            // its last delay; the margin covers the rounding.
            if (design.swung)
                shortest = juce::jmin (lineNumber == 2 ? run.line2Delay : run.line5Delay,
                                       (float) juce::jmax (0.0, shortest - swing * 1.001 - 0.001));

            const auto whole = (int) delayLine.limit (shortest);

            if (design.role == LineRole::plainDelay)
                frames = juce::jmin (frames, juce::jmax (1, delayLine.getMaximumDelayInSamples() - whole));
            else
                frames = juce::jmin (frames, juce::jmax (1, whole));

            if (design.role == LineRole::loopDelay)
                loopLineDelays[c] = whole;
        }
    }

    loopAhead = true;
    for (size_t c = 0; c < (size_t) numChannels; ++c)
        loopAhead = loopAhead && loopLineDelays[c] >= frames;

    return frames;
}

GYREX_VECTOR_CLONES void GardnerLargeRoom::processRun (int numChannels, int start, int numFrames, bool loopAhead) noexcept
{
    // The channels' LFOs get the same settings and as many samples, so they
    // normally run in step; then the first one's outputs serve them all.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& lfo = lfos[(size_t) c];
        auto& run = runs[(size_t) c];
        const bool inStep = c > 0 && lfo.runsInStepWith (lfoBeforeRun);

        if (c == 0)
            lfoBeforeRun = lfo;

        if (inStep)
        {
            lfo = lfos[0];
            run.lfoRun = &runs[0];
        }
        else
        {
            lfo.renderBlock (run.lfoPhases.data(), run.lfoNormal.data(), run.lfoQuadrature.data(), numFrames);
            run.lfoRun = &run;
        }

        modulationDelays (run, c, numFrames);
    }

    // The feedback entering each frame of the run comes from the loop's
    // output, which the run's own input cannot reach in time: from line 7 on,
    // the loop reads only what earlier runs wrote.
    if (loopAhead)
    {
        for (int c = 0; c < numChannels; ++c)
            readLoopOutput (runs[(size_t) c], c, numFrames);

        if (numChannels == 2)
            closeLoop<2> (start, numFrames);
        else
            closeLoop<1> (start, numFrames);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& run = runs[(size_t) c];
        auto* samples = run.samples + start;
        auto* signal = run.signal.data();
        auto* output = run.output.data();

        if (! loopAhead)
            signal[0] = samples[0] + feedbackSamples[(size_t) c];

        seriesAllPass (1, c, signal, numFrames);
        seriesAllPass (2, c, signal, numFrames, run.line2Delays.data());

        plainDelay (3, c, signal, numFrames);
        for (int i = 0; i < numFrames; ++i)
            output[i] = (float) (lineTable[line (3)].tapGain * signal[i]);

        plainDelay (4, c, signal, numFrames);

        // Nested section A: the outer line 6 round the swung inner all-pass 5.
        auto* sectionA = run.sectionA.data();
        readLine (6, c, sectionA, numFrames, nullptr);
        for (int i = 0; i < numFrames; ++i)
        {
            signal[i] = sectionA[i] - nestedOuterGain * signal[i];
            sectionA[i] = nestedOuterGain * signal[i];
        }
        innerAllPass (5, c, sectionA, numFrames, run.line5Delays.data());
        lines[line (6)].write (c, sectionA, numFrames);

        lines[line (7)].write (c, signal, numFrames);

        if (! loopAhead)
        {
            readLoopOutput (run, c, 1);
            feedbackSamples[(size_t) c] = OnePoleLowPass::step (dampingFilter.stateOf ((size_t) c),
                                                                run.loopOutput[0] * parameters.feedback,
                                                                dampingFilter.getCoefficient());
        }

        for (int i = 0; i < numFrames; ++i)
            output[i] = (float) (output[i] + lineTable[line (7)].tapGain * run.tap2[(size_t) i]);

        // Nested section B: the outer line 11 round the inner all-passes 9 and 10.
        auto* sectionB = run.sectionB.data();
        innerAllPass (9, c, sectionB, numFrames);
        innerAllPass (10, c, sectionB, numFrames);
        lines[line (11)].write (c, sectionB, numFrames);

        for (int i = 0; i < numFrames; ++i)
            samples[i] = (float) (output[i] + lineTable[line (11)].tapGain * run.loopOutput[(size_t) i]);

        for (auto& delayLine : lines)
            delayLine.advance (c, numFrames);
    }

    const auto& lastLfo = *runs[(size_t) numChannels - 1].lfoRun;
    const auto normal = lastLfo.lfoNormal[(size_t) numFrames - 1], quadrature = lastLfo.lfoQuadrature[(size_t) numFrames - 1];
    lfoOutput = { normal, -normal, quadrature, -quadrature };
}

GYREX_VECTOR_CLONES void GardnerLargeRoom::modulationDelays (ChannelRun& run, int channel, int numFrames) noexcept
{
    // t = depth (lfo × 24) + base in double, rounded to float. The recurrence's
    // sine is within the LFO's tolerance, so t's rounding is certain unless t
    // lies within a bound of that from a rounding boundary; a run with such a
    // rare frame, or with a negative t that keeps the last delay, is settled
    // frame by frame with the sine itself.
    const auto& lfoRun = *run.lfoRun;
    const auto depth = (double) parameters.modulationDepth;
    const auto swing = std::abs (depth * samplesPerModulationUnit);
    const auto base2 = (double) run.baseDelays[line (2)], base5 = (double) run.baseDelays[line (5)];
    const auto tolerance2 = swing * 2.0 * LFO::sineTolerance + 1.0e-15 * (std::abs (base2) + swing);
    const auto tolerance5 = swing * 2.0 * LFO::sineTolerance + 1.0e-15 * (std::abs (base5) + swing);
    int unsettled = 0;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto t2 = depth * (lfoRun.lfoNormal[(size_t) i] * samplesPerModulationUnit) + base2;
        const auto t5 = depth * (lfoRun.lfoQuadrature[(size_t) i] * samplesPerModulationUnit) + base5;
        run.line2Delays[(size_t) i] = (float) t2;
        run.line5Delays[(size_t) i] = (float) t5;
        unsettled |= (int) ((float) (t2 - tolerance2) != (float) (t2 + tolerance2))
                   | (int) ((float) (t5 - tolerance5) != (float) (t5 + tolerance5))
                   | (int) ! ((float) t2 >= 0.0f) | (int) ! ((float) t5 >= 0.0f);
    }

    if (unsettled != 0)
        settleModulationDelays (run, channel, numFrames);

    run.line2Delay = run.line2Delays[(size_t) numFrames - 1];
    run.line5Delay = run.line5Delays[(size_t) numFrames - 1];
}

void GardnerLargeRoom::settleModulationDelays (ChannelRun& run, int channel, int numFrames) noexcept
{
    const auto& lfoRun = *run.lfoRun;
    const auto depth = (double) parameters.modulationDepth;
    const auto waveform = lfos[(size_t) channel].getParameters().waveform;
    const auto base2 = run.baseDelays[line (2)], base5 = run.baseDelays[line (5)];
    auto last2 = run.line2Delay, last5 = run.line5Delay;

    for (size_t i = 0; i < (size_t) numFrames; ++i)
    {
        const auto phase = lfoRun.lfoPhases[i];
        const auto t2 = (float) (depth * (LFO::waveformValue (waveform, phase) * samplesPerModulationUnit) + base2);
        const auto t5 = (float) (depth * (LFO::waveformValue (waveform, LFO::quadraturePhaseOf (phase)) * samplesPerModulationUnit) + base5);

        if (t2 >= 0.0f)
            last2 = t2;
        if (t5 >= 0.0f)
            last5 = t5;

        run.line2Delays[i] = last2;
        run.line5Delays[i] = last5;
    }
}

GYREX_VECTOR_CLONES void GardnerLargeRoom::readLoopOutput (ChannelRun& run, int channel, int numFrames) noexcept
{
    // Tap 2 from line 7, which line 8 takes in; then the section B output
    // y11 = dB - 0.5 x8 and the section's inner input 0.5 y11.
    auto* tap2 = run.tap2.data();
    readLine (7, channel, tap2, numFrames, nullptr);
    plainDelay (8, channel, tap2, numFrames, delayed.data());

    auto* dB = run.sectionB.data();
    readLine (11, channel, dB, numFrames, nullptr);

    for (size_t i = 0; i < (size_t) numFrames; ++i)
    {
        run.loopOutput[i] = dB[i] - nestedOuterGain * delayed[i];
        dB[i] = nestedOuterGain * run.loopOutput[i];
    }
}

template <int numChannels>
void GardnerLargeRoom::closeLoop (int start, int numFrames) noexcept
{
    // The damping low-pass is the one step that runs sample after sample;
    // the channels' loops run side by side.
    std::array<float, numChannels> feedback, state;
    const auto g = dampingFilter.getCoefficient();
    const auto loopGain = parameters.feedback;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        feedback[c] = feedbackSamples[c];
        state[c] = dampingFilter.stateOf (c);
    }

    for (size_t i = 0; i < (size_t) numFrames; ++i)
    {
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            auto& run = runs[c];
            run.signal[i] = run.samples[(size_t) start + i] + feedback[c];
            feedback[c] = OnePoleLowPass::step (state[c], run.loopOutput[i] * loopGain, g);
        }
    }

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        feedbackSamples[c] = feedback[c];
        dampingFilter.stateOf (c) = state[c];
    }
}

GYREX_VECTOR_CLONES void GardnerLargeRoom::readLine (int lineNumber, int channel, float* out, int numFrames, const float* delays) noexcept
{
    auto& delayLine = lines[line (lineNumber)];

    if (delays != nullptr)
    {
        delayLine.readSwept (channel, delays, out, numFrames);
    }
    else
    {
        delayLine.setDelay (runs[(size_t) channel].baseDelays[line (lineNumber)]);
        delayLine.read (channel, out, numFrames);
    }
}

// All-pass: the line is read before this sample's write.
GYREX_VECTOR_CLONES void GardnerLargeRoom::seriesAllPass (int lineNumber, int channel, float* signal, int numFrames, const float* delays) noexcept
{
    readLine (lineNumber, channel, delayed.data(), numFrames, delays);

    for (size_t i = 0; i < (size_t) numFrames; ++i)
    {
        const auto u = signal[i];
        const auto difference = delayed[i] - seriesGain * u;
        written[i] = u + (float) (seriesGain * difference);
        signal[i] = (float) difference;
    }

    lines[line (lineNumber)].write (channel, written.data(), numFrames);
}

GYREX_VECTOR_CLONES void GardnerLargeRoom::innerAllPass (int lineNumber, int channel, float* signal, int numFrames, const float* delays) noexcept
{
    readLine (lineNumber, channel, delayed.data(), numFrames, delays);

    for (size_t i = 0; i < (size_t) numFrames; ++i)
    {
        const auto u = signal[i];
        const auto difference = delayed[i] - nestedInnerGain * u;
        written[i] = u + nestedInnerGain * difference;
        signal[i] = difference;
    }

    lines[line (lineNumber)].write (channel, written.data(), numFrames);
}

// Plain delay: the line is written before it is read.
GYREX_VECTOR_CLONES void GardnerLargeRoom::plainDelay (int lineNumber, int channel, float* signal, int numFrames, float* out) noexcept
{
    lines[line (lineNumber)].write (channel, signal, numFrames);
    readLine (lineNumber, channel, out != nullptr ? out : signal, numFrames, nullptr);
}
