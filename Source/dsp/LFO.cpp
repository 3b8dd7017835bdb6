// The room's oscillator: its waveforms, its phase and its block rendering.
#include "dsp/LFO.h"
#include "dsp/VectorisedLoops.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The sine is taken of a phase scaled by single-precision pi, widened.
    constexpr double floatPi = static_cast<double> (3.14159265358979323846f);

    enum : OscillatorWaveform { triangle = 0, sine = 1, sawtooth = 2 };

    // The sine at phase p is -sin (a) for the angle a = 2 p pi - pi. A quarter
    // cycle on, the angle is a + pi / 2, or a - 3 pi / 2 where the quadrature
    // phase wrapped, and sin (a + b) = sin (a) cos (b) + cos (a) sin (b).
    const double cosQuarter = std::cos (0.5 * floatPi), sinQuarter = std::sin (0.5 * floatPi);
    const double cosQuarterWrapped = std::cos (-1.5 * floatPi), sinQuarterWrapped = std::sin (-1.5 * floatPi);
}

double LFO::waveformValue (OscillatorWaveform waveform, double phaseInCycles)
{
    switch (waveform)
    {
        case triangle: return 2.0 * std::abs (2.0 * phaseInCycles - 1.0) - 1.0;
        case sine:     return -std::sin (2.0 * phaseInCycles * floatPi - floatPi);
        case sawtooth: return 2.0 * phaseInCycles - 1.0;
        default:       return 0.0;
    }
}

bool LFO::reset (double newSampleRate)
{
    sampleRate = newSampleRate;
    phaseIncrement = parameters.frequency / sampleRate;
    updateRotations();
    phase = 0.0;
    quadraturePhase = 0.25;
    return true;
}

void LFO::setParameters (const OscillatorParameters& newParameters)
{
    // != is also true when either frequency is NaN.
    if (newParameters.frequency != parameters.frequency)
    {
        phaseIncrement = newParameters.frequency / sampleRate;
        updateRotations();
    }

    parameters = newParameters;
}

double LFO::quadraturePhaseOf (double phaseInCycles) noexcept
{
    const auto shifted = phaseInCycles + 0.25;
    return shifted >= 1.0 ? shifted - 1.0 : shifted;
}

bool LFO::wrapPhase() noexcept
{
    // One cycle at most, so a negative frequency stays within a cycle of [0, 1).
    if (phaseIncrement > 0.0 && phase >= 1.0)
        phase -= 1.0;
    else if (phaseIncrement < 0.0 && phase <= 0.0)
        phase += 1.0;
    else
        return false;

    return true;
}

OscillatorOutput LFO::renderAudioOutput()
{
    wrapPhase();
    quadraturePhase = quadraturePhaseOf (phase);

    OscillatorOutput output;
    output.normal = waveformValue (parameters.waveform, phase);
    output.quadrature = waveformValue (parameters.waveform, quadraturePhase);
    output.inverted = -output.normal;
    output.quadratureInverted = -output.quadrature;

    phase += phaseIncrement;
    return output;
}

void LFO::renderBlock (double* phases, double* normal, double* quadrature, int numSamples)
{
    // The rotation needs a sine, a step well below a cycle and a phase near [0, 1).
    const bool rotates = parameters.waveform == sine && std::abs (phaseIncrement) < 0.25 && std::abs (phase) < 2.0;

    if (! rotates)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            wrapPhase();
            quadraturePhase = quadraturePhaseOf (phase);
            phases[n] = phase;
            normal[n] = waveformValue (parameters.waveform, phase);
            quadrature[n] = waveformValue (parameters.waveform, quadraturePhase);
            phase += phaseIncrement;
        }

        return;
    }

    // Stretches of phases taken one after another, as renderAudioOutput takes
    // them, each from an anchor to a wrap or to anchorInterval samples on.
    for (int start = 0; start < numSamples;)
    {
        wrapPhase();
        auto end = start;

        do
        {
            phases[end++] = phase;
            phase += phaseIncrement;
        } while (end < numSamples && end - start < anchorInterval && ! wrapPhase());

        quadraturePhase = quadraturePhaseOf (phases[end - 1]);
        rotateFromAnchor (phases + start, normal + start, quadrature + start, end - start);
        start = end;
    }
}

GYREX_VECTOR_CLONES void LFO::rotateFromAnchor (const double* __restrict phases, double* __restrict normal,
                                                 double* __restrict quadrature, int numSamples) const noexcept
{
    // The sine and cosine of each sample's angle, from four interleaved
    // rotations: lane k gives samples k, k + 4, k + 8 ..., turning by four
    // phase steps at a time. The lanes run side by side, and each turns a
    // quarter as often as a single rotation would. The pairs are held in
    // normal and quadrature until the outputs are made from them.
    constexpr int lanes = 4;
    const auto angle = 2.0 * phases[0] * floatPi - floatPi;
    double s[lanes] { std::sin (angle) }, c[lanes] { std::cos (angle) };

    for (int k = 1; k < lanes; ++k)
    {
        s[k] = s[k - 1] * stepRotation.cosine + c[k - 1] * stepRotation.sine;
        c[k] = c[k - 1] * stepRotation.cosine - s[k - 1] * stepRotation.sine;
    }

    int n = 0;

    for (; n + lanes <= numSamples; n += lanes)
    {
        for (int k = 0; k < lanes; ++k)
        {
            normal[n + k] = s[k];
            quadrature[n + k] = c[k];
            const auto rotated = s[k] * fourStepRotation.cosine + c[k] * fourStepRotation.sine;
            c[k] = c[k] * fourStepRotation.cosine - s[k] * fourStepRotation.sine;
            s[k] = rotated;
        }
    }

    for (int k = 0; n + k < numSamples; ++k)
    {
        normal[n + k] = s[k];
        quadrature[n + k] = c[k];
    }

    // The outputs: the sine at phase p is -sin (a), and the quadrature is
    // taken a quarter cycle on, where that phase wrapped or not.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sine = normal[i], cosine = quadrature[i];
        const bool quadratureWrapped = phases[i] + 0.25 >= 1.0;
        normal[i] = -sine;
        quadrature[i] = -(sine * (quadratureWrapped ? cosQuarterWrapped : cosQuarter)
                          + cosine * (quadratureWrapped ? sinQuarterWrapped : sinQuarter));
    }
}

void LFO::updateRotations() noexcept
{
    const auto step = 2.0 * phaseIncrement * floatPi;
    stepRotation = { std::cos (step), std::sin (step) };
    fourStepRotation = { std::cos (4.0 * step), std::sin (4.0 * step) };
}

bool LFO::runsInStepWith (const LFO& other) const noexcept
{
    return parameters.waveform == other.parameters.waveform && parameters.frequency == other.parameters.frequency
        && sampleRate == other.sampleRate && phase == other.phase && phaseIncrement == other.phaseIncrement;
}
