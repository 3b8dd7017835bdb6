#include "LFO.h"

#include <cmath>

namespace
{
    // The sine is taken of a phase scaled by single-precision pi, widened.
    constexpr double floatPi = static_cast<double> (3.14159265358979323846f);

    enum : OscillatorWaveform { triangle = 0, sine = 1, sawtooth = 2 };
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

OscillatorOutput LFO::renderAudioOutput()
{
    // One cycle at most, so a negative frequency stays within a cycle of [0, 1).
    if (phaseIncrement > 0.0 && phase >= 1.0)
        phase -= 1.0;
    else if (phaseIncrement < 0.0 && phase <= 0.0)
        phase += 1.0;

    quadraturePhase = phase + 0.25;
    if (quadraturePhase >= 1.0)
        quadraturePhase -= 1.0;

    OscillatorOutput output;
    output.normal = waveformValue (parameters.waveform, phase);
    output.quadrature = waveformValue (parameters.waveform, quadraturePhase);
    output.inverted = -output.normal;
    output.quadratureInverted = -output.quadrature;

    phase += phaseIncrement;
    return output;
}
