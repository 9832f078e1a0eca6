#include "core/ComposedText.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Unicode's composed form in every script, as names typed on one system and file names written
// on another are compared and saved.
TEST (ComposedText, EveryScriptComposesAsUnicodeDefinesIt)
{
    struct Case { const char* what; const char* text; const char* composed; };
    const Case cases[] = {
        { "plain text stays", "My Preset 2", "My Preset 2" },
        { "composed stays", "Caf\xc3\xa9", "Caf\xc3\xa9" },
        { "Latin accent", "Cafe\xcc\x81", "Caf\xc3\xa9" },
        { "two marks in canonical order", "a\xcc\xa3\xcc\x82", "\xe1\xba\xad" },
        { "two marks out of canonical order", "a\xcc\x82\xcc\xa3", "\xe1\xba\xad" },
        { "a mark of the same class blocks the acute", "a\xcc\x85\xcc\x81", "a\xcc\x85\xcc\x81" },
        { "Greek with tonos", "\xce\xb1\xcc\x81\xce\xbb\xcf\x86\xce\xb1", "\xce\xac\xce\xbb\xcf\x86\xce\xb1" },
        { "Greek with dialytika and tonos", "\xce\xb9\xcc\x88\xcc\x81", "\xce\x90" },
        { "Hangul jamo", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", "\xed\x95\x9c" },
        { "Cyrillic short i", "\xd0\xb8\xcc\x86", "\xd0\xb9" },
        { "kana with voicing mark", "\xe3\x81\x8b\xe3\x82\x99", "\xe3\x81\x8c" },
        { "a singleton becomes its canonical letter", "\xe2\x84\xab", "\xc3\x85" },
        { "an excluded composition stays apart", "\xe0\xa4\x95\xe0\xa4\xbc", "\xe0\xa4\x95\xe0\xa4\xbc" },
        { "emoji stay", "\xf0\x9f\x8e\xb8 Lead", "\xf0\x9f\x8e\xb8 Lead" },
        // A name carrying file-name bytes names those bytes: left exactly as it is.
        { "carried bytes keep their marks", "Cafe\xcc\x81\xee\xbe\x80", "Cafe\xcc\x81\xee\xbe\x80" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (composedText (utf8 (c.text)), utf8 (c.composed)) << c.what;
}
} // namespace
