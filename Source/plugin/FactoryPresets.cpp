// Reading and checking the text of a factory preset.
#include "plugin/FactoryPresets.h"

#include "dsp/NoteDivisions.h"
#include "plugin/NumberText.h"
#include "plugin/SavedState.h"

#include <cmath>

namespace FactoryPresets
{
namespace
{
    // The name line is keyed by this identifier, and no parameter can claim it, since it is
    // checked before the parameter table is searched.
    const juce::String nameKey { "name" };
    constexpr int longestName = 32;
    // isUsableName accepts a name only if it is 1 to longestName characters, all from this set.
    const juce::String nameCharacters { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -'" };

    // Going by ParameterFormats::step, divisions, switches and milliseconds give 1 and so take
    // whole numbers; every other kind steps in hundredths.
    bool takesWholeNumbers (const ParameterInfo& info)
    {
        return ParameterFormats::step (info.kind) >= 1.0f;
    }

    // The values a parameter takes, written as a preset writes them.
    juce::String takes (const ParameterInfo& info)
    {
        // A division is written by name, so the message lists every name rather than a range of
        // indices.
        if (info.kind == ValueKind::division)
        {
            juce::StringArray names;
            for (const auto* name : noteDivisionNames)
                names.add (name);
            return "a note division: " + names.joinIntoString (", ");
        }

        const auto range = ParameterFormats::rangeText (info.kind, info.minimum, info.maximum);

        if (info.kind == ValueKind::onOff)
            return range;

        // A percent from -100 to 100, for example, gives "-100 to 100 % in hundredths".
        return range + (takesWholeNumbers (info) ? " in whole numbers" : " in hundredths");
    }

    // A plain decimal number and nothing else: a sign, digits with at most
    // one point, an exponent.
    std::optional<double> plainNumber (const juce::String& text)
    {
        // The character check runs first, so white space, "inf" and "nan", which readLeading would
        // accept, never get through. Text like "1.2.3" passes the check, but readLeading stops at
        // the second point, leaving rest non-empty.
        if (! text.containsAnyOf ("0123456789") || ! text.containsOnly ("0123456789+-.eE"))
            return {};

        auto rest = text.getCharPointer();
        const auto number = NumberText::readLeading (text.getCharPointer(), &rest);

        // An exponent too large for a double, as in "1e400", reads as infinite and is refused
        // here.
        if (! rest.isEmpty() || ! std::isfinite (number))
            return {};

        return number;
    }

    // The plain value of a parameter's text, or why the text gives none.
    struct Value
    {
        std::optional<float> plain;
        juce::String problem;
    };

    // The checks run in order and the first one that fails gives the message. For example, "0.125"
    // is in range but gives 12.5 hundredths, which is 0.5 from a whole number, so it is refused.
    // The 1e-6 tolerance lets "0.07" pass even though 0.07 × 100 is not exactly 7 in binary.
    Value readValue (const ParameterInfo& info, const juce::String& text)
    {
        const auto quoted = "'" + text + "'";

        if (info.kind == ValueKind::division)
        {
            const auto index = ParameterFormats::typedDivision (text);
            if (index < 0)
                return { {}, quoted + " is not a note division" };
            return { (float) index, {} };
        }

        const auto number = plainNumber (text);
        if (! number)
            return { {}, quoted + " is not a number" };

        if (*number < info.minimum || *number > info.maximum)
            return { {}, quoted + " is out of range" };

        if (takesWholeNumbers (info) && *number != std::floor (*number))
            return { {}, quoted + " is not a whole number" };

        const auto hundredths = *number * 100.0;
        if (std::abs (hundredths - std::round (hundredths)) > 1.0e-6)
            return { {}, quoted + " has more than two decimals" };

        return { (float) *number, {} };
    }

    bool isUsableName (const juce::String& name)
    {
        return name.isNotEmpty() && name.length() <= longestName && name.containsOnly (nameCharacters);
    }

    std::string_view withoutLineEnd (std::string_view line)
    {
        return ! line.empty() && line.back() == '\r' ? line.substr (0, line.size() - 1) : line;
    }
}

std::optional<Preset> Reading::preset() const
{
    // Any single error, even one in an unrelated line, means the reading gives no preset.
    if (! errors.isEmpty() || name.isEmpty())
        return {};

    Preset preset { name, {} };

    for (size_t i = 0; i < values.size(); ++i)
    {
        if (! values[i])
            return {};
        preset.values[i] = *values[i];
    }

    return preset;
}

Reading parse (std::string_view text, const juce::String& source)
{
    Reading reading;
    // Line numbers start at 1, so 0 marks a parameter not yet given.
    std::array<int, numParameters> lineOfValue {};
    int lineOfName = 0, lineNumber = 0;

    while (! text.empty())
    {
        const auto end = text.find ('\n');
        const auto bytes = withoutLineEnd (text.substr (0, end));
        // A last line with no newline uses up the rest of the text.
        text.remove_prefix (end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        const auto where = source + ":" + juce::String (lineNumber) + ": ";

        // A line that is not UTF-8 is not read further, so it gives exactly one message.
        if (! bytes.empty() && ! SavedState::isValidUtf8 (bytes.data(), bytes.size()))
        {
            reading.errors.add (where + "not UTF-8 text");
            continue;
        }

        // Everything from the first "#" is dropped before trimming, so a "#" inside a value ends
        // that value.
        const auto line = juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! line.containsChar ('=') || id.isEmpty())
        {
            reading.errors.add (where + "expected 'id = value', not '" + line + "'");
            continue;
        }

        if (id == nameKey)
        {
            if (lineOfName != 0)
                reading.errors.add (where + "name given again (first on line " + juce::String (lineOfName) + ")");
            else if (! isUsableName (valueText))
                reading.errors.add (where + "name '" + valueText + "' must be 1 to " + juce::String (longestName)
                                    + " letters, digits, spaces, hyphens or apostrophes");
            else
                reading.name = valueText;

            // The line is recorded even when the name is refused. A later name line then counts as
            // a repeat, and no "no name" message is added at the end.
            lineOfName = lineNumber;
            continue;
        }

        const auto* info = findParameter (id);
        if (info == nullptr)
        {
            reading.errors.add (where + "unknown parameter '" + id + "'");
            continue;
        }

        // The entry's position in parameterTable is also its slot in values and lineOfValue.
        const auto index = (size_t) (info - parameterTable.data());

        if (lineOfValue[index] != 0)
        {
            reading.errors.add (where + id + " given again (first on line " + juce::String (lineOfValue[index]) + ")");
            continue;
        }

        // The line is recorded before the value is checked. A bad value therefore counts as given:
        // a second line for it is a repeat, and no "no value" message follows.
        lineOfValue[index] = lineNumber;
        const auto value = readValue (*info, valueText);

        if (value.plain)
            reading.values[index] = value.plain;
        else
            reading.errors.add (where + id + ": " + value.problem + "; " + id + " takes " + takes (*info));
    }

    // Messages about something left out carry only the source, since no line can be named.
    if (lineOfName == 0)
        reading.errors.add (source + ": no name (name = ...)");

    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (lineOfValue[i] == 0)
            reading.errors.add (source + ": no value for " + parameterTable[i].id + ", which takes " + takes (parameterTable[i]));

    return reading;
}

juce::String fileNameFor (const juce::String& presetName)
{
    juce::String stem;

    // Separators become hyphens only after some letter or digit and never twice in a row.
    // "Eighth-Note Spin" gives "eighth", "-", "note", "-", "spin". An apostrophe is dropped, so
    // "Don't" gives "dont".
    for (const auto character : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (character))
            stem << juce::String::charToString (character);
        else if ((character == ' ' || character == '-') && stem.isNotEmpty() && ! stem.endsWithChar ('-'))
            stem << "-";
    }

    // A trailing hyphen is trimmed, so "Halo -" gives "halo.preset".
    return stem.trimCharactersAtEnd ("-") + ".preset";
}
}
