#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <dlfcn.h>

using Editor = ZRGyrex3VEvarUvovudAudioProcessorEditor;

namespace
{
    enum class Kind { bigKnob, smallKnob, horizontal };

    struct ExpectedSlider
    {
        const char* id;
        const char* caption;
        Kind kind;
        juce::Rectangle<int> slider, label;
    };

    // The window's layout, row by row in host parameter order without the switches.
    const ExpectedSlider expectedSliders[] {
        { "rotateFixed", "ROTATE", Kind::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { "rotateFree",  "ROTATE", Kind::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { "shape",       "SHAPE",  Kind::bigKnob,    { 155, 200, 100, 100 }, { 157, 308, 100, 20 } },
        { "space",       "SPACE",  Kind::bigKnob,    { 544, 200, 100, 100 }, { 545, 308, 100, 20 } },
        { "echoFixed",   "ECHO",   Kind::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { "echoFree",    "ECHO",   Kind::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { "gainColor",   "COLOR",  Kind::smallKnob,  {  61, 376, 37, 37 },   {  46, 414, 70, 20 } },
        { "gainMix",     "MIX",    Kind::smallKnob,  { 113, 376, 37, 37 },   {  98, 414, 70, 20 } },
        { "filterFreq",  "FREQ",   Kind::smallKnob,  { 208, 376, 37, 37 },   { 193, 414, 70, 20 } },
        { "filterMix",   "MIX",    Kind::smallKnob,  { 260, 376, 37, 37 },   { 245, 414, 70, 20 } },
        { "widthPan",    "PAN",    Kind::smallKnob,  { 356, 376, 37, 37 },   { 341, 414, 70, 20 } },
        { "widthMix",    "MIX",    Kind::smallKnob,  { 407, 376, 37, 37 },   { 392, 414, 70, 20 } },
        { "bendRange",   "RANGE",  Kind::smallKnob,  { 503, 376, 37, 37 },   { 488, 414, 70, 20 } },
        { "bendMix",     "MIX",    Kind::smallKnob,  { 554, 376, 37, 37 },   { 539, 414, 70, 20 } },
        { "sliceTime",   "TIME",   Kind::smallKnob,  { 650, 376, 37, 37 },   { 635, 414, 70, 20 } },
        { "sliceMix",    "MIX",    Kind::smallKnob,  { 701, 376, 37, 37 },   { 686, 414, 70, 20 } },
        { "input",       "IN",     Kind::horizontal, {  16, 455, 178, 15 },  {  56, 473, 100, 20 } },
        { "mix",         "MIX",    Kind::horizontal, { 311, 455, 178, 15 },  { 350, 473, 100, 20 } },
        { "output",      "OUT",    Kind::horizontal, { 605, 455, 178, 15 },  { 645, 473, 100, 20 } },
    };

    struct ExpectedSwitch
    {
        const char* id;
        juce::Rectangle<int> bounds;
        const char* fixedId;
        const char* freeId;
    };

    const ExpectedSwitch expectedSwitches[] {
        { "rotateSync", {  84, 234, 50, 20 }, "rotateFixed", "rotateFree" },
        { "echoSync",   { 673, 234, 50, 20 }, "echoFixed",   "echoFree" },
    };

    bool isSwitch (const juce::String& id)
    {
        return id == "rotateSync" || id == "echoSync";
    }

    // An editor opened on a processor and closed the way a host closes it.
    struct OpenEditor
    {
        explicit OpenEditor (ZRGyrex3VEvarUvovudAudioProcessor& owner)
            : processor (owner), editor (dynamic_cast<Editor*> (owner.createEditor()))
        {
        }

        ~OpenEditor()
        {
            processor.editorBeingDeleted (editor.get());
        }

        ZRGyrex3VEvarUvovudAudioProcessor& processor;
        std::unique_ptr<Editor> editor;
    };

    // The editor's controls by parameter id, found through its children in
    // stacking order: host parameter order, each slider followed by its caption.
    struct Controls
    {
        Controls (Editor& editor, juce::AudioProcessor& processor)
        {
            int child = 0;

            for (auto* parameter : processor.getParameters())
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;

                if (isSwitch (id))
                {
                    switches[id] = dynamic_cast<juce::ToggleButton*> (editor.getChildComponent (child++));
                }
                else
                {
                    sliders[id] = dynamic_cast<juce::Slider*> (editor.getChildComponent (child++));
                    labels[id] = dynamic_cast<juce::Label*> (editor.getChildComponent (child++));
                }
            }

            count = child;
        }

        juce::Slider& slider (const juce::String& id)        { return *sliders.at (id); }
        juce::Label& label (const juce::String& id)          { return *labels.at (id); }
        juce::ToggleButton& button (const juce::String& id)  { return *switches.at (id); }

        std::map<juce::String, juce::Slider*> sliders;
        std::map<juce::String, juce::Label*> labels;
        std::map<juce::String, juce::ToggleButton*> switches;
        int count = 0;
    };

    class PluginEditorTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            return *processor.valueTreeState.getParameter (id);
        }

        float raw (const juce::String& id)
        {
            return processor.valueTreeState.getRawParameterValue (id)->load();
        }

        // A change as a host makes it: normalised, with listeners notified.
        void automate (const juce::String& id, float value)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        ZRGyrex3VEvarUvovudAudioProcessor processor;
        OpenEditor open { processor };
        Editor& editor = *open.editor;
        Controls controls { editor, processor };
    };

    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, position, now, 1, false };
    }

    void click (juce::Component& component)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        component.mouseDown (mouseEvent (component, centre, juce::ModifierKeys::leftButtonModifier));
        component.mouseUp (mouseEvent (component, centre, {}));
    }

    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds());
    }

    float alphaAt (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)).getFloatAlpha();
    }

    bool isOpaqueWhite (juce::Colour colour)
    {
        return colour.getAlpha() > 240 && colour.getRed() > 245 && colour.getGreen() > 245 && colour.getBlue() > 245;
    }

    bool isNear (juce::Colour colour, juce::uint32 expectedRgb, int tolerance)
    {
        const auto expected = juce::Colour (expectedRgb);
        return std::abs (colour.getRed() - expected.getRed()) <= tolerance
            && std::abs (colour.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (colour.getBlue() - expected.getBlue()) <= tolerance;
    }

    float totalAlpha (const juce::Image& image)
    {
        float sum = 0.0f;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getFloatAlpha();

        return sum;
    }
}

//==============================================================================
TEST_F (PluginEditorTest, OpensAtItsFixedSizeWithEveryControlInPlace)
{
    EXPECT_EQ (editor.getWidth(), 800);
    EXPECT_EQ (editor.getHeight(), 500);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (editor.getNumChildComponents(), 40);
    ASSERT_EQ (controls.count, 40);

    for (const auto& row : expectedSliders)
    {
        SCOPED_TRACE (row.id);
        ASSERT_NE (controls.sliders[row.id], nullptr);
        ASSERT_NE (controls.labels[row.id], nullptr);

        auto& slider = controls.slider (row.id);
        auto& label = controls.label (row.id);

        EXPECT_EQ (slider.getBounds(), row.slider);
        EXPECT_EQ (label.getBounds(), row.label);
        EXPECT_TRUE (editor.getLocalBounds().contains (row.slider) && editor.getLocalBounds().contains (row.label));

        EXPECT_EQ (slider.getSliderStyle(), row.kind == Kind::horizontal ? juce::Slider::LinearHorizontal
                                                                         : juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

        EXPECT_EQ (label.getText(), row.caption);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        EXPECT_TRUE (label.getMouseCursor() == juce::MouseCursor::NormalCursor);
    }

    for (const auto& row : expectedSwitches)
    {
        SCOPED_TRACE (row.id);
        ASSERT_NE (controls.switches[row.id], nullptr);

        auto& button = controls.button (row.id);
        EXPECT_EQ (button.getBounds(), row.bounds);
        EXPECT_EQ (button.getButtonText(), "Sync");
        EXPECT_TRUE (button.isToggleable());
        EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    }
}

TEST_F (PluginEditorTest, EachControlFamilySharesOneLookAndFeelAndFont)
{
    const auto fontOf = [] (juce::Label& label) { return label.getFont(); };

    for (const auto& row : expectedSliders)
    {
        SCOPED_TRACE (row.id);
        auto& sliderLook = controls.slider (row.id).getLookAndFeel();
        auto& labelLook = controls.label (row.id).getLookAndFeel();
        const auto font = fontOf (controls.label (row.id));

        switch (row.kind)
        {
            case Kind::bigKnob:
                EXPECT_NE (dynamic_cast<Editor::LargeRotarySliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::BigLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 18.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
                break;
            case Kind::smallKnob:
                EXPECT_NE (dynamic_cast<Editor::SmallRotarySliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::SmallLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 13.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Regular");
                break;
            case Kind::horizontal:
                EXPECT_NE (dynamic_cast<Editor::HorizontalSliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::BigLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 17.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Regular");
                EXPECT_EQ (controls.slider (row.id).findColour (juce::Slider::thumbColourId), juce::Colours::white);
                EXPECT_EQ (controls.slider (row.id).findColour (juce::Slider::trackColourId), juce::Colours::white);
                break;
        }

        EXPECT_EQ (font.getTypefacePtr()->getName(), "DM Sans");
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    }

    // One instance per family: every control of a family points at the same object.
    EXPECT_EQ (&controls.slider ("rotateFixed").getLookAndFeel(), &controls.slider ("space").getLookAndFeel());
    EXPECT_EQ (&controls.slider ("gainColor").getLookAndFeel(), &controls.slider ("sliceMix").getLookAndFeel());
    EXPECT_EQ (&controls.label ("shape").getLookAndFeel(), &controls.label ("output").getLookAndFeel());
    EXPECT_EQ (&controls.button ("rotateSync").getLookAndFeel(), &controls.button ("echoSync").getLookAndFeel());
    EXPECT_NE (dynamic_cast<Editor::SyncButtonLookAndFeel*> (&controls.button ("echoSync").getLookAndFeel()), nullptr);
}

TEST_F (PluginEditorTest, CaptionsAreWhiteTextOnNothing)
{
    for (const auto* id : { "shape", "gainMix", "mix" })
    {
        SCOPED_TRACE (id);
        const auto image = snapshot (controls.label (id));
        juce::Colour strongest { 0x00000000 };

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() > strongest.getAlpha())
                    strongest = pixel;
                if (pixel.getAlpha() > 0)
                {
                    ASSERT_TRUE (isNear (pixel, 0xffffff, 1)) << x << ", " << y;
                }
            }

        EXPECT_TRUE (isOpaqueWhite (strongest));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 0);
    }
}

TEST (PluginEditorResources, HoldTheTwoDmSansCutsAndTheArtwork)
{
    // The committed DM Sans files (version 1.200 static cuts).
    EXPECT_EQ (BinaryData::DMSansBold_ttfSize, 71852);
    EXPECT_EQ (BinaryData::DMSansRegular_ttfSize, 72000);

    const auto bold = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansBold_ttf, (size_t) BinaryData::DMSansBold_ttfSize);
    const auto regular = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf, (size_t) BinaryData::DMSansRegular_ttfSize);
    EXPECT_EQ (bold->getName(), "DM Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (regular->getName(), "DM Sans");
    EXPECT_EQ (regular->getStyle(), "Regular");

    const auto artwork = juce::ImageFileFormat::loadFrom (BinaryData::WindowArtwork_png, (size_t) BinaryData::WindowArtwork_pngSize);
    EXPECT_EQ (artwork.getWidth(), 3200);
    EXPECT_EQ (artwork.getHeight(), 2000);
}

TEST_F (PluginEditorTest, ControlsAndParametersFollowEachOtherBothWays)
{
    for (const auto& row : expectedSliders)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameter (row.id);
        auto& slider = controls.slider (row.id);

        const auto fromHost = p.convertFrom0to1 (0.3f);
        automate (row.id, fromHost);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), fromHost);

        const auto fromControl = p.convertFrom0to1 (0.8f);
        slider.setValue (fromControl, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (row.id), fromControl);
    }

    for (const auto& row : expectedSwitches)
    {
        SCOPED_TRACE (row.id);
        auto& button = controls.button (row.id);

        automate (row.id, 0.0f);
        EXPECT_FALSE (button.getToggleState());

        click (button);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (raw (row.id), 1.0f);
    }
}

TEST_F (PluginEditorTest, SyncSwitchShowsOneKnobOfItsPairOnClickAndOnAutomation)
{
    const auto shown = [this] (const char* id)
    {
        const auto slider = controls.slider (id).isVisible(), label = controls.label (id).isVisible();
        EXPECT_EQ (slider, label) << id;
        return slider;
    };

    // Both switches start on: the note-division knobs show.
    EXPECT_TRUE (shown ("rotateFixed") && ! shown ("rotateFree"));
    EXPECT_TRUE (shown ("echoFixed") && ! shown ("echoFree"));
    EXPECT_EQ (controls.label ("rotateFixed").getText(), "ROTATE");
    EXPECT_EQ (controls.label ("echoFixed").getText(), "ECHO");

    click (controls.button ("rotateSync"));
    EXPECT_EQ (raw ("rotateSync"), 0.0f);
    EXPECT_TRUE (! shown ("rotateFixed") && shown ("rotateFree"));
    EXPECT_TRUE (shown ("echoFixed") && ! shown ("echoFree"));

    click (controls.button ("rotateSync"));
    EXPECT_TRUE (shown ("rotateFixed") && ! shown ("rotateFree"));

    automate ("echoSync", 0.0f);
    EXPECT_TRUE (! shown ("echoFixed") && shown ("echoFree"));
    automate ("echoSync", 1.0f);
    EXPECT_TRUE (shown ("echoFixed") && ! shown ("echoFree"));

    // The hidden knob keeps following its parameter.
    automate ("rotateFree", 2500.0f);
    automate ("rotateSync", 0.0f);
    EXPECT_TRUE (shown ("rotateFree"));
    EXPECT_EQ (controls.slider ("rotateFree").getValue(), 2500.0);
}

TEST_F (PluginEditorTest, TwoEditorsOfOneProcessorStayInStep)
{
    OpenEditor second { processor };
    Controls secondControls { *second.editor, processor };

    controls.slider ("space").setValue (25.0, juce::sendNotificationSync);
    EXPECT_EQ (secondControls.slider ("space").getValue(), 25.0);

    click (secondControls.button ("echoSync"));
    EXPECT_FALSE (controls.button ("echoSync").getToggleState());
    EXPECT_TRUE (controls.slider ("echoFree").isVisible());

    // Both editors share the typefaces made once per process.
    for (const auto& id : { "shape", "gainMix", "input" })
        EXPECT_EQ (controls.label (id).getFont().getTypefacePtr().get(),
                   secondControls.label (id).getFont().getTypefacePtr().get()) << id;
}

TEST (PluginEditorLifetime, ClosedEditorsLeaveNoListenerOnTheParameters)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;

    for (int i = 0; i < 3; ++i)
        OpenEditor closedAgain { processor };

    // A listener left behind would be called on freed memory here.
    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (0.25f);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.75f);
        parameter->endChangeGesture();
    }

    OpenEditor open { processor };
    Controls controls { *open.editor, processor };
    EXPECT_EQ (controls.slider ("space").getValue(), 75.0);
}

//==============================================================================
TEST_F (PluginEditorTest, PaintsTheArtworkOverTheWholeWindowWithoutADisplay)
{
    const auto image = snapshot (editor);
    ASSERT_EQ (image.getWidth(), 800);
    ASSERT_EQ (image.getHeight(), 500);

    for (int y = 0; y < 500; y += 7)
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    // The artwork's elements at their window positions.
    EXPECT_TRUE (isNear (image.getPixelAt (105, 150), 0x1293bc, 3));
    EXPECT_TRUE (isNear (image.getPixelAt (205, 250), 0x1293bc, 3));
    EXPECT_TRUE (isNear (image.getPixelAt (694, 150), 0xcc7b0f, 3));
    EXPECT_TRUE (isNear (image.getPixelAt (594, 250), 0xcc7b0f, 3));
    EXPECT_GT (image.getPixelAt (394, 222).getPerceivedBrightness(), 0.8f);
    EXPECT_GT (image.getPixelAt (97, 395).getPerceivedBrightness(), 0.6f);   // right edge of the first ring
    EXPECT_LT (image.getPixelAt (400, 150).getPerceivedBrightness(), 0.3f);  // dark sky between title and vortex
}

TEST_F (PluginEditorTest, BigKnobDrawsOnlyAWhiteDotOnItsInvisibleArc)
{
    auto& knob = controls.slider ("shape");

    for (const auto value : { -100.0, -50.0, 0.0, 50.0, 100.0 })
    {
        SCOPED_TRACE (value);
        knob.setValue (value, juce::sendNotificationSync);
        const auto image = snapshot (knob);

        // The default rotary arc runs from 1.2 pi to 2.8 pi, angle 0 pointing up.
        const auto angle = juce::MathConstants<double>::pi * (1.2 + 1.6 * (value + 100.0) / 200.0);
        const auto cx = (float) (50.0 + 36.0 * std::sin (angle));
        const auto cy = (float) (50.0 - 36.0 * std::cos (angle));

        EXPECT_TRUE (isOpaqueWhite (image.getPixelAt ((int) cx, (int) cy)));

        int across = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            across += image.getPixelAt (x, (int) cy).getAlpha() > 127 ? 1 : 0;

        EXPECT_NEAR (across, 16, 1);
        EXPECT_EQ (alphaAt (image, cx, cy + 10.0f), 0.0f);
        EXPECT_EQ (alphaAt (image, 50.0f, 50.0f), 0.0f);
        EXPECT_NEAR (totalAlpha (image), juce::MathConstants<float>::pi * 64.0f, 12.0f);
    }
}

TEST_F (PluginEditorTest, SmallKnobNeedlePointsUpAtAngleZeroAndRightAtHalfPi)
{
    auto& knob = controls.slider ("gainMix");

    // Value 0 is the middle of the range: angle 1.2 pi + 0.5 * 1.6 pi = 2 pi.
    knob.setValue (0.0, juce::sendNotificationSync);
    auto image = snapshot (knob);

    // The needle runs from 1.4 to 15.9 pixels down, 1.5 pixels wide about x 18.5.
    for (int y = 2; y <= 14; ++y)
        EXPECT_TRUE (isOpaqueWhite (image.getPixelAt (18, y))) << "row " << y;

    EXPECT_EQ (image.getPixelAt (18, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (18, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (28, 19).getAlpha(), 0);

    // 62.5 sits at 0.8125 of the range: 1.2 pi + 0.8125 * 1.6 pi = 2.5 pi.
    knob.setValue (62.5, juce::sendNotificationSync);
    image = snapshot (knob);

    for (int x = 23; x <= 35; ++x)
        EXPECT_TRUE (isOpaqueWhite (image.getPixelAt (x, 19))) << "column " << x;

    EXPECT_EQ (image.getPixelAt (18, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 19).getAlpha(), 0);
}

TEST_F (PluginEditorTest, SyncSwitchDrawsItsStateInRingFillAndCaption)
{
    auto& button = controls.button ("rotateSync");

    // Caption ink: the most opaque pixel right of the circle.
    const auto strongestCaptionPixel = [] (const juce::Image& image)
    {
        juce::Colour strongest { 0x00000000 };

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 16; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        return strongest;
    };

    // The circle's square is (0, 1.75, 10, 10): centre (5, 6.75), ring along its edge.
    auto on = snapshot (button);
    EXPECT_TRUE (isOpaqueWhite (on.getPixelAt (4, 6)));
    EXPECT_TRUE (isOpaqueWhite (strongestCaptionPixel (on)));

    automate ("rotateSync", 0.0f);
    const auto off = snapshot (button);
    EXPECT_EQ (off.getPixelAt (4, 6).getAlpha(), 0);
    EXPECT_GT (off.getPixelAt (4, 1).getAlpha(), 100);
    EXPECT_TRUE (isNear (off.getPixelAt (4, 1), 0x8a8a8a, 4));
    EXPECT_TRUE (isNear (off.getPixelAt (0, 6), 0x8a8a8a, 4));
    const auto offCaption = strongestCaptionPixel (off);
    EXPECT_GT (offCaption.getAlpha(), 240);
    EXPECT_TRUE (isNear (offCaption, 0x8a8a8a, 4));

    automate ("rotateSync", 1.0f);
    button.setEnabled (false);
    const auto disabled = snapshot (button);
    EXPECT_TRUE (isOpaqueWhite (disabled.getPixelAt (4, 6)));
    EXPECT_NEAR (strongestCaptionPixel (disabled).getFloatAlpha(), 0.5f, 0.03f);
}

TEST_F (PluginEditorTest, HorizontalSliderThumbSitsAtTheEndsOfItsLine)
{
    auto& slider = controls.slider ("input");

    // The line runs from x 15 to 163 (the bounds less the thumb size at each side), at y 7.5.
    slider.setValue (-12.0, juce::sendNotificationSync);
    auto image = snapshot (slider);
    EXPECT_TRUE (isOpaqueWhite (image.getPixelAt (15, 7)));
    EXPECT_TRUE (isNear (image.getPixelAt (100, 7), 0x8a8a8a, 4));
    EXPECT_EQ (image.getPixelAt (100, 7).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (100, 2).getAlpha(), 0);

    slider.setValue (12.0, juce::sendNotificationSync);
    image = snapshot (slider);
    EXPECT_TRUE (isOpaqueWhite (image.getPixelAt (162, 7)));
    for (int x = 16; x < 163; x += 8)
        EXPECT_TRUE (isOpaqueWhite (image.getPixelAt (x, 7))) << "column " << x;
    EXPECT_EQ (image.getPixelAt (172, 7).getAlpha(), 0);
}

//==============================================================================
// Defined in JUCE's Linux event loop; JUCE's own plug-in wrappers declare it the same way.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    // A plug-in leaves X error handling to its host, and Xlib's default handler
    // ends the process. JUCE asks a bare X server (no window manager) for atoms
    // nobody has made yet and gets harmless errors back, so this test process,
    // acting as the host, ignores X errors as hosts and JUCE's own apps do.
    void ignoreXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
    }

    // The editor in a real window, driven through the window's own mouse and
    // key entry points, so that mouse-button state and keyboard focus are the
    // framework's. Needs a display; the test scripts provide one with xvfb-run.
    class OnScreenEditorTest : public PluginEditorTest
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display";

            ignoreXErrors();
            displayLock.enter();
            editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor.setVisible (true);
            peer = editor.getPeer();
            ASSERT_NE (peer, nullptr);
            deliverMessages();
        }

        // Text editors report Return, Escape and focus loss through the message queue.
        static void deliverMessages()
        {
            for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
        }

        void mouse (juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 millisecondsLater)
        {
            clock += millisecondsLater;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
        }

        // Presses a second apart never make a double click; a quick release makes a click, not a drag.
        void press (juce::Point<float> position)    { mouse (position, juce::ModifierKeys::leftButtonModifier, 1000); }
        void dragTo (juce::Point<float> position)   { mouse (position, juce::ModifierKeys::leftButtonModifier, 20); }
        void release (juce::Point<float> position)  { mouse (position, {}, 20); deliverMessages(); }

        void clickAt (juce::Point<float> position)
        {
            press (position);
            release (position);
        }

        juce::Point<float> centreOf (juce::Component& component)
        {
            return component.getBounds().getCentre().toFloat();
        }

        // Clicks the caption and returns its open text field.
        juce::TextEditor& openCaption (const juce::String& id)
        {
            clickAt (centreOf (controls.label (id)));
            auto* field = controls.label (id).getCurrentTextEditor();
            EXPECT_NE (field, nullptr) << id;
            return *field;
        }

        // Types the text; '\b' presses backspace.
        void type (const juce::String& text)
        {
            for (auto character : text)
                peer->handleKeyPress (character == '\b' ? juce::KeyPress (juce::KeyPress::backspaceKey)
                                                        : juce::KeyPress ((int) character, {}, character));
        }

        void pressKey (int keyCode)
        {
            peer->handleKeyPress (juce::KeyPress (keyCode));
            deliverMessages();
        }

        void enter (const juce::String& id, const juce::String& text)
        {
            openCaption (id);
            type (text);
            pressKey (juce::KeyPress::returnKey);
        }

        // Keyboard focus is one per display: test processes running side by
        // side would take it from each other's windows.
        juce::InterProcessLock displayLock { "GyrexOnScreenEditorTests" };
        juce::ComponentPeer* peer = nullptr;
        juce::int64 clock = juce::Time::currentTimeMillis();
    };
}

TEST_F (OnScreenEditorTest, DraggingAKnobShowsItsValueUntilTheDragEnds)
{
    auto& label = controls.label ("shape");
    const auto centre = centreOf (controls.slider ("shape"));

    // Vertical drag: 250 pixels cover the whole range of 200.
    press (centre);
    EXPECT_EQ (label.getText(), "60.00 %");
    dragTo (centre.translated (0.0f, -25.0f));
    EXPECT_EQ (raw ("shape"), 80.0f);
    EXPECT_EQ (label.getText(), "80.00 %");
    dragTo (centre.translated (0.0f, -87.5f));
    EXPECT_EQ (label.getText(), "100.00 %");
    release (centre.translated (0.0f, -87.5f));
    EXPECT_EQ (label.getText(), "SHAPE");

    automate ("shape", -10.0f);
    press (centre);
    EXPECT_EQ (label.getText(), "-10.00 %");
    dragTo (centre.translated (0.0f, -12.5f));
    EXPECT_EQ (raw ("shape"), 0.0f);
    EXPECT_EQ (label.getText(), "0 %");
    release (centre.translated (0.0f, -12.5f));
    EXPECT_EQ (label.getText(), "SHAPE");
}

TEST_F (OnScreenEditorTest, DraggingAHorizontalSliderShowsDecibels)
{
    auto& label = controls.label ("input");
    const auto line = controls.slider ("input").getBounds().toFloat();

    // The line runs from 15 to 163 pixels into the slider: its middle is 0 dB.
    press ({ line.getX() + 89.0f, line.getCentreY() });
    EXPECT_EQ (label.getText(), "0 dB");
    dragTo ({ line.getX() + 15.0f, line.getCentreY() });
    EXPECT_EQ (raw ("input"), -12.0f);
    EXPECT_EQ (label.getText(), "-12.00 dB");
    release ({ line.getX() + 15.0f, line.getCentreY() });
    EXPECT_EQ (label.getText(), "IN");
}

TEST_F (OnScreenEditorTest, ValueChangesWithoutADragOnThatSliderLeaveCaptionsAlone)
{
    for (const auto& row : expectedSliders)
        automate (row.id, parameter (row.id).convertFrom0to1 (0.37f));

    for (const auto& row : expectedSliders)
        EXPECT_EQ (controls.label (row.id).getText(), row.caption) << row.id;

    // A button held down on another knob does not count.
    const auto centre = centreOf (controls.slider ("shape"));
    press (centre);
    automate ("space", 12.0f);
    EXPECT_EQ (controls.label ("space").getText(), "SPACE");
    release (centre);
}

TEST_F (OnScreenEditorTest, ClickingACaptionOpensAFocusedFieldWithTheValueSelected)
{
    auto& field = openCaption ("space");

    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_EQ (field.getText(), "70.00 %");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 7));

    // Once painted, the text is centred and no outline surrounds the field.
    const auto image = snapshot (field);
    EXPECT_EQ (field.getJustificationType(), juce::Justification::centred);
    const auto background = field.findColour (juce::TextEditor::backgroundColourId);
    for (const auto& [x, y] : { std::pair { 0, 0 }, { image.getWidth() - 1, image.getHeight() / 2 }, { 10, image.getHeight() - 1 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), background.getARGB()) << x << ", " << y;

    type ("35");
    pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (raw ("space"), 35.0f);
    EXPECT_EQ (controls.label ("space").getText(), "SPACE");
    EXPECT_EQ (controls.label ("space").getCurrentTextEditor(), nullptr);
    EXPECT_EQ (controls.slider ("space").getValue(), 35.0);
}

TEST_F (OnScreenEditorTest, TypedNumbersGoThroughTheParameterRange)
{
    automate ("rotateSync", 0.0f);

    const struct { const char* id; const char* text; float value; } cases[] {
        { "input", "250", 12.0f },
        { "output", "-99", -12.0f },
        { "shape", "12.3449", 12.34f },
        { "shape", "12.3461", 12.35f },
        { "rotateFree", "no number", 5.0f },
        { "gainColor", "xyz", 0.0f },
        { "gainMix", "\b", 0.0f },
        { "rotateFree", "1200", 1200.0f },
        { "rotateFree", "1.5 s", 1500.0f },
        { "rotateFree", "2.4S", 2400.0f },
        { "filterFreq", "2 kHz", 2000.0f },
        { "filterFreq", "2.5KHZ", 2500.0f },
        { "filterFreq", "440 Hz", 440.0f },
        { "sliceTime", "20ms", 20.0f },
        { "widthPan", "-0.004", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.text + "\"");
        enter (c.id, c.text);
        EXPECT_NEAR (raw (c.id), c.value, 1.0e-4f);
        EXPECT_EQ (controls.label (c.id).getText(), controls.label (c.id).getText().toUpperCase());
        EXPECT_EQ (controls.label (c.id).getCurrentTextEditor(), nullptr);
    }
}

TEST_F (OnScreenEditorTest, DivisionCaptionsTakeExactDivisionNames)
{
    auto& label = controls.label ("rotateFixed");

    enter ("rotateFixed", "1/4");
    EXPECT_EQ (raw ("rotateFixed"), 13.0f);
    EXPECT_EQ (label.getText(), "ROTATE");

    enter ("rotateFixed", "1 BAR");
    EXPECT_EQ (raw ("rotateFixed"), 18.0f);

    for (const auto* text : { "1 bar", "1/4 " })
    {
        enter ("rotateFixed", text);
        EXPECT_EQ (raw ("rotateFixed"), 18.0f) << text;
        EXPECT_EQ (label.getText(), text);
    }

    // The next drag replaces the leftover text.
    const auto centre = centreOf (controls.slider ("rotateFixed"));
    press (centre);
    EXPECT_EQ (label.getText(), "1 BAR");
    release (centre);
    EXPECT_EQ (label.getText(), "ROTATE");
}

TEST_F (OnScreenEditorTest, EscapeChangesNothing)
{
    for (const auto* id : { "space", "rotateFixed" })
    {
        const auto before = raw (id);
        openCaption (id);
        type ("1/4");
        pressKey (juce::KeyPress::escapeKey);
        EXPECT_EQ (raw (id), before) << id;
        EXPECT_EQ (controls.label (id).getCurrentTextEditor(), nullptr) << id;
        EXPECT_EQ (controls.label (id).getText(), juce::String (id) == "space" ? "SPACE" : "ROTATE");
    }
}

TEST_F (OnScreenEditorTest, LosingFocusCommitsWhatWasTyped)
{
    openCaption ("space");
    type ("40");
    juce::Component::unfocusAllComponents();
    deliverMessages();
    EXPECT_EQ (raw ("space"), 40.0f);
    EXPECT_EQ (controls.label ("space").getText(), "SPACE");

    // Clicking elsewhere in the window does the same.
    openCaption ("mix");
    type ("45");
    clickAt ({ 400.0f, 20.0f });
    EXPECT_EQ (raw ("mix"), 45.0f);
    EXPECT_EQ (controls.label ("mix").getText(), "MIX");
}

TEST_F (OnScreenEditorTest, CommittingEveryPrefillUnchangedChangesNothing)
{
    // Values whose texts are rounded ("1.23 s", "1.23 kHz") as well as exact ones.
    const std::map<juce::String, float> values {
        { "rotateFixed", 13.0f }, { "rotateFree", 1234.0f }, { "shape", -0.01f }, { "space", 33.33f },
        { "echoFixed", 2.0f }, { "echoFree", 1500.0f }, { "gainColor", 0.0f }, { "gainMix", -55.55f },
        { "filterFreq", 1234.56f }, { "filterMix", 100.0f }, { "widthPan", 0.0f }, { "widthMix", 0.01f },
        { "bendRange", 99.99f }, { "bendMix", -100.0f }, { "sliceTime", 199.0f }, { "sliceMix", 1.0f },
        { "input", 0.0f }, { "mix", 50.0f }, { "output", -11.99f },
    };

    for (const auto& [id, value] : values)
        automate (id, value);

    std::map<juce::String, float> before;
    for (auto* p : processor.getParameters())
        before[dynamic_cast<juce::RangedAudioParameter&> (*p).paramID] = p->getValue();

    for (const auto sync : { 1.0f, 0.0f })
    {
        automate ("rotateSync", sync);
        automate ("echoSync", sync);
        before["rotateSync"] = before["echoSync"] = sync;

        for (const auto& row : expectedSliders)
        {
            if (! controls.slider (row.id).isVisible())
                continue;

            SCOPED_TRACE (row.id);
            openCaption (row.id);
            pressKey (juce::KeyPress::returnKey);
            EXPECT_EQ (controls.label (row.id).getText(), row.caption);
        }

        for (auto* p : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;
            EXPECT_EQ (p->getValue(), before[id]) << id;
        }
    }
}

namespace
{
    // What a host hears of parameter edits, in order, as readable lines.
    class HostEditLog : public juce::AudioProcessorListener
    {
    public:
        explicit HostEditLog (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
        ~HostEditLog() override { processor.removeListener (this); }

        std::vector<juce::String> lines;

    private:
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            lines.push_back ("begin " + juce::String (index));
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            lines.push_back ("change " + juce::String (index) + " to " + juce::String (value, 5));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            lines.push_back ("end " + juce::String (index));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
    };
}

TEST_F (OnScreenEditorTest, TypedValuesReachTheHostInsideAChangeGesture)
{
    // Host indices: rotateFixed is 0, shape 3. SHAPE spans -100 to 100, so -25 is
    // 75 / 200 = 0.375; "1/4" is division 13 of 0 to 19, 13 / 19 = 0.68421.
    const struct { const char* id; const char* text; std::vector<juce::String> heard; } cases[] {
        { "shape", "-25", { "begin 3", "change 3 to 0.37500", "end 3" } },
        { "rotateFixed", "1/4", { "begin 0", "change 0 to 0.68421", "end 0" } },
        // Nothing is sent for a name that is no division, nor for the text the value already shows.
        { "rotateFixed", "1/4 ", {} },
        { "shape", "-25.00 %", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.text + "\"");
        HostEditLog log (processor);
        enter (c.id, c.text);
        EXPECT_EQ (log.lines, c.heard);
    }
}
