/*
 * Turns a parameter value into the text a caption shows, chosen by a Format, and reads typed text
 * back into a value or a division index. Each formatter writes two decimals through twoDecimals,
 * except whole milliseconds below one second. format dispatches on the enum. typedValue scales the
 * leading number by 1000 when its trailing unit is seconds or kilohertz.
 */
#include "gui/CaptionFormats.h"

#include "plugin/NumberText.h"

#include <cmath>

namespace CaptionFormats
{
    namespace
    {
        juce::String twoDecimals (double value)
        {
            return juce::String (value, 2);
        }

        // True for values that two decimals would print as 0.00 or -0.00. The value is widened to
        // double so the bounds compare as written: -0.003 reads as zero, -0.02 does not.
        bool readsAsZero (float value)
        {
            const auto wide = (double) value;
            return wide > -0.005 && wide < 0.005;
        }
    }

    juce::String division (float index, const juce::StringArray& divisionNames)
    {
        // Checked before the cast, which is undefined for values far outside int.
        if (! (index > -1.0f && index < (float) divisionNames.size()))
            return {};

        return divisionNames[(int) index];
    }

    juce::String time (float milliseconds)
    {
        // Below one second the value is cut to whole milliseconds by the int cast, so 750.9 shows
        // as "750 ms".
        if (milliseconds < 1000.0f)
            return juce::String ((int) milliseconds) + " ms";

        return twoDecimals (milliseconds / 1000.0f) + " s";
    }

    juce::String percent (float value)
    {
        return twoDecimals (value) + " %";
    }

    juce::String percentZero (float value)
    {
        return readsAsZero (value) ? juce::String ("0 %") : percent (value);
    }

    juce::String frequency (float hertz)
    {
        if (hertz < 1000.0f)
            return twoDecimals (hertz) + " Hz";

        return twoDecimals (hertz / 1000.0f) + " kHz";
    }

    juce::String decibelZero (float decibels)
    {
        return readsAsZero (decibels) ? juce::String ("0 dB") : twoDecimals (decibels) + " dB";
    }

    juce::String format (Format format, float value, const juce::StringArray& divisionNames)
    {
        switch (format)
        {
            case Format::division:    return division (value, divisionNames);
            case Format::time:        return time (value);
            case Format::percent:     return percent (value);
            case Format::percentZero: return percentZero (value);
            case Format::frequency:   return frequency (value);
            case Format::decibelZero: return decibelZero (value);
        }

        // Reached only for a value outside the enum's named cases.
        return {};
    }

    float typedValue (const juce::String& text, Format format)
    {
        auto rest = text.getCharPointer();
        const auto number = NumberText::readLeading (text.getCharPointer(), &rest);

        // "nan" reads as a number to the framework, but it is no value to set.
        if (std::isnan (number))
            return 0.0f;

        const auto unit = juce::String (rest).trim();
        // Only the larger unit scales. "1.2 s" gives 1200 for time and "1.2 kHz" gives 1200 for
        // frequency. "ms", "Hz" or any other trailing text leaves the number as typed.
        const auto thousands = (format == Format::time && unit.equalsIgnoreCase ("s"))
                            || (format == Format::frequency && unit.equalsIgnoreCase ("kHz"));

        return (float) (thousands ? number * 1000.0 : number);
    }

    int typedDivision (const juce::String& text, const juce::StringArray& divisionNames)
    {
        return divisionNames.indexOf (text);
    }
}
