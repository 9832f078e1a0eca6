#pragma once

#include <juce_core/juce_core.h>

// Characters that may stand for single bytes of file names (see core/PresetFile.h), each
// U+EF00 + the byte: U+EF80..U+EFFF for the bytes that are not UTF-8, and U+EF09..U+EF0D and
// U+EF20 for the white space at either end of a name, which trimming would drop. No other
// character ever carries a byte, so no name can stand for NUL, '/' or '.', and the rest of
// U+EF00..U+EF7F is text, as it always was. The blank carriers stand for bytes only at a name's
// ends; a name holding one of these characters is not taken for text.
constexpr bool carriesBlankByte (juce::juce_wchar c) noexcept { return c == 0xEF20 || (c >= 0xEF09 && c <= 0xEF0D); }
constexpr bool carriesFileNameByte (juce::juce_wchar c) noexcept { return (c >= 0xEF80 && c <= 0xEFFF) || carriesBlankByte (c); }

// Text in Unicode's composed form (NFC), in every script: a name typed on one system and a file
// name written decomposed on another (macOS) are the same name when their composed forms are
// equal, and new preset files are named in that form. A name that carries file-name bytes is
// returned as it is, since composing it would name other bytes; so is text that is not valid
// Unicode.
juce::String composedText (const juce::String& text);
