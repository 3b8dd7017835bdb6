// Tests of the parameters as a host sees them: their set, order, ranges, defaults and text.
#include "dsp/NoteDivisions.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    // One parameter as the host should see it. normalisedDefault is the default's position in 0 to
    // 1 after the skew, e.g. rotateFree's (1200 - 5) / (5000 - 5) = 0.2392.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        // interval is the grid the value snaps to, and skew is the exponent of the range's curve,
        // with 1 meaning linear.
        float minimum, maximum, interval, skew, defaultValue, normalisedDefault;
    };

    // The host-visible parameter set, written out independently of the code's table.
    const ExpectedParameter expectedParameters[] = {
        { "rotateFixed", "Rotate Fixed",    0,    19, 1,     1,   18,   0.9474f },
        { "rotateFree",  "Rotate Free",     5,  5000, 1,     1, 1200,   0.2392f },
        { "rotateSync",  "Rotate Sync",     0,     1, 1,     1,    1,   1.0f },
        { "shape",       "Shape",        -100,   100, 0.01f, 1,   60,   0.8f },
        { "space",       "Space",           0,   100, 0.01f, 1,   70,   0.7f },
        { "echoFixed",   "Echo Fixed",      0,    19, 1,     1,   10,   0.5263f },
        { "echoFree",    "Echo Free",       5,  2000, 1,     1,  200,   0.0977f },
        { "echoSync",    "Echo Sync",       0,     1, 1,     1,    1,   1.0f },
        { "gainColor",   "Gain Color",      0,   100, 0.01f, 1,  100,   1.0f },
        { "gainMix",     "Gain Mix",     -100,   100, 0.01f, 1,    0,   0.5f },
        { "filterFreq",  "Filter Freq",    20, 12000, 0.01f, 0.4f, 800, 0.3353f },
        { "filterMix",   "Filter Mix",   -100,   100, 0.01f, 1,    0,   0.5f },
        { "widthPan",    "Width Pan",    -100,   100, 0.01f, 1,    0,   0.5f },
        { "widthMix",    "Width Mix",    -100,   100, 0.01f, 1,    0,   0.5f },
        { "bendRange",   "Bend Range",      0,   100, 0.01f, 1,   50,   0.5f },
        { "bendMix",     "Bend Mix",     -100,   100, 0.01f, 1,    0,   0.5f },
        { "sliceTime",   "Slice Time",     10,   200, 1,     1,   50,   0.2105f },
        { "sliceMix",    "Slice Mix",    -100,   100, 0.01f, 1,    0,   0.5f },
        { "input",       "Input",         -12,    12, 0.01f, 1,    0,   0.5f },
        { "mix",         "Mix",             0,   100, 0.01f, 1,  100,   1.0f },
        { "output",      "Output",        -12,    12, 0.01f, 1,    0,   0.5f },
    };

    class ParametersTest : public ::testing::Test
    {
    protected:
        // gtest builds a new fixture object for each TEST_F, so every test gets a fresh processor
        // and values set in one test never reach another.
        ZRGyrex3VEvarUvovudAudioProcessor processor;

        // Finds the parameter by its ID in the processor's value tree state and casts it to
        // AudioParameterFloat. An ID that resolves to nothing, or to another type, is reported by
        // EXPECT_NE.
        juce::AudioParameterFloat& parameter (const juce::String& id)
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.valueTreeState.getParameter (id));
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // The parameter as a host reaches it.
        juce::AudioProcessorParameter& hostSide (const juce::String& id) { return parameter (id); }
    };
}

// Parameter i must match row i of the expected table in ID, index, name, range and default. Both
// size checks are ASSERTs, so the loop never reads past the 21 rows.
TEST_F (ParametersTest, HostSeesTheTwentyOneParametersInOrderWithRangesAndDefaults)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 21);
    ASSERT_EQ (numParameters, 21);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        EXPECT_EQ (p->range.start, expected.minimum);
        EXPECT_EQ (p->range.end, expected.maximum);
        EXPECT_EQ (p->range.interval, expected.interval);
        EXPECT_EQ (p->range.skew, expected.skew);
        EXPECT_FALSE (p->range.symmetricSkew);

        EXPECT_EQ (p->get(), expected.defaultValue);
        // The normalised default only has to be near the table's four-decimal figure, but
        // converting it back must give the plain default exactly.
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expected.normalisedDefault, 0.00005f);
        EXPECT_EQ (p->convertFrom0to1 (parameters[i]->getDefaultValue()), expected.defaultValue);

        // The code's own table agrees with what the host sees.
        EXPECT_EQ (parameterTable[(size_t) i].id, expected.id);
    }
}

// Moving each parameter to 0.123 first makes the reset a real change, so a parameter stuck at its
// default could not pass.
TEST_F (ParametersTest, ResettingToDefaultRestoresTheDefault)
{
    for (const auto& expected : expectedParameters)
    {
        auto& p = parameter (expected.id);
        p.setValueNotifyingHost (0.123f);
        p.setValueNotifyingHost (hostSide (expected.id).getDefaultValue());
        EXPECT_EQ (p.get(), expected.defaultValue) << expected.id;
    }
}

// Seed 7 makes the 200 draws per parameter the same on every run. The first two draws are replaced
// by the ends, 0 and 1.
TEST_F (ParametersTest, AnyNormalisedValueLandsOnTheInterval)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);

    for (const auto& expected : expectedParameters)
    {
        auto& p = parameter (expected.id);

        for (int i = 0; i < 200; ++i)
        {
            p.setValueNotifyingHost (i == 0 ? 0.0f : (i == 1 ? 1.0f : normalised (random)));
            // Rounds the distance from the minimum to whole intervals to find the nearest grid
            // point. For rotateFree at 1199.6: (1199.6 - 5) / 1 rounds to 1195 steps, giving 1200.
            const auto steps = std::round (((double) p.get() - expected.minimum) / expected.interval);
            const auto onGrid = expected.minimum + steps * expected.interval;

            // The tolerance grows with the value so that float rounding at large values still
            // passes. At 5000 it is 5000 * 2e-7 = 0.001, while below 50 the 1e-5 floor applies.
            EXPECT_NEAR (p.get(), onGrid, std::max (1.0e-5, onGrid * 2.0e-7)) << expected.id;
            EXPECT_GE (p.get(), expected.minimum);
            EXPECT_LE (p.get(), expected.maximum);
        }
    }
}

// The division indices and sync switches are swept in steps of 0.001 across the whole normalised
// range, and each result must already be a whole number.
TEST_F (ParametersTest, SwitchesAndDivisionIndicesHoldOnlyWholeNumbers)
{
    for (const auto* id : { "rotateFixed", "echoFixed", "rotateSync", "echoSync" })
    {
        auto& p = parameter (id);

        for (float v = 0.0f; v <= 1.0f; v += 0.001f)
        {
            p.setValueNotifyingHost (v);
            EXPECT_EQ (p.get(), std::round (p.get())) << id;
        }
    }

    // A 0-to-1 switch with interval 1 splits at the middle: 0.49 snaps to 0 and 0.51 to 1.
    parameter ("rotateSync").setValueNotifyingHost (0.49f);
    EXPECT_EQ (parameter ("rotateSync").get(), 0.0f);
    parameter ("rotateSync").setValueNotifyingHost (0.51f);
    EXPECT_EQ (parameter ("rotateSync").get(), 1.0f);
}

TEST_F (ParametersTest, FilterFrequencyIsSkewedWithSnappedValues)
{
    auto& p = parameter ("filterFreq");

    // ((f - 20) / 11980) ^ 0.4
    const std::pair<float, float> valueToNormalised[] = {
        { 20.0f, 0.0f }, { 100.0f, 0.1349f }, { 800.0f, 0.3353f },
        { 2000.0f, 0.4867f }, { 5000.0f, 0.7039f }, { 12000.0f, 1.0f },
    };

    // The 0.00005 tolerance covers the table's rounding to four decimals.
    for (const auto& [value, normalised] : valueToNormalised)
        EXPECT_NEAR (p.convertTo0to1 (value), normalised, 0.00005f) << value;

    // 20 + 11980 * n ^ 2.5, snapped to 0.01
    const std::pair<float, float> normalisedToValue[] = {
        { 0.25f, 394.38f }, { 0.5f, 2137.78f }, { 0.75f, 5855.93f },
    };

    // Worked for 0.5: 0.5 ^ 2.5 is about 0.17678, times 11980 is about 2117.78, plus 20 gives
    // 2137.78.
    for (const auto& [normalised, value] : normalisedToValue)
    {
        p.setValueNotifyingHost (normalised);
        EXPECT_NEAR (p.get(), value, 0.001f) << normalised;
    }
}

// Text is asked for through the host-side interface, with a normalised value and length 0. Only
// widthPan gives "0" at its centre; the whole-step parameters show no decimals and the rest show
// two.
TEST_F (ParametersTest, TextConversions)
{
    struct ToText { const char* id; float value; const char* text; };

    const ToText toText[] = {
        { "widthPan", 0.0f, "0" },
        { "widthPan", -0.0f, "0" },
        { "widthPan", 0.01f, "0.01" },
        { "widthPan", -0.01f, "-0.01" },
        { "widthPan", 0.99f, "0.99" },
        { "widthPan", 37.5f, "37.50" },
        { "widthPan", -100.0f, "-100.00" },
        { "rotateFixed", 18.0f, "18" },
        { "echoFixed", 10.0f, "10" },
        { "rotateSync", 0.0f, "0" },
        { "rotateFree", 1200.0f, "1200" },
        { "shape", 60.0f, "60.00" },
        { "input", 0.0f, "0.00" },
        { "widthMix", 0.0f, "0.00" },
        { "filterFreq", 800.0f, "800.00" },
    };

    for (const auto& c : toText)
    {
        EXPECT_EQ (hostSide (c.id).getText (parameter (c.id).convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }

    EXPECT_EQ (hostSide ("shape").getText (parameter ("shape").convertTo0to1 (60.0f), 3), "60.");

    struct FromText { const char* id; const char* text; float value; };

    // Reading text back clamps it to each range and turns unreadable text or "nan" into 0 before
    // clamping. So sliceTime, whose range starts at 10, reads "nan" as 10.
    const FromText fromText[] = {
        { "widthPan", "0", 0.0f },
        { "widthPan", "0.00", 0.0f },
        { "widthPan", "left", 0.0f },
        { "widthPan", "  -37.5 %", -37.5f },
        { "widthPan", "250", 100.0f },
        { "shape", "-12.34", -12.34f },
        { "shape", "abc", 0.0f },
        { "rotateFree", "750 ms", 750.0f },
        { "rotateFree", "none", 5.0f },
        { "rotateFixed", "13", 13.0f },
        { "input", "1e1", 10.0f },
        { "input", "-99", -12.0f },
        { "input", "nan", 0.0f },
        { "filterFreq", "inf", 12000.0f },
        { "sliceTime", "nan", 10.0f },
    };

    for (const auto& c : fromText)
    {
        // The 0.001 tolerance absorbs the trip through the normalised value and back.
        EXPECT_NEAR (parameter (c.id).convertFrom0to1 (hostSide (c.id).getValueForText (c.text)), c.value, 0.001f)
            << c.id << " '" << c.text << "'";
    }
}

// Every parameter's text must equal what a plain AudioParameterFloat of the same range gives, at
// 2001 evenly spaced normalised values and three lengths. Only widthPan is held to panText
// instead.
TEST_F (ParametersTest, HostTextIsTheFrameworksOwnPlainNumberButForThePansCentre)
{
    // The pan's text, written out here: "0" for what would read 0.00 or -0.00, else two decimals, never cut.
    const auto panText = [] (float value) { return std::abs (value) < 0.005f ? juce::String ("0") : juce::String (value, 2); };

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);

        // The framework's text for a parameter of the same range that brings no text of its own.
        const juce::AudioParameterFloat plain ({ "plain", 1 }, "plain",
                                               { expected.minimum, expected.maximum, expected.interval, expected.skew },
                                               expected.defaultValue);
        const juce::AudioProcessorParameter& plainAsHostSeesIt = plain;
        const auto& ours = hostSide (expected.id);

        for (int i = 0; i <= 2000; ++i)
        {
            // i / 2000 covers 0 to 1 inclusive in steps of 0.0005.
            const auto normalised = (float) i / 2000.0f;

            for (const auto length : { 0, 3, 128 })
            {
                const auto reference = juce::String (expected.id) == "widthPan" ? panText (plain.convertFrom0to1 (normalised))
                                                                                : plainAsHostSeesIt.getText (normalised, length);
                // ASSERT stops the test at the first mismatch, so one wrong rule does not produce
                // thousands of failures.
                ASSERT_EQ (ours.getText (normalised, length), reference) << normalised << ", length " << length;
            }
        }
    }
}

// Lengths are in beats. A triplet is two thirds of the plain length and a dotted one is three
// halves, e.g. 1/16 is 1/4 beat, 1/16 T is 1/6 and 1/16 D is 3/8.
TEST (NoteDivisions, LabelsAndLengthsFollowTheTripletPlainDottedRule)
{
    const std::pair<const char*, double> expected[] = {
        { "1/64 T", 1.0 / 24 }, { "1/64", 1.0 / 16 }, { "1/64 D", 3.0 / 32 },
        { "1/32 T", 1.0 / 12 }, { "1/32", 1.0 / 8 },  { "1/32 D", 3.0 / 16 },
        { "1/16 T", 1.0 / 6 },  { "1/16", 1.0 / 4 },  { "1/16 D", 3.0 / 8 },
        { "1/8 T", 1.0 / 3 },   { "1/8", 1.0 / 2 },   { "1/8 D", 3.0 / 4 },
        { "1/4 T", 2.0 / 3 },   { "1/4", 1.0 },       { "1/4 D", 3.0 / 2 },
        { "1/2 T", 4.0 / 3 },   { "1/2", 2.0 },       { "1/2 D", 3.0 },
        { "1 BAR", 4.0 },       { "2 BARS", 8.0 },
    };

    // The names and beats tables must each hold one entry per division.
    ASSERT_EQ (std::size (expected), (size_t) numNoteDivisions);

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_STREQ (noteDivisionNames[i], expected[i].first);
        // The beats table holds floats, so each expected double is cast before the exact
        // comparison.
        EXPECT_EQ (noteDivisionBeats[i], (float) expected[i].second) << i;
    }

    // Index 2 (1/64 D, 3/32 beat) is longer than index 3 (1/32 T, 1/12 beat), so the table is
    // ordered by note value, not by length.
    EXPECT_GT (noteDivisionBeats[2], noteDivisionBeats[3]);
    EXPECT_STREQ (noteDivisionNames[18], "1 BAR");
}
