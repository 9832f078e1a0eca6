#include "core/ComposedText.h"

#include <utf8proc.h>

#include <vector>

juce::String composedText (const juce::String& text)
{
    // Below U+0300 every character is already composed and joins nothing before it.
    bool mayChange = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (carriesFileNameByte (c))
            return text;
        mayChange = mayChange || c >= 0x300;
    }
    if (! mayChange)
        return text;

    // Decomposed into a buffer of our own, then composed in place: nothing allocated by the
    // library has to be freed by us (on Windows it may live in another runtime).
    const auto* utf8 = reinterpret_cast<const utf8proc_uint8_t*> (text.toRawUTF8());
    const auto size = (utf8proc_ssize_t) text.getNumBytesAsUTF8();
    const auto options = (utf8proc_option_t) (UTF8PROC_STABLE | UTF8PROC_COMPOSE);

    const auto needed = utf8proc_decompose (utf8, size, nullptr, 0, options);
    if (needed < 0)
        return text;
    std::vector<utf8proc_int32_t> codePoints ((size_t) needed + 1);
    const auto decomposed = utf8proc_decompose (utf8, size, codePoints.data(), needed, options);
    if (decomposed < 0 || decomposed > needed)
        return text;
    const auto composed = utf8proc_normalize_utf32 (codePoints.data(), decomposed, options);
    if (composed < 0)
        return text;

    juce::String result;
    result.preallocateBytes ((size_t) size + 4);
    for (utf8proc_ssize_t i = 0; i < composed; ++i)
        result += (juce::juce_wchar) codePoints[(size_t) i];
    return result;
}
