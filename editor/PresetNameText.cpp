#include "editor/PresetNameText.h"

namespace
{
constexpr juce::juce_wchar firstEscape = 0xEF80; // stands for the byte 0x80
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
            const auto byte = (juce::juce_wchar) (0x80 + (c - firstEscape));
            readable += byte >= 0xA0 ? byte : (juce::juce_wchar) '?';
        }
    }
    return composedText (readable) + " (Latin-1)";
}
