// Tests of the Standalone app's transport as the processor's play head, driven by a sound card simulated block by block.
#include "JuceTestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "standalone/StandaloneTransport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    // A sound card that plays a block whenever the test asks for one.
    class BlockDevice final : public juce::AudioIODevice
    {
    public:
        BlockDevice() : AudioIODevice ("Blocks", "Blocks") {}

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
        int getDefaultBufferSize() override { return blockSize; }

        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            activeInputs = inputs;
            activeOutputs = outputs;
            opened = true;
            return {};
        }

        void close() override { opened = false; }
        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            callback = newCallback;
        }

        void stop() override
        {
            if (auto* stopped = std::exchange (callback, nullptr))
                stopped->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return blockSize; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        void play (int numBlocks)
        {
            for (int i = 0; i < numBlocks; ++i)
            {
                input.clear();
                callback->audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2,
                                                            output.getArrayOfWritePointers(), 2,
                                                            blockSize, {});
            }
        }

    private:
        juce::AudioBuffer<float> input { 2, blockSize }, output { 2, blockSize };
        juce::BigInteger activeInputs, activeOutputs;
        juce::AudioIODeviceCallback* callback = nullptr;
        bool opened = false;
    };

    class BlockDeviceType final : public juce::AudioIODeviceType
    {
    public:
        BlockDeviceType() : AudioIODeviceType ("Blocks") {}

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override { return { "Blocks" }; }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return false; }
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new BlockDevice(); }
    };

    // The Standalone app's audio path: JUCE's AudioProcessorPlayer is the
    // device manager's first callback and runs the processor; the transport
    // is added after it and handed to the processor as its play head.
    struct StandaloneAudio
    {
        StandaloneAudio()
        {
            deviceManager.addAudioDeviceType (std::make_unique<BlockDeviceType>());
            const auto error = deviceManager.initialise (2, 2, nullptr, false);
            EXPECT_TRUE (error.isEmpty()) << error;

            deviceManager.addAudioCallback (&player);
            player.setProcessor (&processor);

            deviceManager.addAudioCallback (&transport);
            transport.attachTo (processor);
        }

        ~StandaloneAudio()
        {
            player.setProcessor (nullptr);
            deviceManager.removeAudioCallback (&transport);
            deviceManager.removeAudioCallback (&player);
            processor.setPlayHead (nullptr);
        }

        void play (int numBlocks)
        {
            dynamic_cast<BlockDevice&> (*deviceManager.getCurrentAudioDevice()).play (numBlocks);
        }

        juce::AudioPlayHead::PositionInfo position() const
        {
            EXPECT_EQ (processor.getPlayHead(), &transport);
            return *processor.getPlayHead()->getPosition();
        }

        ZRGyrex3VEvarUvovudAudioProcessor processor;
        StandaloneTransport transport;
        juce::AudioProcessorPlayer player;
        juce::AudioDeviceManager deviceManager;
    };
}

TEST (StandaloneTransport, PlaysAtItsTempoThroughTheProcessorsPlayHead)
{
    StandaloneAudio audio;
    audio.transport.setBpm (120.0);
    audio.transport.setPlaying (true);

    audio.play (10);

    // JUCE's player leaves a play head that is already set in place.
    const auto position = audio.position();
    EXPECT_TRUE (position.getIsPlaying());
    EXPECT_EQ (position.getBpm(), 120.0);
    EXPECT_EQ (position.getTimeInSamples(), 10 * blockSize);

    // The default rotation is synced to "1 BAR": four beats of half a second
    // at 48 kHz are 96000 frames, and 10 blocks of 480 are 4800 of them.
    EXPECT_EQ (audio.processor.getEngine().tempo(), 120.0f);
    EXPECT_NEAR (audio.processor.getEngine().rotationPhase(), 4800.0 / 96000.0, 1.0e-9);
}

TEST (StandaloneTransport, StopStopsTheChainAndPlayStartsItFromTheTop)
{
    StandaloneAudio audio;
    audio.transport.setPlaying (true);
    audio.play (10);

    audio.transport.setPlaying (false);
    audio.play (1);

    EXPECT_FALSE (audio.position().getIsPlaying());
    EXPECT_EQ (audio.position().getTimeInSamples(), 0);
    EXPECT_EQ (audio.processor.getEngine().rotationPhase(), 0.0);

    audio.transport.setPlaying (true);
    audio.play (1);

    EXPECT_TRUE (audio.position().getIsPlaying());
    EXPECT_EQ (audio.position().getTimeInSamples(), blockSize);
    EXPECT_NEAR (audio.processor.getEngine().rotationPhase(), 480.0 / 96000.0, 1.0e-9);
}

TEST (StandaloneTransport, TheTempoSetsTheSyncedRotationPeriod)
{
    StandaloneAudio audio;
    audio.transport.setPlaying (true);
    audio.transport.setBpm (60.0);

    audio.play (10);

    // Four beats of one second at 48 kHz: 192000 frames, 4800 of them played.
    EXPECT_EQ (audio.position().getBpm(), 60.0);
    EXPECT_EQ (audio.processor.getEngine().tempo(), 60.0f);
    EXPECT_NEAR (audio.processor.getEngine().rotationPhase(), 4800.0 / 192000.0, 1.0e-9);

    // 150 bpm: four beats of 0.4 s are 76800 frames (up to the rounding of 0.4 to float).
    audio.transport.setBpm (150.0);
    audio.play (1);

    EXPECT_NEAR (audio.processor.getEngine().rotationPhase(), 4800.0 / 192000.0 + 480.0 / 76800.0, 1.0e-9);
}

TEST (StandaloneTransport, AnAttachedProcessorKeepsItsPlayHeadWhenAttachedAgain)
{
    StandaloneAudio audio;
    audio.transport.setPlaying (true);
    audio.play (1);

    audio.transport.attachTo (audio.processor);
    audio.play (1);

    EXPECT_EQ (audio.position().getTimeInSamples(), 2 * blockSize);
}

TEST (StandaloneTransport, StartsStoppedAt120AndHoldsItsTempoInRange)
{
    StandaloneTransport transport;
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (transport.getBpm(), 120.0);

    transport.setBpm (5.0);
    EXPECT_EQ (transport.getBpm(), 20.0);

    transport.setBpm (1000.0);
    EXPECT_EQ (transport.getBpm(), 300.0);

    transport.setBpm (97.25);
    transport.setBpm (std::numeric_limits<double>::quiet_NaN());
    transport.setBpm (std::numeric_limits<double>::infinity());
    EXPECT_EQ (transport.getBpm(), 97.25);
}

TEST (StandaloneTransport, ClearsTheOutputItIsGiven)
{
    StandaloneTransport transport;
    juce::AudioBuffer<float> output (2, 64);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (output.getWritePointer (channel), 0.5f, 64);

    transport.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 64, {});

    EXPECT_EQ (output.getMagnitude (0, 64), 0.0f);
}
