// The Standalone app's own transport, which the processor reads as a host's play head.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The transport the Standalone app gives the processor in place of a host's:
// Play/Stop and a tempo, set on the message thread and read lock-free by the
// audio thread through the ordinary play-head interface.
//
// It is also a device callback that counts the samples played. Registered
// with the device manager after the callback that runs the processor, it
// advances the time once each block has been processed, so the position a
// block reads is where that block starts.
class StandaloneTransport final : public juce::AudioPlayHead,
                                  public juce::AudioIODeviceCallback
{
public:
    static constexpr double minimumBpm = 20.0;
    static constexpr double maximumBpm = 300.0;
    static constexpr double defaultBpm = 120.0;

    void setPlaying (bool shouldPlay) noexcept;
    bool isPlaying() const noexcept;

    // Held inside minimumBpm … maximumBpm; a tempo that is not finite is ignored.
    void setBpm (double newBpm) noexcept;
    double getBpm() const noexcept;

    // Makes this the processor's play head. Taken under the processor's
    // callback lock: JUCE's AudioProcessorPlayer lends the processor a play
    // head of its own for the length of each block whenever none is set, and
    // must not be in the middle of one when ours goes in.
    void attachTo (juce::AudioProcessor&);

    // Playing flag, tempo and samples since Play. Audio thread.
    juce::Optional<PositionInfo> getPosition() const override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { defaultBpm };
    std::atomic<juce::int64> samplesPlayed { 0 };

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<juce::int64>::is_always_lock_free);
};
