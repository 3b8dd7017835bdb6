// Reading the number a text starts with, for text that comes from outside (a host's text field, a saved state, a caption).
#include "plugin/NumberText.h"

namespace NumberText
{
double readLeading (juce::String::CharPointerType text, juce::String::CharPointerType* rest)
{
    // Find where an exponent's digits would start and how many of them count.
    auto p = text.findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    bool mantissaDigits = false;
    for (bool point = false;; ++p)
    {
        if (p.isDigit())
            mantissaDigits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }

    if (mantissaDigits && (*p == 'e' || *p == 'E'))
    {
        auto exponent = p + 1;
        if (*exponent == '-' || *exponent == '+')
            ++exponent;

        while (*exponent == '0')
            ++exponent;

        auto end = exponent;
        while (end.isDigit())
            ++end;

        if (end.getAddress() - exponent.getAddress() > 4)
        {
            // Read the same text with the exponent cut to 9999.
            const auto shortened = juce::String (text, exponent) + "9999";
            auto shortenedText = shortened.getCharPointer();
            const auto value = juce::CharacterFunctions::readDoubleValue (shortenedText);

            if (rest != nullptr)
                *rest = end;

            return value;
        }
    }

    const auto value = juce::CharacterFunctions::readDoubleValue (text);

    if (rest != nullptr)
        *rest = text;

    return value;
}
}
