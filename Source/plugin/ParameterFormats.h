// How each kind of parameter value reads as text: in a host, in the editor's captions, and typed into a caption.
#pragma once

#include <juce_core/juce_core.h>

// What a parameter's value stands for: it sets the steps the value moves in
// and how the value reads.
enum class ValueKind
{
    division,           // an index into the note divisions
    milliseconds,
    onOff,              // a switch: 0 is off, 1 is on
    percent,
    percentPlainZero,   // a percentage whose caption shows its zero as "0 %"
    pan,                // a percentage from left to right whose centre reads "0" in a host and "0 %" in a caption
    hertz,
    decibels            // its caption shows zero as "0 dB"
};

namespace ParameterFormats
{
    // Whole numbers for divisions, switches and milliseconds; hundredths for the rest.
    constexpr float step (ValueKind kind) noexcept
    {
        return kind == ValueKind::division || kind == ValueKind::onOff || kind == ValueKind::milliseconds ? 1.0f : 0.01f;
    }

    // What a host shows: the plain number, with as many decimals as the step
    // has, cut to maximumLength characters when that is positive. A pan reads
    // "0" where two decimals would read 0.00 or -0.00, and is never cut.
    juce::String hostText (ValueKind, float value, int maximumLength);

    // The value of text typed in a host: its leading number held inside the
    // range; text without a number, or reading as NaN, stands for 0.
    float hostValue (const juce::String& text, float minimum, float maximum);

    // What a caption shows for a value:
    //   division      the name of the note division ("1/4"), empty outside the list
    //   milliseconds  "750 ms" below 1000, "1.20 s" from 1000 on
    //   percent       "70.00 %"; percentPlainZero and pan show "0 %" for what would read 0.00 or -0.00
    //   hertz         "800.00 Hz" below 1000, "1.20 kHz" from 1000 on
    //   decibels      "-3.50 dB", "0 dB" for what would read 0.00 or -0.00
    //   onOff         nothing: a switch has no caption
    juce::String captionText (ValueKind, float value);

    // The leading number of text typed into a caption (0 when there is none).
    // A trailing unit of the kind's quantity scales it: "s" or "ms" for
    // milliseconds, "kHz" or "Hz" for hertz, in any case, with or without
    // spaces. Anything else after the number is ignored.
    float typedNumber (ValueKind, const juce::String& text);

    // The note division whose name equals typed text exactly, or -1.
    int typedDivision (const juce::String& text);

    // The plain values a parameter takes, for messages: "0 or 1" for a
    // switch, otherwise "minimum to maximum" with the kind's unit ("5 to
    // 5000 ms", "-100 to 100 %"; a division's indices have none).
    juce::String rangeText (ValueKind, float minimum, float maximum);
}
