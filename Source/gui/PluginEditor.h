// The plug-in window: a fixed 800 x 500 picture with a control for each parameter laid over it.
#pragma once

#include "gui/Style.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class ZRGyrex3VEvarUvovudAudioProcessorEditor : public juce::AudioProcessorEditor,
                                                private juce::Timer
{
public:
    // One look-and-feel for each family of controls, so that a family can be
    // restyled without touching the others.
    class LargeRotarySliderLookAndFeel : public Style::DotKnobLookAndFeel {};
    class SmallRotarySliderLookAndFeel : public Style::NeedleKnobLookAndFeel {};
    class SyncButtonLookAndFeel : public Style::SyncSwitchLookAndFeel {};
    class BigLabelLookAndFeel : public Style::CaptionLookAndFeel {};
    class SmallLabelLookAndFeel : public Style::CaptionLookAndFeel {};

    class HorizontalSliderLookAndFeel : public Style::LineSliderLookAndFeel
    {
    public:
        // The line stops 15 pixels short of each end, under a thumb 15 pixels across.
        HorizontalSliderLookAndFeel() : LineSliderLookAndFeel ({ 15, 15.0f, juce::PathStrokeType::rounded }) {}
    };

    ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor&, juce::AudioProcessorValueTreeState&);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    static constexpr size_t numSliders = (size_t) (numParameters - numSwitches);

    // Where a slider and its caption sit and how they look; where a sync
    // switch sits and which knobs it swaps. Defined with the editor's code.
    struct SliderRow;
    struct SwitchRow;

    static const std::array<SliderRow, numSliders>& sliderRows();
    static const std::array<SwitchRow, (size_t) numSwitches>& switchRows();

    // A knob or slider and the caption under it, bound to one parameter.
    struct SliderControl
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<SliderAttachment> attachment;
    };

    struct SwitchControl
    {
        juce::ToggleButton button;
        std::unique_ptr<ButtonAttachment> attachment;
    };

    // Calls onSlider (row, control) or onSwitch (row, control) for each
    // parameter, in the order of the parameter table.
    template <typename SliderFunction, typename SwitchFunction>
    void forEachControl (SliderFunction&& onSlider, SwitchFunction&& onSwitch);

    void initializeSlider (const SliderRow&, SliderControl&);
    void initializeSwitch (const SwitchRow&, SwitchControl&);
    void showSyncPair (const SwitchRow&);
    SliderControl& sliderFor (ParameterIndex);

    // Moves the orbit marker to where the sound is now, repainting only where
    // it was and where it goes, and only when it has moved.
    void timerCallback() override;

    // Caption callbacks: the value while a slider is dragged, typed entry when clicked.
    juce::String valueText (const SliderRow&) const;
    void showValue (const SliderRow&, SliderControl&);
    void showCaption (const SliderRow&, SliderControl&);
    void prepareField (const SliderRow&, SliderControl&);
    void enterNumber (const SliderRow&, SliderControl&);
    void enterDivision (const SliderRow&, SliderControl&);

    const ZRGyrex3VEvarUvovudAudioProcessor& orbitSource;
    juce::AudioProcessorValueTreeState& valueTreeState;

    // Where the marker is drawn: the position last read from the processor.
    OrbitPosition shownOrbitPosition;

    // Declared before the controls, so that no control outlives the look-and-feel it points at.
    LargeRotarySliderLookAndFeel largeRotarySliderLookAndFeel;
    SmallRotarySliderLookAndFeel smallRotarySliderLookAndFeel;
    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    SyncButtonLookAndFeel syncButtonLookAndFeel;
    BigLabelLookAndFeel bigLabelLookAndFeel;
    SmallLabelLookAndFeel smallLabelLookAndFeel;

    std::array<SliderControl, numSliders> sliders;
    std::array<SwitchControl, (size_t) numSwitches> switches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZRGyrex3VEvarUvovudAudioProcessorEditor)
};
