// The Standalone app's own transport, which the processor reads as a host's play head.
#include "standalone/StandaloneTransport.h"

#include <cmath>

void StandaloneTransport::setPlaying (bool shouldPlay) noexcept
{
    playing.store (shouldPlay);
}

bool StandaloneTransport::isPlaying() const noexcept
{
    return playing.load();
}

void StandaloneTransport::setBpm (double newBpm) noexcept
{
    if (std::isfinite (newBpm))
        bpm.store (juce::jlimit (minimumBpm, maximumBpm, newBpm));
}

double StandaloneTransport::getBpm() const noexcept
{
    return bpm.load();
}

void StandaloneTransport::attachTo (juce::AudioProcessor& processor)
{
    if (processor.getPlayHead() == this)
        return;

    const juce::ScopedLock lock (processor.getCallbackLock());
    processor.setPlayHead (this);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneTransport::getPosition() const
{
    PositionInfo position;
    position.setIsPlaying (playing.load());
    position.setBpm (bpm.load());
    position.setTimeInSamples (samplesPlayed.load());
    return position;
}

void StandaloneTransport::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                            float* const* outputChannelData,
                                                            int numOutputChannels,
                                                            int numSamples,
                                                            const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds this callback's output to the processor's.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    // The audio thread is the only writer of the time: a stopped transport
    // returns to the start, so Play always begins at sample 0.
    if (playing.load())
        samplesPlayed.store (samplesPlayed.load() + numSamples);
    else
        samplesPlayed.store (0);
}
