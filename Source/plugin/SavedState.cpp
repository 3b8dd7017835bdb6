// Reading a saved state from outside without risk, and readying its parameter values for the parameter tree.
#include "plugin/SavedState.h"

#include "plugin/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace SavedState
{
namespace
{
    bool startsWith (const char* text, const char* end, const char* prefix)
    {
        const auto prefixLength = std::strlen (prefix);
        return (size_t) (end - text) >= prefixLength && std::memcmp (text, prefix, prefixLength) == 0;
    }

    // Attribute names must be unique within an element. The parser keeps a
    // repeated one, and the parameter tree would then read one copy and write
    // back the other.
    bool hasRepeatedAttribute (const juce::XmlElement& element)
    {
        for (int i = 1; i < element.getNumAttributes(); ++i)
            for (int j = 0; j < i; ++j)
                if (element.getAttributeName (i) == element.getAttributeName (j))
                    return true;

        for (auto* child : element.getChildIterator())
            if (hasRepeatedAttribute (*child))
                return true;

        return false;
    }

    // The parser reads names that the framework refuses to write back (one
    // starting with a digit, for example); kept, they would spoil every later
    // save. Text elements have no name and stay.
    void dropInvalidNames (juce::XmlElement& element)
    {
        for (int i = element.getNumAttributes(); --i >= 0;)
            if (! juce::XmlElement::isValidXmlName (element.getAttributeName (i)))
                element.removeAttribute (element.getAttributeName (i));

        std::vector<juce::XmlElement*> invalid;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
                continue;

            if (juce::XmlElement::isValidXmlName (child->getTagName()))
                dropInvalidNames (*child);
            else
                invalid.push_back (child);
        }

        for (auto* child : invalid)
            element.removeChildElement (child, true);
    }

    // Position just past the first occurrence of terminator, or end.
    const char* skipPast (const char* text, const char* end, const char* terminator)
    {
        for (; text < end; ++text)
            if (startsWith (text, end, terminator))
                return text + std::strlen (terminator);

        return end;
    }
}

bool isValidUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The length of the sequence and the smallest code point it may carry,
        // so that overlong forms are refused.
        size_t extra;
        juce::uint32 codePoint, smallest;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        if (length - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

int elementDepth (const char* text, size_t length)
{
    constexpr int refused = -1;
    const char* const end = text + length;
    int depth = 0, deepest = 0;
    bool rootSeen = false;

    for (auto* c = text; c < end;)
    {
        if (*c != '<')
        {
            ++c;
            continue;
        }

        if (startsWith (c, end, "<!--"))        { c = skipPast (c + 4, end, "-->"); continue; }
        if (startsWith (c, end, "<![CDATA["))   { c = skipPast (c + 9, end, "]]>"); continue; }
        if (startsWith (c, end, "<!"))          return refused;
        if (startsWith (c, end, "<?"))          { c = skipPast (c + 2, end, "?>"); continue; }

        // The parser loops for ever on a processing instruction followed by
        // text inside an element, and reads malformed tags its own way, so from
        // the root element on no "<?" is accepted anywhere.
        if (! rootSeen)
        {
            rootSeen = true;
            const char processingInstruction[] = "<?";
            if (std::search (c, end, processingInstruction, processingInstruction + 2) != end)
                return refused;
        }

        // A start, end or empty-element tag: find its end, stepping over quoted attribute values.
        char quote = 0;
        auto* tagEnd = c + 1;

        for (; tagEnd < end; ++tagEnd)
        {
            if (quote != 0)                                 { if (*tagEnd == quote) quote = 0; }
            else if (*tagEnd == '"' || *tagEnd == '\'')    quote = *tagEnd;
            else if (*tagEnd == '>')                        break;
        }

        if (tagEnd >= end)
            return refused;

        if (c[1] == '/')
        {
            if (--depth < 0)
                return refused;
        }
        else if (tagEnd[-1] != '/')
        {
            deepest = juce::jmax (deepest, ++depth);
        }

        c = tagEnd + 1;
    }

    return depth == 0 ? deepest : refused;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return {};

    // The text ends at the declared length, the end of the block or the first zero byte.
    const auto* text = bytes + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : available;

    if (textLength == 0 || ! isValidUtf8 (text, textLength))
        return {};

    const auto depth = elementDepth (text, textLength);

    if (depth < 0 || depth > maximumElementDepth)
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));

    if (xml == nullptr || hasRepeatedAttribute (*xml) || ! juce::XmlElement::isValidXmlName (xml->getTagName()))
        return {};

    dropInvalidNames (*xml);
    return xml;
}

void prepareParameterChildren (juce::XmlElement& root, const std::array<float, numParameters>& currentValues)
{
    static const juce::Identifier idAttribute ("id"), valueAttribute ("value");
    std::array<bool, numParameters> listed {};

    for (auto* child : root.getChildIterator())
    {
        const auto id = child->getStringAttribute (idAttribute);
        const auto info = std::find_if (parameterTable.begin(), parameterTable.end(),
                                        [&id] (const ParameterInfo& p) { return p.id == id; });

        if (info == parameterTable.end())
            continue;

        listed[(size_t) std::distance (parameterTable.begin(), info)] = true;

        if (! child->hasAttribute (valueAttribute.toString()))
            continue;

        // Written back as a plain number, so that the tree reads exactly the value read here.
        const auto value = (float) NumberText::readLeading (child->getStringAttribute (valueAttribute));

        if (std::isnan (value))
            child->removeAttribute (valueAttribute);
        else
            child->setAttribute (valueAttribute, (double) juce::jlimit (info->minimum, info->maximum, value));
    }

    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        if (listed[i])
            continue;

        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute (idAttribute, parameterTable[i].id);
        child->setAttribute (valueAttribute, (double) currentValues[i]);
    }
}
}
