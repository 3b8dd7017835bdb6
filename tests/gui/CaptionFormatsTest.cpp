/*
 * Checks CaptionFormats::format, which turns a value into the text a caption shows, and typedValue
 * and typedDivision, which read typed text back into a value or a division index. The tables pair
 * a format and a value with its expected text, or a text with its expected value. Every call
 * receives the same StringArray of division names, built from noteDivisionNames. A round-trip test
 * formats values and reads them back, and the last test runs the caption fuzzer's saved inputs
 * through typedValue to check that none reads as NaN.
 */
#include "gui/CaptionFormats.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <limits>

using CaptionFormats::Format;

namespace
{
    // As the rows below show, index 0 is "1/64 T", 13 is "1/4", 18 is "1 BAR" and 19 is "2 BARS".
    const juce::StringArray divisions { noteDivisionNames.data(), numNoteDivisions };

    // Divisions truncate toward zero: 18.9 shows index 18 and -0.5 shows index 0, while 20, -1,
    // huge values and NaN give empty text. Times below 1000 show whole milliseconds truncated, so
    // 999.9 gives "999 ms"; from 1000 up they show seconds rounded to two decimals, so 1999 gives
    // "2.00 s". The "Zero" formats show a bare 0 when the magnitude rounds to nothing at two
    // decimals.
    struct ShownCase
    {
        Format format;
        float value;
        const char* text;
    };

    // float (0.005) is 0.00499999988..., so it still reads as zero.
    const ShownCase shownCases[] {
        { Format::division, 0.0f, "1/64 T" },
        { Format::division, 13.0f, "1/4" },
        { Format::division, 18.9f, "1 BAR" },
        { Format::division, 19.0f, "2 BARS" },
        { Format::division, -0.5f, "1/64 T" },
        { Format::division, 20.0f, "" },
        { Format::division, -1.0f, "" },
        { Format::division, 1.0e10f, "" },
        { Format::division, std::numeric_limits<float>::quiet_NaN(), "" },

        { Format::time, 5.0f, "5 ms" },
        { Format::time, 750.0f, "750 ms" },
        { Format::time, 999.0f, "999 ms" },
        { Format::time, 999.9f, "999 ms" },
        { Format::time, 1000.0f, "1.00 s" },
        { Format::time, 1200.0f, "1.20 s" },
        { Format::time, 1999.0f, "2.00 s" },
        { Format::time, 5000.0f, "5.00 s" },

        { Format::percent, 70.0f, "70.00 %" },
        { Format::percent, 3.5f, "3.50 %" },
        { Format::percent, -100.0f, "-100.00 %" },
        { Format::percent, 0.0f, "0.00 %" },
        { Format::percent, 0.01f, "0.01 %" },

        { Format::percentZero, 0.0f, "0 %" },
        { Format::percentZero, 0.004f, "0 %" },
        { Format::percentZero, -0.004f, "0 %" },
        { Format::percentZero, 0.005f, "0 %" },
        { Format::percentZero, -0.005f, "0 %" },
        { Format::percentZero, 0.0051f, "0.01 %" },
        { Format::percentZero, 0.01f, "0.01 %" },
        { Format::percentZero, -0.01f, "-0.01 %" },
        { Format::percentZero, 60.0f, "60.00 %" },

        { Format::frequency, 20.0f, "20.00 Hz" },
        { Format::frequency, 800.0f, "800.00 Hz" },
        { Format::frequency, 999.99f, "999.99 Hz" },
        { Format::frequency, 1000.0f, "1.00 kHz" },
        { Format::frequency, 1200.0f, "1.20 kHz" },
        { Format::frequency, 12000.0f, "12.00 kHz" },

        { Format::decibelZero, 0.0f, "0 dB" },
        { Format::decibelZero, 0.004f, "0 dB" },
        { Format::decibelZero, -0.005f, "0 dB" },
        { Format::decibelZero, -0.01f, "-0.01 dB" },
        { Format::decibelZero, -3.5f, "-3.50 dB" },
        { Format::decibelZero, -12.0f, "-12.00 dB" },
        { Format::decibelZero, 12.0f, "12.00 dB" },
    };

    struct TypedCase
    {
        Format format;
        const char* text;
        float value;
    };

    // The leading number is read and a unit of the format's own quantity is matched in any case. A
    // unit of another quantity is ignored: "1.5 sec" as a time reads 1.5, not 1500, and "1.2 kHz"
    // reads 1.2. Text without a number, including "nan", reads 0.
    const TypedCase typedCases[] {
        { Format::percent, "35", 35.0f },
        { Format::percent, "  35.5 %", 35.5f },
        { Format::percent, "+7", 7.0f },
        { Format::percent, "-12.25", -12.25f },
        { Format::percent, "1e2", 100.0f },
        { Format::percent, "", 0.0f },
        { Format::percent, "abc", 0.0f },
        { Format::percent, "nan", 0.0f },
        { Format::percent, "1.2 s", 1.2f },
        { Format::decibelZero, "-3.50 dB", -3.5f },

        { Format::time, "750", 750.0f },
        { Format::time, "750 ms", 750.0f },
        { Format::time, "750MS", 750.0f },
        { Format::time, "1.20 s", 1200.0f },
        { Format::time, "1.2s", 1200.0f },
        { Format::time, "1.2 S", 1200.0f },
        { Format::time, "2   s  ", 2000.0f },
        { Format::time, "1.5 sec", 1.5f },
        { Format::time, "1.2 kHz", 1.2f },

        { Format::frequency, "800.00 Hz", 800.0f },
        { Format::frequency, "800hz", 800.0f },
        { Format::frequency, "1.20 kHz", 1200.0f },
        { Format::frequency, "2khz", 2000.0f },
        { Format::frequency, "2.5 KHZ", 2500.0f },
        { Format::frequency, "1.5 s", 1.5f },
    };
}

TEST (CaptionFormats, ShowEachValueInItsFormat)
{
    for (const auto& c : shownCases)
        EXPECT_EQ (CaptionFormats::format (c.format, c.value, divisions), juce::String (c.text))
            << "format " << (int) c.format << ", value " << c.value;
}

TEST (CaptionFormats, ReadTheLeadingNumberAndATrailingUnitOfItsQuantity)
{
    for (const auto& c : typedCases)
        EXPECT_FLOAT_EQ (CaptionFormats::typedValue (c.text, c.format), c.value) << c.text;

    // Unlike "nan", "inf" reads as infinity.
    EXPECT_EQ (CaptionFormats::typedValue ("inf", Format::percent), std::numeric_limits<float>::infinity());
}

TEST (CaptionFormats, ReadBackEveryTextTheyShowForValuesTheTextHoldsExactly)
{
    // Values whose shown text holds them exactly, such as 4990 → "4.99 s" and 5860 → "5.86 kHz". A
    // value like 1234 would show "1.23 s" and read back as 1230.
    const struct { Format format; float value; } cases[] {
        { Format::time, 5.0f }, { Format::time, 999.0f }, { Format::time, 1000.0f }, { Format::time, 1200.0f },
        { Format::time, 4990.0f }, { Format::frequency, 20.0f }, { Format::frequency, 999.99f },
        { Format::frequency, 1000.0f }, { Format::frequency, 5860.0f }, { Format::percent, -37.5f },
        { Format::percentZero, 0.0f }, { Format::decibelZero, -11.99f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (CaptionFormats::typedValue (CaptionFormats::format (c.format, c.value, divisions), c.format), c.value)
            << CaptionFormats::format (c.format, c.value, divisions);
}

TEST (CaptionFormats, FindADivisionOnlyByItsExactName)
{
    EXPECT_EQ (CaptionFormats::typedDivision ("1/64 T", divisions), 0);
    EXPECT_EQ (CaptionFormats::typedDivision ("1/4", divisions), 13);
    EXPECT_EQ (CaptionFormats::typedDivision ("1 BAR", divisions), 18);
    EXPECT_EQ (CaptionFormats::typedDivision ("2 BARS", divisions), 19);

    // Matching is exact: case, surrounding spaces and a bare index all fail, as does a name that
    // is not in the list.
    for (const auto* text : { "1 bar", "1/4 ", " 1/4", "", "13", "1/3" })
        EXPECT_EQ (CaptionFormats::typedDivision (text, divisions), -1) << '"' << text << '"';
}

TEST (CaptionFormats, FuzzSeedsAndFoundInputsReadAsNumbers)
{
    // The caption fuzzer's seeds, and every text it ever found trouble with.
    const juce::File fuzzData (GYREX_TEST_DATA "/fuzz");
    int files = 0;

    for (const auto* folder : { "corpus/caption", "regressions/caption" })
        for (const auto& entry : juce::RangedDirectoryIterator (fuzzData.getChildFile (folder), false, "*.txt", juce::File::findFiles))
        {
            ++files;
            const auto text = entry.getFile().loadFileAsString();
            for (const auto format : { Format::division, Format::time, Format::percent, Format::percentZero,
                                       Format::frequency, Format::decibelZero })
                EXPECT_FALSE (std::isnan (CaptionFormats::typedValue (text, format))) << entry.getFile().getFileName();
        }

    // At least five files must be found, so a wrong or empty folder fails the test instead of
    // passing it with nothing checked.
    EXPECT_GE (files, 5);
}
