/*
 * Benchmarks one stereo engine running the whole chain. For each benchmark argument (a block
 * size), chainStereoFrame builds a fresh engine, prepares it, and applies every table default. It
 * can then override the mix settings and times repeated processing of one fixed noise block.
 */
#include "dsp/Gyrex3VEvarUvovud.h"
#include "plugin/Parameters.h"

#include <benchmark/benchmark.h>

// The whole chain at 48 kHz stereo in blocks of noise (256 samples, and 64
// and 32 at the defaults) with the
// transport playing at 120 bpm. time_per_frame is the cost of one stereo frame.
namespace
{
    // These values replace some defaults, so they must be applied after the defaults loop in
    // chainStereoFrame; applied before it, the loop would reset them.
    void setAllMixesActive (Gyrex3VEvarUvovud<float>& engine)
    {
        engine.set (EngineSetting::gainMix, 60.0f);
        engine.set (EngineSetting::filterMix, -70.0f);
        engine.set (EngineSetting::widthMix, 80.0f);
        engine.set (EngineSetting::widthPan, 30.0f);
        engine.set (EngineSetting::bendMix, 50.0f);
        engine.set (EngineSetting::sliceMix, -90.0f);
        engine.set (EngineSetting::mix, 80.0f);
        engine.set (EngineSetting::rotateSync, 0.0f);
        engine.set (EngineSetting::rotateFree, 900.0f);
    }

    void chainStereoFrame (benchmark::State& state, bool allMixesActive)
    {
        const auto blockSize = (int) state.range (0);
        Gyrex3VEvarUvovud<float> engine;
        engine.prepare (48000.0, blockSize, 2);

        // Each table entry is sent under the setting whose enumerator equals its index, so the
        // table's order must match EngineSetting's.
        for (size_t i = 0; i < parameterTable.size(); ++i)
            engine.set ((EngineSetting) i, parameterTable[i].defaultValue);

        if (allMixesActive)
            setAllMixesActive (engine);

        juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
        // The fixed seed gives every run and every block size the same noise, so results stay
        // comparable.
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                input.setSample (c, n, random.nextFloat() - 0.5f);

        const HostTransport playing { true, 120.0, {} };

        for (auto _ : state)
        {
            // The block is refilled with the noise on each iteration, so the engine never
            // processes its own output again; the copy's cost is part of the time measured.
            block.makeCopyOf (input, true);
            engine.process (block, playing);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.SetItemsProcessed ((int64_t) frames);
        // kIsRate with kInvert reports seconds per frame: for example, 1000 iterations of 256
        // frames taking 0.5 s gives 0.5 / 256000, about 2 µs.
        state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK_CAPTURE (chainStereoFrame, defaults, false)->Arg (256)->Arg (64)->Arg (32);
BENCHMARK_CAPTURE (chainStereoFrame, allMixesActive, true)->Arg (256);
