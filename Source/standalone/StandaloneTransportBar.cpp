// The strip under the plug-in's editor in the Standalone window: Play/Stop, the factory presets, the tempo, and a reminder that the space bar plays and stops.
#include "standalone/StandaloneTransportBar.h"

#include "gui/Style.h"
#include "plugin/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
    // Gives two decimals only to a tempo that is not whole. The 0.005 tolerance is half the
    // slider's 0.01 interval, so 120.004 counts as whole, while 97.5, which is 0.5 from a whole
    // number, shows as 97.50 BPM.
    juce::String tempoText (double bpm)
    {
        const auto whole = std::abs (bpm - std::round (bpm)) < 0.005;
        return juce::String (bpm, whole ? 0 : 2) + " BPM";
    }
}

// The constructor reads this key and tempoChanged writes it, so changing it loses the tempo saved
// by earlier runs.
const juce::String StandaloneTransportBar::tempoSettingKey { "transportTempo" };

// The tempo slider drawn like the plug-in's own sliders, smaller and with
// square line ends, and its value in white beside it.
class StandaloneTransportBar::TempoSliderLookAndFeel final : public Style::LineSliderLookAndFeel
{
public:
    // The text box colours draw the typed tempo in white on the bar itself, with no box behind or
    // around it, and a teal highlight for selected text.
    TempoSliderLookAndFeel() : LineSliderLookAndFeel ({ 6, 12.0f, juce::PathStrokeType::butt })
    {
        setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        setColour (juce::Slider::textBoxHighlightColourId, Style::teal.withAlpha (0.6f));
        setColour (juce::TextEditor::focusedOutlineColourId, Style::grey.withAlpha (0.5f));
        setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    }

    // Starts from LookAndFeel_V4's own text box, so typing into it behaves as JUCE's default, and
    // changes only its font and alignment.
    juce::Label* createSliderTextBox (juce::Slider& slider) override
    {
        auto* label = LookAndFeel_V4::createSliderTextBox (slider);
        label->setFont (Style::boldFont (14.0f, 0.05f));
        label->setJustificationType (juce::Justification::centredLeft);
        return label;
    }
};

// The preset menu in the bar's colours and font: white text on the navy with
// a thin grey outline, and a navy list whose chosen row is teal.
class StandaloneTransportBar::PresetMenuLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    PresetMenuLookAndFeel()
    {
        // A transparent background lets the bar's navy, painted in paint, show through the closed
        // menu.
        setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::ComboBox::outlineColourId, Style::grey.withAlpha (0.6f));
        setColour (juce::ComboBox::focusedOutlineColourId, Style::grey);
        setColour (juce::ComboBox::textColourId, juce::Colours::white);
        setColour (juce::ComboBox::arrowColourId, Style::grey);
        setColour (juce::PopupMenu::backgroundColourId, Style::navy);
        setColour (juce::PopupMenu::textColourId, juce::Colours::white);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, Style::teal);
        setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    }

    juce::Font getComboBoxFont (juce::ComboBox&) override { return Style::boldFont (12.0f, 0.05f); }
    juce::Font getPopupMenuFont() override { return Style::regularFont (14.0f, 0.05f); }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        // Keeps 8 pixels clear on the left, 20 on the right (28 minus 8) and 1 above and below, so
        // the text stays off the arrow.
        label.setBounds (8, 1, box.getWidth() - 28, box.getHeight() - 2);
        label.setFont (getComboBoxFont (box));
    }
};

StandaloneTransportBar::PlayButton::PlayButton() : juce::Button ("Play")
{
    setTitle ("Play / Stop");
    // Without keyboard focus, clicking the button leaves focus wherever it was before.
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The circle is as wide as the button is tall and sits at the left, with the caption 10 pixels
// past it. For a 120 by 22 button, the circle spans x 1 to 21 and the caption starts at x 32.
void StandaloneTransportBar::PlayButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto playing = getToggleState();
    // A pressed button is dimmest (0.7), a hovered one full (1.0), and a resting one in between
    // (0.9).
    const auto alpha = down ? 0.7f : (highlighted ? 1.0f : 0.9f);

    auto area = getLocalBounds().toFloat();
    const auto circle = area.removeFromLeft (area.getHeight()).reduced (1.0f);
    const auto centre = circle.getCentre();
    area.removeFromLeft (10.0f);

    if (playing)
    {
        g.setColour (Style::teal.withMultipliedAlpha (alpha));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::white);
        // While playing, a white 7 pixel square on the filled teal circle shows the Stop action.
        g.fillRoundedRectangle (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre), 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.drawEllipse (circle.reduced (0.7f), 1.4f);

        juce::Path triangle;
        // The corners at x offsets -2.5, -2.5 and +5 put the triangle's centroid exactly on the
        // circle's centre, so the Play mark looks centred.
        triangle.addTriangle (centre.x - 2.5f, centre.y - 4.5f, centre.x - 2.5f, centre.y + 4.5f, centre.x + 5.0f, centre.y);
        g.fillPath (triangle);
    }

    g.setColour (playing ? juce::Colours::white : Style::grey);
    g.setFont (Style::boldFont (12.0f));
    g.drawText (playing ? "PLAYING" : "STOPPED", area, juce::Justification::centredLeft, false);
}

// Values that arrive without a drag, such as typed text, keep their hundredths. During any drag
// the value is rounded, so a drag to 97.6 gives 98.
double StandaloneTransportBar::TempoSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    return dragMode == notDragging ? attemptedValue : std::round (attemptedValue);
}

StandaloneTransportBar::StandaloneTransportBar (StandaloneTransport& transportToControl, juce::PropertySet* settingsToUse,
                                                ParameterSource parameterSource)
    : transport (transportToControl),
      settings (settingsToUse),
      parameters (std::move (parameterSource)),
      tempoSliderLookAndFeel (std::make_unique<TempoSliderLookAndFeel>()),
      presetMenuLookAndFeel (std::make_unique<PresetMenuLookAndFeel>())
{
    setOpaque (true);

    // With no settings store, the transport keeps whatever tempo it already had.
    if (settings != nullptr)
        transport.setBpm (settings->getDoubleValue (tempoSettingKey, StandaloneTransport::defaultBpm));

    // Every new bar starts the transport playing, whatever state it was in before.
    transport.setPlaying (true);

    playButton.setComponentID ("play");
    playButton.onClick = [this] { togglePlaying(); };
    addAndMakeVisible (playButton);

    presetMenu.setComponentID ("presets");
    presetMenu.setTitle ("Preset");
    presetMenu.setLookAndFeel (presetMenuLookAndFeel.get());
    presetMenu.setWantsKeyboardFocus (false);
    presetMenu.setTextWhenNothingSelected ("PRESETS");
    presetMenu.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    for (const auto& preset : FactoryPresets::all())
        presetMenu.addItem (preset.name, presetMenu.getNumItems() + 1);
    presetMenu.onChange = [this] { presetChosen(); };
    addAndMakeVisible (presetMenu);

    tempoSlider.setComponentID ("tempo");
    tempoSlider.setTitle ("Tempo");
    tempoSlider.setLookAndFeel (tempoSliderLookAndFeel.get());
    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 84, 22);
    tempoSlider.setTextBoxIsEditable (true);
    tempoSlider.setScrollWheelEnabled (false);
    tempoSlider.setRange (StandaloneTransport::minimumBpm, StandaloneTransport::maximumBpm, 0.01);
    tempoSlider.setDoubleClickReturnValue (true, StandaloneTransport::defaultBpm);
    tempoSlider.textFromValueFunction = tempoText;
    // Text with no digit, such as an empty box, keeps the current tempo instead of parsing to 0,
    // which the range would clamp to 20. Text like "150 BPM" parses to 150.
    tempoSlider.valueFromTextFunction = [this] (const juce::String& text)
    {
        return text.containsAnyOf ("0123456789") ? text.getDoubleValue() : tempoSlider.getValue();
    };
    // Shows the tempo the transport kept, which may be the saved one clamped. onValueChange is
    // attached only afterwards, so loading a tempo never writes it back to the settings.
    tempoSlider.setValue (transport.getBpm(), juce::dontSendNotification);
    tempoSlider.updateText();
    tempoSlider.onValueChange = [this] { tempoChanged(); };
    addAndMakeVisible (tempoSlider);

    showTransportState();
}

StandaloneTransportBar::~StandaloneTransportBar()
{
    // Components keep only a pointer to their look-and-feel, so both are cleared before the
    // members holding them are destroyed.
    tempoSlider.setLookAndFeel (nullptr);
    presetMenu.setLookAndFeel (nullptr);
}

void StandaloneTransportBar::togglePlaying()
{
    // Flips the transport and then redraws the button from the transport's state, not the button's
    // own, so the two cannot drift apart.
    transport.setPlaying (! transport.isPlaying());
    showTransportState();
}

void StandaloneTransportBar::showTransportState()
{
    // A notifying setToggleState would run the button's click callbacks, and onClick calls
    // togglePlaying again.
    playButton.setToggleState (transport.isPlaying(), juce::dontSendNotification);
}

void StandaloneTransportBar::tempoChanged()
{
    // The transport clamps the value or drops a non-finite one, and the value saved is what it
    // kept, read back through getBpm. So the settings never hold a tempo outside 20 to 300.
    transport.setBpm (tempoSlider.getValue());

    if (settings != nullptr)
        settings->setValue (tempoSettingKey, transport.getBpm());
}

void StandaloneTransportBar::presetChosen()
{
    // -1 when no item is selected.
    const auto index = presetMenu.getSelectedItemIndex();
    // The source is asked on every choice. An empty function or a null tree means the preset is
    // not applied, though the menu text below still changes.
    auto* tree = parameters ? parameters() : nullptr;

    // isPositiveAndBelow rejects -1 and any index past the end of the preset list.
    if (tree != nullptr && juce::isPositiveAndBelow (index, (int) FactoryPresets::all().size()))
        FactoryPresets::apply (FactoryPresets::all()[(size_t) index], *tree);

    // The name stays in view, but no item stays selected: choosing the same
    // preset again, after changing a control, brings it back.
    if (index >= 0)
    {
        // The chosen name becomes the placeholder text, and ID 0 clears the selection without
        // calling onChange. The box still reads the preset's name while getSelectedItemIndex
        // returns -1.
        presetMenu.setTextWhenNothingSelected (presetMenu.getText());
        presetMenu.setSelectedId (0, juce::dontSendNotification);
    }
}

void StandaloneTransportBar::paint (juce::Graphics& g)
{
    g.fillAll (Style::navy);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    // A one-pixel top edge, which resized keeps free of children through withTrimmedTop (1).
    g.fillRect (0, 0, getWidth(), 1);

    g.setColour (Style::grey);
    g.setFont (Style::regularFont (12.0f));
    g.drawText ("TEMPO", tempoCaptionArea, juce::Justification::centredLeft, false);

    // A key cap with SPACE in it, then what the key does.
    const auto keyFont = Style::regularFont (10.0f);
    const auto hintFont = Style::regularFont (11.0f);
    const juce::String key ("SPACE"), action ("PLAY / STOP");
    // The key cap is the word plus 12 pixels of padding. Cap, 8-pixel gap and action text are
    // measured as one run and centred together in hintArea.
    const auto keyWidth = keyFont.getStringWidthFloat (key) + 12.0f;
    const auto gap = 8.0f;
    const auto total = keyWidth + gap + hintFont.getStringWidthFloat (action);

    auto hint = juce::Rectangle<float> (total, 18.0f).withCentre (hintArea.toFloat().getCentre());
    const auto keyCap = hint.removeFromLeft (keyWidth);
    hint.removeFromLeft (gap);

    g.setColour (Style::grey.withAlpha (0.6f));
    g.drawRoundedRectangle (keyCap.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (Style::grey);
    g.setFont (keyFont);
    g.drawText (key, keyCap, juce::Justification::centred, false);
    g.setFont (hintFont);
    g.drawText (action, hint, juce::Justification::centredLeft, false);
}

void StandaloneTransportBar::resized()
{
    // Places, left to right, the button, a 10 pixel gap and the menu, then takes the tempo from
    // the right; the hint gets what remains. For a bar 800 wide: button 14 to 134, menu 144 to
    // 324, caption 486 to 536, slider 536 to 786 and hint 324 to 486.
    auto area = getLocalBounds().withTrimmedTop (1).reduced (14, 0);

    playButton.setBounds (area.removeFromLeft (120).withSizeKeepingCentre (120, 22));
    area.removeFromLeft (10);
    presetMenu.setBounds (area.removeFromLeft (180).withSizeKeepingCentre (180, 24));

    auto tempo = area.removeFromRight (300);
    tempoCaptionArea = tempo.removeFromLeft (50);
    // The slider's 84-pixel text box comes out of these 250 pixels.
    tempoSlider.setBounds (tempo.withSizeKeepingCentre (tempo.getWidth(), 22));

    hintArea = area;
}
