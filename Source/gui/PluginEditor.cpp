// The plug-in window: the artwork, the layout of the controls over it, and what the controls do.
#include "gui/PluginEditor.h"

#include <BinaryData.h>

#include <algorithm>

using Editor = ZRGyrex3VEvarUvovudAudioProcessorEditor;

namespace
{
    // Picks a row's slider style, look-and-feel and caption font in initializeSlider. Horizontal
    // rows become linear sliders; both knob families are rotary with vertical drag.
    enum class SliderFamily { bigKnob, smallKnob, horizontal };

    // A typed value is one complete edit: hosts that record automation while a
    // control is touched, and VST3's edit calls, need its start and end as for a drag.
    void setAsOneGesture (juce::RangedAudioParameter& parameter, float plainValue)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
        parameter.endChangeGesture();
    }

    // The circle the sound goes round, on the artwork's vortex, clear of
    // every control also where the shape pushes the sound half as far out
    // again (at the full depth of 24 dB).
    const juce::Point<float> orbitCentre { 394.0f, 222.0f };
    constexpr float orbitRadius = 64.0f;

    // The rear half is marked just outside the farthest the sound goes.
    constexpr float actingHalfRadius = orbitRadius * 1.6f;

    // Screens repaint at 60 Hz or more; the marker moves with them.
    constexpr int orbitFramesPerSecond = 60;

    // Maps an orbit position to window pixels. across goes right and ahead goes up, since screen y
    // grows downward. For example, across 0.5 and ahead 1 land at (426, 158) with the radius of
    // 64.
    juce::Point<float> markerCentre (OrbitPosition position)
    {
        return orbitCentre + juce::Point<float> (position.across, -position.ahead) * orbitRadius;
    }

    // The whole-pixel area a marker at this position covers, with its glow reaching
    // orbitMarkerReach each way, rounded outward and then grown by one more pixel.
    juce::Rectangle<int> markerArea (OrbitPosition position)
    {
        const auto reach = Style::orbitMarkerReach;
        return juce::Rectangle<float> (reach * 2.0f, reach * 2.0f).withCentre (markerCentre (position))
                   .getSmallestIntegerContainer().expanded (1);
    }

    // Index of the row whose parameter matches, found by a linear search over the table. The
    // assertion holds callers to parameters that have a row in that table.
    template <typename Rows>
    size_t rowOf (const Rows& rows, ParameterIndex parameter)
    {
        const auto row = std::find_if (rows.begin(), rows.end(), [parameter] (const auto& r) { return r.parameter == parameter; });
        jassert (row != rows.end());
        return (size_t) std::distance (rows.begin(), row);
    }
}

// One entry of the slider layout table: the parameter, the text its label shows when idle, its
// family, and the pixel rectangles of the slider and its label in the 800 x 500 window.
struct Editor::SliderRow
{
    ParameterIndex parameter;
    // Shown when idle, and compared with the label text after an edit, so a label left equal to it
    // sets nothing.
    const char* caption;
    SliderFamily family;
    juce::Rectangle<int> sliderBounds;
    juce::Rectangle<int> labelBounds;
};

// The note-division knob shows while the switch is on, the free one while it is off.
struct Editor::SwitchRow
{
    ParameterIndex parameter;
    ParameterIndex fixedKnob;
    ParameterIndex freeKnob;
    juce::Rectangle<int> bounds;
};

// Built once on first call and shared by every editor. Its order need not match the parameter
// table, because rows are found by parameter through rowOf.
const std::array<Editor::SliderRow, Editor::numSliders>& Editor::sliderRows()
{
    using P = ParameterIndex;
    using F = SliderFamily;

    // Each synced knob and its free twin share one rectangle and caption, since showSyncPair keeps
    // only one of them visible. The table needs one row for every parameter that is not an on-off
    // switch.
    static const std::array<SliderRow, numSliders> rows {{
        { P::rotateFixed, "ROTATE", F::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { P::rotateFree,  "ROTATE", F::bigKnob,    {  55, 100, 100, 100 }, {  56, 207, 100, 20 } },
        { P::shape,       "SHAPE",  F::bigKnob,    { 155, 200, 100, 100 }, { 157, 308, 100, 20 } },
        { P::space,       "SPACE",  F::bigKnob,    { 544, 200, 100, 100 }, { 545, 308, 100, 20 } },
        { P::echoFixed,   "ECHO",   F::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { P::echoFree,    "ECHO",   F::bigKnob,    { 644, 100, 100, 100 }, { 645, 207, 100, 20 } },
        { P::gainColor,   "COLOR",  F::smallKnob,  {  61, 376, 37, 37 },   {  46, 414, 70, 20 } },
        { P::gainMix,     "MIX",    F::smallKnob,  { 113, 376, 37, 37 },   {  98, 414, 70, 20 } },
        { P::filterFreq,  "FREQ",   F::smallKnob,  { 208, 376, 37, 37 },   { 193, 414, 70, 20 } },
        { P::filterMix,   "MIX",    F::smallKnob,  { 260, 376, 37, 37 },   { 245, 414, 70, 20 } },
        { P::widthPan,    "PAN",    F::smallKnob,  { 356, 376, 37, 37 },   { 341, 414, 70, 20 } },
        { P::widthMix,    "MIX",    F::smallKnob,  { 407, 376, 37, 37 },   { 392, 414, 70, 20 } },
        { P::bendRange,   "RANGE",  F::smallKnob,  { 503, 376, 37, 37 },   { 488, 414, 70, 20 } },
        { P::bendMix,     "MIX",    F::smallKnob,  { 554, 376, 37, 37 },   { 539, 414, 70, 20 } },
        { P::sliceTime,   "TIME",   F::smallKnob,  { 650, 376, 37, 37 },   { 635, 414, 70, 20 } },
        { P::sliceMix,    "MIX",    F::smallKnob,  { 701, 376, 37, 37 },   { 686, 414, 70, 20 } },
        { P::input,       "IN",     F::horizontal, {  16, 455, 178, 15 },  {  56, 473, 100, 20 } },
        { P::mix,         "MIX",    F::horizontal, { 311, 455, 178, 15 },  { 350, 473, 100, 20 } },
        { P::output,      "OUT",    F::horizontal, { 605, 455, 178, 15 },  { 645, 473, 100, 20 } }
    }};

    return rows;
}

const std::array<Editor::SwitchRow, (size_t) numSwitches>& Editor::switchRows()
{
    using P = ParameterIndex;

    // One row per on-off parameter. fixedKnob and freeKnob must name rows of sliderRows, because
    // sliderFor looks them up there.
    static const std::array<SwitchRow, (size_t) numSwitches> rows {{
        { P::rotateSync, P::rotateFixed, P::rotateFree, {  84, 234, 50, 20 } },
        { P::echoSync,   P::echoFixed,   P::echoFree,   { 673, 234, 50, 20 } }
    }};

    return rows;
}

template <typename SliderFunction, typename SwitchFunction>
void Editor::forEachControl (SliderFunction&& onSlider, SwitchFunction&& onSwitch)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto parameter = (ParameterIndex) i;

        // A parameter's kind decides which table it is looked up in, so every on-off parameter
        // needs a switch row and every other parameter needs a slider row. The row index also
        // picks the control, which keeps sliders and switches parallel to the two tables.
        if (parameterInfo (parameter).kind == ValueKind::onOff)
        {
            const auto row = rowOf (switchRows(), parameter);
            onSwitch (switchRows()[row], switches[row]);
        }
        else
        {
            const auto row = rowOf (sliderRows(), parameter);
            onSlider (sliderRows()[row], sliders[row]);
        }
    }
}

// The control bound to a parameter, found by its row index in sliderRows, since sliders is kept
// parallel to that table.
Editor::SliderControl& Editor::sliderFor (ParameterIndex parameter)
{
    return sliders[rowOf (sliderRows(), parameter)];
}

//==============================================================================
Editor::ZRGyrex3VEvarUvovudAudioProcessorEditor (ZRGyrex3VEvarUvovudAudioProcessor& owner,
                                                 juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner),
      orbitSource (owner),
      valueTreeState (tree),
      shownOrbitPosition (owner.orbitPosition())
{
    // Added in the order of the parameter table, so that the stacking and
    // keyboard order of the controls follow it.
    forEachControl ([this] (const SliderRow& row, SliderControl& control) { initializeSlider (row, control); },
                    [this] (const SwitchRow& row, SwitchControl& control) { initializeSwitch (row, control); });
    // setSize calls resized, which places every control, so the controls must already exist here.
    // The row rectangles are laid out for this 800 x 500 size.
    setSize (800, 500);
    // Each tick polls the processor for the orbit position and repaints the marker only if it
    // moved.
    startTimerHz (orbitFramesPerSecond);
}

void Editor::paint (juce::Graphics& g)
{
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::WindowArtwork_png, BinaryData::WindowArtwork_pngSize);

    // A missing image leaves the background unpainted. Otherwise the artwork is stretched on each
    // axis to fill the window, whatever its pixel size.
    if (! artwork.isNull())
        g.drawImageTransformed (artwork, juce::AffineTransform::scale ((float) getWidth() / (float) artwork.getWidth(),
                                                                       (float) getHeight() / (float) artwork.getHeight()));

    // The arc is drawn before the marker, so the marker lies on top of it.
    Style::drawActingHalf (g, orbitCentre, actingHalfRadius);
    Style::drawOrbitMarker (g, markerCentre (shownOrbitPosition));
}

void Editor::timerCallback()
{
    // The editor reads the processor's latest position at each tick and compares it with the
    // position it last drew.
    const auto position = orbitSource.orbitPosition();

    if (position == shownOrbitPosition)
        return;

    // repaint only marks areas to redraw. At the next paint the old area gets the artwork back and
    // the new area gets the marker at the updated position.
    repaint (markerArea (shownOrbitPosition));
    shownOrbitPosition = position;
    repaint (markerArea (shownOrbitPosition));
}

void Editor::resized()
{
    // Both the slider and its label are placed from the row, even when a sync switch keeps them
    // hidden.
    forEachControl ([] (const SliderRow& row, SliderControl& control)
                    {
                        control.slider.setBounds (row.sliderBounds);
                        control.label.setBounds (row.labelBounds);
                    },
                    [] (const SwitchRow& row, SwitchControl& control) { control.button.setBounds (row.bounds); });
}

void Editor::initializeSlider (const SliderRow& row, SliderControl& control)
{
    const auto& parameter = parameterInfo (row.parameter);
    auto& slider = control.slider;
    auto& label = control.label;

    // The editor keeps no text box, since the label below the slider doubles as the value display.
    slider.setSliderStyle (row.family == SliderFamily::horizontal ? juce::Slider::LinearHorizontal
                                                                  : juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (row.family == SliderFamily::bigKnob   ? static_cast<juce::LookAndFeel*> (&largeRotarySliderLookAndFeel)
                         : row.family == SliderFamily::smallKnob ? static_cast<juce::LookAndFeel*> (&smallRotarySliderLookAndFeel)
                                                                 : &horizontalSliderLookAndFeel);
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (slider);
    // The attachment binds the slider to the parameter in both directions. It is made after the
    // style is set.
    control.attachment = std::make_unique<SliderAttachment> (valueTreeState, parameter.id, slider);

    // The callbacks capture the row and control by reference. The rows live in static tables, and
    // the controls are members of this editor that outlast their own callbacks.
    slider.onDragStart = [this, &row, &control] { showValue (row, control); };
    // Host changes reach the slider too; only a drag on this slider shows them.
    slider.onValueChange = [this, &row, &control]
    {
        if (control.slider.isMouseButtonDown())
            showValue (row, control);
    };
    slider.onDragEnd = [this, &row, &control] { showCaption (row, control); };

    label.setText (row.caption, juce::dontSendNotification);
    label.setFont (row.family == SliderFamily::bigKnob   ? Style::boldFont (18.0f)
                 : row.family == SliderFamily::smallKnob ? Style::regularFont (13.0f)
                                                         : Style::regularFont (17.0f));
    label.setJustificationType (juce::Justification::centred);
    // Editing opens on a single click, and prepareField then fills the field with the current
    // value.
    label.setEditable (true, false, false);
    label.setLookAndFeel (row.family == SliderFamily::smallKnob ? static_cast<juce::LookAndFeel*> (&smallLabelLookAndFeel)
                                                                : &bigLabelLookAndFeel);
    addAndMakeVisible (label);

    label.onEditorShow = [this, &row, &control] { prepareField (row, control); };

    // Division knobs act whenever the editor closes, whatever the text. Other knobs act only when
    // the label's text actually changed.
    if (parameter.kind == ValueKind::division)
        label.onEditorHide = [this, &row, &control] { enterDivision (row, control); };
    else
        label.onTextChange = [this, &row, &control] { enterNumber (row, control); };
}

void Editor::initializeSwitch (const SwitchRow& row, SwitchControl& control)
{
    auto& button = control.button;
    button.setLookAndFeel (&syncButtonLookAndFeel);
    button.setButtonText ("Sync");
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setToggleable (true);
    addAndMakeVisible (button);
    // The attachment keeps the toggle state and the on-off parameter in step.
    control.attachment = std::make_unique<ButtonAttachment> (valueTreeState, parameterInfo (row.parameter).id, button);

    // Sets the pair's visibility from the parameter's current value at once, without waiting for a
    // state change.
    showSyncPair (row);
    // Reads the parameter, not the button, so host automation swaps the knobs too.
    button.onStateChange = [this, &row] { showSyncPair (row); };
}

void Editor::showSyncPair (const SwitchRow& row)
{
    // The parameter object, not the tree's raw value: a parameter calls its
    // listeners newest first, so the button attachment hears of a host change
    // before the tree has stored it.
    const auto& sync = *valueTreeState.getParameter (parameterInfo (row.parameter).id);
    // The normalised value is converted back to the parameter's own range, and anything above 0.5
    // counts as on. For example, a value of 1 shows the note-division knob and hides the free one.
    const auto fixedShown = sync.convertFrom0to1 (sync.getValue()) > 0.5f;

    // Exactly one knob of the pair is visible at a time, together with its label.
    for (const auto& [knob, shown] : { std::pair { row.fixedKnob, fixedShown }, std::pair { row.freeKnob, ! fixedShown } })
    {
        auto& control = sliderFor (knob);
        control.slider.setVisible (shown);
        control.label.setVisible (shown);
    }
}

//==============================================================================
juce::String Editor::valueText (const SliderRow& row) const
{
    // The text comes from the tree's stored value, formatted for the parameter's kind.
    const auto& parameter = parameterInfo (row.parameter);
    return ParameterFormats::captionText (parameter.kind, valueTreeState.getRawParameterValue (parameter.id)->load());
}

void Editor::showValue (const SliderRow& row, SliderControl& control)
{
    control.label.setText (valueText (row), juce::dontSendNotification);
}

void Editor::showCaption (const SliderRow& row, SliderControl& control)
{
    control.label.setText (row.caption, juce::dontSendNotification);
}

void Editor::prepareField (const SliderRow& row, SliderControl& control)
{
    // A field exists only while the label is being edited. Without one there is nothing to
    // prepare.
    if (auto* field = control.label.getCurrentTextEditor())
    {
        const auto text = valueText (row);
        // Centred, like the caption it stands in for.
        field->setJustification (juce::Justification::centred);
        // The field takes the value text in place of the caption, all of it selected, so that
        // typing replaces it.
        field->setText (text, true);
        field->setHighlightedRegion ({ 0, text.length() });
    }
}

void Editor::enterNumber (const SliderRow& row, SliderControl& control)
{
    const auto text = control.label.getText();

    // Text equal to the caption sets nothing, and the label already shows the caption.
    if (text == row.caption)
        return;

    // Text the value already reads as is no request to change it: a shown
    // "1.23 s" stands for anything from 1230 to 1239 ms.
    if (text != valueText (row))
    {
        const auto& parameter = parameterInfo (row.parameter);
        // The number is read in the parameter's unit and set as one gesture. convertTo0to1 first
        // snaps it into the parameter's range.
        setAsOneGesture (*valueTreeState.getParameter (parameter.id), ParameterFormats::typedNumber (parameter.kind, text));
    }

    // The caption comes back after every numeric entry, whether or not a value was set.
    showCaption (row, control);
}

void Editor::enterDivision (const SliderRow& row, SliderControl& control)
{
    const auto text = control.label.getText();

    if (text == row.caption)
        return;

    // -1 when the text names no division exactly.
    const auto index = ParameterFormats::typedDivision (text);

    // Unknown names stay in the caption until the next drag.
    if (index < 0)
        return;

    // The division's index is the plain value, converted to the normalised value within the single
    // gesture.
    setAsOneGesture (*valueTreeState.getParameter (parameterInfo (row.parameter).id), (float) index);
    // Only a recognised name brings the caption back.
    showCaption (row, control);
}
