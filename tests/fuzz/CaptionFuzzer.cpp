#include "gui/CaptionFormats.h"
#include "FuzzChecks.h"
#include "plugin/Parameters.h"
#include "plugin/SavedState.h"

#include <cstdint>

// Reads arbitrary typed text the way a caption does, for every format and as
// a division name: it must return a number (never NaN) and never crash; and
// a value's own caption text must read back to within its rounding. Any JUCE
// assertion stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace CaptionFormats;

    const AssertionsStopTheFuzzer assertions;

    static const auto divisionNames = []
    {
        juce::StringArray names;
        for (const auto* name : noteDivisionNames)
            names.add (name);
        return names;
    }();

    // A caption's text editor only ever holds valid text.
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto length = (int) juce::jmin (size, (size_t) 4096);
    if (! SavedState::isValidUtf8 (bytes, (size_t) length))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, length);

    for (const auto format : { Format::division, Format::time, Format::percent, Format::percentZero,
                               Format::frequency, Format::decibelZero })
    {
        const auto value = typedValue (text, format);
        fuzzCheck (! std::isnan (value), "typed text read as NaN");

        if (std::isfinite (value) && std::abs (value) < 1.0e6f && format != Format::division)
        {
            const auto shown = CaptionFormats::format (format, value, divisionNames);
            const auto readBack = typedValue (shown, format);
            // Times below a second show whole milliseconds, larger times and frequencies three digits.
            fuzzCheck (std::abs (readBack - value) <= 1.0f + 0.005f * std::abs (value), "a caption text does not read back");
        }
    }

    const auto division = typedDivision (text, divisionNames);
    fuzzCheck (division >= -1 && division < divisionNames.size(), "a division index out of range");
    return 0;
}
