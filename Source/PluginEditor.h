/*
 * Editor class for the processor. It holds a reference to the processor's parameter tree, so the
 * tree must outlive the editor, and the class cannot be copied.
 */
#pragma once

#include "PluginProcessor.h"

class ZRGyrex3VEvarUvovudAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~ZRGyrex3VEvarUvovudAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZRGyrex3VEvarUvovudAudioProcessorEditor)
};
