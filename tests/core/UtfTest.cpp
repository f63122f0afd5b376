/*
 * Tests conversion between UTF-8 and UTF-16 engine strings in both directions. Malformed UTF-8 and
 * unpaired UTF-16 surrogates must become U+FFFD replacement characters, and every valid code point
 * must survive encoding and decoding unchanged.
 */
#include "engine/core/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk {
namespace {

std::u16string units(const stringw& s) {
    return std::u16string(s.c_str(), s.size());
}
std::string bytes(const string& s) {
    return std::string(s.c_str(), s.size());
}

// Assigns with an explicit length so embedded nulls and lone surrogates reach the converter
// exactly as written.
stringw wide(const std::u16string& s) {
    stringw result;
    result.assign(s.data(), static_cast<int32_t>(s.size()));
    return result;
}

TEST(UtfTest, DecodesUtf8AndReplacesEachInvalidSubpart) {
    struct Case {
        std::string input;
        std::u16string expected;
    };
    // The rule these rows pin down: a valid prefix cut short yields one replacement, a byte that
    // can neither start nor continue a valid sequence yields one of its own, and the byte that
    // broke a sequence is decoded afresh.
    const Case cases[] = {
        {"", u""},
        {"plain ASCII", u"plain ASCII"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},  // U+10FFFF
        {"\x80", u"\uFFFD"},                    // stray continuation byte
        {"a\xE2\x82"
         "b",
         u"a\uFFFD"
         "b"},                    // truncated: one replacement for the subpart
        {"\xE2\x82", u"\uFFFD"},  // truncated at the end
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/': never valid lead
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF5\xFF"
         "x",
         u"\uFFFD\uFFFD"
         "x"},
        {"\xC3"
         "A",
         u"\uFFFD"
         "A"},  // the breaking byte starts again
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(fromUtf8(c.input.data(), static_cast<uint32_t>(c.input.size()))),
                  c.expected)
            << testing::PrintToString(c.input);
    }
    // The overload taking an engine string must agree with the pointer-and-length form.
    EXPECT_EQ(units(fromUtf8(string("caf\xC3\xA9"))), u"caf\u00E9");
}

TEST(UtfTest, EncodesUtf16AndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string input;
        std::string expected;
    };
    const Case cases[] = {
        {u"", ""},
        {u"path/file.txt", "path/file.txt"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {u"\xD83D", "\xEF\xBF\xBD"},  // high surrogate at the end
        {u"\xD83D"
         "a",
         "\xEF\xBF\xBD"
         "a"},                                          // high surrogate before a normal unit
        {u"\xDE00", "\xEF\xBF\xBD"},                    // lone low surrogate
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes(toUtf8(wide(c.input))), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(UtfTest, EveryCodePointSurvivesTheRoundTrip) {
    // Walks every value from 1 up to U+10FFFF, skipping the surrogate range, which holds no scalar
    // values.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::u16string text;
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            // Builds the pair by hand: for U+1F600, c - 0x10000 is 0xF600, so the high unit is
            // 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        const string utf8 = toUtf8(wide(text));
        // UTF-8 length boundaries: below 0x80 one byte, below 0x800 two, below 0x10000 three,
        // otherwise four.
        ASSERT_EQ(utf8.size(), c < 0x80      ? 1u
                               : c < 0x800   ? 2u
                               : c < 0x10000 ? 3u
                                             : 4u)
            << static_cast<uint32_t>(c);
        // ASSERT stops the loop at the first failing code point instead of reporting up to a
        // million failures.
        ASSERT_EQ(units(fromUtf8(utf8)), text) << static_cast<uint32_t>(c);
    }
}

}  // namespace
}  // namespace vyk
