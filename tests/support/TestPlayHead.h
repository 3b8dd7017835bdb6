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
    std::optional<double> ppq;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        if (bpm.has_value())
            info.setBpm (*bpm);
        if (ppq.has_value())
            info.setPpqPosition (*ppq);
        return info;
    }
};
