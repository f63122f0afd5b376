/*
 * Tests the engine's narrow string and wide stringw: buffer capacity and growth, reading from a
 * string's own buffer, width conversions, ordering and equality, searching, sub-strings, editing
 * and number appends. Expectations pin exact getUsed values (characters plus terminator) and
 * getAllocated values, so they fix the growth policy as well as the text. expectValid checks the
 * invariants after an operation: a non-null buffer, a used count of at least 1 and no more than
 * allocated, and a terminator at used - 1. The text helpers convert through size() into standard
 * strings for comparison.
 */
#include "engine/core/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vyk {
namespace {

// Copies exactly size() characters instead of stopping at a terminator, so a wrong length shows up
// as a mismatch.
std::string text(const string& s) {
    return std::string(s.c_str(), s.size());
}

std::u16string text(const stringw& s) {
    return std::u16string(s.c_str(), s.size());
}

// Checks the invariants every operation must keep, beyond what a single expectation shows.
template <class S>
void expectValid(const S& s) {
    ASSERT_NE(s.c_str(), nullptr);
    // used counts the terminator, so even an empty string has used 1.
    ASSERT_GE(s.getUsed(), 1u);
    ASSERT_LE(s.getUsed(), s.getAllocated());
    EXPECT_EQ(s[s.getUsed() - 1], 0);
}

// --- capacity --------------------------------------------------------------------------------

TEST(StringCapacityTest, EmptyStringsOwnOneCharacter) {
    // Default and null-constructed strings, narrow and wide, including a wide one made from a
    // narrow null, all own a one-element buffer holding only the terminator.
    string defaulted;
    string fromNull(static_cast<const char*>(nullptr));
    stringw wideDefaulted;
    stringw wideFromNull(static_cast<const char16_t*>(nullptr));
    stringw wideFromNullNarrow(static_cast<const char*>(nullptr));
    for (uint32_t used : {defaulted.getUsed(), fromNull.getUsed(), wideDefaulted.getUsed(),
                          wideFromNull.getUsed(), wideFromNullNarrow.getUsed()}) {
        EXPECT_EQ(used, 1u);
    }
    for (uint32_t allocated :
         {defaulted.getAllocated(), fromNull.getAllocated(), wideDefaulted.getAllocated(),
          wideFromNull.getAllocated(), wideFromNullNarrow.getAllocated()}) {
        EXPECT_EQ(allocated, 1u);
    }
    EXPECT_EQ(defaulted.c_str()[0], 0);
    EXPECT_EQ(wideFromNull.c_str()[0], 0);
}

TEST(StringCapacityTest, AssignNullKeepsLargerBuffer) {
    string s("abcdef");
    // Emptying with null keeps the 7-element buffer that "abcdef" needed.
    s.assign(nullptr);
    EXPECT_EQ(s.getUsed(), 1u);
    EXPECT_EQ(s.getAllocated(), 7u);
    expectValid(s);
}

TEST(StringCapacityTest, ShorterTextKeepsBufferLongerGrowsExactly) {
    string s("abc");
    s.reallocate(10);
    // After reallocate(10), "xyz" (used 4) fits in place; "123456789012" needs 13 and the buffer
    // grows to exactly 13.
    s.assign("xyz");
    EXPECT_EQ(s.getAllocated(), 10u);
    EXPECT_EQ(s.getUsed(), 4u);
    s.assign("123456789012");
    EXPECT_EQ(s.getAllocated(), 13u);
    EXPECT_EQ(text(s), "123456789012");
    // The length argument limits the copy to the first 3 characters, and the 13-element buffer is
    // kept.
    s.assign("abcdefgh", 3);
    EXPECT_EQ(text(s), "abc");
    EXPECT_EQ(s.getAllocated(), 13u);
}

TEST(StringCapacityTest, AppendTextGrowsExactlyAppendCharDoubles) {
    string byText("abc");
    // Appending a text grows to exactly what is used: 4 for "abc" plus 2 for "de" gives 6.
    byText.appendChars("de");
    EXPECT_EQ(byText.getAllocated(), 6u);
    EXPECT_EQ(byText.getUsed(), 6u);
    EXPECT_EQ(text(byText), "abcde");

    string byString("abc");
    byString.append(string("de"));
    EXPECT_EQ(byString.getAllocated(), 6u);
    EXPECT_EQ(text(byString), "abcde");

    string byChar("abc");
    // A single character grows by more; the expectations fit 2 × needed − 1: "abc" plus 'd' needs
    // 5, giving 9.
    byChar.appendChar('d');
    EXPECT_EQ(byChar.getAllocated(), 9u);
    EXPECT_EQ(byChar.getUsed(), 5u);
    EXPECT_EQ(text(byChar), "abcd");

    stringw wide(u"abc");
    wide.appendWide(u"de");
    EXPECT_EQ(wide.getAllocated(), 6u);
    // insertChar grows the same way: "abcde" plus one character needs 7, giving 13.
    wide.insertChar(u'X', 0);
    EXPECT_EQ(wide.getAllocated(), 13u);
    EXPECT_EQ(text(wide), u"Xabcde");
}

TEST(StringCapacityTest, CharacterByCharacterGrowthIsGeometric) {
    stringw s;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        s.appendChar(static_cast<char16_t>(u'a' + i % 26));
        if (capacities.empty() || capacities.back() != s.getAllocated())
            capacities.push_back(s.getAllocated());
    }
    // Needs of 2, 4, 8, 16, 32 and 64 give 3, 7, 15, 31, 63 and 127, so 100 single appends
    // reallocate only six times.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{3, 7, 15, 31, 63, 127}));
    EXPECT_EQ(s.size(), 100u);
    expectValid(s);
}

TEST(StringCapacityTest, CopyHasExactCapacityAssignmentKeepsLargerBuffer) {
    string source("abc");
    source.reallocate(50);
    // A copy allocates just what the text uses (4), not the source's 50.
    const string copy(source);
    EXPECT_EQ(copy.getAllocated(), 4u);
    EXPECT_EQ(text(copy), "abc");

    string target("a much longer text than abc");
    const uint32_t before = target.getAllocated();
    // Assignment reuses the target's larger buffer; assigning into the 2-element "x" grows it to
    // exactly 4.
    target = copy;
    EXPECT_EQ(target.getAllocated(), before);
    EXPECT_EQ(text(target), "abc");

    string small("x");
    small = target;
    EXPECT_EQ(small.getAllocated(), 4u);
}

TEST(StringCapacityTest, ReallocateBelowUsedKeepsTextTerminated) {
    string s("abcdef");
    // Shrinking below used cuts the text to allocated − 1 characters and terminates it again:
    // "abcdef" in 3 elements becomes "ab".
    s.reallocate(3);
    EXPECT_EQ(s.getUsed(), 3u);
    EXPECT_EQ(s.getAllocated(), 3u);
    expectValid(s);
    EXPECT_EQ(text(s), "ab");
    // Even reallocate(0) keeps one element for the terminator.
    s.reallocate(0);
    EXPECT_EQ(s.getAllocated(), 1u);
    expectValid(s);
    EXPECT_EQ(s.size(), 0u);
}

TEST(StringCapacityTest, MovedFromStringStillOwnsABuffer) {
    stringw source(u"hello");
    // The moved-from string holds a valid one-element empty buffer and can be appended to
    // afterwards.
    stringw target(std::move(source));
    EXPECT_EQ(text(target), u"hello");
    expectValid(source);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(source.getUsed(), 1u);
    source.appendWide(u"again");
    EXPECT_EQ(text(source), u"again");

    string a("first");
    string b("second");
    a = std::move(b);
    EXPECT_EQ(text(a), "second");
    expectValid(b);  // NOLINT(bugprone-use-after-move)
}

// --- aliasing --------------------------------------------------------------------------------

TEST(StringAliasTest, AssignFromOwnBuffer) {
    string s("abcdef");
    s.reallocate(20);
    // Assigning from the string's own buffer, whole, from an offset or with a length, must read
    // the text before overwriting it; the 20-element buffer is kept.
    s.assign(s.c_str());
    EXPECT_EQ(text(s), "abcdef");
    EXPECT_EQ(s.getAllocated(), 20u);

    s.assign(s.c_str() + 2);
    EXPECT_EQ(text(s), "cdef");

    s.assign(s.c_str(), 2);
    EXPECT_EQ(text(s), "cd");

    stringw w(u"0123456789");
    w.assign(w.c_str() + 7);
    EXPECT_EQ(text(w), u"789");
    expectValid(w);
}

TEST(StringAliasTest, SelfCopyAssignmentChangesNothing) {
    string s("abc");
    s.reallocate(8);
    const char* buffer = s.c_str();
    const string& same = s;
    // Self-assignment keeps the very same buffer pointer as well as the text and capacity.
    s = same;
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(text(s), "abc");
    EXPECT_EQ(s.getAllocated(), 8u);
}

// Each append below must reallocate while reading from the buffer it replaces.
TEST(StringAliasTest, AppendingOwnTextWhileGrowing) {
    string s("abc");
    // "abc" owns 4 elements and appending its own 3 characters needs 7, so the source pointer lies
    // in the buffer being replaced.
    s.appendChars(s.c_str());
    EXPECT_EQ(text(s), "abcabc");
    s.appendChars(s.c_str() + 4);
    EXPECT_EQ(text(s), "abcabcbc");

    stringw w(u"xy");
    w.appendWide(w.c_str());
    EXPECT_EQ(text(w), u"xyxy");

    stringw doubled(u"abc");
    doubled.append(doubled);
    EXPECT_EQ(text(doubled), u"abcabc");

    stringw part(u"hello");
    // Appends characters 1 to 3 of itself, "ell", while growing.
    part.appendPart(part, 1, 3);
    EXPECT_EQ(text(part), u"helloell");
    expectValid(part);
}

// --- width conversions -----------------------------------------------------------------------

TEST(StringWidthTest, NarrowingKeepsLowByteWideningSignExtends) {
    stringw signExtended;
    // The expectations show narrow characters widened as signed: 0xE9 becomes 0xFFE9, 0x80 becomes
    // 0xFF80, 0xFF becomes 0xFFFF.
    signExtended.assignFromNarrow(
        "\xE9"
        "a");
    EXPECT_EQ(text(signExtended), (std::u16string{char16_t(0xFFE9), u'a'}));
    EXPECT_EQ(text(stringw("\x80\xFF")), (std::u16string{char16_t(0xFF80), char16_t(0xFFFF)}));

    // assignFromBytes takes unsigned bytes, so 0xE9 widens to 0x00E9.
    const unsigned char bytes[] = {0xE9, 'b', 0};
    stringw zeroExtended;
    zeroExtended.assignFromBytes(bytes);
    EXPECT_EQ(text(zeroExtended), (std::u16string{char16_t(0x00E9), u'b'}));

    const char16_t euro[] = {0x20AC, 0x0141, 0};
    // Narrowing keeps only the low byte: 0x20AC gives 0xAC and 0x0141 gives 0x41.
    string narrowed;
    narrowed.assignFromWide(euro);
    EXPECT_EQ(text(narrowed), "\xAC\x41");
    EXPECT_EQ(text(string::fromWide(euro)), "\xAC\x41");

    stringw partial;
    partial.assignFromNarrow("abcdef", 2);
    EXPECT_EQ(text(partial), u"ab");
}

TEST(StringWidthTest, BuildersLeaveOperandsAndConvertTexts) {
    const string a("ab");
    const string b("cd");
    EXPECT_EQ(text(string::plus(a, b)), "abcd");
    EXPECT_EQ(text(string::plusChars(a, "xy")), "abxy");
    EXPECT_EQ(text(string::plusChars(a, nullptr)), "ab");
    const char16_t wide[] = {0x0178, u'z', 0};
    // Appending wide text narrows it the same way: 0x0178 becomes 0x78.
    EXPECT_EQ(text(string::plusWide(a, wide)), "ab\x78z");
    EXPECT_EQ(text(string::concatChars("xy", b)), "xycd");
    EXPECT_EQ(text(a), "ab");
    EXPECT_EQ(text(b), "cd");

    const stringw wa(u"ab");
    const stringw wb(u"cd");
    EXPECT_EQ(text(stringw::plus(wa, wb)), u"abcd");
    // Narrow text added to a wide string is widened as signed, so 0xE9 becomes 0xFFE9.
    EXPECT_EQ(text(stringw::plusChars(wa, "\xE9")), (std::u16string{u'a', u'b', 0xFFE9}));
    EXPECT_EQ(text(stringw::concatChars("\xE9", wb)), (std::u16string{0xFFE9, u'c', u'd'}));
    EXPECT_EQ(text(stringw::concat(u"xy", wb)), u"xycd");
    EXPECT_EQ(text(wa), u"ab");
}

// --- comparison ------------------------------------------------------------------------------

TEST(StringCompareTest, NarrowOrderIsSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Narrow order compares signed bytes: 0xE9, 0x80 and 0xFF are negative and sort before 'a' or
    // 0x01, and 0x80 (−128) before 0xFF (−1); a prefix sorts before its longer string.
    const Case cases[] = {
        {"abc", "abd", true},  {"abd", "abc", false},  {"ab", "abc", true},    {"abc", "ab", false},
        {"abc", "abc", false}, {"", "a", true},        {"", "", false},        {"\xE9", "a", true},
        {"a", "\xE9", false},  {"\x80", "\xFF", true}, {"\xFF", "\x01", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(string(c.a) < string(c.b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(string(c.a).less(string(c.b)), c.less) << c.a << " < " << c.b;
    }
}

TEST(StringCompareTest, WideOrderIsUnsigned) {
    struct Case {
        std::u16string a;
        std::u16string b;
        bool less;
    };
    // Wide order is unsigned: 0x00E9 sorts after 'a' and 0xFFE9 after 'z'.
    const Case cases[] = {
        {u"abc", u"abd", true},
        {u"ab", u"abc", true},
        {u"abc", u"abc", false},
        {std::u16string{0x00E9}, u"a", false},
        {u"a", std::u16string{0x00E9}, true},
        {u"z", std::u16string{0xFFE9}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringw(c.a.c_str()).less(stringw(c.b.c_str())), c.less);
        EXPECT_EQ(stringw(c.a.c_str()) < stringw(c.b.c_str()), c.less);
    }
    // operator< lets stringw key a std::map; "a" before "ab" before "b" gives the values 1, 3, 2.
    std::map<stringw, int> byName{{stringw(u"b"), 2}, {stringw(u"a"), 1}, {stringw(u"ab"), 3}};
    std::vector<int> order;
    for (const auto& entry : byName)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST(StringCompareTest, EqualityIgnoresCapacity) {
    string a("abc");
    string b("abc");
    // Equality compares text only, so b's 40-element buffer does not matter.
    b.reallocate(40);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != string("abcd"));
    EXPECT_TRUE(a != string("ab"));
    EXPECT_TRUE(string() == emptyString());

    const stringw w(u"path");
    EXPECT_TRUE(w.equalsChars(u"path"));
    EXPECT_FALSE(w.equalsChars(u"pat"));
    EXPECT_FALSE(w.equalsChars(u"paths"));
    EXPECT_FALSE(w.equalsChars(nullptr));
    // An empty stringw equals an empty literal; only null is rejected.
    EXPECT_TRUE(stringw().equalsChars(u""));
}

TEST(StringCompareTest, IgnoreCaseFoldsOnlyAsciiLetters) {
    struct Case {
        std::u16string a;
        std::u16string b;
        bool equal;
    };
    // Only A–Z and a–z fold: 0xC9 and 0xE9 stay different, and '@' and '[' differ from '`' and '{'
    // by 0x20 like letters do, yet are not folded.
    const Case cases[] = {
        {u"PATH", u"path", true},
        {u"Path/To", u"pATH/tO", true},
        {std::u16string{0xC9}, std::u16string{0xE9}, false},
        {u"@[", u"`{", false},  // neighbours of the letter ranges
        {u"abc", u"ab", false},
        {u"", u"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringw(c.a.c_str()).equalsIgnoreCase(stringw(c.b.c_str())), c.equal);
    }
}

// --- searching -------------------------------------------------------------------------------

TEST(StringSearchTest, FindCharAndLastChar) {
    const stringw ab(u"ab");
    // Searching for 0 finds the terminator at index size(), here 2.
    EXPECT_EQ(ab.findChar(0), 2);
    EXPECT_EQ(ab.findChar(u'b'), 1);
    EXPECT_EQ(ab.findChar(u'z'), -1);

    const stringw aba(u"aba");
    struct Case {
        char16_t c;
        int32_t start;
        int32_t expected;
    };
    // Searching runs backwards from start; a start past the end or negative searches from the
    // terminator's index 3, which is why 0 is found at 3, while start 1 finds the 'a' at 0.
    const Case cases[] = {
        {u'a', 100, 2}, {u'a', -1, 2}, {u'a', -7, 2}, {u'a', 1, 0},
        {u'b', 0, -1},  {0, -1, 3},    {u'z', 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aba.findLastChar(c.c, c.start), c.expected) << int(c.c) << " from " << c.start;
    }
}

TEST(StringSearchTest, FindLastOfAny) {
    const stringw path(u"a/b\\c.txt");
    // The second argument counts how many characters of the set take part: with 2 both separators
    // count and '\\' at 3 is last; with 1 only '/' at 1 counts.
    EXPECT_EQ(path.findLastOfAny(u"/\\", 2), 3);
    EXPECT_EQ(path.findLastOfAny(u"/\\", 1), 1);
    EXPECT_EQ(path.findLastOfAny(u"qz%", 3), -1);
    EXPECT_EQ(path.findLastOfAny(u"q", 0), -1);
    EXPECT_EQ(path.findLastOfAny(nullptr, 2), -1);
    const char16_t terminatorSet[] = {0};
    // A count of 1 over a set holding just the terminator finds the terminator at size(), 9.
    EXPECT_EQ(path.findLastOfAny(terminatorSet, 1), 9);
}

TEST(StringSearchTest, FindAscii) {
    const stringw s(u"hello world");
    struct Case {
        const char* needle;
        int32_t expected;
    };
    // The first match wins ("o" at 4, not 7); an empty needle, one longer than the text and one
    // running off the end all give −1.
    const Case cases[] = {
        {"world", 6}, {"hello", 0}, {"o", 4},    {"hello world", 0}, {"hello world!", -1},
        {"d", 10},    {"", -1},     {"xyz", -1}, {"ld!", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.findAscii(c.needle), c.expected) << c.needle;
    EXPECT_EQ(s.findAscii(nullptr), -1);

    // Sign-extended and zero-extended forms of 0xE9 both differ from the signed byte.
    const stringw fromNarrow("x\xE9");
    const unsigned char bytes[] = {'x', 0xE9, 0};
    stringw fromBytes;
    fromBytes.assignFromBytes(bytes);
    EXPECT_EQ(fromNarrow.findAscii("\xE9"), -1);
    EXPECT_EQ(fromBytes.findAscii("\xE9"), -1);
    EXPECT_EQ(fromNarrow.findAscii("x"), 0);
}

// --- sub-strings and editing -----------------------------------------------------------------

TEST(StringEditTest, SubString) {
    const string abc("abc");
    struct Case {
        int32_t index;
        int32_t count;
        const char* expected;
    };
    // A count past the end is clipped ("bc"); an index at size gives ""; a negative count or
    // index, or an index beyond the end, gives ""; each result allocates exactly what it uses.
    const Case cases[] = {
        {1, 10, "bc"}, {0, 3, "abc"}, {0, 2, "ab"}, {3, 1, ""},  {0, 0, ""},
        {1, -1, ""},   {7, 2, ""},    {-1, 2, ""},  {2, 1, "c"},
    };
    for (const Case& c : cases) {
        const string part = abc.subString(c.index, c.count);
        EXPECT_EQ(text(part), c.expected) << c.index << ", " << c.count;
        EXPECT_EQ(part.getAllocated(), part.getUsed());
        expectValid(part);
    }
    const stringw w(u"hello");
    // Starting at the end, beyond it or at a negative index gives an empty string.
    EXPECT_EQ(text(w.substrFrom(2)), u"llo");
    EXPECT_EQ(text(w.substrFrom(5)), u"");
    EXPECT_EQ(text(w.substrFrom(9)), u"");
    EXPECT_EQ(text(w.substrFrom(-3)), u"");
}

TEST(StringEditTest, EraseClipsAndNeverGrows) {
    struct Case {
        int32_t index;
        int32_t count;
        const char16_t* expected;
    };
    // A count past the end is clipped; an index at or past size, a zero or negative count, or a
    // negative index leaves the text, and the buffer always stays at 4.
    const Case cases[] = {
        {1, 10, u"a"},  {0, 3, u""},     {1, 1, u"ac"},   {0, 1, u"bc"},
        {2, 5, u"ab"},  {3, 1, u"abc"},  {4, 2, u"abc"},  {100, 1, u"abc"},
        {1, 0, u"abc"}, {1, -5, u"abc"}, {-1, 2, u"abc"},
    };
    for (const Case& c : cases) {
        stringw s(u"abc");
        s.erase(c.index, c.count);
        EXPECT_EQ(text(s), c.expected) << c.index << ", " << c.count;
        EXPECT_EQ(s.getUsed(), s.size() + 1);
        EXPECT_EQ(s.getAllocated(), 4u);
        expectValid(s);
    }
}

TEST(StringEditTest, InsertChar) {
    struct Case {
        int32_t index;
        const char16_t* expected;
    };
    // An index past the end appends and a negative index inserts at the front.
    const Case cases[] = {{0, u"Xab"}, {1, u"aXb"}, {2, u"abX"}, {9, u"abX"}, {-4, u"Xab"}};
    for (const Case& c : cases) {
        stringw s(u"ab");
        s.insertChar(u'X', c.index);
        EXPECT_EQ(text(s), c.expected) << c.index;
        expectValid(s);
    }
}

TEST(StringEditTest, AppendPartClips) {
    const stringw other(u"0123456");
    struct Case {
        int32_t index;
        int32_t count;
        const char16_t* expected;
    };
    // A count is clipped to other's end; an index at other's end, a zero or negative count, or a
    // negative index appends nothing; the buffer ends up exactly as large as used.
    const Case cases[] = {
        {2, 3, u">234"}, {5, 10, u">56"}, {7, 1, u">"},        {0, 0, u">"},
        {1, -2, u">"},   {-1, 3, u">"},   {0, 7, u">0123456"},
    };
    for (const Case& c : cases) {
        stringw s(u">");
        s.appendPart(other, c.index, c.count);
        EXPECT_EQ(text(s), c.expected) << c.index << ", " << c.count;
        EXPECT_EQ(s.getAllocated(), s.getUsed());
        expectValid(s);
    }
}

TEST(StringEditTest, TrimKeepsBuffer) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Spaces, tabs, carriage returns and newlines go from both ends, but vertical tabs stay; the
    // buffer never shrinks.
    const Case cases[] = {
        {"  a b \r\n", "a b"}, {" \t", ""},  {"", ""},           {"x", "x"},
        {"\n\nx", "x"},        {"x\t", "x"}, {"\va\v", "\va\v"},
    };
    for (const Case& c : cases) {
        string s(c.input);
        const uint32_t allocated = s.getAllocated();
        s.trim();
        EXPECT_EQ(text(s), c.expected) << '"' << c.input << '"';
        EXPECT_EQ(s.getAllocated(), allocated);
        expectValid(s);
    }
}

TEST(StringEditTest, MakeLowerChangesOnlyAsciiLetters) {
    // Only A–Z are lowered; '@', '[', 0xC9 and 0x0178 keep their values.
    stringw s(u"AbZ@[\u00C9\u0178");
    s.makeLower();
    EXPECT_EQ(text(s), u"abz@[\u00C9\u0178");
}

TEST(StringEditTest, AppendNumbers) {
    string s("n=");
    // The expectations show floats written in their shortest form: 0.5 as "0.5" and 2.0 as "2".
    s.appendInt(-42);
    s.appendChars(",");
    s.appendUnsigned(4000000000u);
    s.appendChars(",");
    s.appendFloat(0.5f);
    EXPECT_EQ(text(s), "n=-42,4000000000,0.5");

    stringw w(u"v");
    w.appendInt(7);
    w.appendFloat(2.0f);
    EXPECT_EQ(text(w), u"v72");
}

TEST(StringSharedTest, EmptyStringsAreSharedAndEmpty) {
    // Each call returns the same shared object, narrow and wide alike.
    EXPECT_EQ(&emptyString(), &emptyString());
    EXPECT_EQ(&emptyStringW(), &emptyStringW());
    EXPECT_EQ(emptyString().size(), 0u);
    EXPECT_EQ(emptyStringW().getUsed(), 1u);
    EXPECT_EQ(emptyStringW().c_str()[0], 0);
}

}  // namespace
}  // namespace vyk
