/*
 * Drives a StandaloneTransportBar built over a real StandaloneTransport, with either no settings
 * or a property set that may hold a remembered tempo under tempoSettingKey. Each test builds the
 * transport first and the bar second, then checks the start-up state, the Play button, the tempo
 * slider's text and snapping, and what the bar paints. The two controls are reached through their
 * component IDs, "play" and "tempo", so the tests depend on the bar giving its children those IDs.
 * One test round-trips the tempo through a temporary properties file, with the bar as the only
 * writer.
 */
#include "JuceTestEnvironment.h"
#include "StandaloneTransportBar.h"

#include <gtest/gtest.h>

namespace
{
    // The dynamic_cast to a reference throws std::bad_cast if the child found under this ID is not
    // a juce::Button.
    juce::Button& playButton (StandaloneTransportBar& bar)
    {
        return dynamic_cast<juce::Button&> (*bar.findChildWithID ("play"));
    }

    juce::Slider& tempoSlider (StandaloneTransportBar& bar)
    {
        return dynamic_cast<juce::Slider&> (*bar.findChildWithID ("tempo"));
    }
}

TEST (StandaloneTransportBar, StartsPlayingAt120WithoutSettings)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr);

    // With null settings the bar falls back to 120 BPM and starts the transport at once.
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getBpm(), 120.0);
    EXPECT_TRUE (playButton (bar).getToggleState());
    EXPECT_EQ (tempoSlider (bar).getValue(), 120.0);
    // A whole-number tempo is shown without decimals, while 92.5 in the next test shows two
    // places.
    EXPECT_EQ (tempoSlider (bar).getTextFromValue (120.0), "120 BPM");
}

TEST (StandaloneTransportBar, StartsPlayingAtTheRememberedTempo)
{
    juce::PropertySet settings;
    // The stored tempo must be in place before the bar is built, since the bar reads it during
    // construction.
    settings.setValue (StandaloneTransportBar::tempoSettingKey, 92.5);

    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, &settings);

    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getBpm(), 92.5);
    EXPECT_EQ (tempoSlider (bar).getValue(), 92.5);
    EXPECT_EQ (tempoSlider (bar).getTextFromValue (92.5), "92.50 BPM");
}

TEST (StandaloneTransportBar, HoldsARememberedTempoInRange)
{
    juce::PropertySet settings;
    // 900 lies above the slider's top, so the bar clamps it to 300 and gives that same value to
    // the transport.
    settings.setValue (StandaloneTransportBar::tempoSettingKey, 900.0);

    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, &settings);

    EXPECT_EQ (transport.getBpm(), 300.0);
    EXPECT_EQ (tempoSlider (bar).getValue(), 300.0);
}

TEST (StandaloneTransportBar, PlayButtonAndToggleStopAndRestart)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr);

    // Calling onClick runs the button's handler without a mouse event; from the playing start, one
    // call stops.
    playButton (bar).onClick();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (playButton (bar).getToggleState());

    // togglePlaying must update the button's toggle state as well as the transport.
    bar.togglePlaying();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (playButton (bar).getToggleState());
}

TEST (StandaloneTransportBar, RemembersTheTempoBetweenRuns)
{
    const juce::TemporaryFile file (".settings");

    {
        juce::PropertiesFile settings (file.getFile(), {});
        StandaloneTransport transport;
        StandaloneTransportBar bar (transport, &settings);

        // sendNotificationSync runs the slider's change handler before setValue returns, so the
        // transport and the settings change at once.
        tempoSlider (bar).setValue (98.5, juce::sendNotificationSync);
        EXPECT_EQ (transport.getBpm(), 98.5);
        // The inner scope then destroys the bar, the transport and the file object before a fresh
        // set reads the file back.
        EXPECT_TRUE (settings.saveIfNeeded());
    }

    juce::PropertiesFile settings (file.getFile(), {});
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, &settings);

    EXPECT_EQ (transport.getBpm(), 98.5);
}

TEST (StandaloneTransportBar, TakesTypedTemposAndSnapsDragsToWholeBeats)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr);
    auto& slider = tempoSlider (bar);

    // Typed text is read by its leading number, so " BPM" is ignored; text with no number gives
    // 120.
    EXPECT_EQ (slider.getValueFromText ("140"), 140.0);
    EXPECT_EQ (slider.getValueFromText ("87.25 BPM"), 87.25);
    EXPECT_EQ (slider.getValueFromText ("fast"), 120.0);

    // Snapping to whole beats applies only while dragging: 97.4 becomes 97 and 97.6 becomes 98.
    EXPECT_EQ (slider.snapValue (97.4, juce::Slider::notDragging), 97.4);
    EXPECT_EQ (slider.snapValue (97.4, juce::Slider::absoluteDrag), 97.0);
    EXPECT_EQ (slider.snapValue (97.6, juce::Slider::velocityDrag), 98.0);
}

TEST (StandaloneTransportBar, PaintsBothStates)
{
    StandaloneTransport transport;
    StandaloneTransportBar bar (transport, nullptr);
    // The bar needs a size before its snapshots can hold any pixels.
    bar.setSize (800, StandaloneTransportBar::barHeight);

    const auto playing = bar.createComponentSnapshot (bar.getLocalBounds());
    bar.togglePlaying();
    const auto stopped = bar.createComponentSnapshot (bar.getLocalBounds());

    // The Play button's circle is filled while playing and hollow while stopped.
    const auto inCircle = playButton (bar).getBounds().getCentre().withX (playButton (bar).getX() + 16);
    // Only this one pixel is compared, so any difference there between the two states passes.
    EXPECT_NE (playing.getPixelAt (inCircle.x, inCircle.y), stopped.getPixelAt (inCircle.x, inCircle.y));
}
