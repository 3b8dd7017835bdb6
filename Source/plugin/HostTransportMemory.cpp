// The host's transport read block by block for the chain, remembered through blocks whose play head reports nothing.
#include "plugin/HostTransportMemory.h"

double HostTransportMemory::beatsIn (double samples, const std::optional<double>& bpm) const noexcept
{
    return sampleRate > 0.0 ? samples * effectiveTempo (bpm) / (60.0 * sampleRate) : 0.0;
}

HostTransport HostTransportMemory::read (juce::AudioPlayHead* playHead) noexcept
{
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    if (! position.hasValue())
        return last.value_or (HostTransport {});

    HostTransport transport;
    transport.playing = position->getIsPlaying();

    if (const auto bpm = position->getBpm())
        transport.bpm = *bpm;

    const auto samples = position->getTimeInSamples();

    if (const auto ppq = position->getPpqPosition())
        transport.ppqPosition = *ppq;
    else if (samples.hasValue())
    {
        // Steady playback carries the position on, so that a change of tempo
        // does not move it; anything else takes it from the time.
        const bool steady = transport.playing && last.has_value() && last->playing && last->ppqPosition.has_value()
                            && expectedTimeInSamples == std::optional<juce::int64> (*samples);
        transport.ppqPosition = steady ? *last->ppqPosition : beatsIn ((double) *samples, transport.bpm);
    }

    expectedTimeInSamples = samples.hasValue() ? std::optional<juce::int64> (*samples) : std::nullopt;
    last = transport;
    return transport;
}

void HostTransportMemory::advance (int numSamples) noexcept
{
    if (! last.has_value() || ! last->playing)
        return;

    if (last->ppqPosition.has_value())
        *last->ppqPosition += beatsIn (numSamples, last->bpm);

    if (expectedTimeInSamples.has_value())
        *expectedTimeInSamples += numSamples;
}
