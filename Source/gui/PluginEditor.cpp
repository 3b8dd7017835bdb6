#include "gui/PluginEditor.h"


#include <BinaryData.h>

#include <algorithm>

using Editor = ZRGyrex3VEvarUvovudAudioProcessorEditor;

namespace
{
    const juce::Colour grey { 0xff8a8a8a };

    enum class SliderKind { bigKnob, smallKnob, horizontal };

    ValueKind kindOf (const juce::String& parameterId)
    {
        return std::find_if (parameterTable.begin(), parameterTable.end(),
                             [&parameterId] (const ParameterInfo& p) { return p.id == parameterId; })->kind;
    }

    juce::Typeface::Ptr regularTypefaceFromResources()
    {
        return juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf, (size_t) BinaryData::DMSansRegular_ttfSize);
    }

    juce::Typeface::Ptr boldTypefaceFromResources()
    {
        return juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansBold_ttf, (size_t) BinaryData::DMSansBold_ttfSize);
    }

    // A typed value is one complete edit: hosts that record automation while a
    // control is touched, and VST3's edit calls, need its start and end as for a drag.
    void setAsOneGesture (juce::RangedAudioParameter& parameter, float plainValue)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
        parameter.endChangeGesture();
    }

    // Only the thumb of the framework's rotary drawing stays visible.
    void setKnobColours (juce::LookAndFeel& look)
    {
        look.setColour (juce::Slider::thumbColourId, juce::Colours::white);
        look.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
        look.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
    }

    // Plain white caption text, nothing around it, not even while editing.
    void setCaptionColours (juce::LookAndFeel& look)
    {
        look.setColour (juce::Label::textColourId, juce::Colours::white);
        look.setColour (juce::Label::outlineColourId, juce::Colours::transparentWhite);
        look.setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
        look.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentWhite);
    }

    // The text field a caption opens shows its text centred, like the caption.
    void fillCaptionEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
    {
        if (textEditor.getJustificationType() != juce::Justification::centred)
            textEditor.setJustification (juce::Justification::centred);

        const auto background = textEditor.findColour (juce::TextEditor::backgroundColourId);

        if (dynamic_cast<juce::AlertWindow*> (textEditor.getParentComponent()) != nullptr)
        {
            g.setColour (background);
            g.fillRect (0, 0, width, height);
        }
        else
        {
            g.fillAll (background);
        }
    }
}

//==============================================================================
Editor::LargeRotarySliderLookAndFeel::LargeRotarySliderLookAndFeel()
{
    setKnobColours (*this);
}

juce::Slider::SliderLayout Editor::LargeRotarySliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return LookAndFeel_V2::getSliderLayout (slider);
}

//==============================================================================
Editor::SmallRotarySliderLookAndFeel::SmallRotarySliderLookAndFeel()
{
    setKnobColours (*this);
}

void Editor::SmallRotarySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto radius = (float) (juce::jmin (width / 2, height / 2) * (double) 0.85f);

    juce::Path needle;
    needle.addRoundedRectangle (-0.05f * radius, -radius - 2.8f, 0.1f * radius, 0.95f * radius, 0.2f);

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    needle.applyTransform (juce::AffineTransform::rotation (angle)
                               .translated ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f + 1.0f));

    g.setColour (juce::Colours::white);
    g.fillPath (needle);
}

juce::Slider::SliderLayout Editor::SmallRotarySliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return LookAndFeel_V2::getSliderLayout (slider);
}

//==============================================================================
Editor::HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, grey);
}

void Editor::HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                            float minSliderPos, float maxSliderPos,
                                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // A thin grey line, the value part of it in white, and a round thumb.
    const auto horizontal = slider.isHorizontal();
    const juce::Point<float> start { horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                     horizontal ? (float) y + (float) height * 0.5f : (float) (y + height) };
    const juce::Point<float> end { horizontal ? (float) (x + width) : start.x,
                                   horizontal ? start.y : (float) y };
    const juce::Point<float> thumb { horizontal ? sliderPos : start.x,
                                     horizontal ? start.y : sliderPos };
    const juce::PathStrokeType stroke { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (start);
    backgroundTrack.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    juce::Path valueTrack;
    valueTrack.startNewSubPath (start);
    valueTrack.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    const auto thumbSize = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (thumb));
}

int Editor::HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 15;
}

juce::Slider::SliderLayout Editor::HorizontalSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return LookAndFeel_V2::getSliderLayout (slider);
}

//==============================================================================
Editor::SyncButtonLookAndFeel::SyncButtonLookAndFeel()
{
    setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    setColour (juce::ToggleButton::tickDisabledColourId, grey);
    setColour (juce::ToggleButton::textColourId, juce::Colours::white);
}

void Editor::SyncButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    static const auto typeface = regularTypefaceFromResources();

    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    // Draws the circle and picks the caption colour for this state, so it comes first.
    drawTickBox (g, button, 0.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));

    auto font = juce::Font (typeface).withHeight (14.0f);
    font.setStyleFlags (font.getStyleFlags() & (juce::Font::italic | juce::Font::underlined));
    font.setHorizontalScale (1.1f);
    g.setFont (font);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (15, -3, button.getWidth(), button.getHeight()),
                      juce::Justification::centredLeft, 1);
}

void Editor::SyncButtonLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float, float,
                                                 bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> circle { x, y, 10.0f, 10.0f };

    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawEllipse (circle, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (circle);
    }

    setColour (juce::ToggleButton::textColourId, ticked ? juce::Colours::white : grey);
}

//==============================================================================
Editor::BigLabelLookAndFeel::BigLabelLookAndFeel()
{
    setCaptionColours (*this);
}

void Editor::BigLabelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    fillCaptionEditorBackground (g, width, height, textEditor);
}

void Editor::BigLabelLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

Editor::SmallLabelLookAndFeel::SmallLabelLookAndFeel()
{
    setCaptionColours (*this);
}

void Editor::SmallLabelLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    fillCaptionEditorBackground (g, width, height, textEditor);
}

void Editor::SmallLabelLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
struct Editor::SliderRow
{
    juce::Slider Editor::* slider;
    std::unique_ptr<SliderAttachment> Editor::* attachment;
    juce::Label Editor::* label;
    const char* caption;
    SliderKind kind;
    juce::Rectangle<int> sliderBounds;
    juce::Rectangle<int> labelBounds;
};

struct Editor::SyncPair
{
    const juce::String& switchId;
    juce::ToggleButton Editor::* button;
    std::unique_ptr<ButtonAttachment> Editor::* attachment;
    juce::Slider Editor::* fixedSlider;
    juce::Slider Editor::* freeSlider;
    juce::Label Editor::* fixedLabel;
    juce::Label Editor::* freeLabel;
    juce::Rectangle<int> bounds;
};

const std::array<Editor::SliderRow, 19>& Editor::sliderRows()
{
    using K = SliderKind;

    static const std::array<SliderRow, 19> rows {{
        { &Editor::rotateFixedSlider, &Editor::rotateFixedAttachment, &Editor::rotateFixedLabel, "ROTATE", K::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { &Editor::rotateFreeSlider,  &Editor::rotateFreeAttachment,  &Editor::rotateFreeLabel,  "ROTATE", K::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { &Editor::shapeSlider,       &Editor::shapeAttachment,       &Editor::shapeLabel,       "SHAPE",  K::bigKnob,    { 155, 200, 100, 100 }, { 157, 308, 100, 20 } },
        { &Editor::spaceSlider,       &Editor::spaceAttachment,       &Editor::spaceLabel,       "SPACE",  K::bigKnob,    { 544, 200, 100, 100 }, { 545, 308, 100, 20 } },
        { &Editor::echoFixedSlider,   &Editor::echoFixedAttachment,   &Editor::echoFixedLabel,   "ECHO",   K::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { &Editor::echoFreeSlider,    &Editor::echoFreeAttachment,    &Editor::echoFreeLabel,    "ECHO",   K::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { &Editor::gainColorSlider,   &Editor::gainColorAttachment,   &Editor::gainColorLabel,   "COLOR",  K::smallKnob,  {  61, 376, 37, 37 },   {  46, 414, 70, 20 } },
        { &Editor::gainMixSlider,     &Editor::gainMixAttachment,     &Editor::gainMixLabel,     "MIX",    K::smallKnob,  { 113, 376, 37, 37 },   {  98, 414, 70, 20 } },
        { &Editor::filterFreqSlider,  &Editor::filterFreqAttachment,  &Editor::filterFreqLabel,  "FREQ",   K::smallKnob,  { 208, 376, 37, 37 },   { 193, 414, 70, 20 } },
        { &Editor::filterMixSlider,   &Editor::filterMixAttachment,   &Editor::filterMixLabel,   "MIX",    K::smallKnob,  { 260, 376, 37, 37 },   { 245, 414, 70, 20 } },
        { &Editor::widthPanSlider,    &Editor::widthPanAttachment,    &Editor::widthPanLabel,    "PAN",    K::smallKnob,  { 356, 376, 37, 37 },   { 341, 414, 70, 20 } },
        { &Editor::widthMixSlider,    &Editor::widthMixAttachment,    &Editor::widthMixLabel,    "MIX",    K::smallKnob,  { 407, 376, 37, 37 },   { 392, 414, 70, 20 } },
        { &Editor::bendRangeSlider,   &Editor::bendRangeAttachment,   &Editor::bendRangeLabel,   "RANGE",  K::smallKnob,  { 503, 376, 37, 37 },   { 488, 414, 70, 20 } },
        { &Editor::bendMixSlider,     &Editor::bendMixAttachment,     &Editor::bendMixLabel,     "MIX",    K::smallKnob,  { 554, 376, 37, 37 },   { 539, 414, 70, 20 } },
        { &Editor::sliceTimeSlider,   &Editor::sliceTimeAttachment,   &Editor::sliceTimeLabel,   "TIME",   K::smallKnob,  { 650, 376, 37, 37 },   { 635, 414, 70, 20 } },
        { &Editor::sliceMixSlider,    &Editor::sliceMixAttachment,    &Editor::sliceMixLabel,    "MIX",    K::smallKnob,  { 701, 376, 37, 37 },   { 686, 414, 70, 20 } },
        { &Editor::inputSlider,       &Editor::inputAttachment,       &Editor::inputLabel,       "IN",     K::horizontal, {  16, 455, 178, 15 },  {  56, 473, 100, 20 } },
        { &Editor::mixSlider,         &Editor::mixAttachment,         &Editor::mixLabel,         "MIX",    K::horizontal, { 311, 455, 178, 15 },  { 350, 473, 100, 20 } },
        { &Editor::outputSlider,      &Editor::outputAttachment,      &Editor::outputLabel,      "OUT",    K::horizontal, { 605, 455, 178, 15 },  { 645, 473, 100, 20 } }
    }};

    return rows;
}

const std::array<Editor::SyncPair, 2>& Editor::syncPairs()
{
    static const std::array<SyncPair, 2> pairs {{
        { rotateSyncID, &Editor::rotateSyncButton, &Editor::rotateSyncAttachment,
          &Editor::rotateFixedSlider, &Editor::rotateFreeSlider, &Editor::rotateFixedLabel, &Editor::rotateFreeLabel, {  84, 234, 50, 20 } },
        { echoSyncID, &Editor::echoSyncButton, &Editor::echoSyncAttachment,
          &Editor::echoFixedSlider, &Editor::echoFreeSlider, &Editor::echoFixedLabel, &Editor::echoFreeLabel, { 673, 234, 50, 20 } }
    }};

    return pairs;
}

template <typename SliderFunction, typename SwitchFunction>
void Editor::forEachControl (SliderFunction&& onSlider, SwitchFunction&& onSwitch)
{
    const auto& pairs = syncPairs();
    auto row = sliderRows().begin();

    for (const auto& parameter : parameterTable)
    {
        const auto pair = std::find_if (pairs.begin(), pairs.end(),
                                        [&parameter] (const SyncPair& p) { return p.switchId == parameter.id; });

        if (pair != pairs.end())
            onSwitch (*pair);
        else
            onSlider (*row++, parameter.id);
    }

    jassert (row == sliderRows().end());
}

//==============================================================================
Editor::ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor& owner,
                                                 juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner),
      valueTreeState (tree)
{
    initializeControls();
    setSize (800, 500);
}

Editor::~ZRGyrex3VEvarUvovudAudioProcessorEditor()
{
    // The look-and-feels are declared after the controls and so destroyed first:
    // no control may still point at one by then.
    forEachControl ([this] (const SliderRow& row, const juce::String&)
                    {
                        (this->*row.slider).setLookAndFeel (nullptr);
                        (this->*row.label).setLookAndFeel (nullptr);
                    },
                    [this] (const SyncPair& pair) { (this->*pair.button).setLookAndFeel (nullptr); });
}

void Editor::paint (juce::Graphics& g)
{
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::WindowArtwork_png, BinaryData::WindowArtwork_pngSize);

    if (artwork.isNull())
        return;

    g.drawImageTransformed (artwork, juce::AffineTransform::scale ((float) getWidth() / (float) artwork.getWidth(),
                                                                   (float) getHeight() / (float) artwork.getHeight()));
}

void Editor::resized()
{
    forEachControl ([this] (const SliderRow& row, const juce::String&)
                    {
                        (this->*row.slider).setBounds (row.sliderBounds);
                        (this->*row.label).setBounds (row.labelBounds);
                    },
                    [this] (const SyncPair& pair) { (this->*pair.button).setBounds (pair.bounds); });
}

void Editor::initializeControls()
{
    static const auto regularTypeface = regularTypefaceFromResources();
    static const auto regularBigTypeface = regularTypefaceFromResources();
    static const auto boldTypeface = boldTypefaceFromResources();

    const auto regularFont = juce::Font (regularTypeface).withHeight (13.0f).withExtraKerningFactor (0.1f);
    const auto regularBigFont = juce::Font (regularBigTypeface).withHeight (17.0f).withExtraKerningFactor (0.1f);
    const auto boldFont = juce::Font (boldTypeface).withHeight (18.0f).withExtraKerningFactor (0.1f);

    forEachControl ([&] (const SliderRow& row, const juce::String& parameterId)
    {
        auto& slider = this->*row.slider;
        auto& label = this->*row.label;

        if (row.kind == SliderKind::horizontal)
        {
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setLookAndFeel (&horizontalSliderLookAndFeel);
            slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
            slider.setColour (juce::Slider::trackColourId, juce::Colours::white);
        }
        else
        {
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setLookAndFeel (row.kind == SliderKind::bigKnob ? static_cast<juce::LookAndFeel*> (&largeRotarySliderLookAndFeel)
                                                                   : &smallRotarySliderLookAndFeel);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        }

        slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (slider);
        this->*row.attachment = std::make_unique<SliderAttachment> (valueTreeState, parameterId, slider);

        slider.onDragStart = [this, &row, &parameterId] { showValue (row, parameterId); };
        // Host changes reach the slider too; only a drag on this slider shows them.
        slider.onValueChange = [this, &row, &parameterId]
        {
            if ((this->*row.slider).isMouseButtonDown())
                showValue (row, parameterId);
        };
        slider.onDragEnd = [this, &row] { showCaption (row); };

        label.setText (row.caption, juce::dontSendNotification);
        label.setFont (row.kind == SliderKind::bigKnob ? boldFont
                     : row.kind == SliderKind::smallKnob ? regularFont
                     : regularBigFont);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (true, false, false);
        label.setLookAndFeel (row.kind == SliderKind::smallKnob ? static_cast<juce::LookAndFeel*> (&smallLabelLookAndFeel)
                                                                : &bigLabelLookAndFeel);
        addAndMakeVisible (label);

        label.onEditorShow = [this, &row, &parameterId] { preFill (row, parameterId); };

        if (kindOf (parameterId) == ValueKind::division)
            label.onEditorHide = [this, &row, &parameterId] { enterDivision (row, parameterId); };
        else
            label.onTextChange = [this, &row, &parameterId] { enterNumber (row, parameterId); };
    },
    [this] (const SyncPair& pair)
    {
        auto& button = this->*pair.button;
        button.setLookAndFeel (&syncButtonLookAndFeel);
        button.setButtonText ("Sync");
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setToggleable (true);
        addAndMakeVisible (button);
        this->*pair.attachment = std::make_unique<ButtonAttachment> (valueTreeState, pair.switchId, button);

        showSyncPair (pair);
        // Reads the parameter, not the button, so host automation swaps the knobs too.
        button.onStateChange = [this, &pair] { showSyncPair (pair); };
    });
}

void Editor::showSyncPair (const SyncPair& pair)
{
    // The parameter object, not the tree's raw value: a parameter calls its
    // listeners newest first, so the button attachment hears of a host change
    // before the tree has stored it.
    const auto& sync = *valueTreeState.getParameter (pair.switchId);
    const auto fixedShown = sync.convertFrom0to1 (sync.getValue()) > 0.5f;

    (this->*pair.fixedSlider).setVisible (fixedShown);
    (this->*pair.freeSlider).setVisible (! fixedShown);
    (this->*pair.fixedLabel).setVisible (fixedShown);
    (this->*pair.freeLabel).setVisible (! fixedShown);
}

//==============================================================================
juce::String Editor::valueText (const SliderRow& row, const juce::String& parameterId) const
{
    juce::ignoreUnused (row);
    return ParameterFormats::captionText (kindOf (parameterId), valueTreeState.getRawParameterValue (parameterId)->load());
}

void Editor::showValue (const SliderRow& row, const juce::String& parameterId)
{
    (this->*row.label).setText (valueText (row, parameterId), juce::dontSendNotification);
}

void Editor::showCaption (const SliderRow& row)
{
    (this->*row.label).setText (row.caption, juce::dontSendNotification);
}

void Editor::preFill (const SliderRow& row, const juce::String& parameterId)
{
    if (auto* field = (this->*row.label).getCurrentTextEditor())
    {
        const auto text = valueText (row, parameterId);
        field->setText (text, true);
        field->setHighlightedRegion ({ 0, text.length() });
    }
}

void Editor::enterNumber (const SliderRow& row, const juce::String& parameterId)
{
    const auto text = (this->*row.label).getText();

    if (text == row.caption)
        return;

    // Text the value already reads as is no request to change it: a shown
    // "1.23 s" stands for anything from 1230 to 1239 ms.
    if (text != valueText (row, parameterId))
        setAsOneGesture (*valueTreeState.getParameter (parameterId), ParameterFormats::typedNumber (kindOf (parameterId), text));

    showCaption (row);
}

void Editor::enterDivision (const SliderRow& row, const juce::String& parameterId)
{
    const auto text = (this->*row.label).getText();

    if (text == row.caption)
        return;

    const auto index = ParameterFormats::typedDivision (text);

    // Unknown names stay in the caption until the next drag.
    if (index < 0)
        return;

    setAsOneGesture (*valueTreeState.getParameter (parameterId), (float) index);
    showCaption (row);
}
