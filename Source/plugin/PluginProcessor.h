// The plug-in as hosts see it: its parameters, buses, saved state and editor, around the signal engine.
#pragma once

#include "dsp/Gyrex3VEvarUvovud.h"
#include "plugin/HostTransportMemory.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Listens to every parameter of a tree for as long as it exists.
class ParameterListenerRegistration
{
public:
    ParameterListenerRegistration (juce::AudioProcessorValueTreeState&, juce::AudioProcessorValueTreeState::Listener&);
    ~ParameterListenerRegistration();

private:
    juce::AudioProcessorValueTreeState& tree;
    juce::AudioProcessorValueTreeState::Listener& listener;

    JUCE_DECLARE_NON_COPYABLE (ParameterListenerRegistration)
};

// Where the sound is round the listener, seen from above with the listener
// facing up: across from left (-1) to right (+1), as the engine pans it, and
// ahead from the rear (-1) to the front (+1). The sound goes round a circle of
// radius 1 where the shape leaves its level as it is; where the shape makes it
// quieter it lies further out, a quarter of the radius for every 12 dB.
struct OrbitPosition
{
    float across = 0.0f, ahead = 1.0f;

    bool operator== (const OrbitPosition& other) const noexcept { return across == other.across && ahead == other.ahead; }
};

class ZRGyrex3VEvarUvovudAudioProcessor : public juce::AudioProcessor,
                                          public juce::AudioProcessorValueTreeState::Listener
{
public:
    ZRGyrex3VEvarUvovudAudioProcessor();
    ~ZRGyrex3VEvarUvovudAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Copies the current value of every parameter into the engine's settings.
    void updateParameters();

    juce::AudioProcessorValueTreeState valueTreeState;

    // The engine, for reading where it stands; only the processor drives it.
    const Gyrex3VEvarUvovud<float>& getEngine() const noexcept { return engine; }

    // Where the sound was at the end of the last block, at the current shape:
    // in the middle of the front before the first block and while the
    // transport is stopped. Lock-free, for the editor's thread.
    OrbitPosition orbitPosition() const noexcept;

private:
    void announceParameterValues();

    Gyrex3VEvarUvovud<float> engine;

    HostTransportMemory hostTransport;

    // The rotation's phase at the end of the last block: all the audio thread
    // does for the editor is store it.
    std::atomic<double> orbitPhase { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free);

    // Set when LV2 hosts have yet to hear the values: after preparation and
    // after a state restore.
    std::atomic<bool> valuesToAnnounce { false };

    // The tree's atomic raw values in table order, looked up once so that
    // updateParameters never searches by name.
    const std::array<std::atomic<float>*, numParameters> rawParameterValues;

    // Declared last: registers after everything else exists and unregisters first.
    const ParameterListenerRegistration listenerRegistration { valueTreeState, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZRGyrex3VEvarUvovudAudioProcessor)
};
