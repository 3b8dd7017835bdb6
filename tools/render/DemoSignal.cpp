#include "DemoSignal.h"

#include <array>
#include <cmath>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    double noteFrequency (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    // A soft-edged tone: the first few harmonics of a sawtooth.
    double warmTone (double phase)
    {
        double sum = 0.0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            sum += std::sin (twoPi * phase * harmonic) / harmonic;
        return sum * 0.5;
    }
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double tempo, int bars)
{
    const auto secondsPerBeat = 60.0 / tempo;
    const auto length = (int) std::ceil (bars * 4 * secondsPerBeat * sampleRate);
    juce::AudioBuffer<float> demo (2, length);
    demo.clear();

    // A minor, F major, C major, G major; one chord and one bass root per bar.
    const std::array<std::array<int, 3>, 4> chords {{ { 57, 60, 64 }, { 53, 57, 60 }, { 52, 55, 60 }, { 55, 59, 62 } }};
    const std::array<int, 4> roots { 45, 41, 48, 43 };

    juce::Random random (20261213);

    for (int n = 0; n < length; ++n)
    {
        const auto t = n / sampleRate;
        const auto beat = t / secondsPerBeat;
        const auto bar = juce::jmin (bars - 1, (int) (beat / 4.0)) % 4;
        const auto sinceBeat = (beat - std::floor (beat)) * secondsPerBeat;
        const auto sinceEighth = (beat * 2.0 - std::floor (beat * 2.0)) * secondsPerBeat / 2.0;
        const bool offBeat = ((int) std::floor (beat * 2.0)) % 2 == 1;

        // Kick on every beat: a falling sine with a short decay.
        const auto kickPitch = 45.0 + 75.0 * std::exp (-sinceBeat * 30.0);
        const auto kick = std::sin (twoPi * kickPitch * sinceBeat) * std::exp (-sinceBeat * 9.0);

        // Hats on the off-beats: a short burst of bright noise.
        const auto hat = offBeat ? (random.nextFloat() * 2.0 - 1.0) * std::exp (-sinceEighth * 60.0) : 0.0;

        // Bass on eighths.
        const auto bass = warmTone (noteFrequency (roots[(size_t) bar]) * t) * std::exp (-sinceEighth * 6.0);

        // A chord that swells in each bar, slightly detuned between the sides.
        const auto sinceBar = std::fmod (beat, 4.0) * secondsPerBeat;
        const auto swell = (1.0 - std::exp (-sinceBar * 4.0)) * std::exp (-sinceBar * 0.5);
        double padLeft = 0.0, padRight = 0.0;
        for (const auto note : chords[(size_t) bar])
        {
            padLeft += warmTone (noteFrequency (note) * 0.998 * t);
            padRight += warmTone (noteFrequency (note) * 1.002 * t);
        }

        const auto common = 0.42 * kick + 0.10 * hat + 0.20 * bass;
        demo.setSample (0, n, (float) (common + 0.07 * swell * padLeft));
        demo.setSample (1, n, (float) (common + 0.07 * swell * padRight));
    }

    return demo;
}
