#pragma once

#include <juce_graphics/juce_graphics.h>

// The platform's part of drawing characters that the interface's own faces lack: which installed
// faces may have a character, and typefaces made from them. Linux asks fontconfig, the system's
// own font matching; Windows tries the families it ships for the scripts it draws.
//
// Nothing here keeps state: SystemFallbackTypeface keeps the faces it has made.
namespace SystemFallbackFonts
{
// Installed faces that may draw the character in a weight near the one asked for (OpenType
// weights: 300 light, 500 medium, 700 bold), best first. Each is named by a text that
// createTypeface takes back.
juce::StringArray facesFor (juce::juce_wchar character, int weight);

// A typeface for one of the faces facesFor names, or null when it cannot be opened.
juce::Typeface::Ptr createTypeface (const juce::String& face);

// True when a typeface made by createTypeface has a glyph of its own for the character.
bool hasCharacter (juce::Typeface& typeface, juce::juce_wchar character);
} // namespace SystemFallbackFonts
