#include "AllocationCounter.h"
#include "JuceTestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "TestPlayHead.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout layout (Set input, Set output)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (input);
        l.outputBuses.add (output);
        return l;
    }

    // Moves every parameter to its minimum behind the processor's back, so
    // that only a copy of all values brings the engine up to date.
    void changeEveryValueQuietly (ZRGyrex3VEvarUvovudAudioProcessor& processor)
    {
        for (const auto& info : parameterTable)
            processor.valueTreeState.getRawParameterValue (info.id)->store (info.minimum);
    }

    void expectEngineHoldsCurrentValues (ZRGyrex3VEvarUvovudAudioProcessor& processor)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& id = parameterTable[(size_t) i].id;
            EXPECT_EQ (processor.getEngine().get ((EngineSetting) i),
                       processor.valueTreeState.getRawParameterValue (id)->load()) << id;
        }
    }

    void setPlain (ZRGyrex3VEvarUvovudAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
}

TEST (PluginProcessor, AnswersTheHostsQueries)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Gyrex 3V Evar Uvovud");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
}

TEST (PluginProcessor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    struct Case { Set input, output; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::canonicalChannelSet (3), Set::canonicalChannelSet (3), false },
        { Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    for (const auto& c : cases)
    {
        const auto l = layout (c.input, c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (l), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    EXPECT_TRUE (processor.setBusesLayout (layout (Set::mono(), Set::mono())));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_FALSE (processor.setBusesLayout (layout (Set::mono(), Set::stereo())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (PluginProcessor, MirrorsStartAtTheDefaults)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (processor.getEngine().get ((EngineSetting) i), parameterTable[(size_t) i].defaultValue);

    EXPECT_EQ (processor.getEngine().tempo(), 120.0f);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::rotateFixed), 18.0f);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::mix), 100.0f);
}

TEST (PluginProcessor, EveryChangeFromAnySourceRefreshesAllMirrors)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    // From the host (normalised value).
    changeEveryValueQuietly (processor);
    processor.getParameters()[3]->setValueNotifyingHost (0.25f);
    expectEngineHoldsCurrentValues (processor);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::shape), -50.0f);

    // From a gesture on another thread, as automation may arrive.
    changeEveryValueQuietly (processor);
    std::thread automation ([&] { setPlain (processor, outputID, -6.5f); });
    automation.join();
    expectEngineHoldsCurrentValues (processor);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::output), -6.5f);

    // From a state restore.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    setPlain (processor, spaceID, 12.0f);
    changeEveryValueQuietly (processor);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    expectEngineHoldsCurrentValues (processor);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::space), 70.0f);
}

TEST (PluginProcessor, PreparingAfterChangesWhileUnpreparedUsesCurrentValues)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    setPlain (processor, rotateFreeID, 333.0f);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::rotateFree), 333.0f);
    changeEveryValueQuietly (processor);

    processor.prepareToPlay (48000.0, 512);

    expectEngineHoldsCurrentValues (processor);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::rotateFree), 5.0f);
    EXPECT_EQ (processor.getEngine().get (EngineSetting::widthPan), -100.0f);
}

TEST (PluginProcessor, ANaNFromTheHostNeverReachesTheEngine)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    auto* shape = processor.valueTreeState.getParameter (shapeID);

    {
        // The framework asserts on the NaN it is handed; what matters here is what the engine sees.
        ScopedAssertionsExpected hostileInput;
        shape->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    }

    EXPECT_EQ (processor.getEngine().get (EngineSetting::shape), 60.0f);
}

TEST (ParameterListenerRegistration, ListensToAllParametersUntilDestroyed)
{
    struct CountingListener : juce::AudioProcessorValueTreeState::Listener
    {
        juce::StringArray changed;
        void parameterChanged (const juce::String& id, float) override { changed.add (id); }
    };

    ZRGyrex3VEvarUvovudAudioProcessor processor;
    CountingListener listener;

    auto changeEveryParameter = [&]
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
    };

    {
        ParameterListenerRegistration registration (processor.valueTreeState, listener);
        changeEveryParameter();
        ASSERT_EQ (listener.changed.size(), numParameters);

        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (listener.changed[i], parameterTable[(size_t) i].id);
    }

    listener.changed.clear();
    changeEveryParameter();
    EXPECT_TRUE (listener.changed.isEmpty());
}

namespace
{
    struct PreparedProcessor
    {
        explicit PreparedProcessor (int channels = 2, int blockSize = 512, double rate = 48000.0)
        {
            const auto set = channels == 1 ? Set::mono() : Set::stereo();
            processor.setBusesLayout (layout (set, set));
            processor.setPlayHead (&playHead);
            processor.prepareToPlay (rate, blockSize);
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        TestPlayHead playHead;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
    };

    void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (c, n, random.nextFloat() - 0.5f);
    }
}

TEST (PluginProcessorAudio, AllocatesNothingForAnyBlockTheHostSends)
{
    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    {
        // The counter sees both the C allocator and operator new.
        ScopedAllocationCounter probe;
        void* volatile memory = std::malloc (64);
        std::free (memory);
        auto* volatile object = new int (3);
        delete object;
        EXPECT_EQ (probe.count(), 2);
    }

    juce::Random random (5);

    for (const int channels : { 2, 1 })
    {
        PreparedProcessor host (channels, 512);
        host.processor.valueTreeState.getParameter (gainMixID)->setValueNotifyingHost (0.9f);

        for (const int blockSize : { 0, 1, 7, 64, 512, 4096, 8192 })
        {
            for (const bool playing : { true, false })
            {
                host.playHead.playing = playing;
                juce::AudioBuffer<float> buffer (channels, blockSize);
                fillNoise (buffer, random);

                ScopedAllocationCounter counter;
                host.process (buffer);
                EXPECT_EQ (counter.count(), 0) << channels << " channels, block " << blockSize;
            }
        }

        // A buffer with fewer channels than prepared.
        juce::AudioBuffer<float> narrow (1, 300);
        fillNoise (narrow, random);
        ScopedAllocationCounter counter;
        host.process (narrow);
        EXPECT_EQ (counter.count(), 0);
    }
}

TEST (PluginProcessorAudio, NonFiniteInputActsAsSilence)
{
    PreparedProcessor withBursts, withSilence;
    juce::Random random (9);
    const float bursts[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> a (2, 512);
        fillNoise (a, random);
        auto b = a;

        if (block >= 50 && block < 60)
            for (int n = 0; n < 512; n += 3)
            {
                a.setSample (n % 2, n, bursts[n % 3]);
                b.setSample (n % 2, n, 0.0f);
            }

        withBursts.process (a);
        withSilence.process (b);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 512)) << "block " << block;
    }
}

TEST (PluginProcessorAudio, UnusableTemposRunAt120)
{
    const std::optional<double> tempos[] = {
        std::nullopt, 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    };

    for (const auto& tempo : tempos)
    {
        PreparedProcessor host;
        host.playHead.bpm = tempo;
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        host.process (buffer);

        // "1 BAR" at 120 bpm and 48 kHz is 96000 frames.
        EXPECT_EQ (host.processor.getEngine().tempo(), 120.0f);
        EXPECT_NEAR (host.processor.getEngine().rotationPhase(), 512.0 / 96000.0, 1.0e-12);
    }
}

TEST (PluginProcessorAudio, NoPlayHeadOrNoPositionCountsAsStopped)
{
    PreparedProcessor host;
    juce::AudioBuffer<float> buffer (2, 256);

    host.playHead.hasPosition = false;
    buffer.clear();
    host.process (buffer);
    EXPECT_EQ (host.processor.getEngine().rotationPhase(), 0.0);

    host.processor.setPlayHead (nullptr);
    host.process (buffer);
    EXPECT_EQ (host.processor.getEngine().rotationPhase(), 0.0);

    host.processor.setPlayHead (&host.playHead);
    host.playHead.hasPosition = true;
    host.process (buffer);
    EXPECT_GT (host.processor.getEngine().rotationPhase(), 0.0);
}

// The position after some playing frames of "1 BAR" at 120 bpm and 48 kHz,
// 96000 frames a turn, worked out by hand: the phase is frames / 96000;
// across is the left-right position, 0 at phase 0, -1 at 0.25, 0 at 0.5,
// +1 at 0.75, in straight lines between; ahead is +-sqrt (1 - across^2), +
// in the front half (phase up to 0.25 and from 0.75); the shape's depth
// D = -12 dB x |shape| / 100 lowers the level by D x |across| in the half it
// spares (the front for shape >= 0) and by D x (2 - |across|) in the other;
// the distance is 1 - level / 48.
TEST (PluginProcessorAudio, OrbitPositionFollowsTheRotationAndTheShape)
{
    struct Case { int frames; float shape; float across, ahead; };
    const Case cases[] = {
        { 12000,   60.0f, -0.5375f,  0.9309773f },   // phase 1/8: across -1/2, ahead 0.8660254; -3.6 dB, x 1.075
        { 12000, -100.0f, -0.6875f,  1.1907849f },   // the front is the quiet half: -18 dB, x 1.375
        { 24000,   60.0f, -1.15f,    0.0f },         // hard left: -7.2 dB, x 1.15
        { 48000,   60.0f,  0.0f,    -1.3f },         // the middle of the rear: -14.4 dB, x 1.3
        { 60000,    0.0f,  0.5f,    -0.8660254f },   // phase 5/8 on the plain circle
        { 72000,  100.0f,  1.25f,    0.0f },         // hard right: -12 dB, x 1.25
        { 84000,  100.0f,  0.5625f,  0.9742786f },   // phase 7/8: across 1/2; -6 dB, x 1.125
    };

    for (const auto& c : cases)
    {
        PreparedProcessor host (2, 480);
        setPlain (host.processor, shapeID, c.shape);
        juce::AudioBuffer<float> buffer (2, 480);

        for (int played = 0; played < c.frames; played += 480)
        {
            buffer.clear();
            host.process (buffer);
        }

        const auto position = host.processor.orbitPosition();
        EXPECT_NEAR (position.across, c.across, 1.0e-5) << c.frames << " frames, shape " << c.shape;
        // At the sides a rounding of the left-right position by 1e-7 moves ahead by 4e-4.
        EXPECT_NEAR (position.ahead, c.ahead, 1.0e-3) << c.frames << " frames, shape " << c.shape;
    }
}

TEST (PluginProcessorAudio, OrbitPositionRestsInTheMiddleOfTheFrontWhileStopped)
{
    PreparedProcessor host (2, 480);
    juce::AudioBuffer<float> buffer (2, 480);

    // Before any block, then after playing and stopping: the front, at
    // distance 1 where the shape spares the front, 1.5 at shape -100 (-24 dB).
    const auto expectResting = [&host] (float distance)
    {
        const auto position = host.processor.orbitPosition();
        EXPECT_NEAR (position.across, 0.0f, 1.0e-6);
        EXPECT_NEAR (position.ahead, distance, 1.0e-6);
    };

    expectResting (1.0f);

    for (const auto shape : { 60.0f, -100.0f })
    {
        setPlain (host.processor, shapeID, shape);
        host.playHead.playing = true;

        for (int block = 0; block < 20; ++block)
            host.process (buffer);

        EXPECT_LT (host.processor.orbitPosition().across, -0.1f);

        host.playHead.playing = false;
        host.process (buffer);
        expectResting (shape > 0.0f ? 1.0f : 1.5f);
        host.process (buffer);
        expectResting (shape > 0.0f ? 1.0f : 1.5f);
    }
}

TEST (PluginProcessorAudio, ABlockWithoutAPositionContinuesTheLastOneReported)
{
    // One host reports its position every block; the other only once, as the
    // LV2 time extension allows. Both must hear the same.
    PreparedProcessor everyBlock (2, 256), once (2, 256);
    for (auto* host : { &everyBlock, &once })
    {
        host->playHead.bpm = 93.0;
        host->playHead.ppq = 6.5;
        setPlain (host->processor, spaceID, 100.0f);

        // Synced to 1.5 beats a turn, the rotation re-locks whenever the
        // position seems to jump: a wrong guess of the position would show.
        setPlain (host->processor, rotateFixedID, 14.0f);
    }

    juce::Random random (11);
    juce::AudioBuffer<float> a (2, 256), b (2, 256);

    for (int block = 0; block < 300; ++block)
    {
        fillNoise (a, random);
        b.makeCopyOf (a);
        everyBlock.playHead.ppq = 6.5 + block * 256 * 93.0 / 60.0 / 48000.0;
        once.playHead.hasPosition = block == 0;

        everyBlock.process (a);
        once.process (b);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 256)) << "block " << block;
    }

    // And a stop reported once holds until the host says otherwise.
    once.playHead.hasPosition = true;
    once.playHead.playing = false;
    once.process (b);
    once.playHead.hasPosition = false;
    once.process (b);
    EXPECT_EQ (once.processor.getEngine().rotationPhase(), 0.0);
}

namespace
{
    // Plays a second of full-scale noise and then silence until the tail the
    // processor reports is over, and a second beyond; returns the time after
    // the noise at which the output last reached -96 dB.
    double measuredTailSeconds (const std::function<void (ZRGyrex3VEvarUvovudAudioProcessor&)>& settings)
    {
        constexpr double rate = 48000.0;
        PreparedProcessor host (2, 512, rate);
        settings (host.processor);
        const auto reported = host.processor.getTailLengthSeconds();
        const auto total = (int) (rate * (1.0 + reported + 1.0));

        juce::Random random (5);
        juce::AudioBuffer<float> buffer (2, 512);
        int lastLoud = 0;

        for (int start = 0; start < total; start += 512)
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 512; ++n)
                    buffer.setSample (c, n, start + n < (int) rate ? random.nextFloat() * 2.0f - 1.0f : 0.0f);

            host.process (buffer);

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 512; ++n)
                    if (std::abs (buffer.getSample (c, n)) >= juce::Decibels::decibelsToGain (-96.0f))
                        lastLoud = start + n;
        }

        return (lastLoud - rate) / rate;
    }
}

TEST (PluginProcessor, TheTailCoversTheEchoAndTheRoom)
{
    // Worked by hand from the levels. The stages after the echo and the room
    // lift a quiet signal by 2 x 20 log10 1.5 = 7.04 dB with no colour mixed
    // in. Defaults (mix 100, space 70, so k = 0.3): the room's return starts at
    // 7.04 + 3 - 6 - 18 k = -1.36 dB and falls 10 dB a second, 9.46 s; the
    // echo ("1/8" at 120 bpm, 0.25 s) starts at 7.04 - 12 - 24 k = -12.16 dB
    // and falls by 24 k + 6 = 13.2 dB a repeat: 1 + 7 repeats, 2 s.
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    EXPECT_NEAR (processor.getTailLengthSeconds(), 9.464, 0.001);

    setPlain (processor, "mix", 0.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    // The longest settings: the echo at its longest free time and feedback,
    // every level up (output +12, full colour: 1 + 1 x 3.98, +14 dB): it
    // starts at 7.04 + 13.94 + 12 - 12 = 20.98 dB and falls 6 dB a repeat:
    // 1 + 20 repeats of 2 s, held at 30 s.
    setPlain (processor, "mix", 100.0f);
    setPlain (processor, "output", 12.0f);
    setPlain (processor, "space", 100.0f);
    setPlain (processor, "gainMix", -100.0f);
    setPlain (processor, "echoSync", 0.0f);
    setPlain (processor, "echoFree", 2000.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), 30.0);
}

TEST (PluginProcessorAudio, NothingIsHeardAfterTheTail)
{
    struct Case
    {
        const char* name;
        std::function<void (ZRGyrex3VEvarUvovudAudioProcessor&)> settings;
    };

    const Case cases[] = {
        { "defaults", [] (auto&) {} },
        { "a long echo", [] (auto& p) { setPlain (p, "space", 100.0f); setPlain (p, "echoSync", 0.0f); setPlain (p, "echoFree", 900.0f); } },
        { "a loud room", [] (auto& p) { setPlain (p, "space", 100.0f); setPlain (p, "echoSync", 0.0f); setPlain (p, "echoFree", 5.0f);
                                        setPlain (p, "output", 12.0f); setPlain (p, "gainMix", 100.0f); } },
        { "half mixed", [] (auto& p) { setPlain (p, "mix", 50.0f); setPlain (p, "space", 40.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZRGyrex3VEvarUvovudAudioProcessor probe;
        c.settings (probe);
        const auto reported = probe.getTailLengthSeconds();
        const auto measured = measuredTailSeconds (c.settings);

        // Long enough, and not wildly so.
        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 2.5 * measured + 1.0);
    }
}

TEST (HostTransportMemory, APositionWithoutBeatsIsWorkedOutFromTheTime)
{
    // A host that reports the time in samples and the tempo but no musical
    // position: 57600 samples at 48 kHz and 100 bpm are 1.2 s, 2 beats.
    struct SamplesOnly : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setTimeInSamples (samples);
            return info;
        }

        double bpm = 100.0;
        juce::int64 samples = 57600;
    } host;

    HostTransportMemory memory (48000.0);
    EXPECT_EQ (memory.read (&host).ppqPosition, 2.0);

    // Steady playback carries the position on, also when the tempo changes:
    // 4800 samples at 100 bpm are a sixth of a beat.
    memory.advance (4800);
    host.samples += 4800;
    host.bpm = 150.0;
    EXPECT_NEAR (*memory.read (&host).ppqPosition, 2.0 + 1.0 / 6.0, 1.0e-12);

    // A locate takes it from the time again, at the tempo now: 48000 samples at 150 bpm.
    host.samples = 48000;
    EXPECT_NEAR (*memory.read (&host).ppqPosition, 2.5, 1.0e-12);
}
