#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Readers for XML and base64 text that come from outside: a host's project, a stored slot text.
// JUCE's own readers trust their input: MemoryBlock::fromBase64Encoding allocates whatever size
// the text declares before its dot (a negative one throws), and XmlDocument recurses once per
// element level, expands the entities of a document type declaration without any limit and
// loops for ever on some malformed text, so a small blob can exhaust the memory, overflow the
// stack or hang the host. These check the text first.

// Our XML nests at most three element levels: a root, its elements, and one spare level.
constexpr int maxXmlElementDepth = 3;

// True when the text is well-formed UTF-8 and XML of the plain shape that JUCE writes (a prolog with processing
// instructions and comments, then tags, quoted attributes, text, comments, CDATA, the five named
// and the numeric character references) and no element lies more than maxDepth levels deep.
// Anything else, a document type declaration included, is refused. The scan is linear and never
// recurses.
bool isPlainXmlWithinDepth (const juce::String& xmlText, int maxDepth);

// The byte count that a MemoryBlock base64 text (toBase64Encoding's form: decimal size, '.',
// characters) declares, or -1 when the size is not a plain decimal number or the characters after
// the dot are too few to hold that many bytes.
juce::int64 checkedBase64Size (const juce::String& text);

// Decodes a MemoryBlock base64 text exactly as fromBase64Encoding does, but only when
// checkedBase64Size accepts it; otherwise the block is emptied and the result is false.
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& block);

// juce::parseXML for text from outside: null when isPlainXmlWithinDepth refuses the text (with
// maxXmlElementDepth), when JUCE cannot parse it, or when a "base64:" attribute (which
// ValueTree::fromXml decodes) declares a size its text cannot hold.
std::unique_ptr<juce::XmlElement> parsePlainXml (const juce::String& xmlText);

// AudioProcessor::getXmlFromBinary for data from outside, with the checks of parsePlainXml; text
// that is not well-formed UTF-8 gives null as well.
std::unique_ptr<juce::XmlElement> readBinaryXml (const void* data, size_t sizeInBytes);
