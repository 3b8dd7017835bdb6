// How each kind of parameter value reads as text: in a host, in the editor's captions, and typed into a caption.
#include "plugin/ParameterFormats.h"

#include "dsp/NoteDivisions.h"
#include "plugin/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ParameterFormats
{
    namespace
    {
        juce::String twoDecimals (double value)
        {
            return juce::String (value, 2);
        }

        // Within half a hundredth of zero, the values two decimals show as
        // 0.00 or -0.00: snapping stores 0.01 as 0.0099945 in single
        // precision, which must still read 0.01. Compared in double precision,
        // float (0.005), just below 0.005, reads as zero too.
        bool readsAsZero (float value)
        {
            const auto wide = (double) value;
            return wide > -0.005 && wide < 0.005;
        }

        juce::String withUnit (float value, const char* unit, bool plainZero)
        {
            return (plainZero && readsAsZero (value) ? juce::String ("0") : twoDecimals (value)) + " " + unit;
        }

        juce::String divisionName (float index)
        {
            // Checked before the cast, which is undefined for values far outside int.
            if (! (index > -1.0f && index < (float) numNoteDivisions))
                return {};

            return noteDivisionNames[(size_t) (int) index];
        }

        juce::String plainNumber (float value)
        {
            return juce::String (value, value == std::floor (value) ? 0 : 2);
        }

        const char* unitOf (ValueKind kind)
        {
            switch (kind)
            {
                case ValueKind::milliseconds:     return " ms";
                case ValueKind::percent:
                case ValueKind::percentPlainZero:
                case ValueKind::pan:              return " %";
                case ValueKind::hertz:            return " Hz";
                case ValueKind::decibels:         return " dB";
                case ValueKind::division:
                case ValueKind::onOff:            return "";
            }

            return "";
        }

        juce::String time (float milliseconds)
        {
            if (milliseconds < 1000.0f)
                return juce::String ((int) milliseconds) + " ms";

            return twoDecimals (milliseconds / 1000.0f) + " s";
        }

        juce::String frequency (float hertz)
        {
            if (hertz < 1000.0f)
                return twoDecimals (hertz) + " Hz";

            return twoDecimals (hertz / 1000.0f) + " kHz";
        }
    }

    juce::String hostText (ValueKind kind, float value, int maximumLength)
    {
        if (kind == ValueKind::pan)
            return readsAsZero (value) ? juce::String ("0") : twoDecimals (value);

        const auto text = juce::String (value, step (kind) < 1.0f ? 2 : 0);
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float hostValue (const juce::String& text, float minimum, float maximum)
    {
        // The reader also accepts "nan" and "inf"; a NaN must never reach a
        // parameter, and holding the number here keeps the range's own
        // normalisation free of out-of-range input.
        const auto number = (float) NumberText::readLeading (text);
        return juce::jlimit (minimum, maximum, std::isnan (number) ? 0.0f : number);
    }

    juce::String captionText (ValueKind kind, float value)
    {
        switch (kind)
        {
            case ValueKind::division:         return divisionName (value);
            case ValueKind::milliseconds:     return time (value);
            case ValueKind::onOff:            return {};
            case ValueKind::percent:          return withUnit (value, "%", false);
            case ValueKind::percentPlainZero: return withUnit (value, "%", true);
            case ValueKind::pan:              return withUnit (value, "%", true);
            case ValueKind::hertz:            return frequency (value);
            case ValueKind::decibels:         return withUnit (value, "dB", true);
        }

        return {};
    }

    float typedNumber (ValueKind kind, const juce::String& text)
    {
        auto rest = text.getCharPointer();
        const auto number = NumberText::readLeading (text.getCharPointer(), &rest);

        // "nan" reads as a number to the framework, but it is no value to set.
        if (std::isnan (number))
            return 0.0f;

        const auto unit = juce::String (rest).trim();
        const auto thousands = (kind == ValueKind::milliseconds && unit.equalsIgnoreCase ("s"))
                            || (kind == ValueKind::hertz && unit.equalsIgnoreCase ("kHz"));

        return (float) (thousands ? number * 1000.0 : number);
    }

    int typedDivision (const juce::String& text)
    {
        const auto found = std::find_if (noteDivisionNames.begin(), noteDivisionNames.end(),
                                         [&text] (const char* name) { return text == name; });

        return found == noteDivisionNames.end() ? -1 : (int) std::distance (noteDivisionNames.begin(), found);
    }

    juce::String rangeText (ValueKind kind, float minimum, float maximum)
    {
        if (kind == ValueKind::onOff)
            return plainNumber (minimum) + " or " + plainNumber (maximum);

        return plainNumber (minimum) + " to " + plainNumber (maximum) + unitOf (kind);
    }
}
