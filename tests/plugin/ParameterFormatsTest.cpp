// Tests of how each kind of parameter value reads in a host and in a caption, and how typed text reads back.
#include "plugin/ParameterFormats.h"

#include <gtest/gtest.h>

#include <limits>

using ParameterFormats::captionText;
using ParameterFormats::hostText;
using ParameterFormats::hostValue;
using ParameterFormats::typedDivision;
using ParameterFormats::typedNumber;

namespace
{
    // One expected caption per kind and value. An empty text means no caption, as for both switch
    // values and for division values of 20, -1, 1e10 and NaN. Yet -0.5 and 18.9 still show names,
    // so a fraction drops toward zero: 18.9 gives index 18, "1 BAR".
    struct ShownCase
    {
        ValueKind kind;
        // The plain value in the kind's own unit, such as milliseconds or hertz, not a normalised
        // one.
        float value;
        const char* text;
    };

    // float (0.005) is 0.00499999988..., so it still reads as zero.
    const ShownCase shownCases[] {
        { ValueKind::division, 0.0f, "1/64 T" },
        { ValueKind::division, 13.0f, "1/4" },
        { ValueKind::division, 18.9f, "1 BAR" },
        { ValueKind::division, 19.0f, "2 BARS" },
        { ValueKind::division, -0.5f, "1/64 T" },
        { ValueKind::division, 20.0f, "" },
        { ValueKind::division, -1.0f, "" },
        { ValueKind::division, 1.0e10f, "" },
        { ValueKind::division, std::numeric_limits<float>::quiet_NaN(), "" },

        { ValueKind::onOff, 0.0f, "" },
        { ValueKind::onOff, 1.0f, "" },

        { ValueKind::milliseconds, 5.0f, "5 ms" },
        { ValueKind::milliseconds, 750.0f, "750 ms" },
        { ValueKind::milliseconds, 999.0f, "999 ms" },
        { ValueKind::milliseconds, 999.9f, "999 ms" },
        { ValueKind::milliseconds, 1000.0f, "1.00 s" },
        { ValueKind::milliseconds, 1200.0f, "1.20 s" },
        { ValueKind::milliseconds, 1999.0f, "2.00 s" },
        { ValueKind::milliseconds, 5000.0f, "5.00 s" },

        { ValueKind::percent, 70.0f, "70.00 %" },
        { ValueKind::percent, 3.5f, "3.50 %" },
        { ValueKind::percent, -100.0f, "-100.00 %" },
        { ValueKind::percent, 0.0f, "0.00 %" },
        { ValueKind::percent, 0.01f, "0.01 %" },

        { ValueKind::percentPlainZero, 0.0f, "0 %" },
        { ValueKind::percentPlainZero, 0.004f, "0 %" },
        { ValueKind::percentPlainZero, -0.004f, "0 %" },
        { ValueKind::percentPlainZero, 0.005f, "0 %" },
        { ValueKind::percentPlainZero, -0.005f, "0 %" },
        { ValueKind::percentPlainZero, 0.0051f, "0.01 %" },
        { ValueKind::percentPlainZero, 0.01f, "0.01 %" },
        { ValueKind::percentPlainZero, -0.01f, "-0.01 %" },
        { ValueKind::percentPlainZero, 60.0f, "60.00 %" },

        { ValueKind::pan, 0.0f, "0 %" },
        { ValueKind::pan, -0.0f, "0 %" },
        { ValueKind::pan, -0.005f, "0 %" },
        { ValueKind::pan, 0.01f, "0.01 %" },
        { ValueKind::pan, -37.5f, "-37.50 %" },

        { ValueKind::hertz, 20.0f, "20.00 Hz" },
        { ValueKind::hertz, 800.0f, "800.00 Hz" },
        { ValueKind::hertz, 999.99f, "999.99 Hz" },
        { ValueKind::hertz, 1000.0f, "1.00 kHz" },
        { ValueKind::hertz, 1200.0f, "1.20 kHz" },
        { ValueKind::hertz, 12000.0f, "12.00 kHz" },

        { ValueKind::decibels, 0.0f, "0 dB" },
        { ValueKind::decibels, 0.004f, "0 dB" },
        { ValueKind::decibels, -0.005f, "0 dB" },
        { ValueKind::decibels, -0.01f, "-0.01 dB" },
        { ValueKind::decibels, -3.5f, "-3.50 dB" },
        { ValueKind::decibels, -12.0f, "-12.00 dB" },
        { ValueKind::decibels, 12.0f, "12.00 dB" },
    };

    // A typed text and the value it should read as: the leading number, scaled when a trailing
    // unit names the larger unit of the kind's quantity. So "1.2 s" reads 1200 for milliseconds
    // and "2khz" reads 2000 for hertz, whatever the case and spacing.
    struct TypedCase
    {
        ValueKind kind;
        const char* text;
        float value;
    };

    // A unit of another quantity, or an unknown word, is ignored and the bare number kept: "1.5
    // sec" stays 1.5 milliseconds and "1.5 s" stays 1.5 hertz. Text with no number, and "nan",
    // read as 0.
    const TypedCase typedCases[] {
        { ValueKind::percent, "35", 35.0f },
        { ValueKind::percent, "  35.5 %", 35.5f },
        { ValueKind::percent, "+7", 7.0f },
        { ValueKind::percent, "-12.25", -12.25f },
        { ValueKind::percent, "1e2", 100.0f },
        { ValueKind::percent, "", 0.0f },
        { ValueKind::percent, "abc", 0.0f },
        { ValueKind::percent, "nan", 0.0f },
        { ValueKind::percent, "1.2 s", 1.2f },
        { ValueKind::decibels, "-3.50 dB", -3.5f },

        { ValueKind::milliseconds, "750", 750.0f },
        { ValueKind::milliseconds, "750 ms", 750.0f },
        { ValueKind::milliseconds, "750MS", 750.0f },
        { ValueKind::milliseconds, "1.20 s", 1200.0f },
        { ValueKind::milliseconds, "1.2s", 1200.0f },
        { ValueKind::milliseconds, "1.2 S", 1200.0f },
        { ValueKind::milliseconds, "2   s  ", 2000.0f },
        { ValueKind::milliseconds, "1.5 sec", 1.5f },
        { ValueKind::milliseconds, "1.2 kHz", 1.2f },

        { ValueKind::hertz, "800.00 Hz", 800.0f },
        { ValueKind::hertz, "800hz", 800.0f },
        { ValueKind::hertz, "1.20 kHz", 1200.0f },
        { ValueKind::hertz, "2khz", 2000.0f },
        { ValueKind::hertz, "2.5 KHZ", 2500.0f },
        { ValueKind::hertz, "1.5 s", 1.5f },
    };
}

// Milliseconds below 1000 show whole and are cut down, so 999.9 gives "999 ms". From 1000 they
// show seconds rounded to two decimals, so 1999 gives "2.00 s". Hertz switch to kHz at 1000.
// percentPlainZero, pan and decibels show a plain 0 whenever the value would round to 0.00, so
// 0.0051 is the first to read "0.01 %".
TEST (ParameterFormats, CaptionsShowEachValueInItsUnit)
{
    for (const auto& c : shownCases)
        EXPECT_EQ (captionText (c.kind, c.value), juce::String (c.text))
            << "kind " << (int) c.kind << ", value " << c.value;
}

TEST (ParameterFormats, TypedTextReadsAsItsLeadingNumberScaledByATrailingUnitOfItsQuantity)
{
    for (const auto& c : typedCases)
        EXPECT_FLOAT_EQ (typedNumber (c.kind, c.text), c.value) << c.text;

    // Infinity is not folded to 0 the way NaN is; it comes through as infinity.
    EXPECT_EQ (typedNumber (ValueKind::percent, "inf"), std::numeric_limits<float>::infinity());
}

TEST (ParameterFormats, CaptionsReadBackAsTheValueTheyShowWhenTheTextHoldsItExactly)
{
    // Each value is chosen so its caption keeps all its digits: 4990 ms shows "4.99 s", which
    // reads back as 4.99 times 1000, and 5860 Hz shows "5.86 kHz". A value such as 999.9 ms, shown
    // as "999 ms", would not come back.
    const struct { ValueKind kind; float value; } cases[] {
        { ValueKind::milliseconds, 5.0f }, { ValueKind::milliseconds, 999.0f }, { ValueKind::milliseconds, 1000.0f }, { ValueKind::milliseconds, 1200.0f },
        { ValueKind::milliseconds, 4990.0f }, { ValueKind::hertz, 20.0f }, { ValueKind::hertz, 999.99f },
        { ValueKind::hertz, 1000.0f }, { ValueKind::hertz, 5860.0f }, { ValueKind::percent, -37.5f },
        { ValueKind::percentPlainZero, 0.0f }, { ValueKind::pan, -0.01f }, { ValueKind::decibels, -11.99f },
    };

    // EXPECT_FLOAT_EQ allows four units in the last place, so scaling "4.99" up by 1000 need not
    // land on 4990 bit for bit.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (typedNumber (c.kind, captionText (c.kind, c.value)), c.value)
            << captionText (c.kind, c.value);
}

// typedDivision returns the index of the name the text matches exactly, and -1 otherwise. A
// different case, surrounding spaces and a bare index such as "13" all fail.
TEST (ParameterFormats, TypedDivisionsAreFoundOnlyByTheirExactNames)
{
    EXPECT_EQ (typedDivision ("1/64 T"), 0);
    EXPECT_EQ (typedDivision ("1/4"), 13);
    EXPECT_EQ (typedDivision ("1 BAR"), 18);
    EXPECT_EQ (typedDivision ("2 BARS"), 19);

    for (const auto* text : { "1 bar", "1/4 ", " 1/4", "", "13", "1/3" })
        EXPECT_EQ (typedDivision (text), -1) << '"' << text << '"';
}

// Every .txt file directly inside both folders is read through each of the eight kinds, and no
// kind may turn any of them into NaN.
TEST (ParameterFormats, FuzzSeedsAndFoundInputsReadAsNumbers)
{
    // The caption fuzzer's seeds, and every text it ever found trouble with.
    const juce::File fuzzData (GYREX_TEST_DATA "/fuzz");
    // Files are counted so that a folder yielding no files cannot let the test pass with nothing
    // checked; the final check wants at least five.
    int files = 0;

    for (const auto* folder : { "corpus/caption", "regressions/caption" })
        for (const auto& entry : juce::RangedDirectoryIterator (fuzzData.getChildFile (folder), false, "*.txt", juce::File::findFiles))
        {
            ++files;
            const auto text = entry.getFile().loadFileAsString();
            for (const auto kind : { ValueKind::division, ValueKind::milliseconds, ValueKind::onOff, ValueKind::percent,
                                     ValueKind::percentPlainZero, ValueKind::pan, ValueKind::hertz, ValueKind::decibels })
                EXPECT_FALSE (std::isnan (typedNumber (kind, text))) << entry.getFile().getFileName();
        }

    EXPECT_GE (files, 5);
}

// The host text is the bare number with as many decimals as the kind's step has, cut to
// maximumLength characters when that is above zero. So 60 percent reads "60.00", or "60." with
// length 3, and 1200 ms with length 2 reads "12". Lengths of 128 and 1024 exceed the text and cut
// nothing.
TEST (ParameterFormats, HostTextIsThePlainNumberWithTheDecimalsOfItsSteps)
{
    const struct { ValueKind kind; float value; int maximumLength; const char* text; } cases[] {
        { ValueKind::division, 18.0f, 0, "18" },
        { ValueKind::milliseconds, 1200.0f, 0, "1200" },
        { ValueKind::milliseconds, 1200.0f, 2, "12" },
        { ValueKind::onOff, 1.0f, 0, "1" },
        { ValueKind::onOff, 0.0f, 128, "0" },
        { ValueKind::percent, 60.0f, 0, "60.00" },
        { ValueKind::percent, 60.0f, 3, "60." },
        { ValueKind::percentPlainZero, 0.0f, 0, "0.00" },
        { ValueKind::hertz, 800.0f, 1024, "800.00" },
        { ValueKind::hertz, 2137.78f, 0, "2137.78" },
        { ValueKind::decibels, 0.0f, 0, "0.00" },
        { ValueKind::decibels, -11.99f, 0, "-11.99" },

        // A pan's centre reads as a plain 0, and its text is never cut.
        { ValueKind::pan, 0.0f, 0, "0" },
        { ValueKind::pan, -0.0f, 0, "0" },
        { ValueKind::pan, 0.004f, 0, "0" },
        { ValueKind::pan, 0.01f, 0, "0.01" },
        { ValueKind::pan, -0.01f, 0, "-0.01" },
        { ValueKind::pan, 37.5f, 0, "37.50" },
        { ValueKind::pan, -37.5f, 3, "-37.50" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hostText (c.kind, c.value, c.maximumLength), juce::String (c.text))
            << "kind " << (int) c.kind << ", value " << c.value << ", length " << c.maximumLength;
}

// hostValue takes the leading number and holds it within minimum and maximum. Text with no number,
// or "nan", counts as 0 before that, so "none" over 5 to 5000 gives 5 and "nan" over 10 to 200
// gives 10. Infinities land on the range's ends.
TEST (ParameterFormats, HostTextReadsAsItsLeadingNumberHeldInsideTheRange)
{
    const struct { const char* text; float minimum, maximum, value; } cases[] {
        { "12.5", -100.0f, 100.0f, 12.5f },
        { "  -37.5 %", -100.0f, 100.0f, -37.5f },
        { "750 ms", 5.0f, 5000.0f, 750.0f },
        { "1e1", -12.0f, 12.0f, 10.0f },
        { "250", -100.0f, 100.0f, 100.0f },
        { "-99", -12.0f, 12.0f, -12.0f },
        { "abc", -100.0f, 100.0f, 0.0f },
        { "none", 5.0f, 5000.0f, 5.0f },
        { "nan", -12.0f, 12.0f, 0.0f },
        { "nan", 10.0f, 200.0f, 10.0f },
        { "inf", 20.0f, 12000.0f, 12000.0f },
        { "-inf", 20.0f, 12000.0f, 20.0f },
        { "1e99999", 0.0f, 19.0f, 19.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hostValue (c.text, c.minimum, c.maximum), c.value) << c.text;
}

// step is 1 for kinds that hold whole numbers and 0.01 for the rest, matching the whole-number and
// two-decimal host texts checked above.
TEST (ParameterFormats, DivisionsSwitchesAndMillisecondsMoveInWholeStepsTheRestInHundredths)
{
    for (const auto kind : { ValueKind::division, ValueKind::onOff, ValueKind::milliseconds })
        EXPECT_EQ (ParameterFormats::step (kind), 1.0f) << (int) kind;

    for (const auto kind : { ValueKind::percent, ValueKind::percentPlainZero, ValueKind::pan, ValueKind::hertz, ValueKind::decibels })
        EXPECT_EQ (ParameterFormats::step (kind), 0.01f) << (int) kind;
}
