/*
 * Tests the guards that stand between stored plug-in state and JUCE's XML and base64 readers.
 * decodeBase64Block and checkedBase64Size are checked against JUCE's own encoder and decoder, and
 * against size prefixes the text cannot hold. isPlainXmlWithinDepth must pass everything
 * juce::XmlElement writes and refuse deep nesting and constructs JUCE's parser reads differently
 * from a plain scan. readBinaryXml is checked on JUCE's binary framing and on content that would
 * crash or exhaust the parser. Random inputs come from fixed seeds, so each run sees the same
 * data.
 */
#include "core/SafeXml.h"
#include "support/SlotState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Fills each byte from the low eight bits of one draw; the seeded generator makes blocks repeat
// from run to run.
juce::MemoryBlock randomBlock (std::mt19937& random, size_t size)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (random() & 0xff);
    return block;
}

// Streams times copies into one buffer; 300000 copies of a tag build the deep-nesting inputs, and
// times of 0 gives an empty string.
juce::String repeated (const juce::String& text, int times)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < times; ++i)
        out << text;
    return out.toString();
}

// Bytes as they are, not read as 8-bit characters the way String (const char*) reads them.
juce::String utf8 (const char* bytes)
{
    return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
}

TEST (Base64Decoding, DecodesWhatJuceEncodesAndAsJuceDecodes)
{
    std::mt19937 random (11);
    // Sizes 0 to 5 cover every remainder modulo 3 twice, and 63 to 65 cover each remainder again
    // around 64.
    for (size_t size : { 0, 1, 2, 3, 4, 5, 63, 64, 65, 1000 })
    {
        const auto block = randomBlock (random, size);
        const auto text = block.toBase64Encoding();

        juce::MemoryBlock decoded;
        ASSERT_TRUE (decodeBase64Block (text, decoded)) << text;
        EXPECT_TRUE (vyxtest::sameBytes (decoded, block)) << size;

        // Characters JUCE skips or reads as 0 are handled the same way.
        auto noisy = text.replace ("A", "A \n").replace ("B", "-");
        juce::MemoryBlock byJuce, byUs;
        byJuce.fromBase64Encoding (noisy);
        ASSERT_TRUE (decodeBase64Block (noisy, byUs)) << noisy;
        EXPECT_TRUE (vyxtest::sameBytes (byUs, byJuce)) << noisy;
    }
}

TEST (Base64Decoding, RefusesSizesTheTextCannotHold)
{
    // "-1.AAAA" makes JUCE's own decoder throw std::bad_alloc; the huge ones make it allocate
    // gigabytes; the rest would decode into zero padding or read a size from no number at all.
    for (const char* text : { "-1.AAAA", "4294967295.AAAA", "99999999999999999999999.A", "2147483648.", "4.AAAAA",
                              "abc.AAAA", ".AAAA", "+3.AAAA", " 3.AAAA", "3 .AAAA", "AAAA", "", "1e3.AAAA" })
    {
        // The block starts with one byte so the isEmpty check proves a refused decode also clears
        // the output.
        juce::MemoryBlock block ("x", 1);
        EXPECT_FALSE (decodeBase64Block (text, block)) << text;
        EXPECT_TRUE (block.isEmpty()) << text;
        EXPECT_EQ (checkedBase64Size (text), -1) << text;
    }

    // The text is a size, a dot, then the characters: four characters carry 24 bits, exactly 3
    // bytes, while "4.AAAAA" above asks for 4 bytes from five characters carrying 30 bits.
    EXPECT_EQ (checkedBase64Size ("3.AAAA"), 3);
    EXPECT_EQ (checkedBase64Size ("0."), 0);
}

TEST (XmlShapeScan, AcceptsWhatJuceWrites)
{
    std::mt19937 random (5);
    std::uniform_int_distribution<int> anyChar (1, 0x10ffff);

    for (int round = 0; round < 200; ++round)
    {
        juce::XmlElement root ("VYXStateV3_RESET");
        root.setAttribute ("isStateA", 1);
        auto* slot = root.createNewChildElement ("STATE_A");
        slot->addTextElement (randomBlock (random, 40).toBase64Encoding());
        auto* ui = root.createNewChildElement ("UI");

        juce::String name;
        for (int i = 0; i < 12; ++i)
        {
            // Even rounds draw any code point and turn surrogate halves, which are not characters,
            // into '<'; odd rounds take the twelve XML-special characters in the string below, one
            // per position.
            auto c = (juce::juce_wchar) anyChar (random);
            if (c >= 0xd800 && c <= 0xdfff)
                c = '<';
            name += juce::String::charToString (round % 2 == 0 ? c : (juce::juce_wchar) " <>&\"'/=;\n\t\r"[i]);
        }
        ui->setAttribute ("presetAPath", name);
        auto* nested = ui->createNewChildElement ("PARAM");
        nested->setAttribute ("id", "tonePost");
        nested->addTextElement (name.removeCharacters ("\r")); // the parser reads a bare CR in text as LF

        // Every layout the writer produces must pass the scan, and JUCE must still parse it.
        for (const auto& text : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine()) })
        {
            ASSERT_TRUE (isPlainXmlWithinDepth (text, maxXmlElementDepth)) << text;
            ASSERT_NE (juce::parseXML (text), nullptr);
        }

        juce::MemoryBlock blob;
        // The binary wrapper must round-trip; isEquivalentTo with false also demands the
        // attributes in the same order.
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        auto read = readBinaryXml (blob.getData(), blob.getSize());
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (read->isEquivalentTo (&root, false));
    }
}

TEST (XmlShapeScan, RefusesDeepNestingAndWhatTheParserReadsDifferently)
{
    struct Case { const char* why; juce::String text; };
    // With maxXmlElementDepth the scan refuses a fourth nested element, open or self-closing, and
    // accepts three.
    const Case refused[] = {
        { "four levels", "<a><b><c><d/></c></b></a>" },
        { "four levels, open", "<a><b><c><d></d></c></b></a>" },
        { "deep nesting", repeated ("<a>", 300000) },
        { "self-closing counts too", "<a><b><c><d x=\"1\"/></c></b></a>" },
        // JUCE expands this entity by calling itself until the stack overflows.
        { "document type", "<!DOCTYPE r [<!ENTITY a \"&xa;\">]><r x=\"&a;\"/>" },
        // JUCE reads a named reference up to the next ';' anywhere, across the closing tags.
        { "unknown entity", "<a>&x</a>;<a>&x</a>;<a>&x</a>;<a>&x</a>;<a></a>" },
        { "reference swallowing a quote", "<a x=\"&#1\" y=\"><b><c><d></d></c></b>\"/>" },
        { "junk in a tag", "<a \"x><b><c><d/></c></b></a>" },
        { "comment in a tag", "<a <!-- /> --> ><b/></a>" },
        { "unquoted attribute", "<a x=1><b/></a>" },
        { "text before the root", "x<a/>" },
        { "closing tag first", "</a><a/>" },
        { "reference out of range", "<a>&#1114112;</a>" },
        { "reference to nul", "<a>&#0;</a>" },
        { "non-ASCII name", utf8 ("<a\xc3\xa9/>") },
        // JUCE decodes an overlong '<' as '<', so these would be elements the scan never saw.
        { "overlong tags", "<a>" + repeated (utf8 ("\xc0\xbc" "a\xc0\xbe"), 300000) },
        { "lead byte before the end", utf8 ("<a>\xce") },
        { "surrogate", utf8 ("<a>\xed\xa0\x80</a>") },
        // JUCE's parser steps back over it and reads it again, for ever.
        { "processing instruction inside an element", "<a><b><?x?>text</b></a>" },
    };
    for (const auto& c : refused)
        EXPECT_FALSE (isPlainXmlWithinDepth (c.text, maxXmlElementDepth)) << c.why;

    // The last case shows the scan stops once the root closes: later tags do not count toward
    // depth.
    const Case accepted[] = {
        { "three levels", "<a><b><c/></b></a>" },
        { "UTF-8 text and values", utf8 ("<a x=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\">\xc3\xa9</a>") },
        { "declaration, comments, CDATA", "<?xml version=\"1.0\"?>\n<!-- c --><a><![CDATA[<x><y><z><w>]]><b x='&lt;&#233;&#xE9;'/></a>" },
        { "whatever follows the root", "<a/><b><c><d><e>" },
    };
    for (const auto& c : accepted)
        EXPECT_TRUE (isPlainXmlWithinDepth (c.text, maxXmlElementDepth)) << c.why;
}

TEST (BinaryXmlReading, RefusesWhatWouldCrashOrExhaustJuce)
{
    struct Case { const char* why; juce::String text; };
    const Case refused[] = {
        { "deep nesting", repeated ("<a>", 300000) + repeated ("</a>", 300000) },
        { "recursive entity", "<!DOCTYPE r [<!ENTITY a \"&xa;\">]><r x=\"&a;\"/>" },
        { "binary attribute of negative size", "<VYXParamsV3_RESET base64:x=\"-1.AAAA\"/>" },
        { "binary attribute of huge size", "<a><b base64:x=\"900000000.AAAA\"/></a>" },
    };
    for (const auto& c : refused)
    {
        const auto blob = vyxtest::binaryOfRawText (c.text);
        EXPECT_EQ (readBinaryXml (blob.getData(), blob.getSize()), nullptr) << c.why;
    }

    const auto good = vyxtest::binaryOfRawText ("<a base64:x=\"3.AAAA\"><b/></a>");
    auto xml = readBinaryXml (good.getData(), good.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "a");

    // The framing of JUCE's binary XML: magic, a length that may exceed the data, at least 9 bytes.
    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_EQ (readBinaryXml (wrongMagic.getData(), wrongMagic.getSize()), nullptr);
    EXPECT_EQ (readBinaryXml (good.getData(), 8), nullptr);
    EXPECT_EQ (readBinaryXml (nullptr, 100), nullptr);
    // Writes length little-endian into bytes 4 to 7, the frame's length field.
    auto withLength = [&good] (juce::uint32 length) {
        auto blob = good;
        for (int i = 0; i < 4; ++i)
            blob[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
        return blob;
    };
    // 0x7fffffff, far beyond the data, is still read; 0x80000000 is negative as a signed 32-bit
    // value and is refused.
    const auto longLength = withLength (0x7fffffff), negativeLength = withLength (0x80000000);
    EXPECT_NE (readBinaryXml (longLength.getData(), longLength.getSize()), nullptr);
    EXPECT_EQ (readBinaryXml (negativeLength.getData(), negativeLength.getSize()), nullptr);
}
} // namespace
