/*
 * Runs processBlock on its own thread, feeding fresh noise each block, while the main thread
 * spends three seconds on a round loop. Each round it moves a random parameter, and on fixed round
 * multiples it saves state, restores it, or opens and closes the editor. It then pumps the message
 * queue. The audio thread is stopped only after the last editor is gone, and a block count shows
 * it really ran.
 */
#include "MessagePump.h"
#include "plugin/PluginProcessor.h"
#include "TestPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

// The threads a host brings together: the audio thread processing, while the
// message thread saves and restores state, moves parameters, and opens and
// closes the editor. Run under ThreadSanitizer this shows any data race.
TEST (PluginProcessorConcurrency, AudioThreadRunsWhileTheMessageThreadWorks)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 256; ++n)
                    buffer.setSample (c, n, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    std::mt19937 random (41);
    std::uniform_int_distribution<int> index (0, numParameters - 1);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    juce::MemoryBlock saved;
    juce::AudioProcessorEditor* editor = nullptr;

    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        processor.getParameters()[index (random)]->setValueNotifyingHost (value (random));

        if (round % 7 == 0)
            processor.getStateInformation (saved);
        // Round 5 is the first restore and comes after the save at round 0, so there is always
        // saved state to restore.
        if (round % 11 == 5)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());

        if (round % 13 == 0)
        {
            if (editor == nullptr)
            {
                editor = processor.createEditorIfNeeded();
            }
            else
            {
                processor.editorBeingDeleted (editor);
                delete editor;
                editor = nullptr;
            }
        }

        pumpMessages (2);
    }

    if (editor != nullptr)
    {
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    // Stopping audio only now means the final editor teardown also overlaps processBlock.
    running = false;
    audio.join();
    // More than ten blocks proves the audio thread ran alongside the message work, not just before
    // or after it.
    EXPECT_GT (blocks.load(), 10);
}
