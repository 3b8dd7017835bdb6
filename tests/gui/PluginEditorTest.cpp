// Tests of the plug-in window: its controls' wiring to the parameters, their layout over the artwork, their drawing, caption entry and the orbit marker.
#include "dsp/NoteDivisions.h"
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "MessagePump.h"
#include "TestPlayHead.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <dlfcn.h>

using Editor = ZRGyrex3VEvarUvovudAudioProcessorEditor;

namespace
{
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
    // stacking order: host parameter order, each switch alone, each slider
    // followed by its caption.
    struct Controls
    {
        Controls (Editor& editor, juce::AudioProcessor& processor)
        {
            int child = 0;

            for (auto* parameter : processor.getParameters())
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;

                if (auto* button = dynamic_cast<juce::ToggleButton*> (editor.getChildComponent (child)))
                {
                    switches[id] = button;
                    ++child;
                }
                else
                {
                    sliderIds.push_back (id);
                    sliders[id] = dynamic_cast<juce::Slider*> (editor.getChildComponent (child++));
                    labels[id] = dynamic_cast<juce::Label*> (editor.getChildComponent (child++));
                }
            }

            count = child;
        }

        juce::Slider& slider (const juce::String& id)        { return *sliders.at (id); }
        juce::Label& label (const juce::String& id)          { return *labels.at (id); }
        juce::ToggleButton& button (const juce::String& id)  { return *switches.at (id); }

        std::vector<juce::String> sliderIds;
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

        std::map<juce::String, float> allValues()
        {
            std::map<juce::String, float> values;
            for (auto* p : processor.getParameters())
                values[dynamic_cast<juce::RangedAudioParameter&> (*p).paramID] = p->getValue();
            return values;
        }

        // Each control moves its own parameter and no other.
        void expectOnlyChanged (const std::map<juce::String, float>& before, const juce::String& id)
        {
            for (const auto& [otherId, value] : allValues())
            {
                if (otherId != id)
                {
                    EXPECT_EQ (value, before.at (otherId)) << otherId;
                }
            }
        }

        // The caption each slider shows while it is not dragged.
        std::map<juce::String, juce::String> restingCaptions()
        {
            std::map<juce::String, juce::String> captions;
            for (const auto& id : controls.sliderIds)
                captions[id] = controls.label (id).getText();
            return captions;
        }

        ZRGyrex3VEvarUvovudAudioProcessor processor;
        OpenEditor open { processor };
        Editor& editor = *open.editor;
        Controls controls { editor, processor };
    };

    enum class Family { bigKnob, smallKnob, horizontal };

    // The family a slider belongs to, told by how it is dragged and by its size.
    Family familyOf (const juce::Slider& slider)
    {
        if (! slider.isRotary())
            return Family::horizontal;

        return slider.getWidth() > 50 ? Family::bigKnob : Family::smallKnob;
    }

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

    // The window's own painting, the artwork, without the controls over it.
    juce::Image artworkOf (Editor& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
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

    // Where a run of pixels that pass the test starts and ends, walking from
    // the centre outwards in both directions along one axis; the run may begin
    // a few pixels away from the centre.
    template <typename Test>
    std::pair<int, int> extentAround (const juce::Image& image, juce::Point<int> centre, bool horizontal, Test&& passes)
    {
        const auto at = [&] (int offset)
        {
            const auto x = horizontal ? centre.x + offset : centre.x;
            const auto y = horizontal ? centre.y : centre.y + offset;
            return image.getBounds().contains (x, y) && passes (image.getPixelAt (x, y));
        };

        const auto edge = [&] (int direction)
        {
            auto offset = 0;
            while (! at (offset) && std::abs (offset) < 30)
                offset += direction;
            while (at (offset + direction))
                offset += direction;
            return offset;
        };

        return { edge (-1), edge (1) };
    }
}

//==============================================================================
TEST_F (PluginEditorTest, OpensAtItsFixedSizeWithAControlForEveryParameter)
{
    EXPECT_EQ (editor.getWidth(), 800);
    EXPECT_EQ (editor.getHeight(), 500);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (editor.getNumChildComponents(), 40);
    ASSERT_EQ (controls.count, 40);
    ASSERT_EQ (controls.sliderIds.size(), 19u);

    for (const auto& id : controls.sliderIds)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (controls.sliders[id], nullptr);
        ASSERT_NE (controls.labels[id], nullptr);

        auto& slider = controls.slider (id);
        auto& label = controls.label (id);

        EXPECT_TRUE (slider.getSliderStyle() == juce::Slider::LinearHorizontal
                     || slider.getSliderStyle() == juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (slider.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

        EXPECT_FALSE (label.getText().isEmpty());
        EXPECT_EQ (label.getText(), label.getText().toUpperCase());
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        EXPECT_TRUE (label.getMouseCursor() == juce::MouseCursor::NormalCursor);
    }

    ASSERT_EQ (controls.switches.size(), 2u);

    for (const auto* id : { "rotateSync", "echoSync" })
    {
        SCOPED_TRACE (id);
        ASSERT_NE (controls.switches[id], nullptr);

        auto& button = controls.button (id);
        EXPECT_EQ (button.getButtonText(), "Sync");
        EXPECT_TRUE (button.isToggleable());
        EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    }
}

TEST_F (PluginEditorTest, ControlsSitInsideTheWindowWithoutCoveringEachOther)
{
    // What a control covers: a caption its text, centred in its box; anything else its box.
    const auto coveredBy = [] (juce::Component& control)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&control))
            return control.getBounds().withSizeKeepingCentre (juce::roundToInt (label->getFont().getStringWidthFloat (label->getText())),
                                                              juce::roundToInt (label->getFont().getHeight()));
        return control.getBounds();
    };

    for (const auto sync : { 1.0f, 0.0f })
    {
        automate ("rotateSync", sync);
        automate ("echoSync", sync);

        std::vector<juce::Component*> shown;
        for (auto* child : editor.getChildren())
            if (child->isVisible())
                shown.push_back (child);

        // Every control but the knob and caption each switch hides.
        EXPECT_EQ (shown.size(), 36u);

        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (editor.getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getBounds().toString();

            // Areas may touch along a pixel's width; the ROTATE caption's box meets the SHAPE knob's.
            for (size_t j = i + 1; j < shown.size(); ++j)
            {
                const auto shared = coveredBy (*shown[i]).getIntersection (coveredBy (*shown[j]));
                EXPECT_TRUE (shared.getWidth() <= 1 || shared.getHeight() <= 1)
                    << coveredBy (*shown[i]).toString() << " and " << coveredBy (*shown[j]).toString();
            }
        }
    }
}

TEST_F (PluginEditorTest, EachCaptionIsCentredJustUnderItsSlider)
{
    for (const auto& id : controls.sliderIds)
    {
        SCOPED_TRACE (id);
        const auto slider = controls.slider (id).getBounds();
        const auto label = controls.label (id).getBounds();

        EXPECT_NEAR (label.getCentreX(), slider.getCentreX(), 2);
        EXPECT_GE (label.getY(), slider.getBottom());
        EXPECT_LE (label.getY(), slider.getBottom() + 10);
    }
}

TEST_F (PluginEditorTest, EachCaptionNamesItsParameter)
{
    // A caption is the start of a word of the parameter's name: FREQ for "Filter Freq", IN for "Input".
    for (const auto& id : controls.sliderIds)
    {
        const auto caption = controls.label (id).getText();
        const auto words = juce::StringArray::fromTokens (parameter (id).getName (100), false);
        EXPECT_TRUE (std::any_of (words.begin(), words.end(), [&] (const juce::String& word) { return word.startsWithIgnoreCase (caption); }))
            << id << " is captioned " << caption;
    }
}

TEST_F (PluginEditorTest, EachFamilyOfControlsRunsLeftToRightInHostOrder)
{
    std::map<Family, int> lastCentre;

    for (const auto& id : controls.sliderIds)
    {
        const auto& slider = controls.slider (id);
        const auto centre = slider.getBounds().getCentreX();
        const auto [last, first] = lastCentre.try_emplace (familyOf (slider), centre);

        // The two knobs of a sync switch share one place.
        if (! first)
        {
            EXPECT_GE (centre, last->second) << id;
        }

        last->second = centre;
    }
}

TEST_F (PluginEditorTest, EachSyncSwitchSitsUnderTheCaptionOfTheTwoKnobsItSwapsInOnePlace)
{
    const struct { const char* sync; const char* fixed; const char* free; } pairs[] {
        { "rotateSync", "rotateFixed", "rotateFree" },
        { "echoSync", "echoFixed", "echoFree" },
    };

    for (const auto& pair : pairs)
    {
        SCOPED_TRACE (pair.sync);
        EXPECT_EQ (controls.slider (pair.fixed).getBounds(), controls.slider (pair.free).getBounds());
        EXPECT_EQ (controls.label (pair.fixed).getBounds(), controls.label (pair.free).getBounds());

        const auto button = controls.button (pair.sync).getBounds();
        const auto caption = controls.label (pair.fixed).getBounds();
        const auto knobCentre = controls.slider (pair.fixed).getBounds().getCentreX();

        EXPECT_GE (button.getY(), caption.getBottom());
        EXPECT_LE (button.getY(), caption.getBottom() + 10);
        EXPECT_TRUE (button.getX() < knobCentre && knobCentre < button.getRight());
    }
}

TEST_F (PluginEditorTest, EachKnobIsCentredOnItsPlaceInTheArtwork)
{
    const auto artwork = artworkOf (editor);

    // The large knobs' discs are teal or orange; the small knobs' rings are bright lines on the dark ground.
    const auto onDisc = [] (juce::Colour c) { return isNear (c, 0x1293bc, 12) || isNear (c, 0xcc7b0f, 12); };
    const auto onRing = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.5f; };
    const auto offRing = [&onRing] (juce::Colour c) { return ! onRing (c); };

    for (const auto& id : controls.sliderIds)
    {
        const auto& slider = controls.slider (id);
        const auto family = familyOf (slider);

        if (family == Family::horizontal)
            continue;

        SCOPED_TRACE (id);
        const auto centre = slider.getBounds().getCentre();

        for (const auto horizontal : { true, false })
        {
            // A disc is measured by its own extent, a ring by the dark inside it.
            const auto [from, to] = family == Family::bigKnob ? extentAround (artwork, centre, horizontal, onDisc)
                                                              : extentAround (artwork, centre, horizontal, offRing);
            EXPECT_NEAR ((from + to) * 0.5, 0.0, 2.0) << (horizontal ? "across " : "down ") << from << " to " << to;
            EXPECT_GT (to - from, family == Family::bigKnob ? 80 : 25);
        }
    }
}

TEST_F (PluginEditorTest, EachControlFamilySharesOneLookAndFeelAndFont)
{
    std::map<Family, juce::LookAndFeel*> sliderLooks, labelLooks;

    for (const auto& id : controls.sliderIds)
    {
        SCOPED_TRACE (id);
        auto& slider = controls.slider (id);
        auto& sliderLook = slider.getLookAndFeel();
        auto& labelLook = controls.label (id).getLookAndFeel();
        const auto font = controls.label (id).getFont();
        const auto family = familyOf (slider);

        switch (family)
        {
            case Family::bigKnob:
                EXPECT_NE (dynamic_cast<Editor::LargeRotarySliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::BigLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 18.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
                break;
            case Family::smallKnob:
                EXPECT_NE (dynamic_cast<Editor::SmallRotarySliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::SmallLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 13.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Regular");
                break;
            case Family::horizontal:
                EXPECT_NE (dynamic_cast<Editor::HorizontalSliderLookAndFeel*> (&sliderLook), nullptr);
                EXPECT_NE (dynamic_cast<Editor::BigLabelLookAndFeel*> (&labelLook), nullptr);
                EXPECT_EQ (font.getHeight(), 17.0f);
                EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Regular");
                EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colours::white);
                EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colours::white);
                break;
        }

        EXPECT_EQ (font.getTypefacePtr()->getName(), "DM Sans");
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);

        // One instance per family: every control of a family points at the same object.
        EXPECT_EQ (sliderLooks.try_emplace (family, &sliderLook).first->second, &sliderLook);
        EXPECT_EQ (labelLooks.try_emplace (family, &labelLook).first->second, &labelLook);
    }

    EXPECT_EQ (sliderLooks.size(), 3u);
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

    // Twice the window: sharp on high-density screens, quick to decode.
    const auto artwork = juce::ImageFileFormat::loadFrom (BinaryData::WindowArtwork_png, (size_t) BinaryData::WindowArtwork_pngSize);
    EXPECT_EQ (artwork.getWidth(), 1600);
    EXPECT_EQ (artwork.getHeight(), 1000);
}

TEST_F (PluginEditorTest, ControlsAndParametersFollowEachOtherBothWays)
{
    for (const auto& id : controls.sliderIds)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        auto& slider = controls.slider (id);

        const auto fromHost = p.convertFrom0to1 (0.3f);
        automate (id, fromHost);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), fromHost);

        const auto before = allValues();
        const auto fromControl = p.convertFrom0to1 (0.8f);
        slider.setValue (fromControl, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (id), fromControl);
        expectOnlyChanged (before, id);
    }

    for (const auto* id : { "rotateSync", "echoSync" })
    {
        SCOPED_TRACE (id);
        auto& button = controls.button (id);

        automate (id, 0.0f);
        EXPECT_FALSE (button.getToggleState());

        const auto before = allValues();
        click (button);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (raw (id), 1.0f);
        expectOnlyChanged (before, id);
    }
}

TEST_F (PluginEditorTest, EachCaptionShowsItsOwnParametersValueInItsUnitWhileDragged)
{
    // The defaults, and for each a second value that reads differently.
    const struct { const char* id; const char* atDefault; float other; const char* atOther; } cases[] {
        { "rotateFixed", "1 BAR",     13.0f,    "1/4" },
        { "rotateFree",  "1.20 s",    750.0f,   "750 ms" },
        { "shape",       "60.00 %",   0.0f,     "0 %" },
        { "space",       "70.00 %",   0.0f,     "0.00 %" },
        { "echoFixed",   "1/8",       19.0f,    "2 BARS" },
        { "echoFree",    "200 ms",    1500.0f,  "1.50 s" },
        { "gainColor",   "100.00 %",  12.5f,    "12.50 %" },
        { "gainMix",     "0.00 %",    -40.0f,   "-40.00 %" },
        { "filterFreq",  "800.00 Hz", 2500.0f,  "2.50 kHz" },
        { "filterMix",   "0.00 %",    33.0f,    "33.00 %" },
        { "widthPan",    "0 %",       -100.0f,  "-100.00 %" },
        { "widthMix",    "0 %",       0.01f,    "0.01 %" },
        { "bendRange",   "50.00 %",   99.99f,   "99.99 %" },
        { "bendMix",     "0.00 %",    -0.01f,   "-0.01 %" },
        { "sliceTime",   "50 ms",     200.0f,   "200 ms" },
        { "sliceMix",    "0.00 %",    100.0f,   "100.00 %" },
        { "input",       "0 dB",      -3.5f,    "-3.50 dB" },
        { "mix",         "100.00 %",  50.0f,    "50.00 %" },
        { "output",      "0 dB",      12.0f,    "12.00 dB" },
    };

    ASSERT_EQ (std::size (cases), controls.sliderIds.size());

    const auto whileDragged = [this] (const juce::String& id)
    {
        auto& slider = controls.slider (id);
        slider.onDragStart();
        const auto text = controls.label (id).getText();
        slider.onDragEnd();
        return text;
    };

    const auto captions = restingCaptions();

    for (const auto& c : cases)
        EXPECT_EQ (whileDragged (c.id), c.atDefault) << c.id;

    for (const auto& c : cases)
        automate (c.id, c.other);

    for (const auto& c : cases)
        EXPECT_EQ (whileDragged (c.id), c.atOther) << c.id;

    EXPECT_EQ (restingCaptions(), captions);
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
    const auto captions = restingCaptions();

    for (const auto& id : controls.sliderIds)
        automate (id, parameter (id).convertFrom0to1 (0.37f));

    EXPECT_EQ (restingCaptions(), captions);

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

TEST_F (OnScreenEditorTest, TypingIntoEachCaptionSetsItsOwnParameterAndNoOther)
{
    for (const auto sync : { 1.0f, 0.0f })
    {
        automate ("rotateSync", sync);
        automate ("echoSync", sync);

        for (const auto& id : controls.sliderIds)
        {
            if (! controls.slider (id).isVisible())
                continue;

            SCOPED_TRACE (id);
            const auto target = parameter (id).convertFrom0to1 (0.25f);
            // A division's whole steps number the note divisions.
            const auto& range = parameter (id).getNormalisableRange();
            const auto isDivision = range.interval == 1.0f && (int) (range.end - range.start) + 1 == numNoteDivisions;
            const auto text = isDivision ? juce::String (noteDivisionNames[(size_t) target]) : juce::String (target);

            const auto before = allValues();
            enter (id, text);
            EXPECT_NEAR (raw (id), target, 1.0e-4f) << text;
            expectOnlyChanged (before, id);
        }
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

    auto before = allValues();

    for (const auto sync : { 1.0f, 0.0f })
    {
        automate ("rotateSync", sync);
        automate ("echoSync", sync);
        before["rotateSync"] = before["echoSync"] = sync;

        const auto captions = restingCaptions();

        for (const auto& id : controls.sliderIds)
        {
            if (! controls.slider (id).isVisible())
                continue;

            SCOPED_TRACE (id);
            openCaption (id);
            pressKey (juce::KeyPress::returnKey);
            EXPECT_EQ (controls.label (id).getText(), captions.at (id));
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

//==============================================================================
namespace
{
    // The part of the window the orbit marker may reach: 114 pixels round the
    // vortex's centre at (394, 222).
    const juce::Rectangle<int> orbitArea { 280, 108, 228, 228 };

    // The editor over a processor that plays "1 BAR" at 120 bpm and 48 kHz in
    // blocks of 480 frames, 96000 frames a turn.
    class OrbitMarkerTest : public PluginEditorTest
    {
    protected:
        OrbitMarkerTest()
        {
            processor.setPlayHead (&playHead);
            processor.prepareToPlay (48000.0, 480);
        }

        void process()
        {
            juce::AudioBuffer<float> buffer (2, 480);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        void stop()
        {
            playHead.playing = false;
            process();
        }

        // Plays on from where the rotation is, or from its start after a stop.
        void play (int frames)
        {
            playHead.playing = true;
            for (int played = 0; played < frames; played += 480)
                process();
        }

        juce::Image orbitPicture()
        {
            return editor.createComponentSnapshot (orbitArea);
        }

        // Lets the editor's timer run until the orbit's picture differs from
        // the one given, for at most five seconds.
        juce::Image nextOrbitPicture (const juce::Image& before)
        {
            for (int attempt = 0; attempt < 500; ++attempt)
            {
                pumpMessages (10);
                auto picture = orbitPicture();
                if (! samePixels (picture, before))
                    return picture;
            }

            return orbitPicture();
        }

        static bool samePixels (const juce::Image& a, const juce::Image& b)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;

            return a.getBounds() == b.getBounds();
        }

        // The marker's centre in window pixels: the middle of the pixels that
        // differ clearly from a picture with the marker somewhere else, leaving
        // out those round where that other marker is.
        static juce::Point<float> markerCentre (const juce::Image& picture, const juce::Image& other, juce::Point<float> otherMarker)
        {
            juce::Point<double> sum;
            int count = 0;

            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                {
                    const auto a = picture.getPixelAt (x, y), b = other.getPixelAt (x, y);
                    const auto difference = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                          + std::abs (a.getBlue() - b.getBlue());
                    const juce::Point<float> centre { (float) (orbitArea.getX() + x) + 0.5f, (float) (orbitArea.getY() + y) + 0.5f };

                    if (difference > 120 && centre.getDistanceFrom (otherMarker) > 16.0f)
                    {
                        sum += centre.toDouble();
                        ++count;
                    }
                }

            return count == 0 ? juce::Point<float>() : (sum / (double) count).toFloat();
        }

        TestPlayHead playHead;
    };

    // Where the marker rests at the default shape: 64 pixels above the vortex's centre.
    const juce::Point<float> restingMarker { 394.0f, 158.0f };
}

// The marker sits 64 pixels from the vortex's centre per unit of the sound's
// distance. Each place is worked out by hand from the phase (frames / 96000):
// the left-right position is 0 at phase 0, -1 at 1/4, 0 at 1/2 and +1 at 3/4,
// in straight lines between; the front-back one is +-sqrt (1 - lr^2), front
// (up) until phase 1/4 and from 3/4; the distance is 1 + 1/4 for every 12 dB
// the shape takes off: D x |lr| in the half it spares (the front for shape >=
// 0), D x (2 - |lr|) in the other, with D = 12 dB x |shape| / 100.
TEST_F (OrbitMarkerTest, MarkerFollowsTheSoundRoundTheCircle)
{
    const struct { int frames; float shape; juce::Point<float> centre; } cases[] {
        { 12000,   60.0f, { 359.6f, 162.417f } },   // 1/8: lr -1/2, fb 0.8660; 3.6 dB, 1.075 x 64 = 68.8 px
        { 12000, -100.0f, { 350.0f, 145.790f } },   // 1/8, the front quiet: 18 dB, 1.375 x 64 = 88 px
        { 24000,   60.0f, { 320.4f, 222.0f } },     // 1/4, hard left: 7.2 dB, 1.15 x 64 = 73.6 px
        { 48000,   60.0f, { 394.0f, 305.2f } },     // 1/2, the middle of the rear: 14.4 dB, 1.3 x 64 = 83.2 px
        { 60000,    0.0f, { 426.0f, 277.426f } },   // 5/8 on the plain circle: lr 1/2, fb -0.8660
        { 72000,  100.0f, { 474.0f, 222.0f } },     // 3/4, hard right: 12 dB, 1.25 x 64 = 80 px
    };

    const auto rest = orbitPicture();
    auto previous = rest;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, shape " + juce::String (c.shape));
        automate ("shape", c.shape);
        stop();
        play (c.frames);

        const auto picture = nextOrbitPicture (previous);
        const auto found = markerCentre (picture, rest, restingMarker);
        EXPECT_NEAR (found.x, c.centre.x, 0.75f);
        EXPECT_NEAR (found.y, c.centre.y, 0.75f);
        previous = picture;
    }

    // And the resting marker itself, found against the one in the middle of the rear.
    automate ("shape", 60.0f);
    stop();
    play (48000);
    const auto rear = nextOrbitPicture (previous);
    const auto found = markerCentre (rest, rear, { 394.0f, 305.2f });
    EXPECT_NEAR (found.x, restingMarker.x, 0.75f);
    EXPECT_NEAR (found.y, restingMarker.y, 0.75f);
}

TEST_F (OrbitMarkerTest, MarkerReturnsToTheStartWhenTheTransportStopsAndRestsThere)
{
    const auto rest = orbitPicture();

    play (9600);
    const auto moving = nextOrbitPicture (rest);
    EXPECT_FALSE (samePixels (moving, rest));

    stop();
    EXPECT_TRUE (samePixels (nextOrbitPicture (moving), rest));

    for (int block = 0; block < 10; ++block)
        process();

    pumpMessages (100);
    EXPECT_TRUE (samePixels (orbitPicture(), rest));
}

TEST_F (OrbitMarkerTest, MarkerNeverCoversAControl)
{
    // The farthest the shape takes the sound, every eighth of a turn: nothing
    // under a control changes from where the marker was before.
    auto previous = orbitPicture();

    for (const auto shape : { 100.0f, -100.0f })
    {
        automate ("shape", shape);
        const auto before = snapshot (editor);

        for (int eighth = 1; eighth < 8; ++eighth)
        {
            SCOPED_TRACE (juce::String (eighth) + "/8 of a turn, shape " + juce::String (shape));
            stop();
            play (eighth * 12000);
            previous = nextOrbitPicture (previous);
            const auto window = snapshot (editor);

            for (int i = 0; i < editor.getNumChildComponents(); ++i)
            {
                const auto* child = editor.getChildComponent (i);
                if (! child->isVisible())
                    continue;

                for (int y = child->getY(); y < child->getBottom(); ++y)
                    for (int x = child->getX(); x < child->getRight(); ++x)
                        ASSERT_EQ (window.getPixelAt (x, y), before.getPixelAt (x, y)) << x << ", " << y;
            }
        }
    }
}

namespace
{
    // An editor that notes the area of the window each paint is asked to cover.
    class PaintRecordingEditor : public Editor
    {
    public:
        using Editor::Editor;

        void paint (juce::Graphics& g) override
        {
            painted.push_back (g.getClipBounds());
            Editor::paint (g);
        }

        std::vector<juce::Rectangle<int>> painted;
    };

    class OnScreenOrbitMarkerTest : public OrbitMarkerTest
    {
    protected:
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "needs a display";

            ignoreXErrors();
            window = std::make_unique<PaintRecordingEditor> (processor, processor.valueTreeState);
            window->addToDesktop (0);
            window->setVisible (true);
            ASSERT_NE (window->getPeer(), nullptr);

            // Until the window has shown and been painted whole.
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                window->painted.clear();
                pumpMessages (200);
                if (window->painted.empty())
                    break;
            }
        }

        void TearDown() override
        {
            if (window != nullptr)
                processor.editorBeingDeleted (window.get());
        }

        std::unique_ptr<PaintRecordingEditor> window;
    };
}

TEST_F (OnScreenOrbitMarkerTest, RepaintsOnlyTheMarkersAreaAndOnlyWhenItMoves)
{
    // Resting: no paint at all.
    stop();
    pumpMessages (200);
    EXPECT_TRUE (window->painted.empty());

    // Moving: each paint covers no more than the marker's old and new places.
    play (4800);
    for (int attempt = 0; attempt < 500 && window->painted.empty(); ++attempt)
        pumpMessages (10);

    ASSERT_FALSE (window->painted.empty());

    for (const auto& area : window->painted)
    {
        EXPECT_TRUE (orbitArea.contains (area)) << area.toString();
        EXPECT_LE (area.getWidth() * area.getHeight(), 60 * 40) << area.toString();
    }
}
