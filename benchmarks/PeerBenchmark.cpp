// Runs our LV2 build and peer LV2 plug-ins round-robin in one process, on the
// same stereo noise at 48 kHz, and reports the median thread CPU time of each
// instance's run() per frame, beside the cost of Calf Rotary Speaker. It also
// checks that every instance really processed the audio. Timings are reported,
// never judged: this is a measuring instrument, not a test.

#include "Callgrind.h"
#include "Lv2Host.h"
#include "Results.h"
#include "Signals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// callgrind (--zero-before) forgets what it counted before each call of this.
extern "C" __attribute__ ((noinline)) void gyrexPeerBenchmarkCountingStarts()
{
    // The empty asm statement keeps the compiler from removing calls to this empty function, so
    // callgrind sees each one.
    asm volatile ("");
}

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double tempo = 120.0;

    // Every instance processes this many frames per round, whatever its block size.
    constexpr int roundFrames = 256;

    // At 120 bpm our default rotation (one turn per bar) takes 2 s.
    constexpr int framesPerTurn = 96000;

    // The outputs of the first two turns are kept for the checks; the input repeats after them.
    constexpr int proofFrames = 2 * framesPerTurn;
    // 192000 frames in 256-frame rounds is exactly 750 rounds.
    constexpr int proofRounds = proofFrames / roundFrames;

    // Rounds whose timings are left out while caches and lazily built state settle.
    constexpr int warmUpRounds = 64;
    // 150000 rounds of 256 frames is 38,400,000 frames, 800 s of audio at 48 kHz.
    constexpr int defaultRounds = 150000;

    // The peer whose median cost is the denominator of every ratio in the table. Without it the
    // ratios print as n/a.
    const std::string referenceKey = "calf-rotary";

    // Ours always carry playing or stopped, and peers carry none, which is all isOurs tests.
    enum class Transport { none, playing, stopped };

    struct Configuration
    {
        std::string key;    // names it on the command line
        std::string name;   // names it in the table
        std::string bundle;
        std::string uri;
        int blockSize = roundFrames;
        Transport transport = Transport::none;
        // Each one is sent as a patch message to the plug-in URI and the id joined by a colon.
        std::vector<std::pair<std::string, float>> parameters;   // our parameter ids and plain values

        bool isOurs() const { return transport != Transport::none; }
    };

    // every-mix differs from defaults only in its parameters, defaults-64 and defaults-32 only in
    // block size, and stopped only in its transport. proveItRan and printTable look up "defaults"
    // and "stopped" by key, so those keys must not change.
    std::vector<Configuration> ourConfigurations()
    {
        const auto ours = [] (std::string key, std::string name, int blockSize, Transport transport)
        {
            return Configuration { std::move (key), std::move (name), GYREX_LV2_BUNDLE, GYREX_LV2_URI, blockSize, transport, {} };
        };

        auto everyMix = ours ("every-mix", "ours, every mix control active", 256, Transport::playing);
        everyMix.parameters = { { "gainMix", 60.0f }, { "widthMix", 80.0f }, { "bendMix", 50.0f },
                                { "sliceMix", -90.0f }, { "filterMix", -70.0f } };

        return { everyMix,
                 ours ("defaults", "ours, defaults", 256, Transport::playing),
                 ours ("defaults-64", "ours, defaults", 64, Transport::playing),
                 ours ("defaults-32", "ours, defaults", 32, Transport::playing),
                 ours ("stopped", "ours, defaults, transport stopped", 256, Transport::stopped) };
    }

    struct Peer
    {
        const char* key;
        const char* name;
        const char* bundleFolder;
        const char* uri;
        const char* package;
    };

    // Each peer is found by its bundle folder name, and its URI picks the plug-in inside that
    // bundle.
    const Peer peers[] = {
        { "calf-rotary", "Calf Rotary Speaker", "calf.lv2", "http://calf.sourceforge.net/plugins/RotarySpeaker", "calf-plugins" },
        { "calf-reverb", "Calf Reverb", "calf.lv2", "http://calf.sourceforge.net/plugins/Reverb", "calf-plugins" },
        { "mda-leslie", "mda Leslie", "mda.lv2", "http://drobilla.net/plugins/mda/Leslie", "mda-lv2" },
    };

    // The folders LV2 hosts search: LV2_PATH, else the usual default for Linux.
    std::vector<std::filesystem::path> lv2SearchPath()
    {
        std::string list;

        // An unset HOME makes the first folder "/.lv2".
        if (const auto* path = std::getenv ("LV2_PATH"))
            list = path;
        else
            list = std::string (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "") + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";

        std::vector<std::filesystem::path> folders;
        std::istringstream entries (list);

        // Empty entries, such as those from "::" or a trailing colon, are skipped.
        for (std::string entry; std::getline (entries, entry, ':');)
            if (! entry.empty())
                folders.emplace_back (entry);

        return folders;
    }

    // The first search folder holding the bundle's manifest.ttl wins. Peers run in 256-frame
    // blocks and are sent no transport.
    std::optional<Configuration> installedPeer (const Peer& peer)
    {
        for (const auto& folder : lv2SearchPath())
        {
            const auto bundle = folder / peer.bundleFolder;

            if (std::filesystem::exists (bundle / "manifest.ttl"))
                return Configuration { peer.key, peer.name, bundle.string(), peer.uri, roundFrames, Transport::none, {} };
        }

        return std::nullopt;
    }

    //==============================================================================
    int64_t threadCpuNanoseconds()
    {
        timespec now {};
        // Counts only the CPU time of the calling thread, so time the scheduler gives to other
        // work is not charged to run().
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
    }

    template <typename Value>
    Value quantile (std::vector<Value> values, double fraction)
    {
        if (values.empty())
            return Value {};

        // Rounds the fractional index to the nearest. With 5 values and 0.25, 0.25 × 4 + 0.5 = 1.5
        // gives index 1. nth_element reorders only the copy taken by value.
        const auto position = values.begin() + (std::ptrdiff_t) (fraction * (double) (values.size() - 1) + 0.5);
        std::nth_element (values.begin(), position, values.end());
        return *position;
    }

    // What reading the clock twice costs, which every timed block pays once.
    int64_t timerFloor()
    {
        // An odd count has one true middle value, at index 10000.
        std::vector<int64_t> durations (20001);

        for (auto& duration : durations)
        {
            const auto start = threadCpuNanoseconds();
            duration = threadCpuNanoseconds() - start;
        }

        return quantile (durations, 0.5);
    }

    std::string loadAverage()
    {
        std::ifstream file ("/proc/loadavg");
        std::string oneMinute;
        file >> oneMinute;
        // Returns the first field of /proc/loadavg, or "?" when it cannot be read.
        return oneMinute.empty() ? "?" : oneMinute;
    }

    //==============================================================================
    struct Instance
    {
        // Parameters are sent once, before any run. outputPointers point into block, whose buffers
        // are never resized afterwards, so the pointers stay valid. inputPointers are only sized
        // here and are filled before each block by pointAtInput.
        explicit Instance (const Configuration& configurationToRun)
            : configuration (configurationToRun)
        {
            Lv2Host::Settings settings;
            settings.sampleRate = sampleRate;
            settings.maxBlockLength = configuration.blockSize;
            host = std::make_unique<Lv2Host> (configuration.bundle, configuration.uri, settings);

            for (const auto& [id, value] : configuration.parameters)
                host->sendPatchSet (configuration.uri + ":" + id, value);

            const auto numOutputs = (size_t) host->numAudioOutputs();
            block.assign (numOutputs, std::vector<float> ((size_t) configuration.blockSize));
            recorded.assign (numOutputs, std::vector<float> ((size_t) proofFrames));
            inputPointers.resize ((size_t) host->numAudioInputs());
            for (size_t c = 0; c < numOutputs; ++c)
                outputPointers.push_back (block[c].data());
        }

        Configuration configuration;
        std::unique_ptr<Lv2Host> host;
        Channels block, recorded;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;
        bool finite = true;
        int roundsRun = 0;
        // Empty until the warm-up rounds are over.
        std::vector<double> nsPerFrame;   // one per timed round
    };

    void sendTransport (Instance& instance, int64_t frame)
    {
        // Playing instances get a new position at the first frame of every block, so a 32-frame
        // block sees time advance as a 256-frame one does. Peers get none.
        if (instance.configuration.transport == Transport::playing)
            instance.host->sendPosition (playingPosition (frame, sampleRate, tempo));
        else if (instance.configuration.transport == Transport::stopped)
            instance.host->sendPosition (Lv2Host::TimePosition {});   // speed 0 at 120 bpm
    }

    // Stereo input goes to two inputs as it is; a plug-in with one input gets the left channel.
    void pointAtInput (Instance& instance, const Channels& input, int64_t frame)
    {
        // Wraps the frame onto the repeating input, so frame 192000 reads from offset 0. Blocks
        // never straddle the wrap, because 192000 is a multiple of 256, 64 and 32.
        const auto offset = (size_t) (frame % (int64_t) input.front().size());

        for (size_t c = 0; c < instance.inputPointers.size(); ++c)
            instance.inputPointers[c] = input[std::min (c, input.size() - 1)].data() + offset;
    }

    void keepOutput (Instance& instance, int64_t frame)
    {
        // Checks every block, including those after the recorded turns.
        instance.finite = instance.finite && allFinite (instance.block);

        // Copies only blocks lying wholly inside the first two turns. With 256-frame blocks, the
        // last one copied starts at frame 191744.
        if (frame + instance.configuration.blockSize <= proofFrames)
            for (size_t c = 0; c < instance.block.size(); ++c)
                std::copy (instance.block[c].begin(), instance.block[c].end(), instance.recorded[c].begin() + frame);
    }

    // One round: roundFrames frames in blocks of the instance's size. Only run() is timed.
    void runRound (Instance& instance, int round, const Channels& input, int64_t floor)
    {
        // Round 3 starts at frame 768. Every block size here divides 256, so each round ends where
        // the next begins.
        const auto roundStart = (int64_t) round * roundFrames;
        const auto blockSize = instance.configuration.blockSize;
        int64_t nanoseconds = 0;

        for (auto frame = roundStart; frame < roundStart + roundFrames; frame += blockSize)
        {
            sendTransport (instance, frame);
            pointAtInput (instance, input, frame);

            const auto start = threadCpuNanoseconds();
            instance.host->run (instance.inputPointers.data(), instance.outputPointers.data(), blockSize);
            // Takes the clock-reading cost off once per block, so smaller blocks, which read the
            // clock more often, are not charged for it. Eight 32-frame blocks have the floor taken
            // off eight times.
            nanoseconds += threadCpuNanoseconds() - start - floor;

            keepOutput (instance, frame);
        }

        // Warm-up rounds still run and record output but add no timing. A 51200 ns round is stored
        // as 200 ns per frame.
        if (round >= warmUpRounds)
            instance.nsPerFrame.push_back ((double) nanoseconds / roundFrames);

        ++instance.roundsRun;
    }

    // Each round starts with the next instance, so none always follows the same one.
    void runRoundRobin (std::vector<std::unique_ptr<Instance>>& instances, int rounds, const Channels& input, int64_t floor)
    {
        const auto count = instances.size();

        // With 3 instances, round 0 runs them as 0, 1, 2 and round 1 as 1, 2, 0.
        for (int round = 0; round < rounds; ++round)
            for (size_t k = 0; k < count; ++k)
                runRound (*instances[(k + (size_t) round) % count], round, input, floor);
    }

    //==============================================================================
    const Instance* find (const std::vector<std::unique_ptr<Instance>>& instances, const std::string& key)
    {
        for (const auto& instance : instances)
            if (instance->configuration.key == key)
                return instance.get();

        // Null when no instance has the key.
        return nullptr;
    }

    // One line per instance: what it did and whether that shows it really ran the chain.
    bool proveItRan (const Instance& instance, const std::vector<std::unique_ptr<Instance>>& instances)
    {
        const auto& configuration = instance.configuration;
        std::vector<std::string> failures;
        std::ostringstream figures;
        figures.precision (3);

        const auto level = rms (instance.recorded);
        figures << "rms " << level;

        if (! instance.finite)
            failures.push_back ("output not finite");

        // A playing instance must differ from the stopped one by more than a tenth of stopped's
        // rms, and its balance must swing past -0.3 and +0.3 within a turn.
        if (configuration.transport == Transport::playing)
        {
            const auto* stopped = find (instances, "stopped");
            const auto fromStopped = rmsDifference (instance.recorded, stopped->recorded);
            figures << ", differs from stopped by rms " << fromStopped;

            // Written as a negated comparison so that a NaN figure, which makes every comparison
            // false, counts as a failure.
            if (! (fromStopped > 0.1 * rms (stopped->recorded)))
                failures.push_back ("output is the stopped (gains-only) one");

            const auto balance = balanceRange (instance.recorded, framesPerTurn);
            figures << ", balance " << balance.lowest << " .. " << balance.highest;

            if (! (balance.lowest < -0.3 && balance.highest > 0.3))
                failures.push_back ("no left-right swing over a turn");
        }
        else if (! (level > 1.0e-3))
        {
            // Peers and the stopped instance need only an rms above 0.001.
            failures.push_back ("silent");
        }

        if (! configuration.parameters.empty())
        {
            // Only configurations with settings are checked here. They must differ from defaults
            // by more than 1 % of their own level.
            const auto fromDefaults = rmsDifference (instance.recorded, find (instances, "defaults")->recorded);
            figures << ", differs from defaults by rms " << fromDefaults;

            if (! (fromDefaults > 0.01 * level))
                failures.push_back ("the settings made no difference");
        }

        std::cout << "  " << configuration.name << ", block " << configuration.blockSize << ": " << instance.roundsRun
                  << " rounds, " << figures.str() << (failures.empty() ? ": ok" : ": FAILED");

        for (const auto& failure : failures)
            std::cout << " (" << failure << ")";

        std::cout << "\n";
        return failures.empty();
    }

    //==============================================================================
    struct Figures
    {
        double median, lowerQuartile, upperQuartile;
    };

    Figures figuresOf (const Instance& instance)
    {
        return { quantile (instance.nsPerFrame, 0.5), quantile (instance.nsPerFrame, 0.25), quantile (instance.nsPerFrame, 0.75) };
    }

    std::string fixed (double value, int decimals)
    {
        std::ostringstream text;
        text.setf (std::ios::fixed);
        text.precision (decimals);
        text << value;
        return text.str();
    }

    std::vector<ResultRow> printTable (const std::vector<std::unique_ptr<Instance>>& instances)
    {
        const auto* reference = find (instances, referenceKey);
        // With no reference, or a zero median, every ratio becomes 0 and prints as n/a.
        const auto referenceCost = reference != nullptr ? figuresOf (*reference).median : 0.0;
        std::vector<ResultRow> rows;

        std::printf ("  %-36s %5s %10s %17s %12s\n", "configuration", "block", "ns/frame", "(quartiles)", "x Calf Rot.");

        for (const auto& instance : instances)
        {
            const auto& configuration = instance->configuration;
            const auto figures = figuresOf (*instance);
            const auto ratio = referenceCost > 0.0 ? figures.median / referenceCost : 0.0;
            const auto quartiles = "(" + fixed (figures.lowerQuartile, 1) + "-" + fixed (figures.upperQuartile, 1) + ")";

            std::printf ("  %-36s %5d %10.1f %17s %12s\n", configuration.name.c_str(), configuration.blockSize,
                         figures.median, quartiles.c_str(), ratio > 0.0 ? fixed (ratio, 2).c_str() : "n/a");

            // A block size is added to the name only when it is not 256, which keeps the defaults
            // rows distinct.
            rows.push_back ({ configuration.name + (configuration.blockSize != roundFrames ? ", block " + std::to_string (configuration.blockSize) : ""),
                              configuration.isOurs(), configuration.blockSize, figures.median, ratio });
        }

        const auto costOf = [&instances] (const std::string& key) { return figuresOf (*find (instances, key)).median; };
        const auto defaults = costOf ("defaults");

        // Above 1 means the smaller block costs more per frame than block 256 does.
        std::printf ("\n  ours, defaults, cost per frame relative to block 256: block 64 %.2f, block 32 %.2f\n",
                     costOf ("defaults-64") / defaults, costOf ("defaults-32") / defaults);
        std::printf ("  ours, defaults, block 256, transport stopped relative to playing: %.2f\n", costOf ("stopped") / defaults);
        return rows;
    }

    //==============================================================================
    struct Options
    {
        int rounds = defaultRounds;
        bool quick = false;
        bool callgrind = false;
        std::string resultsFile;
        std::string callgrindFolder = ".";
        // Set only through --run-ours, which runCallgrind passes to the child it starts.
        std::string ourKeyToRun;   // the child process under callgrind
    };

    void printUsage()
    {
        std::cout <<
            "usage: gyrex_peer_benchmark [--quick] [--rounds N] [--results FILE]\n"
            "       gyrex_peer_benchmark --callgrind [--out FOLDER]\n"
            "  --quick       only the first two turns (" << proofRounds << " rounds): checks that every instance\n"
            "                ran; the timings of so short a run mean little\n"
            "  --rounds N    rounds of " << roundFrames << " frames per instance (default " << defaultRounds << ")\n"
            "  --results F   also write the figures, for gyrex_peer_chart\n"
            "  --callgrind   instructions per frame in our plug-in's run() (needs valgrind);\n"
            "                the profiles go to FOLDER (default .)\n";
    }

    Options parseOptions (int argc, char* argv[])
    {
        Options options;
        const auto valueAfter = [&] (int& i) -> std::string
        {
            if (i + 1 >= argc)
                throw std::invalid_argument (std::string (argv[i]) + " needs a value");
            return argv[++i];
        };

        for (int i = 1; i < argc; ++i)
        {
            const std::string argument = argv[i];

            // --quick sets the rounds to proofRounds whatever --rounds says, in either order.
            // std::stoi throws on a value that is not a number, and main reports that like any
            // other error.
            if (argument == "--quick")            options.quick = true;
            else if (argument == "--rounds")      options.rounds = std::stoi (valueAfter (i));
            else if (argument == "--results")     options.resultsFile = valueAfter (i);
            else if (argument == "--callgrind")   options.callgrind = true;
            else if (argument == "--out")         options.callgrindFolder = valueAfter (i);
            else if (argument == "--run-ours")    options.ourKeyToRun = valueAfter (i);
            else throw std::invalid_argument ("unknown argument " + argument);
        }

        if (options.quick)
            options.rounds = proofRounds;

        // Fewer rounds would leave the tail of the two recorded turns at zero, and the checks
        // would read those zeros as output.
        if (options.rounds < proofRounds)
            throw std::invalid_argument ("--rounds must be at least " + std::to_string (proofRounds) + ", two turns");

        return options;
    }

    const Configuration& ourConfiguration (const std::string& key)
    {
        // Built on the first call and kept for later ones.
        static const auto configurations = ourConfigurations();

        for (const auto& configuration : configurations)
            if (configuration.key == key)
                return configuration;

        throw std::invalid_argument ("no configuration of ours is called " + key);
    }

    //==============================================================================
    int runPeerBenchmark (const Options& options)
    {
        std::vector<Configuration> configurations = ourConfigurations();
        bool everyPeerFound = true;

        for (const auto& peer : peers)
        {
            if (auto configuration = installedPeer (peer))
            {
                configurations.push_back (*configuration);
            }
            else
            {
                std::cout << "peer " << peer.name << " is not installed (Debian package " << peer.package << ")\n";
                everyPeerFound = false;
            }
        }

        // A short check may do without a missing peer; figures to compare may not.
        if (! everyPeerFound && ! options.quick)
        {
            std::cerr << "scripts/bench.sh installs the peers\n";
            return 1;
        }

        std::vector<std::unique_ptr<Instance>> instances;
        for (const auto& configuration : configurations)
            instances.push_back (std::make_unique<Instance> (configuration));

        // Exactly one repetition of the input, as long as the recording, so the recorded turns see
        // the input once.
        const auto input = stereoNoise (proofFrames);
        // Measured before any instance runs.
        const auto floor = timerFloor();
        const auto loadBefore = loadAverage();

        runRoundRobin (instances, options.rounds, input, floor);

        std::cout << "Peer benchmark: " << instances.size() << " instances round-robin, " << options.rounds << " rounds of "
                  << roundFrames << " frames each (" << fixed (options.rounds * (double) roundFrames / sampleRate, 0)
                  << " s of audio), 48 kHz stereo noise, 120 bpm.\n"
                  << "Median thread CPU time of run() per frame, first " << warmUpRounds << " rounds left out; "
                  << floor << " ns of clock reading taken off each block. Load average " << loadBefore << " before, "
                  << loadAverage() << " after (" << std::thread::hardware_concurrency() << " cores).\n\n";

        const auto rows = printTable (instances);

        std::cout << "\nEach instance ran the chain:\n";
        bool allRan = true;
        for (const auto& instance : instances)
            allRan = proveItRan (*instance, instances) && allRan;

        if (! options.resultsFile.empty())
        {
            // The results hold ratios, which need the reference peer.
            if (find (instances, referenceKey) == nullptr)
                throw std::runtime_error ("no ratios to write without " + referenceKey);

            writeResults (options.resultsFile, rows);
        }

        return allRan ? 0 : 1;
    }

    // Must match the extern "C" function's name, which callgrind's --zero-before looks for.
    const char* const countingStarts = "gyrexPeerBenchmarkCountingStarts";

    // The child under callgrind: our plug-in alone, untimed, for a turn to settle and a turn to count.
    int runOurs (const Configuration& configuration)
    {
        Instance instance (configuration);
        const auto input = stereoNoise (proofFrames);
        const auto blockSize = configuration.blockSize;

        for (int64_t frame = 0; frame < proofFrames; frame += blockSize)
        {
            // Calls the marker as the second turn begins. callgrind zeroes its counts at that
            // call, so the first turn's settling is not counted, and dividing by framesPerTurn
            // gives a per-frame figure.
            if (frame == framesPerTurn)
                gyrexPeerBenchmarkCountingStarts();

            sendTransport (instance, frame);
            pointAtInput (instance, input, frame);
            instance.host->run (instance.inputPointers.data(), instance.outputPointers.data(), blockSize);
            keepOutput (instance, frame);
        }

        // The exit status tells runToCompletion whether the run succeeded, and a non-finite output
        // counts as a failure.
        return instance.finite ? 0 : 1;
    }

    // callgrind counts inside the LV2 entry point that JUCE's client gives as the
    // descriptor's run (the only lambda there taking a handle and a sample count).
    const char* const ourRunFunction = "lv2_descriptor::{lambda(void*, unsigned int)#*}::_FUN(void*, unsigned int)";

    int runCallgrind (const Options& options)
    {
        // The path of this program's own binary, so the child under callgrind runs the same build.
        const auto self = std::filesystem::read_symlink ("/proc/self/exe").string();
        const std::filesystem::path folder (options.callgrindFolder);
        std::filesystem::create_directories (folder);

        std::cout << "Instructions per frame in our run() under callgrind, in the second turn of " << framesPerTurn
                  << " frames (the first lets the plug-in settle)\n";

        for (const auto& configuration : ourConfigurations())
        {
            const auto& key = configuration.key;
            const auto profile = folder / ("callgrind." + key + ".out");
            const auto instructions = instructionsInside (ourRunFunction, countingStarts, { self, "--run-ours", key },
                                                          profile.string(), (folder / ("valgrind." + key + ".log")).string());
            // A total of zero means no function matched the pattern.
            if (instructions == 0)
                throw std::runtime_error ("callgrind counted nothing in " + std::string (ourRunFunction));

            // 9,600,000 instructions over a 96000-frame turn prints as 100.0 per frame.
            std::printf ("  %-36s %5d %8.1f   profile: %s\n", configuration.name.c_str(), configuration.blockSize,
                         (double) instructions / framesPerTurn, profile.c_str());
        }

        return 0;
    }
}

// Exits with 0 on success, 1 when a check fails or a peer is missing, and 2 on a bad argument or
// any thrown error.
int main (int argc, char* argv[])
{
    try
    {
        // Help is recognised only as the first argument, before parseOptions would reject it as
        // unknown.
        if (argc > 1 && (std::string (argv[1]) == "--help" || std::string (argv[1]) == "-h"))
        {
            printUsage();
            return 0;
        }

        const auto options = parseOptions (argc, argv);

        // --run-ours comes before --callgrind, so the child started under callgrind runs its
        // single configuration and nothing else.
        if (! options.ourKeyToRun.empty())
            return runOurs (ourConfiguration (options.ourKeyToRun));

        if (options.callgrind)
            return runCallgrind (options);

        return runPeerBenchmark (options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "gyrex_peer_benchmark: " << e.what() << "\n";
        return 2;
    }
}
