#include "standalone/StandaloneTransportBar.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
    // The plug-in window's palette: its navy, its grey and the teal of its knobs.
    const juce::Colour navy { 0xff05070f };
    const juce::Colour grey { 0xff8a8a8a };
    const juce::Colour teal { 0xff1293bc };

    juce::Font regularFont (float height)
    {
        static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                                              (size_t) BinaryData::DMSansRegular_ttfSize);
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (0.1f);
    }

    juce::Font boldFont (float height)
    {
        static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansBold_ttf,
                                                                              (size_t) BinaryData::DMSansBold_ttfSize);
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (0.1f);
    }

    juce::String tempoText (double bpm)
    {
        const auto whole = std::abs (bpm - std::round (bpm)) < 0.005;
        return juce::String (bpm, whole ? 0 : 2) + " BPM";
    }
}

const juce::String StandaloneTransportBar::tempoSettingKey { "transportTempo" };

// The tempo slider drawn like the plug-in's own sliders: a thin grey line, a
// white value line and a white dot, with the value in white beside it.
class StandaloneTransportBar::Style final : public juce::LookAndFeel_V4
{
public:
    Style()
    {
        setColour (juce::Slider::thumbColourId, juce::Colours::white);
        setColour (juce::Slider::trackColourId, juce::Colours::white);
        setColour (juce::Slider::backgroundColourId, grey);
        setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        setColour (juce::Slider::textBoxHighlightColourId, teal.withAlpha (0.6f));
        setColour (juce::TextEditor::focusedOutlineColourId, grey.withAlpha (0.5f));
        setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                           juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        const auto centreY = (float) y + (float) height * 0.5f;

        g.setColour (slider.findColour (juce::Slider::backgroundColourId));
        g.drawLine ((float) x, centreY, (float) (x + width), centreY, 2.0f);

        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.drawLine ((float) x, centreY, sliderPos, centreY, 2.0f);

        const auto diameter = 2.0f * (float) getSliderThumbRadius (slider);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ sliderPos, centreY }));
    }

    int getSliderThumbRadius (juce::Slider&) override { return 6; }

    juce::Label* createSliderTextBox (juce::Slider& slider) override
    {
        auto* label = LookAndFeel_V4::createSliderTextBox (slider);
        label->setFont (boldFont (14.0f).withExtraKerningFactor (0.05f));
        label->setJustificationType (juce::Justification::centredLeft);
        return label;
    }
};

StandaloneTransportBar::PlayButton::PlayButton() : juce::Button ("Play")
{
    setTitle ("Play / Stop");
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void StandaloneTransportBar::PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto playing = getToggleState();
    const auto alpha = down ? 0.7f : (highlighted ? 1.0f : 0.9f);

    auto area = getLocalBounds().toFloat();
    const auto circle = area.removeFromLeft (area.getHeight()).reduced (1.0f);
    const auto centre = circle.getCentre();
    area.removeFromLeft (10.0f);

    if (playing)
    {
        g.setColour (teal.withMultipliedAlpha (alpha));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre), 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.drawEllipse (circle.reduced (0.7f), 1.4f);

        juce::Path triangle;
        triangle.addTriangle (centre.x - 2.5f, centre.y - 4.5f, centre.x - 2.5f, centre.y + 4.5f, centre.x + 5.0f, centre.y);
        g.fillPath (triangle);
    }

    g.setColour (playing ? juce::Colours::white : grey);
    g.setFont (boldFont (12.0f));
    g.drawText (playing ? "PLAYING" : "STOPPED", area, juce::Justification::centredLeft, false);
}

double StandaloneTransportBar::TempoSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    return dragMode == notDragging ? attemptedValue : std::round (attemptedValue);
}

StandaloneTransportBar::StandaloneTransportBar (StandaloneTransport& transportToControl, juce::PropertySet* settingsToUse)
    : transport (transportToControl),
      settings (settingsToUse),
      style (std::make_unique<Style>())
{
    setOpaque (true);

    if (settings != nullptr)
        transport.setBpm (settings->getDoubleValue (tempoSettingKey, StandaloneTransport::defaultBpm));

    transport.setPlaying (true);

    playButton.setComponentID ("play");
    playButton.onClick = [this] { togglePlaying(); };
    addAndMakeVisible (playButton);

    tempoSlider.setComponentID ("tempo");
    tempoSlider.setTitle ("Tempo");
    tempoSlider.setLookAndFeel (style.get());
    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 84, 22);
    tempoSlider.setTextBoxIsEditable (true);
    tempoSlider.setScrollWheelEnabled (false);
    tempoSlider.setRange (StandaloneTransport::minimumBpm, StandaloneTransport::maximumBpm, 0.01);
    tempoSlider.setDoubleClickReturnValue (true, StandaloneTransport::defaultBpm);
    tempoSlider.textFromValueFunction = tempoText;
    tempoSlider.valueFromTextFunction = [this] (const juce::String& text)
    {
        return text.containsAnyOf ("0123456789") ? text.getDoubleValue() : tempoSlider.getValue();
    };
    tempoSlider.setValue (transport.getBpm(), juce::dontSendNotification);
    tempoSlider.updateText();
    tempoSlider.onValueChange = [this] { tempoChanged(); };
    addAndMakeVisible (tempoSlider);

    showTransportState();
}

StandaloneTransportBar::~StandaloneTransportBar()
{
    tempoSlider.setLookAndFeel (nullptr);
}

void StandaloneTransportBar::togglePlaying()
{
    transport.setPlaying (! transport.isPlaying());
    showTransportState();
}

void StandaloneTransportBar::showTransportState()
{
    playButton.setToggleState (transport.isPlaying(), juce::dontSendNotification);
}

void StandaloneTransportBar::tempoChanged()
{
    transport.setBpm (tempoSlider.getValue());

    if (settings != nullptr)
        settings->setValue (tempoSettingKey, transport.getBpm());
}

void StandaloneTransportBar::paint (juce::Graphics& g)
{
    g.fillAll (navy);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (0, 0, getWidth(), 1);

    g.setColour (grey);
    g.setFont (regularFont (12.0f));
    g.drawText ("TEMPO", tempoCaptionArea, juce::Justification::centredLeft, false);

    // A key cap with SPACE in it, then what the key does.
    const auto keyFont = regularFont (10.0f);
    const auto hintFont = regularFont (11.0f);
    const juce::String key ("SPACE"), action ("PLAY / STOP");
    const auto keyWidth = keyFont.getStringWidthFloat (key) + 12.0f;
    const auto gap = 8.0f;
    const auto total = keyWidth + gap + hintFont.getStringWidthFloat (action);

    auto hint = juce::Rectangle<float> (total, 18.0f).withCentre (hintArea.toFloat().getCentre());
    const auto keyCap = hint.removeFromLeft (keyWidth);
    hint.removeFromLeft (gap);

    g.setColour (grey.withAlpha (0.6f));
    g.drawRoundedRectangle (keyCap.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (grey);
    g.setFont (keyFont);
    g.drawText (key, keyCap, juce::Justification::centred, false);
    g.setFont (hintFont);
    g.drawText (action, hint, juce::Justification::centredLeft, false);
}

void StandaloneTransportBar::resized()
{
    auto area = getLocalBounds().withTrimmedTop (1).reduced (14, 0);

    playButton.setBounds (area.removeFromLeft (120).withSizeKeepingCentre (120, 22));

    auto tempo = area.removeFromRight (330);
    tempoCaptionArea = tempo.removeFromLeft (50);
    tempoSlider.setBounds (tempo.withSizeKeepingCentre (tempo.getWidth(), 22));

    hintArea = area;
}
