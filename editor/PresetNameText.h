#pragma once

#include "core/ComposedText.h"
#include "core/PresetFile.h"

#include <juce_core/juce_core.h>

#include <string>

// Preset names as the window draws them. How a name maps to its file's bytes is core's
// (core/PresetFile.h), and so is composing text (core/ComposedText.h).

// What the window shows for a preset name or a part of one: the composed text of a name whose
// bytes are UTF-8 (one holding a carrier character as text, or blanks at its ends, included), and
// for a name that is not UTF-8 its bytes read as Latin-1 (bytes without a Latin-1 letter as
// "?"), marked with a trailing " (Latin-1)" so that it is never taken for the file's true name.
juce::String presetDisplayText (const juce::String& name);
