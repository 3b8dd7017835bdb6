// The room's oscillator: its waveforms, its phase and its block rendering.
#include "dsp/LFO.h"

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
    phase = 0.0;
    quadraturePhase = 0.25;
    return true;
}

void LFO::setParameters (const OscillatorParameters& newParameters)
{
    // != is also true when either frequency is NaN.
    if (newParameters.frequency != parameters.frequency)
        phaseIncrement = newParameters.frequency / sampleRate;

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

    const auto step = 2.0 * phaseIncrement * floatPi;
    const auto cosStep = std::cos (step), sinStep = std::sin (step);

    for (int start = 0; start < numSamples; start += anchorInterval)
    {
        const auto end = std::min (numSamples, start + anchorInterval);
        double s = 0.0, c = 0.0;
        bool anchored = false;

        for (int n = start; n < end; ++n)
        {
            if (wrapPhase() || ! anchored)
            {
                const auto angle = 2.0 * phase * floatPi - floatPi;
                s = std::sin (angle);
                c = std::cos (angle);
                anchored = true;
            }

            quadraturePhase = quadraturePhaseOf (phase);
            const bool quadratureWrapped = quadraturePhase < phase;
            phases[n] = phase;
            normal[n] = -s;
            quadrature[n] = quadratureWrapped ? -(s * cosQuarterWrapped + c * sinQuarterWrapped)
                                              : -(s * cosQuarter + c * sinQuarter);
            phase += phaseIncrement;

            const auto rotated = s * cosStep + c * sinStep;
            c = c * cosStep - s * sinStep;
            s = rotated;
        }
    }
}

bool LFO::runsInStepWith (const LFO& other) const noexcept
{
    return parameters.waveform == other.parameters.waveform && parameters.frequency == other.parameters.frequency
        && sampleRate == other.sampleRate && phase == other.phase && phaseIncrement == other.phaseIncrement;
}
