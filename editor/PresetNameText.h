#pragma once

#include "core/ComposedText.h"

#include <juce_core/juce_core.h>

#include <string>

// Preset names as the list carries them and as the window draws them.
//
// A preset name is its file's path below the searched folder. File names on Linux are bytes,
// and presets unpacked from archives made elsewhere may hold bytes that are not UTF-8 (Latin-1
// names from Windows: "Caf\xe9.mor"). Such a byte is carried in the name as one private-use
// character, U+EF80 + (byte - 0x80), so the name maps back to the file's exact bytes. A UTF-8
// name that holds one of those private-use characters itself has their bytes carried the same
// way, so the mapping stays one to one; every other valid UTF-8 name is its own text.

// The preset name of a path of bytes ("/" separators).
juce::String presetNameFromBytes (const std::string& bytes);

// The exact bytes a preset name stands for.
std::string presetNameToBytes (const juce::String& name);

// True when the name stands for bytes that are not UTF-8 (or are the escape characters).
bool holdsEscapedBytes (const juce::String& name);

// What the window shows for a preset name or a part of one: the composed text, and for a name
// that is not UTF-8 its bytes read as Latin-1 (bytes without a Latin-1 letter as "?"), marked
// with a trailing " (Latin-1)" so that it is never taken for the file's true name.
juce::String presetDisplayText (const juce::String& name);
