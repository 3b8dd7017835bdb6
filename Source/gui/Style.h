// The window's look, shared by the plug-in editor and the Standalone's transport bar: its colours, its fonts and the drawing of its controls.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Style
{
    // The artwork's palette: the navy of its sky, its grey, and the teal of its left-hand knobs.
    inline const juce::Colour navy { 0xff05070f };
    inline const juce::Colour grey { 0xff8a8a8a };
    inline const juce::Colour teal { 0xff1293bc };

    // The amber of the artwork's right-hand knobs.
    inline const juce::Colour amber { 0xffcc7b0f };

    // The letter spacing of the window's text.
    inline constexpr float windowKerning = 0.1f;

    // DM Sans from the plug-in's resources; each cut is loaded once per process.
    juce::Font regularFont (float height, float kerning = windowKerning);
    juce::Font boldFont (float height, float kerning = windowKerning);

    // Where the sound is on its circle: a small white body, like the one on
    // the logo's ring, in a teal glow that reaches this far from its centre.
    inline constexpr float orbitMarkerReach = 9.0f;
    void drawOrbitMarker (juce::Graphics&, juce::Point<float> centre);

    // The half of a circle where a positive mix acts, the rear (lower) half:
    // a thin amber arc, strongest in its middle and fading out towards the
    // sides as those effects do.
    void drawActingHalf (juce::Graphics&, juce::Point<float> centre, float radius);

    // A knob whose body is part of the artwork: only the framework's white
    // thumb dot is drawn, on an invisible arc.
    class DotKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        DotKnobLookAndFeel();
    };

    // A knob whose ring is part of the artwork: a white needle from near the
    // rim towards the centre.
    class NeedleKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    };

    // A horizontal slider drawn as a thin grey line, white up to the value,
    // with a round white thumb at the value.
    class LineSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        struct Shape
        {
            int thumbRadius;     // how far the line stops short of each end, as the framework lays it out
            float thumbDiameter;
            juce::PathStrokeType::EndCapStyle lineEnds;
        };

        explicit LineSliderLookAndFeel (Shape);

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

    private:
        const Shape shape;
    };

    // A switch drawn as a small circle, filled white when on, with its text
    // beside it in white when on and in grey when off; half transparent when
    // disabled.
    class SyncSwitchLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    // Plain white caption text with nothing around it, not even while it is edited.
    class CaptionLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        CaptionLookAndFeel();
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };
}
