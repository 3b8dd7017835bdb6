// Opening and painting the plug-in window.
//
// EditorOpenCold must run first in its process: it is the first editor, so it
// pays for the typefaces and for decoding the artwork into the image cache.
// Run it alone, several times, for a spread:
//   for i in 1 2 3 4 5; do gyrex_benchmarks --benchmark_filter=EditorOpenCold; done
// Each benchmark starts the framework's GUI support itself; the benchmark main does not.

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

namespace
{
    // Construction, layout and the first full paint, as a host's first frame needs.
    void openAndPaint (ZRGyrex3VEvarUvovudAudioProcessor& processor, juce::Image& frame)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (400, 250));
        processor.editorBeingDeleted (editor.get());
    }

    void EditorOpenCold (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        juce::Image frame (juce::Image::ARGB, 800, 500, true);

        for (auto _ : state)
            openAndPaint (processor, frame);
    }

    void EditorOpenWarm (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        juce::Image frame (juce::Image::ARGB, 800, 500, true);
        openAndPaint (processor, frame);

        for (auto _ : state)
            openAndPaint (processor, frame);
    }

    void EditorRepaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Image frame (juce::Image::ARGB, 800, 500, true);

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (frame.getPixelAt (400, 250));
        }

        processor.editorBeingDeleted (editor.get());
    }

    // The share of a cold open spent decoding the 3200 x 2000 PNG.
    void ArtworkDecode (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (BinaryData::WindowArtwork_png,
                                                                       (size_t) BinaryData::WindowArtwork_pngSize));
    }
}

BENCHMARK (EditorOpenCold)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpenWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (ArtworkDecode)->Unit (benchmark::kMillisecond);
