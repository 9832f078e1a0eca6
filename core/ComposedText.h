#pragma once

#include <juce_core/juce_core.h>

// U+EF00..U+EFFF stand for single bytes of file names (see core/PresetFile.h): the bytes that
// are not UTF-8, and the white space at either end of a name, which trimming would drop. A name
// holding one is bytes, not text.
constexpr bool carriesFileNameByte (juce::juce_wchar c) noexcept { return c >= 0xEF00 && c <= 0xEFFF; }

// Text in Unicode's composed form (NFC), in every script: a name typed on one system and a file
// name written decomposed on another (macOS) are the same name when their composed forms are
// equal, and new preset files are named in that form. A name that carries file-name bytes is
// returned as it is, since composing it would name other bytes; so is text that is not valid
// Unicode.
juce::String composedText (const juce::String& text);
