/*
 * Drives the processor as a host would, through a small Host wrapper that sets a mono or stereo
 * layout, attaches a TestPlayHead and prepares. fill generates each test signal from an absolute
 * frame index, so successive blocks continue one signal rather than restarting it.
 * finiteAndWithinUnity checks the output. Sanitizer builds shorten the long runs, and allocation
 * counting is scoped to processBlock alone.
 */
#include "AllocationCounter.h"
#include "JuceTestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "TestPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>

// Hostile hosts: every sample rate, every block size, extreme and random
// settings, hostile input, automation from another thread, and a long soak.
namespace
{
    using Set = juce::AudioChannelSet;

    // True in ASan or TSan builds, detected through GCC's macros or Clang's __has_feature; used to
    // cut run lengths.
    constexpr bool underSanitizers =
       #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        true;
       #elif defined(__has_feature)
        __has_feature (address_sanitizer) || __has_feature (thread_sanitizer);
       #else
        false;
       #endif

    // playHead is declared before processor, so the processor is destroyed first and never
    // outlives the play head it points to.
    struct Host
    {
        Host (double rate, int channels, int blockSize)
        {
            const auto set = channels == 1 ? Set::mono() : Set::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            // The layout is set before prepareToPlay so preparation sees the final channel count.
            processor.setBusesLayout (layout);
            processor.setPlayHead (&playHead);
            processor.prepareToPlay (rate, blockSize);
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        void setNormalised (int index, float value)
        {
            processor.getParameters()[index]->setValueNotifyingHost (value);
        }

        TestPlayHead playHead;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
    };

    enum class Input { silence, denormals, dc, square, loudNoise, nonFiniteBursts };

    const char* name (Input input)
    {
        switch (input)
        {
            case Input::silence:         return "silence";
            case Input::denormals:       return "denormals";
            case Input::dc:              return "DC";
            case Input::square:          return "full-scale square";
            case Input::loudNoise:       return "white noise at +12 dBFS";
            case Input::nonFiniteBursts: return "NaN/Inf bursts";
        }
        return "";
    }

    // Fills a block of the given input; with the burst replaced by silence when asked.
    void fill (juce::AudioBuffer<float>& buffer, Input input, juce::int64 firstFrame, double rate,
               std::mt19937& random, bool silenceInsteadOfBursts = false)
    {
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN() };

        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const auto frame = firstFrame + n;
            // Frames fall into 50 ms windows of rate / 20 frames, and every seventh window, index
            // 3, is a burst: at 48 kHz, frames 7200 to 9599, then again 16800 frames later.
            const bool inBurst = (frame / (juce::int64) (rate / 20.0)) % 7 == 3;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                float x = 0.0f;
                switch (input)
                {
                    case Input::silence:         x = 0.0f; break;
                    // Values below the smallest normal float, alternating per frame and channel.
                    case Input::denormals:       x = (frame + c) % 2 == 0 ? 1.0e-40f : -3.0e-39f; break;
                    case Input::dc:              x = 1.0f; break;
                    // A 100 Hz square: at 48 kHz each period is 480 frames, +1 for the first 240.
                    case Input::square:          x = std::fmod (frame * 100.0 / rate, 1.0) < 0.5 ? 1.0f : -1.0f; break;
                    // Peaks reach 4, about +12 dBFS.
                    case Input::loudNoise:       x = 4.0f * noise (random); break;
                    case Input::nonFiniteBursts:
                    {
                        const auto value = 0.5f * noise (random);
                        // Cycles NaN, +Inf, -Inf, -NaN by frame plus channel, so the two channels
                        // carry different values at once.
                        const auto special = specials[(size_t) (frame + c) % 4];
                        // The noise value is drawn even inside a burst, so a generator seeded
                        // alike stays in step whether or not the burst is replaced by silence.
                        x = inBurst ? (silenceInsteadOfBursts ? 0.0f : special) : value;
                        break;
                    }
                }
                buffer.setSample (c, n, x);
            }
        }
    }

    ::testing::AssertionResult finiteAndWithinUnity (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const auto x = buffer.getSample (c, n);
                // NaN fails isfinite, so it is reported rather than slipping past the magnitude
                // comparison.
                if (! std::isfinite (x) || std::abs (x) > 1.0f)
                    return ::testing::AssertionFailure() << "sample " << n << " of channel " << c << " is " << x;
            }
        return ::testing::AssertionSuccess();
    }

    enum class Settings { defaults, allMinimum, allMaximum, random };

    // Goes through setValueNotifyingHost with normalised values, the path host automation takes;
    // the random case consumes the shared generator.
    void apply (Host& host, Settings settings, std::mt19937& random)
    {
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        for (int i = 0; i < numParameters; ++i)
        {
            switch (settings)
            {
                case Settings::defaults:   host.setNormalised (i, host.processor.getParameters()[i]->getDefaultValue()); break;
                case Settings::allMinimum: host.setNormalised (i, 0.0f); break;
                case Settings::allMaximum: host.setNormalised (i, 1.0f); break;
                case Settings::random:     host.setNormalised (i, normalised (random)); break;
            }
        }
    }
}

TEST (PluginProcessorRobustness, EveryRateSettingAndInputStaysFiniteAndWithinUnity)
{
    const double rates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    const Input inputs[] = { Input::silence, Input::denormals, Input::dc, Input::square, Input::loudNoise, Input::nonFiniteBursts };
    const Settings allSettings[] = { Settings::defaults, Settings::allMinimum, Settings::allMaximum, Settings::random };

    std::mt19937 random (17);

    for (const auto rate : rates)
        for (const auto settings : allSettings)
            for (const auto input : inputs)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, settings " + juce::String ((int) settings) + ", " + name (input));

                Host host (rate, 2, 512);
                apply (host, settings, random);
                // Preparing again after the settings are applied exercises preparation with
                // extreme values too.
                host.processor.prepareToPlay (rate, 512);

                // At 48 kHz outside sanitizers: 19200 frames, 38 blocks of 512.
                const auto frames = (int) (rate * (underSanitizers ? 0.15 : 0.4));
                juce::AudioBuffer<float> buffer (2, 512);

                for (juce::int64 start = 0; start < frames; start += 512)
                {
                    // Block 17 of every 40 is stopped. It is reached only when there are more than
                    // 17 blocks: at 8 kHz, 3200 frames give 7 blocks and never stop.
                    host.playHead.playing = (start / 512) % 40 != 17;
                    // Passing start as the frame keeps bursts and square phase continuous across
                    // blocks.
                    fill (buffer, input, start, rate, random);
                    host.process (buffer);
                    ASSERT_TRUE (finiteAndWithinUnity (buffer));
                }
            }
}

TEST (PluginProcessorRobustness, ARateOutsideTheSupportedRangeNeitherCrashesNorOverflows)
{
    // Past 384 kHz the chain runs as at 384 kHz; a rate that is not a
    // positive number silences it. Either way preparing allocates no more
    // than 384 kHz needs, and nothing overflows (the sanitizer build checks).
    const double rates[] = { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             1.0, 768000.0, 2.0e8, 2.0e9, 2.0e10, 1.0e300 };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        // The Host prepares at the odd rate itself.
        Host host (rate, 2, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        std::mt19937 random (3);

        for (int block = 0; block < 20; ++block)
        {
            // fill divides by rate / 20, so it gets a fixed 48 kHz rather than the rate under
            // test, which may be zero, negative or NaN.
            fill (buffer, Input::loudNoise, block * 512, 48000.0, random);
            host.process (buffer);
            ASSERT_TRUE (finiteAndWithinUnity (buffer));
        }
    }
}

TEST (PluginProcessorRobustness, ANonFiniteBurstLeavesNoTrace)
{
    const double rates[] = { 8000, 22050, 44100, 96000, 384000 };

    for (const auto rate : rates)
    {
        // Two identical hosts: one hears the bursts, the other silence in their place.
        Host withBursts (rate, 2, 256), withSilence (rate, 2, 256);
        // Equal seeds give equal noise outside bursts, since fill draws a value for every sample.
        std::mt19937 randomA (5), randomB (5);
        juce::AudioBuffer<float> a (2, 256), b (2, 256);

        for (juce::int64 start = 0; start < (juce::int64) (rate * 0.5); start += 256)
        {
            fill (a, Input::nonFiniteBursts, start, rate, randomA);
            fill (b, Input::nonFiniteBursts, start, rate, randomB, true);
            withBursts.process (a);
            withSilence.process (b);

            // Bitwise comparison: any leftover state from a burst, even a sign of zero, would
            // differ.
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 256))
                    << rate << " Hz, frame " << start;
        }
    }
}

TEST (PluginProcessorRobustness, NoAllocationUnderAutomationTransportAndBlockTorture)
{
    // Skipping here keeps the test from reporting success with no counting done.
    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    // Zero, one, odd sizes, and blocks far past the 512 prepared.
    const int blockSizes[] = { 0, 1, 7, 64, 4096, 8192, 513 };
    // Missing, zero, NaN, negative, infinite and huge tempos, cycling with the block sizes.
    const std::optional<double> tempos[] = { 120.0, std::nullopt, 0.0, std::numeric_limits<double>::quiet_NaN(),
                                             -40.0, std::numeric_limits<double>::infinity(), 1.0e12, 61.5 };

    for (const int channels : { 2, 1 })
    {
        Host host (48000.0, channels, 512);
        std::atomic<bool> running { true };

        // Automation arriving on another thread, changing a random parameter all the time.
        std::thread automation ([&]
        {
            std::mt19937 random (23);
            std::uniform_int_distribution<int> index (0, numParameters - 1);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            while (running)
            {
                // Runs on a second thread for the whole loop, so parameter changes land in the
                // middle of processBlock.
                host.setNormalised (index (random), value (random));
                std::this_thread::yield();
            }
        });

        std::mt19937 random (29);
        int allocations = 0, blocks = 0;

        for (; blocks < 700; ++blocks)
        {
            const auto size = blockSizes[(size_t) blocks % std::size (blockSizes)];
            // Every fifth block is stopped and every eleventh has no position, so both combine
            // with each size and tempo.
            host.playHead.playing = blocks % 5 != 0;
            host.playHead.hasPosition = blocks % 11 != 0;
            host.playHead.bpm = tempos[(size_t) blocks % std::size (tempos)];

            // The buffer is built and filled before the counter exists, so only processBlock's
            // allocations are counted.
            juce::AudioBuffer<float> buffer (channels, size);
            fill (buffer, Input::loudNoise, 0, 48000.0, random);

            ScopedAllocationCounter counter;
            host.process (buffer);
            allocations += counter.count();
            ASSERT_TRUE (finiteAndWithinUnity (buffer));
        }

        // The automation thread must be joined before host goes out of scope at the end of this
        // iteration.
        running = false;
        automation.join();
        EXPECT_EQ (allocations, 0) << channels << " channels over " << blocks << " blocks";
    }
}

TEST (PluginProcessorRobustness, SoakWithRandomAutomation)
{
    // Ten minutes of audio at 48 kHz (one minute under sanitizers), a random
    // parameter moved every block. The CPU time of each block is recorded: the
    // worst block against the median tells about spikes.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    const auto minutes = underSanitizers ? 1.0 : 10.0;
    // 10 × 60 × 48000 / 256 = 112500 blocks, or 11250 under sanitizers.
    const auto blocks = (int) (minutes * 60.0 * rate / blockSize);

    Host host (rate, 2, blockSize);
    std::mt19937 random (31);
    std::uniform_int_distribution<int> index (0, numParameters - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<double> cpuMicroseconds;
    // Reserved up front so the vector never reallocates between timed blocks.
    cpuMicroseconds.reserve ((size_t) blocks);
    float peak = 0.0f;

    // Per-thread CPU time in microseconds, from POSIX clock_gettime, so time the thread spends
    // descheduled is not counted.
    const auto threadCpuTime = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
    };

    for (int block = 0; block < blocks; ++block)
    {
        host.setNormalised (index (random), value (random));
        // The transport stops for 10 blocks in every 2000.
        host.playHead.playing = block % 2000 < 1990;
        fill (buffer, Input::loudNoise, 0, rate, random);

        const auto start = threadCpuTime();
        host.process (buffer);
        cpuMicroseconds.push_back (threadCpuTime() - start);

        ASSERT_TRUE (finiteAndWithinUnity (buffer)) << "block " << block;
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
    }

    // The worst block's index is taken before sorting, which discards block order.
    const auto worstBlock = std::distance (cpuMicroseconds.begin(), std::max_element (cpuMicroseconds.begin(), cpuMicroseconds.end()));
    std::sort (cpuMicroseconds.begin(), cpuMicroseconds.end());
    const auto median = cpuMicroseconds[cpuMicroseconds.size() / 2];
    const auto worst = cpuMicroseconds.back();
    // For 112500 blocks the index is 112387, always below the size.
    const auto p999 = cpuMicroseconds[(size_t) ((double) cpuMicroseconds.size() * 0.999)];

    std::cout << "soak: " << blocks << " blocks of " << blockSize << ", CPU per block median " << median
              << " us, 99.9th percentile " << p999 << " us, worst " << worst << " us (block " << worstBlock << "), worst/median "
              << worst / juce::jmax (median, 1.0e-3) << ", peak output " << peak << std::endl;
    RecordProperty ("medianBlockMicroseconds", juce::String (median, 2).toStdString());
    RecordProperty ("worstBlockMicroseconds", juce::String (worst, 2).toStdString());
    EXPECT_LE (peak, 1.0f);
}
