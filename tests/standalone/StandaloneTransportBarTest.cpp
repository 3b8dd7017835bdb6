// Tests of the Standalone app's transport bar: Play/Stop, the factory preset menu, the remembered tempo, typed and dragged tempos, and its drawing.
#include "JuceTestEnvironment.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "standalone/StandaloneTransportBar.h"

#include <gtest/gtest.h>

namespace
{
    // For the tests that do not choose presets: a window without a processor.
    juce::AudioProcessorValueTreeState* noParameters() { return nullptr; }

    juce::Button& playButton (StandaloneTransportBar& bar)
    {
        // Looks the child up by component ID; the reference cast throws std::bad_cast if the child
        // has another type.
        return dynamic_cast<juce::Button&> (*bar.findChildWithID ("play"));
    }

    juce::Slider& tempoSlider (StandaloneTransportBar& bar)
    {
        return dynamic_cast<juce::Slider&> (*bar.findChildWithID ("tempo"));
    }

    juce::ComboBox& presetMenu (StandaloneTransportBar& bar)
    {
        return dynamic_cast<juce::ComboBox&> (*bar.findChildWithID ("presets"));
    }

    // What the menu shows: its item's text, or its text for no item.
    juce::String shownText (const juce::ComboBox& menu)
    {
        // An ID of 0 means the menu has no item selected.
        return menu.getSelectedId() != 0 ? menu.getText() : menu.getTextWhenNothingSelected();
    }

    // Checks that the transport, the Play button and the tempo slider all agree.
    void expectPlayingAt (const StandaloneTransport& transport, StandaloneTransportBar& bar, double bpm, const char* text)
    {
        EXPECT_TRUE (transport.isPlaying());
        EXPECT_TRUE (playButton (bar).getToggleState());
        EXPECT_EQ (transport.getBpm(), bpm);
        EXPECT_EQ (tempoSlider (bar).getValue(), bpm);
        EXPECT_EQ (tempoSlider (bar).getTextFromValue (bpm), text);
    }
}

TEST (StandaloneTransportBar, StartsPlayingAt120WithoutSettings)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);

    expectPlayingAt (transport, bar, 120.0, "120 BPM");
}

TEST (StandaloneTransportBar, StartsPlayingAtTheRememberedTempoHeldInRange)
{
    // Saved tempos are held to the 20 to 300 range: 900 becomes 300 and 3 becomes 20. Fractional
    // tempos show two decimals, whole ones none.
    const struct { double saved, bpm; const char* text; } cases[] {
        { 92.5, 92.5, "92.50 BPM" },
        { 900.0, 300.0, "300 BPM" },
        { 3.0, 20.0, "20 BPM" },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue (StandaloneTransportBar::tempoSettingKey, c.saved);

        StandaloneTransport transport;
        StandaloneTransportBar bar (transport, &settings, noParameters);

        expectPlayingAt (transport, bar, c.bpm, c.text);
    }
}

TEST (StandaloneTransportBar, PlayButtonAndToggleStopAndRestart)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);

    // The bar starts out playing, so a click as the button delivers it stops the transport.
    playButton (bar).onClick();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (playButton (bar).getToggleState());

    bar.togglePlaying();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (playButton (bar).getToggleState());
}

TEST (StandaloneTransportBar, RemembersTheTempoBetweenRuns)
{
    // The file is deleted when this object goes out of scope.
    const juce::TemporaryFile file (".settings");

    {
        juce::PropertiesFile settings (file.getFile(), {});
        StandaloneTransport transport;
        StandaloneTransportBar bar (transport, &settings, noParameters);

        // Synchronous notification, so the new tempo reaches the transport before the check.
        tempoSlider (bar).setValue (98.5, juce::sendNotificationSync);
        EXPECT_EQ (transport.getBpm(), 98.5);
        // Writes the remembered tempo to the file so the next bar can read it back.
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    juce::PropertiesFile settings (file.getFile(), {});
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, &settings, noParameters);

    EXPECT_EQ (transport.getBpm(), 98.5);
}

TEST (StandaloneTransportBar, TakesTypedTemposAndSnapsDragsToWholeBeats)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);
    auto& slider = tempoSlider (bar);

    // Text is parsed for its leading number, with or without the unit; text without a number gives
    // 120.
    EXPECT_EQ (slider.getValueFromText ("140"), 140.0);
    EXPECT_EQ (slider.getValueFromText ("87.25 BPM"), 87.25);
    EXPECT_EQ (slider.getValueFromText ("fast"), 120.0);

    // No snapping applies outside a drag; both kinds of drag round to the nearest whole beat.
    EXPECT_EQ (slider.snapValue (97.4, juce::Slider::notDragging), 97.4);
    EXPECT_EQ (slider.snapValue (97.4, juce::Slider::absoluteDrag), 97.0);
    EXPECT_EQ (slider.snapValue (97.6, juce::Slider::velocityDrag), 98.0);
}

TEST (StandaloneTransportBar, PaintsBothStates)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);
    bar.setSize (800, StandaloneTransportBar::barHeight);

    const auto playing = bar.createComponentSnapshot (bar.getLocalBounds());
    bar.togglePlaying();
    const auto stopped = bar.createComponentSnapshot (bar.getLocalBounds());

    // The Play button's circle is filled while playing and hollow while stopped.
    const auto inCircle = playButton (bar).getBounds().getCentre().withX (playButton (bar).getX() + 16);
    EXPECT_NE (playing.getPixelAt (inCircle.x, inCircle.y), stopped.getPixelAt (inCircle.x, inCircle.y));
}

TEST (StandaloneTransportBar, DrawsTheTempoAsTheWindowDrawsItsSliders)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);
    bar.setSize (800, StandaloneTransportBar::barHeight);

    // 120 bpm lies 100 / 280 of the way along 20 to 300.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    const auto slider = tempoSlider (bar).getBounds();
    // One pixel above the slider's centre line, where the track is drawn.
    const auto y = slider.getCentreY() - 1;
    const auto thumbX = juce::roundToInt (tempoSlider (bar).getPositionOfValue (120.0)) + slider.getX();

    // A white line up to a white thumb, a grey one after it, on the bar's navy.
    EXPECT_EQ (image.getPixelAt (thumbX - 20, y).getARGB(), 0xffffffff);
    EXPECT_EQ (image.getPixelAt (thumbX, y).getARGB(), 0xffffffff);
    EXPECT_EQ (image.getPixelAt (thumbX + 20, y).getARGB(), 0xff8a8a8a);
    // Eight pixels above the track shows the bar's background.
    EXPECT_EQ (image.getPixelAt (thumbX, y - 8).getARGB(), 0xff05070f);
}

TEST (StandaloneTransportBar, PresetMenuListsTheFactoryPresetsAndAppliesTheChosenOne)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    StandaloneTransport transport;
    // Unlike noParameters, this lambda hands the bar the processor's parameters for the presets.
    StandaloneTransportBar bar (transport, nullptr, [&processor] { return &processor.valueTreeState; });
    auto& menu = presetMenu (bar);

    const auto& presets = FactoryPresets::all();
    // One item per factory preset, and nothing selected until a choice is made.
    ASSERT_EQ (menu.getNumItems(), (int) presets.size());
    EXPECT_EQ (menu.getSelectedItemIndex(), -1);
    EXPECT_EQ (shownText (menu), "PRESETS");

    // Through the menu the way a click on an item goes, last to first so
    // that every choice is a change.
    for (int item = menu.getNumItems() - 1; item >= 0; --item)
    {
        const auto& preset = presets[(size_t) item];
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (menu.getItemText (item), preset.name);

        int changesHeard = 0;
        // Counts each parameter-change callback the processor sends while a preset is applied.
        struct Counter final : juce::AudioProcessorListener
        {
            explicit Counter (int& c) : count (c) {}
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            int& count;
        } counter (changesHeard);

        // The listener is attached only around the selection, so only the preset's own changes are
        // counted.
        processor.addListener (&counter);
        menu.setSelectedItemIndex (item, juce::sendNotificationSync);
        processor.removeListener (&counter);

        EXPECT_EQ (shownText (menu), preset.name);
        // Every parameter reports exactly one change per preset.
        EXPECT_EQ (changesHeard, numParameters);
        for (size_t i = 0; i < parameterTable.size(); ++i)
            EXPECT_NEAR (processor.valueTreeState.getRawParameterValue (parameterTable[i].id)->load(), preset.values[i], 0.005f)
                << parameterTable[i].id;
    }
}

TEST (StandaloneTransportBar, ChoosingThePresetAgainUndoesChangesMadeSinceThen)
{
    ZRGyrex3VEvarUvovudAudioProcessor processor;
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, [&processor] { return &processor.valueTreeState; });
    auto& menu = presetMenu (bar);
    const auto& preset = FactoryPresets::all().front();
    auto* space = processor.valueTreeState.getParameter (spaceID);
    const auto spaceInPreset = preset.values[(size_t) ParameterIndex::space];

    menu.setSelectedItemIndex (0, juce::sendNotificationSync);
    // Puts space at 90 or 10, on the far side of 50 from the preset's value: a preset value of 20
    // gives 90, a difference of 70.
    space->setValueNotifyingHost (space->convertTo0to1 (spaceInPreset < 50.0f ? 90.0f : 10.0f));
    ASSERT_GT (std::abs (processor.valueTreeState.getRawParameterValue (spaceID)->load() - spaceInPreset), 30.0f);

    // Choosing the item that is already selected must still apply the preset again.
    menu.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue (spaceID)->load(), spaceInPreset);
    EXPECT_EQ (shownText (menu), preset.name);
}

TEST (StandaloneTransportBar, PresetMenuWithoutAProcessorChangesNothing)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);

    // With no parameters to change, choosing an item only changes what the menu shows.
    presetMenu (bar).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (shownText (presetMenu (bar)), FactoryPresets::all().front().name);
}

TEST (StandaloneTransportBar, PresetMenuSitsBetweenPlayAndTempo)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr, noParameters);
    bar.setSize (800, StandaloneTransportBar::barHeight);

    const auto menu = presetMenu (bar).getBounds();
    EXPECT_GT (menu.getX(), playButton (bar).getRight());
    EXPECT_LT (menu.getRight(), tempoSlider (bar).getX());
    EXPECT_EQ (menu.getWidth(), 180);
    EXPECT_TRUE (bar.getLocalBounds().contains (menu));

    // Its outline is drawn in the bar's grey, over the navy.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    // Six pixels above the menu's centre the background shows, so the interior is left unfilled.
    EXPECT_EQ (image.getPixelAt (menu.getCentreX(), menu.getCentreY() - 6).getARGB(), 0xff05070f);
    // The top edge carries the outline, which differs from the background.
    EXPECT_NE (image.getPixelAt (menu.getCentreX(), menu.getY()).getARGB(), 0xff05070f);
}
