#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The transport a host would report to the plug-in: playing at a steady tempo
// in 4/4 from a start position, or stopped there. The play head moves only
// while playing; every block reports the full position, as a DAW does.
class SimulatedTransport : public juce::AudioPlayHead
{
public:
    SimulatedTransport (double bpm, double sampleRate, double startBeats, bool startPlaying);

    juce::Optional<PositionInfo> getPosition() const override;

    void advance (int samples);
    void toggle();

private:
    double bpm, sampleRate, startBeats;
    bool playing;
    juce::int64 framesPlayed = 0;
};
