#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few bars of a simple groove (kick, hats, bass and chords) to hear the
// effect without an input file. The same every time.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double tempo, int bars);
