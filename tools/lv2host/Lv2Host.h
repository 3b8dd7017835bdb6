#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A small LV2 host on lilv. It loads one plug-in, chosen by URI, from one
// bundle folder (other installed bundles are never read), and runs it block by
// block on the calling thread, as a host's audio thread would. Messages for the
// plug-in (patch:Set, time:Position) go into the next block's atom input;
// patch:Set messages from the plug-in are read from the last block's output.
class Lv2Host
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int maxBlockLength = 4096;
        // Bytes for each atom port buffer, raised to the largest rsz:minimumSize the plug-in asks for.
        int sequenceSize = 16384;
    };

    // The fields of a time:Position object, as the LV2 time extension defines them.
    struct TimePosition
    {
        int64_t frame = 0;
        float speed = 0.0f;
        int64_t bar = 0;
        float barBeat = 0.0f;
        double beat = 0.0;
        int32_t beatUnit = 4;
        float beatsPerBar = 4.0f;
        float beatsPerMinute = 120.0f;
    };

    struct PatchSet
    {
        std::string property;
        float value;
    };

    // Throws std::runtime_error if the bundle does not describe the plug-in,
    // a port cannot be served, or instantiation fails.
    Lv2Host (const std::string& bundleFolder, const std::string& pluginUri, const Settings& settings);
    ~Lv2Host();

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    int numAudioInputs() const;
    int numAudioOutputs() const;

    // Control input ports by symbol. At load, lv2:enabled reads 1, lv2:freeWheeling 0
    // and every other control input its lv2:default (else its minimum, else 0).
    void setControl (const std::string& symbol, float value);
    float getControl (const std::string& symbol) const;

    // Queue a message at frame 0 of the next run() only.
    void sendPatchSet (const std::string& propertyUri, float value);
    void sendPosition (const TimePosition& position);

    // One block: one pointer per audio input and per output (distinct buffers),
    // numSamples up to Settings::maxBlockLength. Neither allocates nor locks.
    void run (const float* const* inputs, float* const* outputs, int numSamples);

    // The patch:Set messages the plug-in wrote in the last run(), in order.
    std::vector<PatchSet> receivedPatchSets() const;

    // The plug-in's state and the control inputs' values, as Turtle text, and back.
    // Neither may be called while run() is running.
    std::string saveState();
    void restoreState (const std::string& state);

    struct Preset
    {
        std::string uri, label;
    };

    // The presets the bundle describes for the plug-in, with their rdfs:label.
    std::vector<Preset> presets() const;

    // Applies one of them as hosts do, restoring its state with lilv; throws
    // if it has none. Not while run() is running.
    void loadPreset (const std::string& presetUri);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Where a transport playing since frame 0 at a steady tempo stands at a frame.
Lv2Host::TimePosition playingPosition (int64_t frame, double sampleRate, double beatsPerMinute,
                                       int beatsPerBar = 4, int beatUnit = 4);
