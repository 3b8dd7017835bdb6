// A libFuzzer target that reads arbitrary text the way a caption reads typed text.
#include "FuzzChecks.h"
#include "dsp/NoteDivisions.h"
#include "plugin/ParameterFormats.h"
#include "plugin/SavedState.h"

#include <cstdint>

// For every kind of value and as a division name: the text must read as a
// number (never NaN) and never crash; and a value's own caption text must
// read back to within its rounding. Any JUCE assertion stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace ParameterFormats;

    const AssertionsStopTheFuzzer assertions;

    // A caption's text editor only ever holds valid text.
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto length = (int) juce::jmin (size, (size_t) 4096);
    if (! SavedState::isValidUtf8 (bytes, (size_t) length))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, length);

    for (const auto kind : { ValueKind::division, ValueKind::milliseconds, ValueKind::percent, ValueKind::percentPlainZero,
                             ValueKind::pan, ValueKind::hertz, ValueKind::decibels })
    {
        const auto value = typedNumber (kind, text);
        fuzzCheck (! std::isnan (value), "typed text read as NaN");

        if (std::isfinite (value) && std::abs (value) < 1.0e6f && kind != ValueKind::division)
        {
            const auto readBack = typedNumber (kind, captionText (kind, value));
            // Times below a second show whole milliseconds, larger times and frequencies three digits.
            fuzzCheck (std::abs (readBack - value) <= 1.0f + 0.005f * std::abs (value), "a caption text does not read back");
        }
    }

    const auto division = typedDivision (text);
    fuzzCheck (division >= -1 && division < numNoteDivisions, "a division index out of range");
    return 0;
}
