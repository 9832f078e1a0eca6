/*
 * Builds the text the window shows for a preset name: a name without escaped bytes, or one that
 * presetNameAsText turns into text, is composed as it is; otherwise each escaped byte is read as
 * Latin-1 and the result is marked.
 */
#include "editor/PresetNameText.h"

namespace
{
constexpr juce::juce_wchar firstEscape = 0xEF00; // U+EF00 + byte stands for that byte
} // namespace

juce::String presetDisplayText (const juce::String& name)
{
    if (juce::String text; ! holdsEscapedBytes (name) || presetNameAsText (name, text))
        return composedText (holdsEscapedBytes (name) ? text : name);

    juce::String readable;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! carriesFileNameByte (c))
            readable += c;
        else
        {
            const auto byte = (juce::juce_wchar) (c - firstEscape);
            readable += byte >= 0xA0 || byte == ' ' ? byte : (juce::juce_wchar) '?';
        }
    }
    return composedText (readable) + " (Latin-1)";
}
