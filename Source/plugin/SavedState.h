// Reading a saved state from outside without risk, and readying its parameter values for the parameter tree.
#pragma once

#include "plugin/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

// Reads the saved-state envelope that AudioProcessor::copyXmlToBinary writes:
// magic number, length, one line of UTF-8 XML, a zero byte. The data comes
// from outside (project files, presets), so reading it can neither hang,
// crash nor reach outside the given bytes.
namespace SavedState
{
    constexpr juce::uint32 magicNumber = 0x21324356;

    // A saved state is two levels deep; deeper documents are refused before
    // the recursive parser sees them.
    constexpr int maximumElementDepth = 64;

    // The document's root element, or nullptr when the block is unusable: too
    // short, wrong magic, a length of 0 or less, text that is not valid UTF-8 or
    // not well-formed XML (unbalanced tags and repeated attributes included), a
    // markup declaration, or nesting deeper than
    // maximumElementDepth. A length beyond the block reads only what is there.
    // Elements and attributes whose names are not valid XML names are dropped
    // (a root element with such a name makes the block unusable); other
    // unknown ones stay, for states saved by later versions.
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // Strict UTF-8: no overlong forms, surrogates, code points past U+10FFFF,
    // cut-off sequences or zero bytes, none of which the framework's strings
    // are safe with.
    bool isValidUtf8 (const char* text, size_t length);

    // The greatest element nesting of the text, counted without parsing it, or
    // -1 when the markup is unbalanced or unterminated, holds a markup
    // declaration ("<!" other than a comment or a CDATA section) whose entities
    // the parser would expand, or a "<?" anywhere after the root element's start.
    int elementDepth (const char* text, size_t length);

    // Readies a restored document for the parameter tree, which would otherwise
    // reset every parameter the document lacks and read raw text: each "value"
    // of a PARAM child that names a parameter is read, brought into that
    // parameter's range and written back as a plain number (a value that is
    // not a number is dropped, so the parameter takes its default), and a PARAM
    // child holding the current value is appended for every parameter the
    // document does not list. Children with other ids are left as they are.
    void prepareParameterChildren (juce::XmlElement& root, const std::array<float, numParameters>& currentValues);
}
