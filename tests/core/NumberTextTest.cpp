/*
 * Pins down number-to-text writers and text-to-number readers for the narrow string and 16-bit
 * stringw types. Writers turn integers into decimal, doubles into fixed notation with trailing
 * zeros dropped, and unsigned values into eight lowercase hex digits. Readers return the value and
 * report where they stopped, either through an end pointer or as their return value. Every reader
 * row runs on the narrow text and on its widened copy, so both forms must agree. Round trips then
 * feed writer output back to the readers.
 */
#include "engine/core/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vyk {
namespace {

// Copies by size into a standard string so gtest can compare and print the result.
std::string plainText(const string& s) {
    return std::string(s.c_str(), s.size());
}

std::u16string plainText(const stringw& s) {
    return std::u16string(s.c_str(), s.size());
}

// Widens byte for byte, which reproduces the text only for ASCII, the only kind passed here.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::vector<int32_t> toVector(const array<int32_t>& a) {
    return std::vector<int32_t>(a.begin(), a.end());
}

// --- number to text --------------------------------------------------------------------------

TEST(NumberTextWriteTest, Integers) {
    struct Case {
        int32_t value;
        const char* expected;
    };
    // INT32_MIN is written in full although its magnitude does not fit in int32.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {1234567890, "1234567890"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
        {-10, "-10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(string::fromInt(c.value)), c.expected);
        EXPECT_EQ(plainText(stringw::fromInt(c.value)), widen(c.expected));
    }
    EXPECT_EQ(plainText(string::fromUnsigned(0)), "0");
    EXPECT_EQ(plainText(string::fromUnsigned(UINT32_MAX)), "4294967295");
    EXPECT_EQ(plainText(stringw::fromUnsigned(3000000000u)), u"3000000000");
}

TEST(NumberTextWriteTest, DoublesDropTrailingZeros) {
    struct Case {
        double value;
        const char* expected;
    };
    // Fractions are rounded to six places before trailing zeros go. So 0.000001 survives, 1e-7 and
    // 0.0000005 print as 0, and a negative value rounding to zero keeps its minus sign.
    const Case cases[] = {
        {1.5, "1.5"},
        {2.0, "2"},
        {0.0, "0"},
        {100.0, "100"},
        {1e-7, "0"},
        {-1e-7, "-0"},
        {1234567.0, "1234567"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {10.05, "10.05"},
        {0.000001, "0.000001"},
        {0.0000005, "0"},
        {1000000.5, "1000000.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(string::fromDouble(c.value)), c.expected) << c.value;
        EXPECT_EQ(plainText(stringw::fromDouble(c.value)), widen(c.expected)) << c.value;
    }
    EXPECT_EQ(plainText(string::fromDouble(std::numeric_limits<double>::infinity())), "inf");
}

TEST(NumberTextWriteTest, HugeDoublesKeepAllDigits) {
    // Fixed notation spells out every integer digit: 1e300 is 301 digits with no point, and
    // -DBL_MAX is its 309 digits plus the sign, 310 characters.
    const std::string huge = plainText(string::fromDouble(1e300));
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(huge.substr(0, 5), "10000");
    EXPECT_EQ(huge.find('.'), std::string::npos);
    const std::string negative = plainText(string::fromDouble(-DBL_MAX));
    EXPECT_EQ(negative.size(), 310u);
    EXPECT_EQ(negative[0], '-');
}

TEST(NumberTextWriteTest, Hex) {
    EXPECT_EQ(plainText(toHexString(0)), "00000000");
    EXPECT_EQ(plainText(toHexString(255)), "000000ff");
    EXPECT_EQ(plainText(toHexString(0xDEADBEEFu)), "deadbeef");
    EXPECT_EQ(plainText(toHexStringW(0xFFFFFFFFu)), u"ffffffff");
    EXPECT_EQ(plainText(toHexStringW(0x00A0B0C0u)), u"00a0b0c0");
}

// --- readers: each row is run on the narrow text and on its widened twin ---------------------

struct HexCase {
    const char* input;
    uint32_t value;
    int end;
};

TEST(NumberTextReadTest, Hex) {
    // The reader takes no prefix and stops at the first non-hex character, so "0x1F" reads only
    // the 0. A digit that would push the value past 32 bits saturates it to 0xFFFFFFFF and is left
    // unread. Leading zeros cost nothing, which lets "0fffffff0" read all nine digits.
    const HexCase cases[] = {
        {"FF", 255, 2},
        {"ff", 255, 2},
        {"aBc9", 0xABC9, 4},
        {"1FFFFFFFF", 0xFFFFFFFFu, 8},
        {"100000000", 0xFFFFFFFFu, 8},
        {"ffffffff", 0xFFFFFFFFu, 8},
        {"0fffffff0", 0xFFFFFFF0u, 9},
        {"#FF", 0, 0},
        {"0x1F", 0, 1},
        {"12g", 0x12, 2},
        {"", 0, 0},
    };
    for (const HexCase& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(parseHex(c.input, &end), c.value) << c.input;
        EXPECT_EQ(end - c.input, c.end) << c.input;

        const std::u16string wide = widen(c.input);
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(parseHexW(wide.c_str(), &wideEnd), c.value) << c.input;
        EXPECT_EQ(wideEnd - wide.c_str(), c.end) << c.input;
    }
    EXPECT_EQ(parseHex("1f"), 0x1Fu);
    const char* untouched = "keep";
    // Null input yields 0 and leaves the caller's end pointer as it was.
    EXPECT_EQ(parseHex(nullptr, &untouched), 0u);
    EXPECT_STREQ(untouched, "keep");
}

struct IntCase {
    const char* input;
    int32_t value;
    int end;
};

TEST(NumberTextReadTest, Int) {
    // One sign is consumed even with no digit after it, and spaces are not skipped. Overflow
    // saturates to plus or minus INT32_MAX: the digit that overflows is consumed and reading stops
    // there. So eleven nines end after ten, and "-2147483648" reads as -INT32_MAX.
    const IntCase cases[] = {
        {"-12x", -12, 3},
        {"42", 42, 2},
        {"+17", 17, 3},
        {"+", 0, 1},
        {"-", 0, 1},
        {"", 0, 0},
        {" 5", 0, 0},
        {"2147483647", INT32_MAX, 10},
        {"2147483648", INT32_MAX, 10},
        {"99999999999", INT32_MAX, 10},
        {"-2147483648", -INT32_MAX, 11},
        {"-99999999999", -INT32_MAX, 11},
        {"000000000000012", 12, 15},
        {"3-4", 3, 1},
        {"--1", 0, 1},
    };
    for (const IntCase& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(parseInt(c.input, &end), c.value) << c.input;
        EXPECT_EQ(end - c.input, c.end) << c.input;

        const std::u16string wide = widen(c.input);
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(parseIntW(wide.c_str(), &wideEnd), c.value) << c.input;
        EXPECT_EQ(wideEnd - wide.c_str(), c.end) << c.input;
    }
    const char* untouched = "keep";
    EXPECT_EQ(parseInt(nullptr, &untouched), 0);
    EXPECT_STREQ(untouched, "keep");
}

// A wide reader must not look at the low byte only, nor a narrow one at unsigned bytes.
TEST(NumberTextReadTest, OnlyAsciiDigitsCount) {
    const char16_t fullwidthOne[] = {0xFF11, 0};
    const char16_t highByteDigit[] = {0x0135, u'2', 0};  // low byte 0x35 is '5'
    const char16_t* end = nullptr;
    // A fullwidth digit is not accepted, and the end pointer stays at the start.
    EXPECT_EQ(parseIntW(fullwidthOne, &end), 0);
    EXPECT_EQ(end, fullwidthOne);
    EXPECT_EQ(parseHexW(highByteDigit, &end), 0u);
    EXPECT_EQ(end, highByteDigit);
    float value = -1.0f;
    EXPECT_EQ(parseFloatW(highByteDigit, value), highByteDigit);
    EXPECT_EQ(value, 0.0f);

    const char narrow[] = "7\xB7\xE9";
    const char* narrowEnd = nullptr;
    // Bytes from 0x80 up end a number and never count as digits, so the 7 is read alone and the
    // list finds no numbers at all.
    EXPECT_EQ(parseInt(narrow, &narrowEnd), 7);
    EXPECT_EQ(narrowEnd, narrow + 1);
    EXPECT_EQ(parseHex("\xC1", &narrowEnd), 0u);
    EXPECT_EQ(toVector(parseIntList("\xB1\xB2")), std::vector<int32_t>{});
}

TEST(NumberTextReadTest, DigitsAsFloat) {
    struct Case {
        const char* input;
        float value;
        int end;
    };
    // Only unsigned digits are read, accumulated in a float. 16777217 lands on 16777216 because
    // floats above 2^24 step by 2, and 4294967295 rounds up to 4294967296.
    const Case cases[] = {
        {"4294967295", 4294967296.0f, 10}, {"123abc", 123.0f, 3}, {"429496718", 429496718.0f, 9},
        {"16777217", 16777216.0f, 8},      {"-5", 0.0f, 0},       {"", 0.0f, 0},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(parseDigitsAsFloat(c.input, &end), c.value) << c.input;
        EXPECT_EQ(end - c.input, c.end) << c.input;

        const std::u16string wide = widen(c.input);
        const char16_t* wideEnd = nullptr;
        EXPECT_EQ(parseDigitsAsFloatW(wide.c_str(), &wideEnd), c.value) << c.input;
        EXPECT_EQ(wideEnd - wide.c_str(), c.end) << c.input;
    }
}

TEST(NumberTextReadTest, DigitsAsFloatStopsPastLargestFloat) {
    // 38 nines stay below 3.4e38; the 39th digit overflows and is the last one read.
    const std::string nines(45, '9');
    const char* end = nullptr;
    const float value = parseDigitsAsFloat(nines.c_str(), &end);
    EXPECT_TRUE(std::isinf(value));
    EXPECT_EQ(end - nines.c_str(), 39);

    const std::string belowMax = "340282346638528859811704183484516925440";  // FLT_MAX
    // Exactly FLT_MAX's digits do not overflow, so all 39 are read and the value is FLT_MAX
    // itself.
    EXPECT_EQ(parseDigitsAsFloat(belowMax.c_str(), &end), FLT_MAX);
    EXPECT_EQ(end - belowMax.c_str(), 39);
}

struct FloatCase {
    const char* input;
    float value;
    int end;
};

TEST(NumberTextReadTest, Float) {
    // Only a leading minus is accepted, and it is consumed even when nothing follows. An exponent
    // marker and its sign are consumed even without exponent digits, and a second point or a comma
    // ends the number. Tiny results underflow to 0, while 1e39 exceeds the float range and gives
    // infinity.
    const FloatCase cases[] = {
        {"1.5", 1.5f, 3},
        {"-0.25e2", -25.0f, 7},
        {".5", 0.5f, 2},
        {"3.", 3.0f, 2},
        {"1e", 1.0f, 2},
        {"1e+", 1.0f, 3},
        {"1E-", 1.0f, 3},
        {"2E-1", 0.2f, 4},
        {"5e2,", 500.0f, 3},
        {"+1", 0.0f, 0},
        {"abc", 0.0f, 0},
        {"-abc", 0.0f, 1},
        {"12.5x", 12.5f, 4},
        {"1.5.5", 1.5f, 3},
        {"0.0000000000000001", 1e-16f, 18},
        {"1.00000000000000000001", 1.0f, 22},
        {"0.00000000000000000001234", 1.234e-20f, 25},
        {"0e999", 0.0f, 5},
        {"-0e-999", 0.0f, 7},
        {"1e-999", 0.0f, 6},
        {"1e39", std::numeric_limits<float>::infinity(), 4},
    };
    for (const FloatCase& c : cases) {
        float value = -1.0f;
        const char* end = parseFloat(c.input, value);
        EXPECT_FLOAT_EQ(value, c.value) << c.input;
        EXPECT_EQ(end - c.input, c.end) << c.input;

        const std::u16string wide = widen(c.input);
        float wideValue = -1.0f;
        const char16_t* wideEnd = parseFloatW(wide.c_str(), wideValue);
        // The wide result must equal the narrow one exactly, not merely within float tolerance.
        EXPECT_EQ(wideValue, value) << c.input;
        EXPECT_EQ(wideEnd - wide.c_str(), c.end) << c.input;
    }
    float value = 5.0f;
    // Null input returns null and still sets value to 0.
    EXPECT_EQ(parseFloat(nullptr, value), nullptr);
    EXPECT_EQ(value, 0.0f);
    value = 5.0f;
    EXPECT_EQ(parseFloatW(nullptr, value), nullptr);
    EXPECT_EQ(value, 0.0f);
}

TEST(NumberTextReadTest, IntList) {
    struct Case {
        const char* input;
        std::vector<int32_t> expected;
    };
    // Numbers are read as floats, then truncated toward zero and clamped to int32, so 2.9 gives 2,
    // -0.9 gives 0 and 1e10 gives INT32_MAX; other characters separate numbers. Forty-four nines
    // split into the 39 read before float overflow, clamped to INT32_MAX, and the remaining five,
    // 99999. A lone minus yields 0, "+4" still gives 4, and "1.5.5" yields 1 and 5.
    const Case cases[] = {
        {"1, 2.9;-3", {1, 2, -3}},
        {"5e2", {500}},
        {"-", {0}},
        {"", {}},
        {"a-b", {0}},
        {"x7y8z", {7, 8}},
        {"-0.9 0.9", {0, 0}},
        {"1e10 -1e10", {INT32_MAX, INT32_MIN}},
        {"99999999999999999999999999999999999999999999", {INT32_MAX, 99999}},
        {"+4", {4}},
        {"1.5.5", {1, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toVector(parseIntList(c.input)), c.expected) << c.input;
    EXPECT_EQ(parseIntList(nullptr).size(), 0u);
}

// --- round trips -----------------------------------------------------------------------------

TEST(NumberTextRoundTripTest, IntegersHexAndFloats) {
    for (int32_t value : {0, 1, -1, 9, -10, 123456, -987654321, INT32_MAX, -INT32_MAX}) {
        const string narrow = string::fromInt(value);
        const stringw wide = stringw::fromInt(value);
        const char* end = nullptr;
        EXPECT_EQ(parseInt(narrow.c_str(), &end), value);
        // A zero at the end pointer shows the reader consumed all of the writer's output.
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(parseIntW(wide.c_str()), value);
    }
    // The reader saturates one short of the most negative value.
    EXPECT_EQ(parseInt(string::fromInt(INT32_MIN).c_str()), -INT32_MAX);

    for (uint32_t value : {0u, 1u, 0xABCDEFu, 0x80000000u, 0xFFFFFFFFu}) {
        const string hex = toHexString(value);
        const char* end = nullptr;
        EXPECT_EQ(parseHex(hex.c_str(), &end), value);
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(parseHexW(toHexStringW(value).c_str()), value);
    }

    // These values are exact binary fractions with at most three decimals, so the six-place writer
    // output reads back as the same float.
    for (float value : {0.0f, 1.5f, -2.25f, 100.0f, 0.125f, 1234.5f, -0.5f, 65536.0f}) {
        float parsed = -1.0f;
        const string narrow = string::fromDouble(value);
        const char* end = parseFloat(narrow.c_str(), parsed);
        EXPECT_EQ(parsed, value) << plainText(narrow);
        EXPECT_EQ(*end, 0);
        const stringw wide = stringw::fromDouble(value);
        parseFloatW(wide.c_str(), parsed);
        EXPECT_EQ(parsed, value);
    }
}

}  // namespace
}  // namespace vyk
