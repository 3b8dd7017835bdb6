// Tests of reading the number a text starts with.
#include "plugin/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

TEST (NumberText, ReadsTheLeadingNumber)
{
    const auto inf = std::numeric_limits<double>::infinity();

    // Each case gives the text, the number expected from its start and the text left after that
    // number. "2.5e" keeps its "e" because no digits follow it, and "." or "abc" read as 0 with
    // nothing consumed.
    struct Case { const char* text; double value; const char* rest; };
    const Case cases[] = {
        { "35", 35.0, "" },
        { "  -37.5 %", -37.5, " %" },
        { "+.5", 0.5, "" },
        { "1e1", 10.0, "" },
        { "2.5e", 2.5, "e" },
        { "1.5 s", 1.5, " s" },
        { "0.001", 0.001, "" },
        { "abc", 0.0, "abc" },
        { "", 0.0, "" },
        { ".", 0.0, "." },
        { "-inf", -inf, "" },
        { "1e0000000000000002", 100.0, "" },
        // Exponents too long for the framework's reader mean what they say.
        { "1e4444444444", inf, "" },
        { "-2.5E+99999999999 dB", -inf, " dB" },
        { "1e-4444444444", 0.0, "" },
        { "444444444e444444444444G.2  0s", inf, "G.2  0s" },
    };

    for (const auto& c : cases)
    {
        const juce::String text (c.text);
        // rest starts at the text's start, so a read that consumes nothing leaves it pointing at
        // the whole text.
        auto rest = text.getCharPointer();
        EXPECT_EQ (NumberText::readLeading (text.getCharPointer(), &rest), c.value) << c.text;
        EXPECT_EQ (juce::String (rest), c.rest) << c.text;
    }

    // NaN is checked apart from the table because it never compares equal, and EXPECT_EQ needs
    // equality.
    EXPECT_TRUE (std::isnan (NumberText::readLeading (juce::String ("nan"))));
}

TEST (NumberText, AgreesWithTheFrameworkOnOrdinaryNumbers)
{
    // Each result must equal juce::String::getDoubleValue exactly, from the largest finite double
    // down to a 30-digit integer and a number followed by a word.
    for (const auto* text : { "0", "-0.0", "12000", "0.0099999998", "3.14159265358979", "-1e-7", "6.02e23", "  8 bars",
                              "1.7976931348623157e308", "123456789012345678901234567890" })
        EXPECT_EQ (NumberText::readLeading (juce::String (text)), juce::String (text).getDoubleValue()) << text;
}
