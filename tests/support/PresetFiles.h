#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>

// Readable failure messages for the JUCE types the preset tests compare.
namespace juce
{
inline void PrintTo (const File& file, std::ostream* out) { *out << file.getFullPathName(); }
inline void PrintTo (const StringArray& strings, std::ostream* out) { *out << "{" << strings.joinIntoString (", ") << "}"; }
inline void PrintTo (const MemoryBlock& block, std::ostream* out) { *out << "\n" << block.toString(); }
inline void PrintTo (const Array<File>& files, std::ostream* out)
{
    StringArray paths;
    for (const auto& file : files)
        paths.add (file.getFullPathName());
    PrintTo (paths, out);
}
} // namespace juce

namespace vyxtest
{
// Where the presets of the test process live: below its own fresh HOME.
inline juce::File presetsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Morvane/Vyx/Presets");
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// A child whose name begins with '~', which getChildFile would read as a home folder.
inline juce::File literalChild (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + "/" + relativePath);
}

// Writes a file, creating its folders.
inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A folder where a file must go: every write of that file fails, even for root.
inline void blockWithFolder (const juce::File& file)
{
    file.deleteRecursively();
    file.getChildFile ("blocker").createDirectory();
}

// A file where a folder must go.
inline void blockWithFile (const juce::File& folder)
{
    folder.deleteRecursively();
    writeText (folder, "not a folder");
}

// Everything below a folder, as relative paths, sorted.
inline juce::StringArray listTree (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        paths.add (entry.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}
// Creates the folder with count empty files "Preset 0.mor" ... in it (the list looks only at
// names); false when one could not be made.
inline bool makeManyPresetFiles (const juce::File& folder, int count)
{
    if (! folder.createDirectory())
        return false;
    const auto base = folder.getFullPathName().toStdString() + "/Preset ";
    for (int i = 0; i < count; ++i)
    {
        const int fd = ::open ((base + std::to_string (i) + ".mor").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close (fd);
    }
    return true;
}
} // namespace vyxtest
