#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A host transport for tests: playing or stopped, with or without a tempo, or
// with no position at all.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    bool hasPosition = true;
    bool playing = true;
    std::optional<double> bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
};
