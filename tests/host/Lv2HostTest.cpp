/*
 * Drives the built LV2 plug-in through Lv2Host the way a host outside JUCE does, and checks
 * transport handling, the values the plug-in announces, state restore, the enabled control,
 * loading by URI and allocations per block. Helpers build fixed stereo noise and render it block
 * by block, optionally preceded by time:Position messages. They model the stopped output as a
 * double cubic soft clip, and they measure sample differences and the left/right energy balance.
 * Each test loads fresh instances with loadPlugin, so the tests share only the constant tables.
 */
#include "AllocationCounter.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

// Runs the built LV2 bundle in a host outside JUCE (lilv), the way hosts such
// as Ardour drive it: the transport arrives as time:Position atoms, parameter
// values travel as patch:Set messages, state is saved and restored through lilv.
namespace
{
    constexpr double sampleRate = 48000.0;
    // The largest block any helper passes to run; render's last block and the allocation patterns
    // may be shorter.
    constexpr int blockSize = 256;
    constexpr double tempo = 120.0;

    // At 120 bpm the default rotation (one turn per bar) takes 2 s.
    constexpr int samplesPerTurn = 96000;

    // Each call loads a new instance at the file's sample rate and maximum block length; the
    // bundle path and URI come from build-time macros.
    std::unique_ptr<Lv2Host> loadPlugin()
    {
        Lv2Host::Settings settings;
        settings.sampleRate = sampleRate;
        settings.maxBlockLength = blockSize;
        return std::make_unique<Lv2Host> (GYREX_LV2_BUNDLE, GYREX_LV2_URI, settings);
    }

    // Forms the patch:Set property for a parameter as the plug-in URI, a colon and the id;
    // expectEveryValueAnnounced matches received properties against the same form.
    std::string propertyUri (const std::string& parameterId)
    {
        return std::string (GYREX_LV2_URI) + ":" + parameterId;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Deterministic noise with a part both sides share, which the rotation
    // carries from side to side, and a quieter part of each side's own.
    Stereo stereoNoise (int numSamples)
    {
        // A fixed seed makes every call of the same length return the same samples.
        uint32_t seed = 12345;
        const auto next = [&seed]
        {
            // Linear congruential step that wraps modulo 2^32 through unsigned overflow; the top
            // 24 bits are scaled to [0, 1) and then mapped to [-1, 1).
            seed = seed * 1664525u + 1013904223u;
            return (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
        };

        Stereo noise { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };

        for (size_t n = 0; n < noise.left.size(); ++n)
        {
            // Three draws per sample, in this order: the shared part, then left's own, then
            // right's own. Each side stays within 0.4 + 0.15 = 0.55, so the clamp in gainsOnly
            // never engages on this input.
            const auto shared = next();
            noise.left[n] = 0.4f * shared + 0.15f * next();
            noise.right[n] = 0.4f * shared + 0.15f * next();
        }

        return noise;
    }

    enum class PositionSent { everyBlock, inTheFirstBlockOnly, never };

    // Works through the input in blockSize chunks, and the last block takes what is left; 48000
    // samples give 187 full blocks and a final block of 128. Each position is computed from the
    // block's first sample index, so positions sent every block advance exactly with the audio.
    Stereo render (Lv2Host& host, const Stereo& input, PositionSent positions)
    {
        const auto length = (int) input.left.size();
        Stereo output { std::vector<float> (input.left.size()), std::vector<float> (input.right.size()) };

        for (int start = 0; start < length; start += blockSize)
        {
            // The never case sends nothing at all, so the plug-in hears no transport.
            if (positions == PositionSent::everyBlock || (positions == PositionSent::inTheFirstBlockOnly && start == 0))
                host.sendPosition (playingPosition (start, sampleRate, tempo));

            // The pointers are offset into the whole buffers, so each block is written straight to
            // its place in output.
            const float* in[] = { input.left.data() + start, input.right.data() + start };
            float* out[] = { output.left.data() + start, output.right.data() + start };
            host.run (in, out, std::min (blockSize, length - start));
        }

        return output;
    }

    // With the transport stopped only the gains act: at the default 0 dB input
    // and output each sample passes the cubic soft clipper twice.
    float gainsOnly (float x)
    {
        // Clamps to [-1, 1], then applies 1.5c - 0.5c³, which maps ±1 to ±1; x = 0.5 becomes
        // 0.6875 after one pass and about 0.869 after two.
        const auto clip = [] (float v)
        {
            const auto c = std::clamp (v, -1.0f, 1.0f);
            return 1.5f * c - 0.5f * c * c * c;
        };

        return clip (clip (x));
    }

    // Applies the per-sample model to both sides of a copy; this is the expected output when the
    // transport is stopped or was never sent.
    Stereo gainsOnly (const Stereo& input)
    {
        Stereo output = input;
        for (auto* side : { &output.left, &output.right })
            std::transform (side->begin(), side->end(), side->begin(), [] (float x) { return gainsOnly (x); });
        return output;
    }

    // Summary produced by compare; a frame counts as differing when either side differs.
    struct Difference
    {
        size_t differingSamples = 0;
        // Stays 0 when no frame differs, so it only means something when differingSamples is
        // nonzero.
        size_t firstDifference = 0;
        float largest = 0.0f;
        double rms = 0.0;
    };

    std::ostream& operator<< (std::ostream& out, const Difference& d)
    {
        return out << d.differingSamples << " samples differ, the first at " << d.firstDifference
                   << ", by up to " << d.largest << " (rms " << d.rms << ")";
    }

    // Iterates over the length of a's left side, so b and both right sides must be at least that
    // long.
    Difference compare (const Stereo& a, const Stereo& b)
    {
        Difference difference;
        double sumOfSquares = 0.0;

        for (size_t n = 0; n < a.left.size(); ++n)
        {
            const auto left = a.left[n] - b.left[n], right = a.right[n] - b.right[n];
            // The larger of the two side differences stands for the frame, so a frame where both
            // sides differ counts once.
            const auto d = std::max (std::abs (left), std::abs (right));

            // The post-increment records the index only when the count was still zero, so only the
            // first differing frame is kept.
            if (d != 0.0f && difference.differingSamples++ == 0)
                difference.firstDifference = n;

            difference.largest = std::max (difference.largest, d);
            sumOfSquares += (double) left * left + (double) right * right;
        }

        // Pools both sides into 2N squared values before taking the root.
        difference.rms = std::sqrt (sumOfSquares / (2.0 * (double) a.left.size()));
        return difference;
    }

    // The balance (right - left) / (right + left) of the energy in each eighth of a turn.
    std::vector<double> balancePerEighthTurn (const Stereo& output)
    {
        std::vector<double> balance;
        // Each window is 96000 / 8 = 12000 samples; a trailing part shorter than a window is
        // dropped, so 192000 samples give 16 values.
        const auto stretch = (size_t) samplesPerTurn / 8;

        for (size_t start = 0; start + stretch <= output.left.size(); start += stretch)
        {
            double left = 0.0, right = 0.0;

            for (size_t n = start; n < start + stretch; ++n)
            {
                left += (double) output.left[n] * output.left[n];
                right += (double) output.right[n] * output.right[n];
            }

            // The result runs from -1 (all energy left) to +1 (all energy right); the 1e-12 term
            // turns a silent window into 0 instead of a division by zero.
            balance.push_back ((right - left) / (right + left + 1.0e-12));
        }

        return balance;
    }
}

//==============================================================================
// The LV2 time extension lets a host send time:Position only when the position
// changes other than by playing on; Ardour, for one, may send it every cycle.
// Either way the plug-in must hear the same transport.
TEST (Lv2HostTransport, APositionSentOnceKeepsPlayingAsOneSentEveryBlock)
{
    // Two turns, which gives sixteen balance windows.
    const auto input = stereoNoise (2 * samplesPerTurn);
    const auto stopped = gainsOnly (input);

    // Separate instances, so the transport each one tracks cannot carry over into the other.
    auto everyBlockHost = loadPlugin();
    auto firstBlockHost = loadPlugin();
    const auto everyBlock = render (*everyBlockHost, input, PositionSent::everyBlock);
    const auto firstBlockOnly = render (*firstBlockHost, input, PositionSent::inTheFirstBlockOnly);

    const std::pair<const char*, const Stereo*> playing[] = { { "sent every block", &everyBlock },
                                                              { "sent once", &firstBlockOnly } };

    for (const auto& [name, output] : playing)
    {
        // The output must stand apart from the stopped model, or an instance that ignored every
        // position would still pass the balance check.
        const auto fromStopped = compare (*output, stopped);
        EXPECT_GT (fromStopped.rms, 0.1) << "position " << name << ": the output is the stopped one";

        const auto balance = balancePerEighthTurn (*output);
        // Some window must lean at least 0.3 toward each side.
        const auto [lowest, highest] = std::minmax_element (balance.begin(), balance.end());
        EXPECT_LT (*lowest, -0.3) << "position " << name << ": the sound never swings left";
        EXPECT_GT (*highest, 0.3) << "position " << name << ": the sound never swings right";
    }

    // Requires bit-exact output: the plug-in must carry on from one position exactly as the
    // per-block positions describe.
    const auto difference = compare (firstBlockOnly, everyBlock);
    EXPECT_EQ (difference.differingSamples, 0u) << difference;
}

TEST (Lv2HostTransport, AHostThatNeverSendsAPositionReadsAsStopped)
{
    // Half a turn, 48000 samples, which ends on a 128-sample block.
    const auto input = stereoNoise (samplesPerTurn / 2);
    auto host = loadPlugin();
    const auto output = render (*host, input, PositionSent::never);
    const auto expected = gainsOnly (input);

    // ASSERT stops at the first mismatch, so a failure reports one sample index instead of
    // thousands.
    for (size_t n = 0; n < input.left.size(); ++n)
    {
        ASSERT_NEAR (output.left[n], expected.left[n], 1.0e-6f) << "sample " << n;
        ASSERT_NEAR (output.right[n], expected.right[n], 1.0e-6f) << "sample " << n;
    }
}

//==============================================================================
namespace
{
    // Every parameter's id and default plain value.
    const std::map<std::string, float> defaultValues = {
        { "rotateFixed", 18.0f }, { "rotateFree", 1200.0f }, { "rotateSync", 1.0f },
        { "shape", 60.0f },       { "space", 70.0f },        { "echoFixed", 10.0f },
        { "echoFree", 200.0f },   { "echoSync", 1.0f },      { "gainColor", 100.0f },
        { "gainMix", 0.0f },      { "filterFreq", 800.0f },  { "filterMix", 0.0f },
        { "widthPan", 0.0f },     { "widthMix", 0.0f },      { "bendRange", 50.0f },
        { "bendMix", 0.0f },      { "sliceTime", 50.0f },    { "sliceMix", 0.0f },
        { "input", 0.0f },        { "mix", 100.0f },         { "output", 0.0f },
    };

    // Runs one block of silence and returns the patch:Set messages the host reports afterwards.
    std::vector<Lv2Host::PatchSet> runSilentBlock (Lv2Host& host)
    {
        const std::vector<float> silence (blockSize, 0.0f);
        std::vector<float> left (blockSize), right (blockSize);
        const float* in[] = { silence.data(), silence.data() };
        float* out[] = { left.data(), right.data() };
        host.run (in, out, blockSize);
        return host.receivedPatchSets();
    }

    // One patch:Set per parameter, each with the given plain value.
    void expectEveryValueAnnounced (const std::vector<Lv2Host::PatchSet>& received,
                                    const std::map<std::string, float>& expected)
    {
        // The size check catches duplicates and extras; the loops below name the parameter
        // involved.
        EXPECT_EQ (received.size(), expected.size());

        // Groups the values by property, so a parameter announced twice shows up as two entries.
        std::map<std::string, std::vector<float>> announced;
        for (const auto& message : received)
            announced[message.property].push_back (message.value);

        for (const auto& [id, value] : expected)
        {
            const auto found = announced.find (propertyUri (id));

            if (found == announced.end())
            {
                ADD_FAILURE() << id << " was not announced";
                continue;
            }

            EXPECT_EQ (found->second.size(), 1u) << id << " was announced more than once";
            EXPECT_NEAR (found->second.front(), value, 1.0e-3f) << id;
            // Erasing each match leaves only the unexpected properties for the final loop.
            announced.erase (found);
        }

        for (const auto& [property, values] : announced)
            ADD_FAILURE() << "unexpected patch:Set for " << property;
    }
}

// A host learns the values from the plug-in, which may differ from the
// defaults in its description, so the plug-in announces them all at start.
TEST (Lv2HostValues, TheFirstBlockAnnouncesEveryValueAndTheNextOneNothing)
{
    auto host = loadPlugin();
    expectEveryValueAnnounced (runSilentBlock (*host), defaultValues);
    // With nothing changed, a second block must announce nothing.
    EXPECT_TRUE (runSilentBlock (*host).empty());
}

// Restored either before the instance ever ran, or after it has been running.
class Lv2HostRestoredValues : public ::testing::TestWithParam<int>
{
};

TEST_P (Lv2HostRestoredValues, TheFirstBlockAfterARestoreAnnouncesTheRestoredValues)
{
    // Three values moved from their defaults: shape from 60, space from 70 and rotateSync from 1.
    const std::map<std::string, float> changes = { { "shape", -25.0f }, { "space", 40.0f }, { "rotateSync", 0.0f } };

    auto source = loadPlugin();
    for (const auto& [id, value] : changes)
        source->sendPatchSet (propertyUri (id), value);
    // This block lets the source take the messages before its state is saved.
    runSilentBlock (*source);
    const auto state = source->saveState();

    auto host = loadPlugin();
    // Zero or three blocks run first, so the restore hits either a fresh instance or one that has
    // already announced its defaults.
    for (int block = 0; block < GetParam(); ++block)
        runSilentBlock (*host);

    host->restoreState (state);

    // Expected is the full set of defaults with the three changes laid over; every value must be
    // announced again, not only the changed ones.
    auto expected = defaultValues;
    for (const auto& [id, value] : changes)
        expected[id] = value;

    expectEveryValueAnnounced (runSilentBlock (*host), expected);
    EXPECT_TRUE (runSilentBlock (*host).empty());
}

INSTANTIATE_TEST_SUITE_P (BlocksRunBeforeTheRestore, Lv2HostRestoredValues, ::testing::Values (0, 3));

//==============================================================================
TEST (Lv2HostControls, TheEnabledPortStartsOnAndSwitchesProcessingOff)
{
    auto host = loadPlugin();
    EXPECT_EQ (host->getControl ("enabled"), 1.0f);
    EXPECT_EQ (host->getControl ("freeWheeling"), 0.0f);

    // With enabled at 0 the output must equal the input exactly, with no gain or soft clip, even
    // while a playing position arrives every block.
    host->setControl ("enabled", 0.0f);
    const auto input = stereoNoise (4 * blockSize);
    const auto output = render (*host, input, PositionSent::everyBlock);

    const auto difference = compare (output, input);
    EXPECT_EQ (difference.differingSamples, 0u) << difference;
}

namespace
{
    // Where a plug-in lives and the audio port counts it must report; name only labels the test
    // case.
    struct BundledPlugin
    {
        const char* name;
        const char* bundle;
        const char* uri;
        int audioInputs, audioOutputs;
    };

    std::ostream& operator<< (std::ostream& out, const BundledPlugin& plugin) { return out << plugin.name; }

    // mda's bundle holds a few dozen plug-ins; the host must take the one asked for.
    const BundledPlugin bundledPlugins[] = {
        { "Ours", GYREX_LV2_BUNDLE, GYREX_LV2_URI, 2, 2 },
        { "MdaDX10", GYREX_MDA_LV2_BUNDLE, "http://drobilla.net/plugins/mda/DX10", 0, 2 },
        { "MdaLeslie", GYREX_MDA_LV2_BUNDLE, "http://drobilla.net/plugins/mda/Leslie", 2, 2 },
    };

    class Lv2HostLoading : public ::testing::TestWithParam<BundledPlugin>
    {
    };
}

// Uses default Settings; the port counts show which plug-in was taken from a bundle that holds
// several.
TEST_P (Lv2HostLoading, LoadsThePluginNamedByItsUri)
{
    Lv2Host::Settings settings;
    const Lv2Host host (GetParam().bundle, GetParam().uri, settings);
    EXPECT_EQ (host.numAudioInputs(), GetParam().audioInputs);
    EXPECT_EQ (host.numAudioOutputs(), GetParam().audioOutputs);
}

// The lambda names each test case after the plug-in's name field.
INSTANTIATE_TEST_SUITE_P (Bundles, Lv2HostLoading, ::testing::ValuesIn (bundledPlugins),
                          [] (const auto& test) { return std::string (test.param.name); });

// Each URI is paired with a bundle that does not hold it, and the constructor must throw
// std::runtime_error.
TEST (Lv2HostBundles, APluginIsNotTakenFromAnotherBundle)
{
    Lv2Host::Settings settings;
    EXPECT_THROW (Lv2Host (GYREX_MDA_LV2_BUNDLE, GYREX_LV2_URI, settings), std::runtime_error);
    EXPECT_THROW (Lv2Host (GYREX_LV2_BUNDLE, "http://drobilla.net/plugins/mda/DX10", settings), std::runtime_error);
}

//==============================================================================
namespace
{
    struct BlockPattern
    {
        const char* name;
        std::vector<int> lengths;
    };

    std::ostream& operator<< (std::ostream& out, const BlockPattern& pattern) { return out << pattern.name; }

    // Each pattern repeats its lengths cyclically over patternBlocks blocks, and no length exceeds
    // blockSize.
    const BlockPattern blockPatterns[] = {
        { "Steady256", { 256 } },
        { "Steady100", { 100 } },
        { "Alternating100And256", { 100, 256 } },
        { "Rising64To256", { 64, 128, 256 } },
    };

    constexpr int patternBlocks = 300;

    // JUCE 7.0.5's LV2 wrapper sizes its audio buffer to each block, keeping
    // the contents, so it allocates on the audio thread whenever a block is
    // longer than the one before (the buffer starts at the maximum length).
    // Nothing else in a block may allocate: not our processor, not the host.
    int allocationsByTheWrapper (const std::vector<int>& lengths)
    {
        // Starting previous at blockSize means a first block of 256 counts nothing. Over 300
        // blocks, Alternating100And256 gives 150 growths, Rising64To256 gives 200 (two per cycle
        // of three), and each steady pattern gives 0.
        int count = 0, previous = blockSize;

        for (int block = 0; block < patternBlocks; ++block)
        {
            const auto length = lengths[(size_t) block % lengths.size()];
            count += length > previous ? 1 : 0;
            previous = length;
        }

        return count;
    }

    class Lv2HostAllocations : public ::testing::TestWithParam<BlockPattern>
    {
    };
}

TEST_P (Lv2HostAllocations, ABlockAllocatesOnlyWhereJucesWrapperGrowsItsBuffer)
{
    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    auto host = loadPlugin();
    const auto& lengths = GetParam().lengths;
    // A constant input: only allocation is measured here, not the sound.
    const std::vector<float> input (blockSize, 0.25f);
    std::vector<float> left (blockSize), right (blockSize);
    const float* in[] = { input.data(), input.data() };
    float* out[] = { left.data(), right.data() };

    int allocations = 0;
    // Advances by each block's actual length, so positions stay continuous when block lengths
    // vary.
    int64_t frame = 0;

    for (int block = 0; block < patternBlocks; ++block)
    {
        // A playing transport, and now and then a host that moves some controls.
        host->sendPosition (playingPosition (frame, sampleRate, tempo));

        // Every tenth block from block 3 on moves three controls; block 3 sends shape -97, space 3
        // and rotateSync 1, and block 13 sends -87, 13 and 0.
        if (block % 10 == 3)
        {
            host->sendPatchSet (propertyUri ("shape"), (float) (block % 200 - 100));
            host->sendPatchSet (propertyUri ("space"), (float) (block % 100));
            host->sendPatchSet (propertyUri ("rotateSync"), (float) (block % 20 < 10));
        }

        const auto length = lengths[(size_t) block % lengths.size()];
        {
            // The counter's scope covers only run, so the sendPosition and sendPatchSet calls
            // above are not counted.
            const ScopedAllocationCounter counter;
            host->run (in, out, length);
            allocations += counter.count();
        }
        frame += length;
    }

    EXPECT_EQ (allocations, allocationsByTheWrapper (lengths));
}

INSTANTIATE_TEST_SUITE_P (BlockLengths, Lv2HostAllocations, ::testing::ValuesIn (blockPatterns),
                          [] (const auto& test) { return std::string (test.param.name); });
