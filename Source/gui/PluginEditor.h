#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The plug-in window: a fixed 800 x 500 picture with the controls laid over it.
class ZRGyrex3VEvarUvovudAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    // The knob bodies are part of the artwork, so the knobs draw only a pointer.
    class LargeRotarySliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LargeRotarySliderLookAndFeel();
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    class SmallRotarySliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        SmallRotarySliderLookAndFeel();
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        HorizontalSliderLookAndFeel();
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    class SyncButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        SyncButtonLookAndFeel();
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                          bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    class BigLabelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        BigLabelLookAndFeel();
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };

    class SmallLabelLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        SmallLabelLookAndFeel();
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };

    ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~ZRGyrex3VEvarUvovudAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // One row per slider, in member order; defined with the editor's code.
    struct SliderRow;
    // One row per sync switch: the switch and the two knobs it swaps.
    struct SyncPair;

    static const std::array<SliderRow, 19>& sliderRows();
    static const std::array<SyncPair, 2>& syncPairs();

    // Calls onSlider (row, parameter id) or onSwitch (pair) for each parameter,
    // in the order of the parameter table.
    template <typename SliderFunction, typename SwitchFunction>
    void forEachControl (SliderFunction&& onSlider, SwitchFunction&& onSwitch);

    void initializeControls();
    void showSyncPair (const SyncPair&);

    // Caption callbacks: the value while a slider is dragged, typed entry when clicked.
    juce::String valueText (const SliderRow&, const juce::String& parameterId) const;
    void showValue (const SliderRow&, const juce::String& parameterId);
    void showCaption (const SliderRow&);
    void preFill (const SliderRow&, const juce::String& parameterId);
    void enterNumber (const SliderRow&, const juce::String& parameterId);
    void enterDivision (const SliderRow&, const juce::String& parameterId);

    juce::Slider rotateFixedSlider, rotateFreeSlider, shapeSlider, spaceSlider, echoFixedSlider, echoFreeSlider,
                 gainColorSlider, gainMixSlider, filterFreqSlider, filterMixSlider, widthPanSlider, widthMixSlider,
                 bendRangeSlider, bendMixSlider, sliceTimeSlider, sliceMixSlider, inputSlider, mixSlider, outputSlider;

    std::unique_ptr<SliderAttachment> rotateFixedAttachment, rotateFreeAttachment, shapeAttachment, spaceAttachment,
                                      echoFixedAttachment, echoFreeAttachment, gainColorAttachment, gainMixAttachment,
                                      filterFreqAttachment, filterMixAttachment, widthPanAttachment, widthMixAttachment,
                                      bendRangeAttachment, bendMixAttachment, sliceTimeAttachment, sliceMixAttachment,
                                      inputAttachment, mixAttachment, outputAttachment;

    juce::ToggleButton rotateSyncButton, echoSyncButton;

    std::unique_ptr<ButtonAttachment> rotateSyncAttachment, echoSyncAttachment;

    juce::Label rotateFixedLabel, rotateFreeLabel, shapeLabel, spaceLabel, echoFixedLabel, echoFreeLabel,
                gainColorLabel, gainMixLabel, filterFreqLabel, filterMixLabel, widthPanLabel, widthMixLabel,
                bendRangeLabel, bendMixLabel, sliceTimeLabel, sliceMixLabel, inputLabel, mixLabel, outputLabel;

    juce::AudioProcessorValueTreeState& valueTreeState;

    LargeRotarySliderLookAndFeel largeRotarySliderLookAndFeel;
    SmallRotarySliderLookAndFeel smallRotarySliderLookAndFeel;
    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    SyncButtonLookAndFeel syncButtonLookAndFeel;
    BigLabelLookAndFeel bigLabelLookAndFeel;
    SmallLabelLookAndFeel smallLabelLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZRGyrex3VEvarUvovudAudioProcessorEditor)
};
