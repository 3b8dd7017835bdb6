#include "dsp/GardnerRooms.h"

#include <benchmark/benchmark.h>

// The room at the engine's settings: 48 kHz stereo, 256-sample blocks of
// noise. time_per_frame is the cost of one stereo sample frame.
static void reverbStereoFrame (benchmark::State& state)
{
    constexpr int blockSize = 256;
    GardnerLargeRoom room;
    room.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });
    room.setParameters ({ 20000.0f, 0.6f, 0.3f, 0.4f, 2.25f, 1.0f });
    room.reset();

    juce::AudioBuffer<float> input (2, blockSize), block (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            input.setSample (c, n, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;

    // Fill every line once so the loop runs on a full room.
    for (int i = 0; i < 48000 / blockSize; ++i)
    {
        block.makeCopyOf (input, true);
        room.processBlock (block, midi);
    }

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        room.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (reverbStereoFrame);
