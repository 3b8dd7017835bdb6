#pragma once

#include <juce_core/juce_core.h>

// What a caption shows for a parameter value, and the value typed into one.
namespace CaptionFormats
{
    enum class Format { division, time, percent, percentZero, frequency, decibelZero };

    // The name of the note division the value selects, or empty outside the list.
    juce::String division (float index, const juce::StringArray& divisionNames);

    // Milliseconds: "750 ms" below 1000, "1.20 s" from 1000 on.
    juce::String time (float milliseconds);

    // "70.00 %".
    juce::String percent (float value);

    // As percent, but "0 %" for anything that would read 0.00 or -0.00.
    juce::String percentZero (float value);

    // Hertz: "800.00 Hz" below 1000, "1.20 kHz" from 1000 on.
    juce::String frequency (float hertz);

    // "-3.50 dB", or "0 dB" for anything that would read 0.00 or -0.00.
    juce::String decibelZero (float decibels);

    juce::String format (Format, float value, const juce::StringArray& divisionNames);

    // The leading number of typed text (0 when there is none), in the unit of
    // a parameter shown with the given format. A trailing unit of the same
    // quantity scales it: "s" or "ms" for time, "kHz" or "Hz" for frequency,
    // in any case, with or without spaces. Anything else after the number is
    // ignored.
    float typedValue (const juce::String& text, Format);

    // The first division whose name equals the text exactly, or -1.
    int typedDivision (const juce::String& text, const juce::StringArray& divisionNames);
}
