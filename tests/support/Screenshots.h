#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyxtest
{
// The folder under the build tree where tests leave pictures for a person to look at.
inline juce::File screenshotFolder()
{
    const juce::File folder (VYX_SCREENSHOT_FOLDER);
    folder.createDirectory();
    return folder;
}

// Writes the image as <name>.png into the screenshot folder; returns the file written, or {}.
inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return {};
    return file;
}
} // namespace vyxtest
