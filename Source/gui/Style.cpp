// The window's look, shared by the plug-in editor and the Standalone's transport bar: its colours, its fonts and the drawing of its controls.
#include "gui/Style.h"

#include <BinaryData.h>

namespace Style
{
    // The embedded typeface is created once, on the first call, and shared by every font this
    // returns. Height and extra kerning vary per call.
    juce::Font regularFont (float height, float kerning)
    {
        static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                                              (size_t) BinaryData::DMSansRegular_ttfSize);
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
    }

    // Same as regularFont, with its own typeface created once from the embedded bold font.
    juce::Font boldFont (float height, float kerning)
    {
        static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansBold_ttf,
                                                                              (size_t) BinaryData::DMSansBold_ttfSize);
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
    }

    //==========================================================================
    void drawOrbitMarker (juce::Graphics& g, juce::Point<float> centre)
    {
        // The glow is a radial gradient from 60% teal at the centre to transparent at
        // orbitMarkerReach. It fills a circle of that radius, so it fades to nothing at its edge.
        const auto glowEdge = centre.translated (orbitMarkerReach, 0.0f);
        g.setGradientFill (juce::ColourGradient (teal.withAlpha (0.6f), centre, teal.withAlpha (0.0f), glowEdge, true));
        g.fillEllipse (juce::Rectangle<float> (orbitMarkerReach * 2.0f, orbitMarkerReach * 2.0f).withCentre (centre));

        g.setColour (juce::Colours::white);
        // A white dot 6 pixels across, drawn over the glow, marks the exact position.
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre));
    }

    void drawActingHalf (juce::Graphics& g, juce::Point<float> centre, float radius)
    {
        constexpr auto quarterTurn = juce::MathConstants<float>::halfPi;
        juce::Path arc;
        // The framework measures angles clockwise from twelve o'clock. From a quarter turn to
        // three quarter turns is therefore the lower half, running from three o'clock through six
        // to nine.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, quarterTurn, 3.0f * quarterTurn, true);

        // Opacity falls in a straight line from the middle to the sides, as
        // the weight of a mix does with the left-right position.
        juce::ColourGradient fade (amber.withAlpha (0.0f), centre.translated (-radius, 0.0f),
                                   amber.withAlpha (0.0f), centre.translated (radius, 0.0f), false);
        // The arc has full 0.6 alpha at the midpoint and zero at both ends, so it is brightest
        // straight below the centre.
        fade.addColour (0.5, amber.withAlpha (0.6f));
        g.setGradientFill (fade);
        g.strokePath (arc, juce::PathStrokeType (1.5f));
    }

    //==========================================================================
    DotKnobLookAndFeel::DotKnobLookAndFeel()
    {
        // The thumb is white, and the outline and fill are transparent, so only the thumb shows
        // over the artwork.
        setColour (juce::Slider::thumbColourId, juce::Colours::white);
        setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
        setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
    }

    //==========================================================================
    void NeedleKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
    {
        // The radius is 85% of half the smaller side, with the halves rounded down as ints. For
        // example, a 37 x 37 knob gives 18 * 0.85 = 15.3.
        const auto radius = (float) (juce::jmin (width / 2, height / 2) * (double) 0.85f);

        juce::Path needle;
        // The needle is built pointing up from the origin: 10% of the radius wide and 95% long,
        // with its tip 2.8 pixels beyond the radius.
        needle.addRoundedRectangle (-0.05f * radius, -radius - 2.8f, 0.1f * radius, 0.95f * radius, 0.2f);

        // sliderPos runs from 0 to 1 here, so 0.5 points halfway between the start and end angles.
        const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        // It is rotated about the origin first, and only then moved to the knob's centre, one
        // pixel below the middle of the bounds.
        needle.applyTransform (juce::AffineTransform::rotation (angle)
                                   .translated ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f + 1.0f));

        g.setColour (juce::Colours::white);
        g.fillPath (needle);
    }

    //==========================================================================
    LineSliderLookAndFeel::LineSliderLookAndFeel (Shape shapeToDraw) : shape (shapeToDraw)
    {
        setColour (juce::Slider::thumbColourId, juce::Colours::white);
        setColour (juce::Slider::trackColourId, juce::Colours::white);
        setColour (juce::Slider::backgroundColourId, grey);
    }

    void LineSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float, float, juce::Slider::SliderStyle, juce::Slider& slider)
    {
        // Both lines start at the left edge. The grey background runs to the right edge, and the
        // white track only to the thumb.
        const auto centreY = (float) y + (float) height * 0.5f;
        const juce::Point<float> start { (float) x, centreY }, end { (float) (x + width), centreY }, thumb { sliderPos, centreY };
        const juce::PathStrokeType stroke { 2.0f, juce::PathStrokeType::curved, shape.lineEnds };

        const auto drawLine = [&] (juce::Point<float> to, int colourId)
        {
            juce::Path line;
            line.startNewSubPath (start);
            line.lineTo (to);
            g.setColour (slider.findColour (colourId));
            g.strokePath (line, stroke);
        };

        // The background is drawn first, so the track drawn over it shows the value.
        drawLine (end, juce::Slider::backgroundColourId);
        drawLine (thumb, juce::Slider::trackColourId);

        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (shape.thumbDiameter, shape.thumbDiameter).withCentre (thumb));
    }

    int LineSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
    {
        // The slider keeps this margin at each end of its travel, so the thumb stays inside the
        // bounds.
        return shape.thumbRadius;
    }

    //==========================================================================
    void SyncSwitchLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
    {
        const auto on = button.getToggleState();

        // Centred where the framework would centre a tick box for text of this height.
        const auto tickBoxSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f) * 1.1f;
        // A 10-pixel circle at the left edge, with its top where that tick box would start. For a
        // 20-pixel button: min(15, 15) * 1.1 = 16.5, so the top is at (20 - 16.5) / 2 = 1.75.
        const juce::Rectangle<float> circle { 0.0f, ((float) button.getHeight() - tickBoxSize) * 0.5f, 10.0f, 10.0f };

        // The grey ring is always drawn; when the switch is on, a white disc fills it.
        g.setColour (grey);
        g.drawEllipse (circle, 1.0f);

        if (on)
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (circle);
        }

        g.setColour (on ? juce::Colours::white : grey);
        g.setFont (regularFont (14.0f, 0.0f).withHorizontalScale (1.1f));

        // Only the text is dimmed when the switch is disabled, since the circle is already drawn.
        if (! button.isEnabled())
            g.setOpacity (0.5f);

        // The text starts 15 pixels in, clear of the circle, 3 pixels above the top edge, and is
        // kept to one line.
        g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (15, -3, button.getWidth(), button.getHeight()),
                          juce::Justification::centredLeft, 1);
    }

    //==========================================================================
    CaptionLookAndFeel::CaptionLookAndFeel()
    {
        // Everything but the text is transparent, so a caption shows only its text over the
        // artwork, also while it is being edited.
        setColour (juce::Label::textColourId, juce::Colours::white);
        setColour (juce::Label::outlineColourId, juce::Colours::transparentWhite);
        setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
        setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentWhite);
    }

    // Draws nothing, so no outline appears around the field while a caption is edited.
    void CaptionLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}
}
