/*
 * A slow, per-frame model of the effect chain that tests compare the engine's output against.
 * prepare sets up JUCE delay lines, low-pass filters, a linear smoother and a Gardner large room
 * for one rate and channel count; process then runs one block: input gain and clipping, a frame
 * loop that advances the rotation phase and slice gate and sends every channel through
 * channelStages (pan crossfeed, shape, echo and room, colour, width, bend, slice, filter), and
 * finally the dry/wet mix and output gain. The delay lines, filters and smoother carry state
 * across frames and blocks, so blocks must arrive in order; a change from stopped to playing
 * resets that state through startFromSilence. phase, pan, sliceCounter, gateClosed and bpm are
 * public so tests can read or seed them.
 */
#pragma once

#include "dsp/GardnerRooms.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <optional>

// The chain written out the plain way, straight from its description, with
// the framework's own delay lines, filters, smoother and decibel functions,
// every step per frame and per channel, nothing cached. Slow and allocating;
// the engine must give the same output to within float rounding.
class ReferenceChain
{
public:
    // rotateFixed and echoFixed are indices into the table in beats, 0 to 19; the sync fields act
    // as switches, on above 0.5.
    struct Settings
    {
        float rotateFixed = 18, rotateFree = 1200, rotateSync = 1, shape = 60, space = 70;
        float echoFixed = 10, echoFree = 200, echoSync = 1, gainColor = 100, gainMix = 0;
        float filterFreq = 800, filterMix = 0, widthPan = 0, widthMix = 0, bendRange = 50;
        float bendMix = 0, sliceTime = 50, sliceMix = 0, input = 0, mix = 100, output = 0;
    };

    Settings settings;

    // Must be called before process, with the channel count the buffers will carry; widthDelay
    // gets a fixed delay of 12 ms, for example 576 frames at 48 kHz, and the smoother ramps over 1
    // ms.
    void prepare (double hostRate, int blockSize, int channels)
    {
        numChannels = channels;
        sampleRate = (float) hostRate;
        const juce::dsp::ProcessSpec spec { hostRate, (juce::uint32) blockSize, (juce::uint32) channels };

        reverb.prepare (spec);
        reverb.setParameters ({ 20000.0f, 0.6f, 0.3f, 0.4f, 2.25f, 1.0f });

        echoDelay.prepare (spec);
        echoDelay.setMaximumDelayInSamples ((int) (sampleRate * 10.0f));

        for (auto& f : lowPass)
            f.reset();

        // The filters were just reset, so this computes their coefficients for the current
        // filterFreq.
        refreshFilters();

        widthDelay.prepare (spec);
        widthDelay.setMaximumDelayInSamples ((int) (sampleRate * 10.0f));
        widthDelay.setDelay (0.012f * sampleRate);

        bendDelay.prepare (spec);
        bendDelay.setMaximumDelayInSamples ((int) (sampleRate * 10.0f));

        smoother.reset ((double) sampleRate, 0.001);
        smoother.setTargetValue (0.0f);

        startFromSilence();
        // Cleared here so that the first playing block still counts as a start.
        wasPlaying = false;
    }

    // Everything as right after prepare: lines, filters, smoother, gate and room.
    void startFromSilence()
    {
        phase = 0.0;
        pan = 0.0;
        reverb.startFromSilence();
        echoDelay.reset();
        for (auto& f : lowPass)
            f.reset();
        widthDelay.reset();
        bendDelay.reset();
        // The bend line starts with no delay; channelStages moves it frame by frame afterwards.
        bendDelay.setDelay (0.0f);
        smoother.setCurrentAndTargetValue (0.0f);
        sliceCounter = 0;
        gateClosed = false;
    }

    // ppq: the host's musical position at the block's first frame, if it reports one.
    void process (juce::AudioBuffer<float>& buffer, bool playing, double hostTempo, std::optional<double> ppq = {})
    {
        const auto n = buffer.getNumSamples();
        const auto& p = settings;

        if (playing && ! wasPlaying)
            startFromSilence();

        // A synced rotation starts, and restarts after a jump of the position,
        // where playing from position 0 would have brought it.
        const bool jumped = ppq && expectedPpq && std::abs (*ppq - *expectedPpq) > hostTempo / 60.0 * 0.01;
        // For example, rotateFixed 18 gives a 4-beat period, so a ppq of 6 gives 1.5 cycles and a
        // starting phase of 0.5.
        if (playing && ppq && (! wasPlaying || jumped) && p.rotateSync > 0.5f)
        {
            const auto cycles = *ppq / (double) beats ((int) p.rotateFixed);
            phase = cycles - std::floor (cycles);
        }

        wasPlaying = playing;
        expectedPpq.reset();
        if (playing && ppq)
            expectedPpq = *ppq + n * hostTempo / 60.0 / sampleRate;

        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < n; ++s)
                buffer.setSample (c, s, clip (buffer.getSample (c, s) * dB (p.input)));

        juce::AudioBuffer<float> wet;
        wet.makeCopyOf (buffer);
        juce::AudioBuffer<float> room;
        room.makeCopyOf (wet);
        juce::MidiBuffer midi;
        if (playing)
            reverb.processBlock (room, midi);

        const auto tempo = (float) hostTempo;
        // The stored bpm changes only when the tempo differs at a resolution of 0.01 bpm, so
        // 120.004 and 120 both give 12000 and leave it alone.
        const auto hundredths = (int) (100.0f * tempo);
        const auto secondsPerBeat = 60.0f / tempo;

        for (int s = 0; s < n; ++s)
        {
            if (! playing)
            {
                phase = 0.0;
                sliceCounter = 0;
                gateClosed = false;
                // While stopped, wet stays a copy of the gained dry signal, so the output is only
                // the gains, the mix and the clipping.
                continue;
            }

            if ((int) (100.0f * bpm) != hundredths)
                bpm = tempo;

            // Even channels add into the left sum, odd ones into the right, and all of them into
            // the mid sum; with one channel counts[1] stays zero and R falls back to L.
            float sums[3] = {};
            int counts[3] = {};
            for (int c = 0; c < numChannels; ++c)
            {
                sums[c % 2] += wet.getSample (c, s);
                ++counts[c % 2];
                sums[2] += wet.getSample (c, s);
                ++counts[2];
            }
            const auto L = clip (sums[0] / (float) counts[0]);
            const auto R = counts[1] > 0 ? clip (sums[1] / (float) counts[1]) : L;
            const auto M = clip (sums[2] / (float) counts[2]);

            const auto period = p.rotateSync > 0.5f
                                    ? (double) (beats ((int) p.rotateFixed) * secondsPerBeat) * (double) sampleRate
                                    : (double) sampleRate * ((double) p.rotateFree / 1000.0);
            // The phase steps before it is used, so the first playing frame sees 1 / period rather
            // than zero.
            phase += 1.0 / period;
            while (phase >= 1.0)
                phase -= 1.0;
            // asin of sin folds the shifted phase into a triangle wave, so pan rises and falls
            // linearly rather than sinusoidally.
            pan = std::asin (std::sin ((phase + 0.5) * 6.2831854820251465)) * 0.6366197466850281;

            // Recomputed on every frame, so a filterFreq changed between blocks applies from the
            // next frame.
            refreshFilters();

            // With sliceTime 50 at 48 kHz the threshold is 2400, so the gate flips once the
            // counter reaches 2401 and holds each state for 2401 frames.
            if (sliceCounter > (int) (p.sliceTime / 1000.0f * sampleRate))
            {
                sliceCounter = 0;
                gateClosed = ! gateClosed;
            }

            for (int c = 0; c < numChannels; ++c)
                widthDelay.pushSample (c, M);

            for (int c = 0; c < numChannels; ++c)
                wet.setSample (c, s, channelStages (c, L, R, room.getSample (c, s)));

            ++sliceCounter;
        }

        // mix runs from 0 to 100, so mix 50 weights dry and wet equally.
        const auto m = p.mix / 100.0f;
        for (int c = 0; c < numChannels; ++c)
            for (int s = 0; s < n; ++s)
            {
                const auto x = (1.0f - m) * buffer.getSample (c, s) + m * wet.getSample (c, s);
                buffer.setSample (c, s, clip (x * dB (p.output)));
            }
    }

    double phase = 0.0, pan = 0.0;
    int sliceCounter = 0;
    bool gateClosed = false;
    float bpm = 120.0f;

private:
    bool wasPlaying = false;
    std::optional<double> expectedPpq;

    // Limits to ±1, then applies 1.5c − 0.5c³, which meets ±1 with zero slope; 0.5 becomes 0.6875.
    static float clip (float x)
    {
        const auto c = (double) juce::jlimit (-1.0f, 1.0f, x);
        return juce::jlimit (-1.0f, 1.0f, (float) (c * 1.5 + ((c * -0.5) * c) * c));
    }

    static float dB (float decibels) { return juce::Decibels::decibelsToGain (decibels); }
    static double dBD (double decibels) { return juce::Decibels::decibelsToGain (decibels); }

    // index must lie from 0 to 19; the table gives lengths in beats, so index 18 is 4 beats and 19
    // is 8.
    static float beats (int index)
    {
        static const float lengths[] = { 1.0f / 24, 1.0f / 16, 3.0f / 32, 1.0f / 12, 1.0f / 8, 3.0f / 16, 1.0f / 6,
                                         1.0f / 4, 3.0f / 8, 1.0f / 3, 1.0f / 2, 3.0f / 4, 2.0f / 3, 1, 1.5f,
                                         4.0f / 3, 2, 3, 4, 8 };
        return lengths[index];
    }

    // True within a quarter cycle of phase 0, that is for phases up to 0.25 or from 0.75.
    bool front() const { return phase <= 0.25 || phase >= 0.75; }

    float weight (float m) const
    {
        // A setting of zero or above acts only while the rotation is at the back, and a negative
        // one only while it is at the front; its weight is 1 at pan 0 and falls to 0 at full pan.
        const bool acts = (m >= 0.0f && ! front()) || (m < 0.0f && front());
        return acts ? (float) (1.0 - std::abs (pan)) : 0.0f;
    }

    // For example, m = 50 at the back with pan 0 gives clip (0.5), so the stage blends by 0.6875.
    float amount (float m) const { return clip (std::abs (m) / 100.0f * weight (m)); }

    static float tanhPade (float x)
    {
        const auto x2 = x * x;
        return x * (((x2 + 378) * x2 + 17325) * x2 + 135135) / (((28 * x2 + 3150) * x2 + 62370) * x2 + 135135);
    }

    void refreshFilters()
    {
        for (auto& f : lowPass)
            *f.coefficients = *juce::dsp::IIR::Coefficients<float>::makeLowPass ((double) sampleRate, settings.filterFreq, 0.7f);
    }

    float channelStages (int c, float L, float R, float roomSample)
    {
        const auto& p = settings;
        const bool odd = c % 2 == 1;

        // Pan crossfeed.
        double y;
        // At pan 0.25 the even channel gets 0.75 L and the odd channel 0.25 L + R; both then drop
        // by 12 dB.
        if (pan >= 0.0)
            y = odd ? pan * L + R : (1.0 - pan) * L;
        else
            y = odd ? (1.0 - std::abs (pan)) * R : std::abs (pan) * R + L;
        const auto P = (float) y * dB (-12.0f);

        // Shape.
        const auto D = -12.0f * (std::abs (p.shape) / 100.0f);
        const auto a = std::abs (pan);
        const bool formulaA = (p.shape >= 0.0f && front()) || (p.shape < 0.0f && ! front());
        const auto shaped = formulaA ? (double) P * dBD ((double) D * a)
                                     : (double) (P * dB (D)) * dBD ((double) D * (1.0 - a));
        const auto S = clip ((float) shaped);

        // Echo and space.
        const auto k = p.space / -100.0f + 1.0f;
        const auto echoTime = p.echoSync > 0.5f ? (60.0f / bpm) * beats ((int) (unsigned int) p.echoFixed)
                                                : p.echoFree / 1000.0f;
        // The echo time is capped at the line's maximum of 10 s.
        echoDelay.setDelay (juce::jmin (echoTime * sampleRate, (float) echoDelay.getMaximumDelayInSamples()));
        // The echo is read before the new sample goes in, and S plus the read value is written
        // back scaled down by at least 6 dB.
        const auto r = echoDelay.popSample (c);
        const auto v = r + S;
        echoDelay.pushSample (c, dB (k * -24.0f - 6.0f) * v);
        const auto E = (v * dB (-12.0f)) * dB (k * -24.0f);
        const auto Rv = (roomSample * dB (-6.0f)) * dB (k * -18.0f);
        const auto T = clip ((S + E) + Rv);

        // Colour.
        const auto gd = dB (p.gainColor / 100.0f * 12.0f);
        const auto K = tanhPade (T + amount (p.gainMix) * tanhPade (gd * T));

        // Width.
        auto h = widthDelay.popSample (c);
        // The odd channel gets the inverted copy, so the width signal has opposite signs on the
        // two sides.
        if (odd)
            h = -h;
        h = h * dB (-3.0f);
        if ((p.widthPan > 0.0f && ! odd) || (p.widthPan <= 0.0f && odd))
            h = h * (std::abs (p.widthPan) / -100.0f + 1.0f);
        const auto W = amount (p.widthMix) * h + K;

        // Bend.
        bendDelay.pushSample (c, W);
        const auto bd = bendDelay.popSample (c);
        const auto q = juce::jlimit (0.0f, 1.0f, (float) phase);
        // The delay is 0 at phase 0, half the maximum at phase 0.25 and 0.75, and the maximum at
        // phase 0.5; bendRange 50 at 48 kHz allows up to 2400 frames.
        const auto d = ((0.1f * sampleRate) * (p.bendRange / 100.0f)) * (0.5f * sinf ((q + q - 0.5f) * 3.1415927f) + 0.5f);
        bendDelay.setDelay (d);
        const auto b = std::abs (p.bendMix) / 100.0f;
        const auto B = (1.0f - b) * W + b * bd;

        // Slice.
        smoother.setTargetValue (gateClosed ? 0.0f : B);
        const auto sl = smoother.getNextValue();
        const auto as = amount (p.sliceMix);
        const auto Sl = (1.0f - as) * B + as * sl;

        // Filter.
        const auto f = lowPass[(size_t) (c % 2)].processSample (Sl);
        const auto af = amount (p.filterMix);
        return (1.0f - af) * Sl + af * f;
    }

    using Delay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    int numChannels = 2;
    float sampleRate = 44100.0f;
    GardnerLargeRoom reverb;
    Delay echoDelay, widthDelay, bendDelay;
    std::array<juce::dsp::IIR::Filter<float>, 2> lowPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;
};
