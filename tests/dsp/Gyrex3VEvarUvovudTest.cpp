// The engine through its interface: its stages, clocks and transport, and the whole chain against a plain reference.
#include "dsp/Gyrex3VEvarUvovud.h"
#include "AllocationCounter.h"
#include "ReferenceChain.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace ChainFormulas;

namespace
{
    const HostTransport playing120 { true, 120.0, {} };
    const HostTransport stopped { false, 120.0, {} };

    void copySettings (const ReferenceChain::Settings& s, Gyrex3VEvarUvovud<float>& e)
    {
        const std::pair<EngineSetting, float> values[] = {
            { EngineSetting::rotateFixed, s.rotateFixed }, { EngineSetting::rotateFree, s.rotateFree },
            { EngineSetting::rotateSync, s.rotateSync }, { EngineSetting::shape, s.shape }, { EngineSetting::space, s.space },
            { EngineSetting::echoFixed, s.echoFixed }, { EngineSetting::echoFree, s.echoFree },
            { EngineSetting::echoSync, s.echoSync }, { EngineSetting::gainColor, s.gainColor },
            { EngineSetting::gainMix, s.gainMix }, { EngineSetting::filterFreq, s.filterFreq },
            { EngineSetting::filterMix, s.filterMix }, { EngineSetting::widthPan, s.widthPan },
            { EngineSetting::widthMix, s.widthMix }, { EngineSetting::bendRange, s.bendRange },
            { EngineSetting::bendMix, s.bendMix }, { EngineSetting::sliceTime, s.sliceTime },
            { EngineSetting::sliceMix, s.sliceMix }, { EngineSetting::input, s.input }, { EngineSetting::mix, s.mix },
            { EngineSetting::output, s.output },
        };

        for (const auto& [setting, value] : values)
            e.set (setting, value);
    }

    // An engine at the settings a new plug-in starts with.
    struct Engine : Gyrex3VEvarUvovud<float>
    {
        Engine() { copySettings (ReferenceChain::Settings {}, *this); }
    };

    // A test signal: two detuned tones with some noise, different per channel.
    float signal (int channel, int frame, double rate)
    {
        static std::mt19937 random (3);
        static std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        const auto t = frame / rate;
        return 0.45f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 3.0 * channel) * t)
             + 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t) + noise (random);
    }

    void fill (juce::AudioBuffer<float>& buffer, int firstFrame, double rate)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (c, n, signal (c, firstFrame + n, rate));
    }

    // Runs a number of playing frames through the engine, one sample per block
    // so the clocks can be read after every frame.
    void runFrames (Engine& engine, int frames, const std::function<void (int)>& afterFrame = {})
    {
        juce::AudioBuffer<float> frame (2, 1);
        for (int i = 1; i <= frames; ++i)
        {
            frame.clear();
            engine.process (frame, playing120);
            if (afterFrame)
                afterFrame (i);
        }
    }

    struct Setting
    {
        const char* name;
        std::function<void (ReferenceChain::Settings&)> apply;
    };
}

TEST (Engine, StartsStillAtTheDefaultTempo)
{
    Engine engine;

    EXPECT_EQ (engine.tempo(), 120.0f);
    EXPECT_EQ (engine.rotationPhase(), 0.0);
    EXPECT_FALSE (engine.sliceGateClosed());
}

TEST (Engine, StoppedTransportAppliesOnlyTheGains)
{
    Engine engine;
    engine.prepare (48000.0, 256, 2);
    engine.set (EngineSetting::input, 6.0f);
    engine.set (EngineSetting::output, -3.5f);
    engine.set (EngineSetting::mix, 37.0f);
    engine.set (EngineSetting::gainMix, 100.0f);
    engine.set (EngineSetting::sliceMix, -100.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 20; ++block)
    {
        fill (buffer, block * 256, 48000.0);
        const auto original = buffer;
        engine.process (buffer, stopped);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n)
            {
                const auto expected = softClip (softClip (original.getSample (c, n) * 1.9952623f) * 0.66834390f);
                ASSERT_NEAR (buffer.getSample (c, n), expected, 2.0e-7f);
            }
    }

    EXPECT_EQ (engine.rotationPhase(), 0.0);
    EXPECT_FALSE (engine.sliceGateClosed());
}

TEST (Engine, GainsScaleBeforeTheirClippers)
{
    Engine engine;
    engine.prepare (44100.0, 64, 1);

    struct Case { float input, output, x, y; };
    const Case cases[] = {
        { -12.0f, 0.0f, 0.5f, softClip (softClip (0.5f * 0.25118864f)) },
        { 0.0f, -12.0f, 0.5f, softClip (softClip (0.5f) * 0.25118864f) },
        { 0.0f, 0.0f, 2.0f, 1.0f },
        { 0.0f, -12.0f, 2.0f, softClip (0.25118864f) },
        { 12.0f, 12.0f, 0.1f, softClip (softClip (0.1f * 3.9810717f) * 3.9810717f) },
    };

    for (const auto& c : cases)
    {
        engine.set (EngineSetting::input, c.input);
        engine.set (EngineSetting::output, c.output);
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, c.x);
        engine.process (buffer, stopped);
        EXPECT_NEAR (buffer.getSample (0, 0), c.y, 1.0e-6f) << c.input << " / " << c.output;
    }
}

TEST (Engine, MixZeroStillRunsTheChain)
{
    Engine engine;
    engine.prepare (48000.0, 256, 2);
    engine.set (EngineSetting::mix, 0.0f);
    engine.set (EngineSetting::output, -6.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    fill (buffer, 0, 48000.0);
    const auto original = buffer;
    engine.process (buffer, playing120);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 256; ++n)
            ASSERT_NEAR (buffer.getSample (c, n), softClip (softClip (original.getSample (c, n)) * 0.5011872f), 2.0e-7f);

    EXPECT_NEAR (engine.rotationPhase(), 256.0 / 96000.0, 1.0e-12);
}

TEST (Engine, SyncedRotationTakesOneBarAtTheHostTempo)
{
    Engine engine;
    engine.prepare (48000.0, 256, 2);

    // "1 BAR" at 120 bpm: 4 beats of 0.5 s, 96000 frames at 48 kHz.
    runFrames (engine, 96000, [&] (int frame)
    {
        const std::map<int, double> expected { { 24000, -1.0 }, { 48000, 0.0 }, { 72000, 1.0 } };
        if (const auto found = expected.find (frame); found != expected.end())
        {
            EXPECT_NEAR (panPositionForPhase (engine.rotationPhase()), found->second, 1.0e-6) << frame;
        }
    });

    EXPECT_NEAR (std::min (engine.rotationPhase(), 1.0 - engine.rotationPhase()), 0.0, 1.0e-9);
}

TEST (Engine, FreeRotationFollowsItsTime)
{
    Engine engine;
    engine.prepare (44100.0, 256, 2);
    engine.set (EngineSetting::rotateSync, 0.0f);
    engine.set (EngineSetting::rotateFree, 1200.0f);

    runFrames (engine, 1);
    EXPECT_DOUBLE_EQ (engine.rotationPhase(), 1.0 / 52920.0);
    runFrames (engine, 52919);
    EXPECT_NEAR (std::min (engine.rotationPhase(), 1.0 - engine.rotationPhase()), 0.0, 1.0e-9);
}

TEST (Engine, SliceGateTogglesAfterItsPeriod)
{
    Engine engine;
    engine.prepare (48000.0, 256, 2);

    // 50 ms at 48 kHz: threshold 2400; the counter is compared before it counts.
    std::vector<int> toggles;
    bool closed = false;
    runFrames (engine, 2 + 2401 * 3, [&] (int frame)
    {
        if (engine.sliceGateClosed() != closed)
        {
            toggles.push_back (frame);
            closed = engine.sliceGateClosed();
        }
    });

    EXPECT_EQ (toggles, (std::vector<int> { 2402, 4803, 7204 }));
}

namespace
{
    // The first frame at which an impulse through two engines, alike but for
    // their settings, comes out different: where the earlier echo arrives.
    int firstDifference (const std::function<void (Engine&)>& first, const std::function<void (Engine&)>& second,
                         double rate, double bpm, int frames)
    {
        Engine a, b;
        for (auto* e : { &a, &b })
        {
            e->prepare (rate, 512, 2);
            e->set (EngineSetting::space, 100.0f);
        }
        first (a);
        second (b);

        const HostTransport transport { true, bpm, {} };
        juce::AudioBuffer<float> x (2, 512), y (2, 512);

        for (int start = 0; start < frames; start += 512)
        {
            x.clear();
            if (start == 0)
                x.setSample (1, 0, 0.5f);
            y.makeCopyOf (x);
            a.process (x, transport);
            b.process (y, transport);

            for (int n = 0; n < 512; ++n)
                if (x.getSample (1, n) != y.getSample (1, n))
                    return start + n;
        }

        return -1;
    }
}

TEST (Engine, EchoTimeFollowsTheDivisionAndTempo)
{
    const auto freeEcho = [] (float ms) { return [ms] (Engine& e) { e.set (EngineSetting::echoSync, 0.0f); e.set (EngineSetting::echoFree, ms); }; };
    const auto syncedEcho = [] (float index) { return [index] (Engine& e) { e.set (EngineSetting::echoFixed, index); }; };

    // "1/8" at 120 bpm is a quarter of a second, 11025 frames at 44.1 kHz;
    // 350 ms are 15435 frames. The other engine's echo comes later.
    EXPECT_EQ (firstDifference (syncedEcho (10.0f), freeEcho (2000.0f), 44100.0, 120.0, 20000), 11025);
    EXPECT_EQ (firstDifference (freeEcho (350.0f), freeEcho (2000.0f), 44100.0, 120.0, 20000), 15435);

    // "2 BARS" (24 s) and "1 BAR" (12 s) at 20 bpm are both held at ten
    // seconds; "1/2 D" is 9 s.
    EXPECT_EQ (firstDifference (syncedEcho (19.0f), syncedEcho (18.0f), 8000.0, 20.0, 8000 * 11), -1);
    EXPECT_EQ (firstDifference (syncedEcho (17.0f), syncedEcho (19.0f), 8000.0, 20.0, 8000 * 11), 8000 * 9);

    Engine engine;
    engine.prepare (8000.0, 512, 2);
    juce::AudioBuffer<float> frame (2, 1);
    engine.process (frame, HostTransport { true, 20.0, {} });
    EXPECT_EQ (engine.tempo(), 20.0f);
}

TEST (Engine, MatchesThePlainChainForEverySetting)
{
    const Setting settings[] = {
        { "defaults", [] (auto&) {} },
        { "every mix active", [] (auto& s) { s.gainMix = 60; s.filterMix = -70; s.widthMix = 80; s.widthPan = 30;
                                             s.bendMix = 50; s.sliceMix = -90; s.mix = 80; } },
        { "negative mixes, free rotation", [] (auto& s) { s.rotateSync = 0; s.rotateFree = 700; s.shape = -100; s.gainMix = -100;
                                                          s.widthMix = -100; s.widthPan = -100; s.filterMix = 100;
                                                          s.filterFreq = 3000; s.sliceMix = 100; s.sliceTime = 10; } },
        { "extremes", [] (auto& s) { s.shape = 100; s.space = 100; s.echoSync = 0; s.echoFree = 5; s.gainColor = 0;
                                     s.bendRange = 100; s.bendMix = -100; s.input = 12; s.output = 12; s.mix = 100;
                                     s.rotateFixed = 0; s.filterFreq = 20; s.filterMix = -100; } },
        { "quiet", [] (auto& s) { s.space = 0; s.input = -12; s.output = -12; s.mix = 0; s.shape = 0; s.rotateFixed = 19;
                                  s.echoFixed = 0; s.sliceMix = 50; s.sliceTime = 200; } },
    };

    for (const int channels : { 2, 1 })
    {
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.name) + (channels == 1 ? ", mono" : ", stereo"));

            ReferenceChain reference;
            setting.apply (reference.settings);
            reference.prepare (44100.0, 512, channels);

            Engine engine;
            engine.prepare (44100.0, 512, channels);
            copySettings (reference.settings, engine);

            float largestDifference = 0.0f;
            int frame = 0;

            // The host's position starts a bar and a half in and jumps back
            // once while playing.
            double beats = 6.0;

            for (int block = 0; block < 90; ++block)
            {
                const auto length = 1 + (block * 37) % 512;
                const bool play = block % 23 != 7;

                juce::AudioBuffer<float> a (channels, length);
                fill (a, frame, 44100.0);
                auto b = a;
                frame += length;

                if (block == 50)
                    beats -= 3.3;

                reference.process (a, play, 120.0, beats);
                engine.process (b, HostTransport { play, 120.0, beats });
                beats += play ? length * 2.0 / 44100.0 : 0.0;

                for (int c = 0; c < channels; ++c)
                    for (int n = 0; n < length; ++n)
                        largestDifference = std::max (largestDifference, std::abs (a.getSample (c, n) - b.getSample (c, n)));
            }

            EXPECT_LT (largestDifference, 1.0e-6f);
            EXPECT_NEAR (engine.rotationPhase(), reference.phase, 1.0e-12);
            EXPECT_EQ (engine.sliceGateClosed(), reference.gateClosed);
        }
    }
}

namespace
{
    // At 40 kHz the room's first output comes 280 frames after the first input
    // (4 ms × 40 × 1.75), and the echo and width delays reach further back than
    // that, so until then every stage can be worked out by hand. A free rotation
    // of 10 ms takes 400 frames and the clock moves before each frame: frame 99
    // has the sound hard left (phase 0.25), frame 199 at the centre of the rear
    // half (phase 0.5).
    struct EarlyFrames
    {
        static constexpr double rate = 40000.0;
        static constexpr int hardLeft = 99, rearCentre = 199;

        // The right input is x throughout; the left input is silent.
        explicit EarlyFrames (const std::function<void (Engine&)>& setUp, float x = 0.3f) : right (softClip (softClip (x)))
        {
            engine.prepare (rate, 512, 2);
            engine.set (EngineSetting::rotateSync, 0.0f);
            engine.set (EngineSetting::rotateFree, 10.0f);
            setUp (engine);

            output.setSize (2, 280);
            output.clear();
            for (int n = 0; n < 280; ++n)
                output.setSample (1, n, x);
            engine.process (output, playing120);
        }

        // The chain's output for a shaped sample S while the echo line and the room are still empty.
        float outputFor (float S, float space = 70.0f, float colourAmount = 0.0f, float drive = gain (12.0f)) const
        {
            const auto E = (S * gain (-12.0f)) * gain ((space / -100.0f + 1.0f) * -24.0f);
            const auto T = softClip (S + E);
            return softClip (tanhApprox (T + colourAmount * tanhApprox (drive * T)));
        }

        Engine engine;
        juce::AudioBuffer<float> output;
        float right;    // the right channel after the input stage and its own clip
    };
}

TEST (EngineStages, ShapeContourAtTheCentresAndSides)
{
    // Hard left the left channel carries the right input through the
    // crossfeed; at the centre the right channel carries its own.
    struct Case { float shape; int frame, channel; double levelDb; };
    const Case cases[] = {
        { 100.0f, EarlyFrames::rearCentre, 1, -24.0 },    // rear centre: the quietest form, twice the depth
        { -100.0f, EarlyFrames::rearCentre, 1, 0.0 },     // a negative shape swaps the halves
        { 50.0f, EarlyFrames::rearCentre, 1, -12.0 },
        { 0.0f, EarlyFrames::rearCentre, 1, 0.0 },
        { 100.0f, EarlyFrames::hardLeft, 0, -12.0 },      // at the sides the full depth by either form
        { -100.0f, EarlyFrames::hardLeft, 0, -12.0 },
    };

    for (const auto& c : cases)
    {
        EarlyFrames early ([&] (Engine& e) { e.set (EngineSetting::shape, c.shape); });
        const auto P = early.right * gain (-12.0f);
        const auto S = softClip ((float) (P * std::pow (10.0, c.levelDb / 20.0)));
        EXPECT_NEAR (early.output.getSample (c.channel, c.frame), early.outputFor (S), 3.0e-7f)
            << "shape " << c.shape << " frame " << c.frame;
    }
}

TEST (EngineStages, ColourActsFullyAtTheCentreOfItsHalf)
{
    // At the rear centre the weight is 1 and softClip (1) is 1; hard left it is 0.
    struct Case { float mix, colour; int frame; float amount; };
    const Case cases[] = {
        { 100.0f, 100.0f, EarlyFrames::rearCentre, 1.0f },
        { -100.0f, 100.0f, EarlyFrames::rearCentre, 0.0f },
        { 50.0f, 50.0f, EarlyFrames::rearCentre, 0.6875f },
        { 100.0f, 100.0f, EarlyFrames::hardLeft, 0.0f },
    };

    for (const auto& c : cases)
    {
        EarlyFrames early ([&] (Engine& e) { e.set (EngineSetting::shape, 0.0f); e.set (EngineSetting::gainMix, c.mix); e.set (EngineSetting::gainColor, c.colour); });
        const auto S = softClip (early.right * gain (-12.0f));
        const auto expected = early.outputFor (S, 70.0f, c.amount, gain (c.colour / 100.0f * 12.0f));
        const auto channel = c.frame == EarlyFrames::hardLeft ? 0 : 1;
        EXPECT_NEAR (early.output.getSample (channel, c.frame), expected, 3.0e-7f) << c.mix << " at " << c.frame;
    }
}

TEST (EngineStages, EchoRepeatsDecayBySpace)
{
    // An echo of 5 ms (200 frames) of the right input's first frame alone:
    // each repeat is the previous one times the feedback, -6 dB at space 100
    // and -30 dB at space 0.
    for (const auto& [space, feedbackDb] : { std::pair { 100.0f, -6.0 }, std::pair { 0.0f, -30.0 }, std::pair { 50.0f, -18.0 } })
    {
        Engine engine;
        engine.prepare (EarlyFrames::rate, 512, 2);
        engine.set (EngineSetting::shape, 0.0f);
        engine.set (EngineSetting::space, space);
        engine.set (EngineSetting::echoSync, 0.0f);
        engine.set (EngineSetting::echoFree, 5.0f);

        juce::AudioBuffer<float> buffer (2, 280);
        buffer.clear();
        buffer.setSample (1, 0, 0.3f);
        engine.process (buffer, playing120);

        // One bar at 120 bpm is 80000 frames; at the first frame the sound has
        // moved 1/80000 of a turn, a hair to the left.
        const auto pan = std::asin (std::sin ((1.0 / 80000.0 + 0.5) * 6.2831854820251465)) * 0.6366197466850281;
        const auto P = (float) ((1.0 - std::abs (pan)) * softClip (softClip (0.3f))) * gain (-12.0f);
        const auto S = softClip (P);
        const auto k = space / -100.0f + 1.0f;
        const auto repeat = (float) (S * std::pow (10.0, feedbackDb / 20.0));
        const auto T = softClip ((repeat * gain (-12.0f)) * gain (k * -24.0f));
        EXPECT_NEAR (buffer.getSample (1, 200), softClip (tanhApprox (T)), 3.0e-7f) << space;
        EXPECT_EQ (buffer.getSample (1, 199), 0.0f);
    }
}

TEST (EngineStages, SharedSliceSmootherReachesZeroAfterItsRamp)
{
    // 44.1 kHz: a ramp of 44 steps, shared by the channels, so 22 stereo
    // frames or 44 mono frames after the gate closes the smoothed value is 0.
    for (const int channels : { 2, 1 })
    {
        Engine engine;
        engine.prepare (44100.0, 512, channels);
        engine.set (EngineSetting::sliceMix, 100.0f);

        juce::AudioBuffer<float> frame (channels, 1);
        int closedAt = -1, zeroAt = -1;

        for (int i = 1; i <= 3000 && zeroAt < 0; ++i)
        {
            for (int c = 0; c < channels; ++c)
                frame.setSample (c, 0, 0.5f);
            engine.process (frame, playing120);

            if (closedAt < 0 && engine.sliceGateClosed())
                closedAt = i;
            if (closedAt > 0 && engine.lastSlicedSample() == 0.0f)
                zeroAt = i;
        }

        EXPECT_EQ (closedAt, 2207);    // threshold 2205, counted before it is compared
        EXPECT_EQ (zeroAt - closedAt + 1, 44 / channels) << channels;
    }
}

namespace
{
    // Noise that depends on the frame and the channel only, so that the same
    // stretch of it can be played twice.
    float noiseAt (int channel, int frame)
    {
        auto x = (std::uint32_t) frame * 2654435761u + (std::uint32_t) channel * 40503u + 12345u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return (float) (x & 0xffff) / 65536.0f - 0.5f;
    }

    // Renders blocks of that noise, starting at a frame of it, under one transport.
    std::vector<float> renderBlocks (Engine& engine, int firstFrame, int blocks, const HostTransport& transport, int blockSize = 256)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample (c, n, noiseAt (c, firstFrame + block * blockSize + n));

            engine.process (buffer, transport);

            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
        }

        return out;
    }

    void preparedWithEverythingMixedIn (Engine& engine)
    {
        engine.prepare (48000.0, 256, 2);
        engine.set (EngineSetting::space, 100.0f);
        engine.set (EngineSetting::echoSync, 0.0f);
        engine.set (EngineSetting::echoFree, 300.0f);
        engine.set (EngineSetting::gainMix, 60.0f);
        engine.set (EngineSetting::widthMix, -80.0f);
        engine.set (EngineSetting::bendMix, 70.0f);
        engine.set (EngineSetting::sliceMix, 50.0f);
        engine.set (EngineSetting::filterMix, -90.0f);
    }
}

TEST (Engine, EveryPlaybackStartsFromSilenceHoweverLongTheHostWasStopped)
{
    Engine fresh;
    preparedWithEverythingMixedIn (fresh);
    const auto expected = renderBlocks (fresh, 500000, 200, playing120);

    // The same material played after other playback and stops of different
    // lengths: nothing of what played before, nor of the wait, may be heard.
    for (const int stoppedBlocks : { 0, 1, 37, 400 })
    {
        SCOPED_TRACE (stoppedBlocks);
        Engine engine;
        preparedWithEverythingMixedIn (engine);
        renderBlocks (engine, 0, 300, playing120);
        renderBlocks (engine, 77777, stoppedBlocks, stopped);

        if (stoppedBlocks == 0)
            renderBlocks (engine, 0, 1, stopped, 0);    // a stop of no frames at all

        EXPECT_EQ (renderBlocks (engine, 500000, 200, playing120), expected);
    }
}

TEST (Engine, ASyncedRotationStartsWhereThePositionPutsIt)
{
    // "1 BAR" (4 beats) at 120 bpm and 48 kHz: 96000 frames a turn. The phase
    // after the first frame is the locked phase plus one frame's step.
    const double step = 1.0 / 96000.0;

    struct Case
    {
        const char* name;
        std::optional<double> ppq;
        float sync;
        double phaseBeforeFirstFrame;
    };

    const Case cases[] = {
        { "start of the song", 0.0, 1.0f, 0.0 },
        { "half a bar in", 2.0, 1.0f, 0.5 },
        { "a bar and a beat in", 5.0, 1.0f, 0.25 },
        { "count-in a beat before", -1.0, 1.0f, 0.75 },
        { "free rotation", 2.0, 0.0f, 0.0 },
        { "no position reported", std::nullopt, 1.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Engine engine;
        engine.prepare (48000.0, 256, 2);
        engine.set (EngineSetting::rotateFixed, 18.0f);
        engine.set (EngineSetting::rotateSync, c.sync);
        engine.set (EngineSetting::rotateFree, 2000.0f);    // the free rotation also turns once in 96000 frames

        juce::AudioBuffer<float> frame (2, 1);
        frame.clear();
        engine.process (frame, HostTransport { true, 120.0, c.ppq });
        EXPECT_NEAR (engine.rotationPhase(), c.phaseBeforeFirstFrame + step, 1.0e-12);
    }
}

TEST (Engine, SteadyPlaybackFromTheStartIsTheSameWithOrWithoutAPosition)
{
    Engine withPosition, withoutPosition;
    preparedWithEverythingMixedIn (withPosition);
    preparedWithEverythingMixedIn (withoutPosition);

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    for (int block = 0; block < 400; ++block)
    {
        fill (a, block * 256, 48000.0);
        b.makeCopyOf (a);
        withPosition.process (a, HostTransport { true, 120.0, block * 256 * 2.0 / 48000.0 });
        withoutPosition.process (b, playing120);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n)
                ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "block " << block;
    }
}

TEST (Engine, ASyncedRotationRelocksWhenThePositionJumps)
{
    Engine engine;
    engine.prepare (48000.0, 256, 2);
    engine.set (EngineSetting::rotateFixed, 18.0f);    // 4 beats a turn

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    engine.process (block, HostTransport { true, 120.0, 0.0 });

    // A loop back to beat 3 while playing: the rotation stands at 3/4 of a turn.
    engine.process (block, HostTransport { true, 120.0, 3.0 });
    EXPECT_NEAR (engine.rotationPhase(), 0.75 + 256.0 / 96000.0, 1.0e-12);

    // Steady playback from there on is not touched.
    const auto beatsPerBlock = 256.0 * 2.0 / 48000.0;
    engine.process (block, HostTransport { true, 120.0, 3.0 + beatsPerBlock });
    EXPECT_NEAR (engine.rotationPhase(), 0.75 + 512.0 / 96000.0, 1.0e-12);
}

TEST (Engine, PreparingAtTheHighestRateTakesLittleMoreThanTheEchosTenSeconds)
{
    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // At 384 kHz the echo's ten seconds of stereo are 3.84 M samples a channel,
    // 30.7 MB. The width's 12 ms, the bend's 0.1 s and the room's lines
    // (about 0.3 s in all at this rate) add a few megabytes at most.
    Engine engine;
    ScopedAllocationCounter counter;
    engine.prepare (384000.0, 512, 2);

    const auto echoBytes = 384000.0 * 10.0 * 2.0 * sizeof (float);
    EXPECT_GE ((double) counter.bytes(), echoBytes);
    EXPECT_LE ((double) counter.bytes(), echoBytes + 5.0e6);
}
