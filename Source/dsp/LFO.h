// The oscillator that swings the room's lines: its records, interface and sine implementation.
#pragma once

#include <cstdint>

// 0 triangle, 1 sine, 2 sawtooth; any other value gives silence.
using OscillatorWaveform = std::int32_t;

struct OscillatorParameters
{
    OscillatorWaveform waveform = 0;
    double frequency = 0.0;
};

struct OscillatorOutput
{
    double normal = 0.0;
    double inverted = 0.0;
    double quadrature = 0.0;
    double quadratureInverted = 0.0;
};

class IAudioSignalGenerator
{
public:
    virtual ~IAudioSignalGenerator() = default;
    virtual bool reset (double sampleRate) = 0;
    virtual OscillatorOutput renderAudioOutput() = 0;
};

// Phase-accumulator oscillator giving, per call, the waveform at the current
// phase and a quarter cycle later.
class LFO final : public IAudioSignalGenerator
{
public:
    bool reset (double newSampleRate) override;
    OscillatorOutput renderAudioOutput() override;

    // What the next numSamples calls of renderAudioOutput would give, with the
    // phase each was taken at, advancing the oscillator as those calls would.
    // The sine is not evaluated twice per sample: a sine/cosine pair is
    // taken with std::sin and std::cos at an anchor (the start, every phase
    // wrap and every anchorInterval samples) and rotated on by the phase
    // step, so it stays within sineTolerance of renderAudioOutput's. The
    // phases and the other waveforms come out exactly.
    void renderBlock (double* phases, double* normal, double* quadrature, int numSamples);

    static constexpr int anchorInterval = 256;

    // True if this oscillator gives the same outputs as the other from now on.
    bool runsInStepWith (const LFO& other) const noexcept;
    static constexpr double sineTolerance = 1.0e-12;

    const OscillatorParameters& getParameters() const noexcept { return parameters; }
    void setParameters (const OscillatorParameters& newParameters);

    double getPhase() const noexcept { return phase; }
    double getQuadraturePhase() const noexcept { return quadraturePhase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }

    // The waveform's value at a phase in [0, 1).
    static double waveformValue (OscillatorWaveform waveform, double phaseInCycles);

    // The phase a quarter cycle on, wrapped into [0, 1).
    static double quadraturePhaseOf (double phaseInCycles) noexcept;

private:
    // Brings the phase back within a cycle of [0, 1); true if it wrapped.
    bool wrapPhase() noexcept;

    // The sine outputs of a stretch without a wrap, from its phases.
    void rotateFromAnchor (const double* phases, double* normal, double* quadrature, int numSamples) const noexcept;

    // The rotations by one and by four phase steps, kept with the step.
    void updateRotations() noexcept;

    struct Rotation
    {
        double cosine = 1.0, sine = 0.0;
    };

    OscillatorParameters parameters;
    double sampleRate = 0.0;
    double phase = 0.0;
    double phaseIncrement = 0.0;
    double quadraturePhase = 0.0;
    Rotation stepRotation, fourStepRotation;
};
