/*
 * Reports a steady-tempo 4/4 position to the plug-in, counted from a start beat plus the frames
 * played; advance adds frames only while playing, and toggle starts or stops it.
 */
#include "SimulatedTransport.h"

namespace
{
    constexpr int beatsPerBar = 4;
}

SimulatedTransport::SimulatedTransport (double bpmToReport, double rate, double startInBeats, bool startPlaying)
    : bpm (bpmToReport), sampleRate (rate), startBeats (startInBeats), playing (startPlaying)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedTransport::getPosition() const
{
    const auto startSeconds = startBeats * 60.0 / bpm;
    // Each frame adds bpm/60/sampleRate beats: at 120 bpm and 48 kHz, 48000 frames add 2 beats.
    const auto beats = startBeats + (double) framesPlayed * bpm / 60.0 / sampleRate;

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    // Only the start is rounded to whole samples; frames are then added exactly.
    info.setTimeInSamples ((juce::int64) std::llround (startSeconds * sampleRate) + framesPlayed);
    info.setTimeInSeconds (startSeconds + (double) framesPlayed / sampleRate);
    info.setPpqPosition (beats);
    // Floors to a multiple of four beats: beat 9.5 gives a bar start of 8.
    info.setPpqPositionOfLastBarStart (std::floor (beats / beatsPerBar) * beatsPerBar);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    return info;
}

void SimulatedTransport::advance (int samples)
{
    framesPlayed += playing ? samples : 0;
}

void SimulatedTransport::toggle()
{
    playing = ! playing;
}
