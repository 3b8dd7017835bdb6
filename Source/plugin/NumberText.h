// Reading the number a text starts with, for text that comes from outside (a host's text field, a saved state, a caption).
#pragma once

#include <juce_core/juce_core.h>

namespace NumberText
{
    // The leading decimal number of the text after any white space (sign,
    // digits, point, exponent, or "inf" / "nan"), read as the framework's
    // strings read numbers, and 0 when the text does not start with one. The
    // framework's reader overflows an int on an exponent of ten or more
    // digits; such an exponent reads here as what it means, far beyond the
    // range of a double (so the number is infinite or zero). When rest is
    // given it is left just past the number.
    double readLeading (juce::String::CharPointerType text, juce::String::CharPointerType* rest = nullptr);

    inline double readLeading (const juce::String& text) { return readLeading (text.getCharPointer()); }
}
