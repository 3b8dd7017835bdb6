// The host's transport read block by block for the chain, remembered through blocks whose play head reports nothing.
#pragma once

#include "dsp/Gyrex3VEvarUvovud.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// The host's transport as the chain needs it, block by block. A block whose
// play head reports nothing continues the last transport reported, as the
// LV2 time extension lets a host send the position only when it changes
// other than by normal playback; a host that never reports one reads as
// stopped. A host that gives the time in samples but no musical position has
// one worked out from the time and the tempo, and carried on from there.
class HostTransportMemory
{
public:
    explicit HostTransportMemory (double rate = 0.0) : sampleRate (rate) {}

    HostTransport read (juce::AudioPlayHead* playHead) noexcept;

    // Moves the position on by a block that has been processed.
    void advance (int numSamples) noexcept;

private:
    double beatsIn (double samples, const std::optional<double>& bpm) const noexcept;

    double sampleRate;
    std::optional<HostTransport> last;
    std::optional<juce::int64> expectedTimeInSamples;
};
