#pragma once

#include "core/PlatformFiles.h"

#include <juce_core/juce_core.h>

#include <string>

// Which file a preset is, both ways: the name the list shows and stores for a file, and the
// exact file behind a listed name.
//
// A preset is a ".mor" file below a searched folder (the presets root or a folder of an earlier
// version). File names on Linux are bytes, and presets unpacked from archives made elsewhere
// may hold bytes that are not UTF-8 (Latin-1 names from Windows: "Caf\xe9.mor"), which a
// juce::File cannot name. So a preset file is kept as its folder and its relative path in the
// file system's own bytes, and every read, write and removal goes to exactly those bytes.
class PresetFile
{
public:
    PresetFile() = default;

    // relativeBytes: the path below folder with "/" separators and the file's extension, as
    // the file system holds it (UTF-8 on Windows). Empty when it could step out of folder.
    PresetFile (const juce::File& folder, const std::string& relativeBytes);

    // True when a relative path (bytes, "/" separators) can be one below its folder: no NUL,
    // no empty, "." or ".." part and no leading "/"; on Windows also only UTF-8 and no part that
    // the system reads as something else (a drive, a stream, a device).
    static bool staysInside (const std::string& relativeBytes);

    // A file that JUCE can name, taken as its folder and its name.
    static PresetFile of (const juce::File& file);

    bool isEmpty() const noexcept { return relative.empty(); }

    const juce::File& folder() const noexcept { return base; }
    const std::string& relativeBytes() const noexcept { return relative; }
    std::string pathBytes() const;

    // The relative path without ".mor" as the list shows and a slot stores it ("User/Live/Lead").
    juce::String presetName() const;

    // The same path as a juce::File: exact only when the name is text (see holdsEscapedBytes).
    juce::File file() const;

    // A regular file, links followed. Whether it is a preset is isLoadable's to say.
    bool isRegularFile() const;
    // The folder entry itself, a link whose target is gone included: what can be deleted.
    bool entryExists() const;

    // No preset comes near this size; a larger file is no preset, whatever it holds.
    static constexpr juce::int64 maxBytes = 256 * 1024;

    // What the loader reads at all: a regular file, links followed, of at most maxBytes (never a
    // pipe, a device or a giant). The preset list offers a file only when this holds, so every
    // listed row is one the loader takes up; whether its content is a preset, only a load tells.
    bool isLoadable() const;

    // Something that is no preset stands here, links followed: a folder, a pipe, a device, a file
    // far too large. Such an entry is never loaded, replaced or removed as a preset; a link
    // whose target is gone leads to nothing and is none.
    bool holdsOtherThanPreset() const;

    // The whole file, when it is loadable.
    bool read (juce::MemoryBlock& data) const;

    // Removes the entry itself: a link goes, never the file it leads to; a folder never goes.
    PlatformFiles::Removal removeEntry() const;

    bool operator== (const PresetFile& other) const { return base == other.base && relative == other.relative; }
    bool operator!= (const PresetFile& other) const { return ! operator== (other); }

private:
    juce::File base;
    std::string relative;
};

// True for a file name that Windows takes for a device (CON, PRN, AUX, NUL, COM1..9, LPT1..9),
// whatever extension follows and with spaces before it: "con.mor" and "Lpt3 .x" open the device.
bool isWindowsDeviceName (const juce::String& fileName);

//==============================================================================
// Preset names and file-name bytes. A byte that starts no valid UTF-8 sequence is carried in
// a name as one private-use character, U+EF80..U+EFFF for the bytes 0x80..0xFF, so the name maps
// back to the file's exact bytes; at a name's ends the white space that trimming would drop is
// carried the same way (U+EF20 for ' ', U+EF09..U+EF0D for tab to carriage return, multi-byte
// blanks by their bytes). Nothing else is ever carried: no NUL, '/' or '.', nor any byte that
// a name could hold as text. A UTF-8 name that holds a carrier character itself has its bytes
// carried, so the mapping stays one to one; every other valid UTF-8 name is its own text, and
// so is U+EF00..U+EF7F outside the carried blanks, as earlier versions stored it.

// The preset name of a path of bytes ("/" separators).
juce::String presetNameFromBytes (const std::string& bytes);

// The same, with the white space at either end of the path carried as bytes too: names are
// trimmed on their way through the window, the host's session and the loader, and a file named
// " Lead .mor" must still be the preset " Lead ", not "Lead".
juce::String presetNameKeepingEnds (const std::string& bytes);

// The exact bytes a preset name stands for.
std::string presetNameToBytes (const juce::String& name);

// True when the name carries bytes: they may stand for bytes that are not UTF-8.
bool holdsEscapedBytes (const juce::String& name);

// The bytes a name stands for read as UTF-8 when they are valid UTF-8 (a name holding U+EF80
// as text, or blanks at its ends), else nothing.
bool presetNameAsText (const juce::String& name, juce::String& text);
