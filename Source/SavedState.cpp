/*
 * Checks a saved block before parsing it. The block starts with an 8-byte header holding a
 * little-endian magic number and a text length, followed by UTF-8 XML text. A light scan measures
 * how deeply the elements nest and caps that depth before juce::parseXML sees the text. Any failed
 * check returns null.
 */
#include "SavedState.h"

#include <cstring>

namespace SavedState
{
namespace
{
    // The remaining length is checked first, so memcmp never reads past end.
    bool startsWith (const char* text, const char* end, const char* prefix)
    {
        const auto prefixLength = std::strlen (prefix);
        return (size_t) (end - text) >= prefixLength && std::memcmp (text, prefix, prefixLength) == 0;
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

// Returns the deepest nesting of opening tags. Comments, CDATA and "<?" forms are skipped,
// self-closing tags are not counted, and any other "<!" form gives -1. For example,
// "<a><b/><c></c></a>" gives 2.
int elementDepth (const char* text, size_t length)
{
    const char* const end = text + length;
    int depth = 0, deepest = 0;

    for (auto* c = text; c < end;)
    {
        if (*c != '<')
        {
            ++c;
            continue;
        }

        if (startsWith (c, end, "<!--"))           { c = skipPast (c + 4, end, "-->"); continue; }
        if (startsWith (c, end, "<![CDATA["))      { c = skipPast (c + 9, end, "]]>"); continue; }
        if (startsWith (c, end, "<!"))             return -1;
        if (startsWith (c, end, "<?"))             { c = skipPast (c + 2, end, "?>"); continue; }
        // An unmatched closing tag cannot push depth below zero.
        if (startsWith (c, end, "</"))             { depth = juce::jmax (0, depth - 1); c = skipPast (c + 2, end, ">"); continue; }

        // An opening tag: find its end, stepping over quoted attribute values.
        char quote = 0;
        auto* tagEnd = c + 1;

        for (; tagEnd < end; ++tagEnd)
        {
            if (quote != 0)                          { if (*tagEnd == quote) quote = 0; }
            else if (*tagEnd == '"' || *tagEnd == '\'') quote = *tagEnd;
            else if (*tagEnd == '>')                 break;
        }

        // A tag cut off by the end of the text still counts as an opening.
        if (tagEnd >= end || tagEnd[-1] != '/')
            deepest = juce::jmax (deepest, ++depth);

        c = tagEnd + 1;
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    // A block of 8 bytes or fewer has no text after the header.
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
    // Taking the smaller of the bytes present and the declared length keeps the scan inside the
    // block whatever the header claims.
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : available;

    if (textLength == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) textLength))
        return {};

    const auto depth = elementDepth (text, textLength);

    if (depth < 0 || depth > maximumElementDepth)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));
}
}
