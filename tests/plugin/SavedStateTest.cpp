// Tests of saving and restoring the parameters, and of reading damaged or hostile saved states.
#include "JuceTestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
    // XML declaration plus a trailing space, placed ahead of every hand-built document; the
    // fresh-save test expects saved text to begin with exactly these characters followed by the
    // root tag.
    const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    // An envelope built by hand: magic, length field, text, and a zero byte.
    juce::MemoryBlock envelope (const std::string& text, juce::int64 lengthField = -1, juce::uint32 magic = 0x21324356)
    {
        // The stream writes into this block, so the returned block holds the 8-byte header, the
        // text, and one zero byte; for the text "ab" that is 4 + 4 + 2 + 1 = 11 bytes.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        // With no length given, the field counts the text plus its zero byte. The value goes out
        // as a 32-bit int, so 0xffffffff lands as -1 and 0x80000000 as the most negative int.
        out.writeInt ((int) (lengthField >= 0 ? lengthField : (juce::int64) text.size() + 1));
        out.write (text.data(), text.size());
        out.writeByte (0);
        out.flush();
        return block;
    }

    // The root defaults to the tag the reader accepts; passing another root builds documents that
    // must be refused.
    std::string document (const std::string& body, const std::string& root = "PARAMETERS")
    {
        return header + ("<" + root + ">" + body + "</" + root + ">");
    }

    std::string param (const std::string& id, const std::string& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    class SavedStateTest : public ::testing::Test
    {
    protected:
        ZRGyrex3VEvarUvovudAudioProcessor processor;

        // Reads the live value in the parameter's own units, not the 0-to-1 form the host sees.
        float value (const juce::String& id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

        void setPlain (const juce::String& id, float v)
        {
            auto* p = processor.valueTreeState.getParameter (id);
            // The host-facing setter takes a 0-to-1 value, so the plain value is converted first.
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }

        std::vector<float> allValues()
        {
            std::vector<float> values;
            for (const auto& info : parameterTable)
                values.push_back (value (info.id));
            return values;
        }

        // Moves every parameter away from its default, to a value on its grid.
        void changeEveryParameter()
        {
            // Each parameter moves to 0.2 or 0.8 of its range, whichever side lies away from its
            // default, so a restore that fell back to defaults would show up as a change.
            for (auto* p : processor.getParameters())
                p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.2f : 0.8f);
        }

        void restore (const juce::MemoryBlock& block)
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        juce::String savedText()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            // Skips the 8-byte header and drops the final zero byte: a 300-byte block yields 291
            // bytes of text.
            return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        }
    };
}

TEST_F (SavedStateTest, FreshSaveHasTheEnvelopeAndOneLineOfXml)
{
    juce::MemoryBlock block;
    // Saving must replace what the block held, not append to it; otherwise the magic and length
    // checks below would fail.
    block.append ("stale content that must go", 26);
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();
    ASSERT_GT (size, 9u);

    // The four bytes of the magic, lowest byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts only the text between header and zero byte, so it equals the block
    // size minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes) + 8, (int) size - 9);
    EXPECT_TRUE (text.startsWith (juce::String (header) + "<PARAMETERS>")) << text;
    EXPECT_TRUE (text.endsWith ("</PARAMETERS>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    EXPECT_FALSE (text.containsChar (0));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // One PARAM child per parameter, and no attributes on the root.
    ASSERT_EQ (xml->getNumChildElements(), 21);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getNumChildElements(), 0);
        const auto id = child->getStringAttribute ("id");
        const auto& info = *std::find_if (parameterTable.begin(), parameterTable.end(),
                                          [&] (const ParameterInfo& p) { return p.id == id; });
        EXPECT_EQ (child->getStringAttribute ("value").getFloatValue(), info.defaultValue) << id;
        ids.add (id);
    }

    // A fresh tree lists its children in ascending order of the identifiers.
    auto sorted = ids;
    // A case-sensitive sort, so the order compared is by character codes.
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
    EXPECT_EQ (ids[0], "bendMix");
    EXPECT_EQ (ids[20], "widthPan");
}

TEST_F (SavedStateTest, RoundTripsEveryValue)
{
    juce::MemoryBlock freshState;
    processor.getStateInformation (freshState);

    changeEveryParameter();
    const auto changed = allValues();
    juce::MemoryBlock changedState;
    processor.getStateInformation (changedState);

    ZRGyrex3VEvarUvovudAudioProcessor other;
    other.setStateInformation (changedState.getData(), (int) changedState.getSize());
    for (size_t i = 0; i < parameterTable.size(); ++i)
        EXPECT_EQ (other.valueTreeState.getRawParameterValue (parameterTable[i].id)->load(), changed[i]) << parameterTable[i].id;

    // Restoring the fresh save returns every value to its default, so defaults are written out
    // explicitly rather than left out.
    other.setStateInformation (freshState.getData(), (int) freshState.getSize());
    for (const auto& info : parameterTable)
        EXPECT_EQ (other.valueTreeState.getRawParameterValue (info.id)->load(), info.defaultValue) << info.id;
}

TEST_F (SavedStateTest, DefectiveBlocksChangeNothing)
{
    const auto valid = document (param ("shape", "-20"));
    auto deep = std::string (header);
    // 200000 nested, unclosed root tags; this is refused like the other defective blocks.
    for (int i = 0; i < 200000; ++i) deep += "<PARAMETERS>";

    struct Case { const char* what; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "one byte", juce::MemoryBlock ("V", 1) },
        { "header only", juce::MemoryBlock (envelope (valid).getData(), 8) },
        { "wrong magic", envelope (valid, -1, 0x21324357) },
        { "length 0", envelope (valid, 0) },
        { "negative length", envelope (valid, 0xffffffff) },
        { "most negative length", envelope (valid, 0x80000000) },
        { "truncated xml", envelope (valid.substr (0, valid.size() - 7)) },
        { "wrong root", envelope (document (param ("shape", "-20"), "STATE")) },
        { "zero byte at offset 8", envelope (std::string (1, '\0') + valid) },
        { "not xml", envelope ("shape=-20") },
        { "invalid utf-8", envelope (document ("<PARAM id=\"shape\" value=\"-20\" x=\"\xff\xfe\"/>")) },
        { "entity declarations", envelope (std::string (header) + "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><PARAMETERS>"
                                           + param ("shape", "&a;") + "</PARAMETERS>") },
        { "nested too deep", envelope (deep) },
        { "repeated attribute", envelope (document ("<PARAM id=\"shape\" value=\"-20\" value=\"30\"/>")) },
    };

    // Values are moved off their defaults first, so a case that reset anything would differ from
    // "before".
    changeEveryParameter();
    const auto before = allValues();

    for (const auto& c : cases)
    {
        restore (c.block);
        EXPECT_EQ (allValues(), before) << c.what;
    }
}

TEST_F (SavedStateTest, LengthBeyondTheBlockReadsWhatIsThere)
{
    // The length field claims 1 GiB, far beyond the block, yet the text actually present is still
    // read and applied.
    restore (envelope (document (param ("shape", "-20")), 1 << 30));
    EXPECT_EQ (value (shapeID), -20.0f);
}

TEST_F (SavedStateTest, RootTagIsComparedWithoutCase)
{
    // A lower-case root still counts as the expected root.
    restore (envelope (document (param ("space", "12.5"), "parameters")));
    EXPECT_EQ (value (spaceID), 12.5f);
}

TEST_F (SavedStateTest, PartialDocumentChangesOnlyWhatItLists)
{
    changeEveryParameter();
    auto expected = allValues();

    // 999 is accepted as is for rotateFree, so its range reaches at least that far.
    restore (envelope (document (param ("mix", "25") + param ("rotateFree", "999"))));

    // allValues lists parameters in parameterTable order, so ParameterIndex indexes straight into
    // it.
    expected[(size_t) ParameterIndex::mix] = 25.0f;
    expected[(size_t) ParameterIndex::rotateFree] = 999.0f;
    EXPECT_EQ (allValues(), expected);

    // The parameters the document lacked are written out again by the next save.
    const auto xml = juce::parseXML (savedText());
    ASSERT_NE (xml, nullptr);
    // All 21 parameters are saved even though the restored document named only two of them.
    EXPECT_EQ (xml->getNumChildElements(), 21);
}

TEST_F (SavedStateTest, UnknownIdIsKeptAndWrittenAgain)
{
    // An id with no matching parameter stays in the tree and is saved again word for word.
    restore (envelope (document (param ("futureKnob", "42") + param ("shape", "5"))));

    EXPECT_EQ (value (shapeID), 5.0f);
    const auto text = savedText();
    EXPECT_TRUE (text.contains ("<PARAM id=\"futureKnob\" value=\"42\"/>")) << text;
}

TEST_F (SavedStateTest, NamesThatAreNotXmlNamesAreDroppedAndValidUnknownOnesKept)
{
    // Names that begin with a digit, '-' or '.' are not XML names; the test mixes them with valid
    // unknown names at each level.
    const std::string text = std::string (header)
        + "<PARAMETERS 1a=\"1\" version=\"2\">"
        + "<0ARAM id=\"space\" value=\"10\"/>"
        + "<FUTURE -b=\"1\" keep=\"2\"><.c/><later.Name_2 d=\"3\" 9e=\"4\"/></FUTURE>"
        + "<PARAM id=\"shape\" value=\"-25\" 2f=\"5\"/>"
        + "</PARAMETERS>";

    {
        // The parser itself reports the names it reads and the framework would not write.
        ScopedAssertionsExpected hostileInput;
        restore (envelope (text));
        const auto badRoot = envelope (std::string (header) + "<1PARAMETERS/>");
        // A root whose own name is invalid makes read return no element at all.
        EXPECT_EQ (SavedState::read (badRoot.getData(), (int) badRoot.getSize()), nullptr);
    }

    EXPECT_EQ (value (shapeID), -25.0f);
    // The element carrying space's value 10 had an invalid tag and was dropped, so space keeps the
    // value changeEveryParameter gave it.
    EXPECT_EQ (value (spaceID), 70.0f);

    // Saving and restoring again must not meet any of those names.
    const auto saved = savedText();
    // The root's invalid attribute is gone while its valid unknown one survives.
    EXPECT_TRUE (saved.contains ("<PARAMETERS version=\"2\">")) << saved;
    // Inside the unknown element, only the valid attribute and the valid child with its valid
    // attribute remain.
    EXPECT_TRUE (saved.contains ("<FUTURE keep=\"2\"><later.Name_2 d=\"3\"/></FUTURE>")) << saved;
    // The value is written in the tree's own number format, not copied from the input text.
    EXPECT_TRUE (saved.contains ("<PARAM id=\"shape\" value=\"-25.0\"/>")) << saved;
    EXPECT_FALSE (saved.contains ("0ARAM")) << saved;

    // A second processor reading that save must see the same value, so the saved text is itself
    // readable.
    ZRGyrex3VEvarUvovudAudioProcessor other;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.valueTreeState.getRawParameterValue (shapeID)->load(), -25.0f);
}

TEST_F (SavedStateTest, ValuesAreClampedSnappedOrDefaulted)
{
    changeEveryParameter();

    struct Case { const char* id; const char* text; float expected; };
    // Each input is clamped to the range, snapped to the parameter's grid, or, for text that is
    // not a number, replaced: for example, 500 clamps to 100, 12.345678 snaps to 12.35, and nan
    // gives 50.
    const Case cases[] = {
        { "widthPan", "500", 100.0f },
        { "input", "-1e9", -12.0f },
        { "shape", "12.345678", 12.35f },
        { "rotateFixed", "7.6", 8.0f },
        { "echoSync", "0.2", 0.0f },
        { "space", "lots", 0.0f },
        { "rotateFree", "", 5.0f },
        { "filterFreq", "inf", 12000.0f },
        { "output", "-inf", -12.0f },
        { "sliceTime", "nan", 50.0f },
    };

    std::string body;
    for (const auto& c : cases)
        body += param (c.id, c.text);
    // A PARAM with no value attribute at all.
    body += "<PARAM id=\"rotateSync\"/>";

    ScopedAssertionsExpected outOfRangeInput;
    restore (envelope (document (body)));

    for (const auto& c : cases)
        EXPECT_NEAR (value (c.id), c.expected, 1.0e-4f) << c.id << " '" << c.text << "'";

    EXPECT_EQ (value (rotateSyncID), 1.0f);
    // Out-of-range input must be handled without raising a single framework assertion.
    EXPECT_EQ (outOfRangeInput.count(), 0);
}

TEST_F (SavedStateTest, RandomAndMutatedBlocksNeverCrashAndRejectedOnesChangeNothing)
{
    changeEveryParameter();
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    // A fixed seed, so every run sees the same 3000 blocks.
    std::mt19937 random (20261213);
    auto byte = [&] { return (char) (random() & 0xff); };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block;

        // One round in three uses up to 63 random bytes instead of a mutated save.
        if (round % 3 == 0)
        {
            block.setSize ((size_t) (random() % 64));
            for (size_t i = 0; i < block.getSize(); ++i)
                block[i] = byte();

            // Rounds divisible by 6 (0, 6, 12 …) begin with the same four bytes that open a real
            // save, so reading gets past the magic check.
            if (block.getSize() >= 4 && round % 2 == 0)
                std::memcpy (block.getData(), "VC2!", 4);
        }
        else
        {
            // The other rounds apply 1 to 8 random edits to a valid save.
            block = valid;
            const auto mutations = 1 + (int) (random() % 8);
            for (int m = 0; m < mutations && ! block.isEmpty(); ++m)
            {
                const auto at = (size_t) random() % block.getSize();
                switch (random() % 4)
                {
                    case 0:  block[at] = byte(); break;
                    // Truncates the block to its first at + 1 bytes.
                    case 1:  block.setSize (at + 1); break;
                    // Inserts 32 bytes: a PARAM whose value lies far outside shape's range, so
                    // clamping must happen.
                    case 2:  block.insert ("<PARAM id=\"shape\" value=\"1e38\"/>", 32, at); break;
                    // Removes up to 15 bytes starting at the chosen position.
                    default: block.removeSection (at, (size_t) (random() % 16)); break;
                }
            }
        }

        const auto before = allValues();
        ScopedAssertionsExpected hostileInput;
        restore (block);
        const auto after = allValues();

        const auto xml = SavedState::read (block.getData(), (int) block.getSize());
        // A block counts as rejected when read yields nothing, or yields a root other than
        // PARAMETERS in any letter case.
        const bool rejected = xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS");

        if (rejected)
        {
            // Only rejected blocks must leave the values untouched; an accepted block may change
            // them.
            EXPECT_EQ (after, before) << "round " << round;
        }

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            // Every round, whether accepted or not, must leave each value finite and within its
            // range.
            EXPECT_TRUE (std::isfinite (after[i]));
            EXPECT_GE (after[i], parameterTable[i].minimum);
            EXPECT_LE (after[i], parameterTable[i].maximum);
        }
    }
}

TEST (SavedStateText, Utf8MustBeStrict)
{
    const std::pair<std::string, bool> cases[] = {
        { "plain", true }, { "caf\xc3\xa9", true }, { "\xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "\xc0\x80", false },                 // overlong zero
        { "\xe0\x80\xaf", false },            // overlong slash
        { "\xed\xa0\x80", false },            // surrogate
        { "\xf4\x90\x80\x80", false },       // past U+10FFFF
        { "\xc3", false }, { "\xff", false }, { std::string ("a\0b", 3), false },
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (SavedState::isValidUtf8 (text.data(), text.size()), valid) << text;
}

TEST (SavedStateDepth, CountsElementNestingAndRefusesUnbalancedMarkup)
{
    // Depth counts nested element pairs, with a self-closing tag counting 0. Markup inside quoted
    // attributes, comments and CDATA is not counted. DOCTYPE, ENTITY, unbalanced or unterminated
    // markup, a processing instruction inside the root, and "<?" inside an attribute all give -1.
    const std::pair<const char*, int> cases[] = {
        { "<a/>", 0 },
        { "<a></a>", 1 },
        { "<a><b/><b></b></a>", 2 },
        { "<?xml version=\"1.0\"?><a x=\"<b>\" y='/>'><b><c/></b></a>", 2 },
        { "<a><!-- <b><b><b> --><![CDATA[<b><b>]]></a>", 1 },
        { "<a><b></b><b><c></c></b></a>", 3 },
        { "<!DOCTYPE a><a/>", -1 },
        { "<a><!ENTITY x \"y\"></a>", -1 },
        { "<a><b></b></a", -1 },
        { "<a><b></a>", -1 },
        { "<a></a></b>", -1 },
        { "<a x=\"1></a>", -1 },
        { "<a><?pi?>text</a>", -1 },
        { "<a x=\"<?\">text</a>", -1 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (SavedState::elementDepth (text, std::strlen (text)), depth) << text;
}

TEST (SavedStateFiles, FuzzSeedsAndFoundInputsRestoreSafely)
{
    // The fuzzer's seeds, and every input it ever found trouble with, kept here for good.
    const juce::File fuzzData (GYREX_TEST_DATA "/fuzz");
    int files = 0;

    for (const auto* folder : { "corpus/state", "regressions/state" })
    {
        // Only *.state files directly in each folder are read; subfolders are not searched.
        for (const auto& entry : juce::RangedDirectoryIterator (fuzzData.getChildFile (folder), false, "*.state", juce::File::findFiles))
        {
            SCOPED_TRACE (entry.getFile().getFileName());
            ++files;

            juce::MemoryBlock data;
            ASSERT_TRUE (entry.getFile().loadFileAsData (data));

            // A fresh processor for each file, so one file's values cannot carry over into the
            // next.
            ZRGyrex3VEvarUvovudAudioProcessor processor;
            {
                ScopedAssertionsExpected hostileInput;
                processor.setStateInformation (data.getData(), (int) data.getSize());
            }

            std::vector<float> values;
            for (const auto& info : parameterTable)
            {
                const auto value = processor.valueTreeState.getRawParameterValue (info.id)->load();
                EXPECT_TRUE (std::isfinite (value) && value >= info.minimum && value <= info.maximum) << info.id << " = " << value;
                values.push_back (value);
            }

            juce::MemoryBlock saved;
            // Whatever a file left behind must survive a save and a reload in a second processor
            // unchanged.
            processor.getStateInformation (saved);
            ZRGyrex3VEvarUvovudAudioProcessor other;
            other.setStateInformation (saved.getData(), (int) saved.getSize());
            for (size_t i = 0; i < parameterTable.size(); ++i)
                EXPECT_EQ (other.valueTreeState.getRawParameterValue (parameterTable[i].id)->load(), values[i]);
        }
    }

    // At least five files must be found; with a wrong path the loops would run zero times and pass
    // without checking anything.
    EXPECT_GE (files, 5);
}
