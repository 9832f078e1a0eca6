#include "core/PlatformFiles.h"

#include <gtest/gtest.h>

namespace
{
// Windows names reach the preset list through this conversion: a name that is not valid UTF-16
// is refused, never thrown at the caller.
TEST (PlatformFiles, Utf16NamesBecomeUtf8OrAreRefused)
{
    struct Case { const char* what; std::u16string units; bool converts; std::string bytes; };
    const Case cases[] = {
        { "plain", u"Mine.mor", true, "Mine.mor" },
        { "Latin", u"Jos\u00e9", true, "Jos\xc3\xa9" },
        { "Hangul", u"\ud55c", true, "\xed\x95\x9c" },
        { "a pair", u"\U0001F3B8", true, "\xf0\x9f\x8e\xb8" },
        { "a lone high surrogate", std::u16string { u'a', (char16_t) 0xD83C, u'b' }, false, {} },
        { "a lone low surrogate at the end", std::u16string { u'a', (char16_t) 0xDF38 }, false, {} },
    };
    for (const auto& c : cases)
    {
        std::string bytes;
        EXPECT_EQ (PlatformFiles::utf8FromUtf16 (c.units.data(), c.units.size(), bytes), c.converts) << c.what;
        if (c.converts)
        {
            EXPECT_EQ (bytes, c.bytes) << c.what;
        }
    }
}
} // namespace
