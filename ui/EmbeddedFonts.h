#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface's four typefaces, compiled into the module so that every text looks the same
// whatever fonts the machine has: Montserrat Medium, Bold and Light, and Jost Black.
//
// Each typeface is parsed once per process on first use and shared by every editor and dialog of
// every plug-in instance; it is never released (see EmbeddedFonts.cpp). An accessor returns an
// empty pointer for the rest of the process if its typeface could not be created.
//
// Text only reaches these typefaces through the default look-and-feel: JUCE resolves a font that
// carries no typeface of its own by asking LookAndFeel::getDefaultLookAndFeel(), never a
// component's look-and-feel, and remembers the answer per (name, style) until
// juce::Typeface::clearTypefaceCache(). Whoever installs a default look-and-feel whose
// getTypefaceForFont returns chooseEmbeddedTypeface must clear that cache when installing and
// removing it, or fonts resolved earlier keep their system typeface. JUCE also keeps the layout of
// every text it has drawn, per (text, font name, area), beyond that cache: install the default
// before the module draws any text.

juce::Typeface::Ptr getMontserratMediumTypeface();
juce::Typeface::Ptr getMontserratBoldTypeface();
juce::Typeface::Ptr getMontserratLightTypeface();
juce::Typeface::Ptr getJostBlackTypeface();

const juce::String& montserratFamilyName();      // "Montserrat"
const juce::String& montserratLightFamilyName(); // "Montserrat Light"
const juce::String& jostFamilyName();            // "Jost"

// Creates all four typefaces (Medium, Light, Bold, Jost Black) if they do not exist yet.
void preloadEmbeddedTypefaces();

// The embedded typeface that stands in for any requested font: a Montserrat name containing
// "light" gives Light, another bold Montserrat gives Bold, any name containing "jost" gives Jost
// Black, and everything else (system families, JUCE's placeholders, an empty name) gives Medium.
juce::Typeface::Ptr chooseEmbeddedTypeface (const juce::Font& font);

// Font factories: the height is in pixels. Each font carries its embedded typeface directly, so
// it draws in that face even before any look-and-feel exists. A font whose style is changed
// afterwards (setBold, withStyle) drops the typeface and is resolved again by name, without
// fallback.
//
// The fonts with fallback draw the characters their face lacks in a system face (see
// SystemFallbackTypeface): they are for text the user writes, preset names above all. The
// interface's own texts draw the same in either. makeJostFont and the "NoFallback" fonts draw
// only the face's own characters.
juce::Font makeMontserratBoldFont (float height);
juce::Font makeMontserratLightFont (float height);
juce::Font makeMontserratMediumFont (float height);
juce::Font makeJostFont (float height);
juce::Font makeMontserratBoldFontNoFallback (float height);
juce::Font makeMontserratMediumFontNoFallback (float height);
