/*
 * Editor that fixes its window at 800 by 500 and paints a solid dark background; it places no
 * child components, so resized has nothing to lay out.
 */
#include "PluginEditor.h"

ZRGyrex3VEvarUvovudAudioProcessorEditor::ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor& owner,
                                                                                  juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner),
      valueTreeState (tree)
{
    setSize (800, 500);
}

ZRGyrex3VEvarUvovudAudioProcessorEditor::~ZRGyrex3VEvarUvovudAudioProcessorEditor() = default;

void ZRGyrex3VEvarUvovudAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff05070f));
}

void ZRGyrex3VEvarUvovudAudioProcessorEditor::resized()
{
}
