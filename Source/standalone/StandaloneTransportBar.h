// The strip under the plug-in's editor in the Standalone window: Play/Stop, the factory presets, the tempo, and a reminder that the space bar plays and stops.
#pragma once

#include "standalone/StandaloneTransport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StandaloneTransportBar final : public juce::Component
{
public:
    static constexpr int barHeight = 36;

    // The settings key under which the tempo is kept between runs.
    static const juce::String tempoSettingKey;

    // The parameters of the processor the window runs now, or null; asked
    // each time a preset is chosen, since the window can replace its processor.
    using ParameterSource = std::function<juce::AudioProcessorValueTreeState*()>;

    // Restores the tempo from the settings (which may be null) and starts playing.
    StandaloneTransportBar (StandaloneTransport&, juce::PropertySet* settings, ParameterSource);
    ~StandaloneTransportBar() override;

    void togglePlaying();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class TempoSliderLookAndFeel;
    class PresetMenuLookAndFeel;

    // Draws the state as the icon of the action a click takes, with a caption.
    class PlayButton final : public juce::Button
    {
    public:
        PlayButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // Drags move in whole beats per minute; typed tempos keep their hundredths.
    class TempoSlider final : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, DragMode) override;
    };

    void showTransportState();
    void tempoChanged();
    void presetChosen();

    StandaloneTransport& transport;
    juce::PropertySet* const settings;
    const ParameterSource parameters;

    const std::unique_ptr<TempoSliderLookAndFeel> tempoSliderLookAndFeel;
    const std::unique_ptr<PresetMenuLookAndFeel> presetMenuLookAndFeel;
    PlayButton playButton;
    juce::ComboBox presetMenu;
    TempoSlider tempoSlider;
    juce::Rectangle<int> tempoCaptionArea, hintArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneTransportBar)
};
