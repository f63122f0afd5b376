/*
 * Checks the text helpers against tables of inputs and expected UTF-16 results: minute-and-second
 * time formatting, integer grouping with a chosen separator, and splitting and joining
 * semicolon-separated name lists. The small helpers turn engine strings and name arrays into
 * standard types so gtest can compare and print them, and each table loop streams its input into
 * the failure message to show which row failed.
 */
#include "engine/core/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vyk {
namespace {

// Copies with an explicit length, so the comparison sees every unit the string holds and gtest
// prints it as a UTF-16 literal.
std::u16string text(const stringw& s) {
    return std::u16string(s.c_str(), s.size());
}

TEST(TextHelpersTest, FormatTimeMinSecDropsHoursAndPadsBothFields) {
    const struct {
        uint32_t milliseconds;
        const char16_t* expected;
    } cases[] = {
        {0, u"00:00"},       {999, u"00:00"},
        {61000, u"01:01"},   {599000, u"09:59"},
        {59999, u"00:59"},   {600000, u"10:00"},
        {3599999, u"59:59"}, {3600000, u"00:00"},  // a whole hour wraps around
        {3661000, u"01:01"}, {std::numeric_limits<uint32_t>::max(), u"02:47"},
    };
    // Worked case for the largest input: 4294967295 ms is 4294967 whole seconds; removing 1193
    // whole hours (4294800 s) leaves 167 s, which prints as 02:47.
    for (const auto& c : cases) {
        EXPECT_EQ(text(formatTimeMinSec(c.milliseconds)), c.expected) << c.milliseconds;
    }
}

// A zero separator turns grouping off, and the two int32 limits check the sign and the tenth digit
// at the extremes.
TEST(TextHelpersTest, FormatIntGroupedGroupsOnlyOutsideThreeDigits) {
    const struct {
        int32_t value;
        char16_t separator;
        const char16_t* expected;
    } cases[] = {
        {999, u',', u"999"},
        {-999, u',', u"-999"},
        {0, u',', u"0"},
        {1000, u',', u"1,000"},
        {-1000, u' ', u"-1 000"},
        {-999999, u'.', u"-999.999"},
        {100000, u',', u"100,000"},
        {1234567, u',', u"1,234,567"},
        {123456, 0, u"123456"},
        {-1234, 0, u"-1234"},
        {12345, u'\u00A0', u"12\u00A0345"},  // any 16-bit separator
        {std::numeric_limits<int32_t>::max(), u',', u"2,147,483,647"},
        {std::numeric_limits<int32_t>::min(), u',', u"-2,147,483,648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(formatIntGrouped(c.value, c.separator)), c.expected) << c.value;
    }
}

// Reduces names to their ids so EXPECT_EQ can compare and print plain vectors.
std::vector<int32_t> ids(const array<NameId>& names) {
    std::vector<int32_t> result;
    for (const NameId& name : names)
        result.push_back(name.getId());
    return result;
}

TEST(TextHelpersTest, SplitNameIdsTrimsPartsAndKeepsOrSkipsEmptyOnes) {
    const int32_t a = NameId("a").getId();
    const int32_t b = NameId("b").getId();
    // The id this test expects for an empty part, whether between separators or after a trailing
    // one; so ";" without skipping gives two of them.
    const int32_t empty = -1;
    const struct {
        const char* text;
        bool skipEmpty;
        std::vector<int32_t> expected;
    } cases[] = {
        {" a ; ;b;", true, {a, b}},
        {" a ; ;b;", false, {a, empty, b, empty}},
        {"", false, {empty}},
        {"", true, {}},
        {"a", true, {a}},
        {";", false, {empty, empty}},
        {"\ta\r\n;b ", true, {a, b}},
        {"b;a;b", true, {b, a, b}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(splitNameIds(string(c.text), c.skipEmpty)), c.expected)
            << '"' << c.text << "\" skipEmpty " << c.skipEmpty;
    }
}

TEST(TextHelpersTest, SplitNameIdsKeepsInnerSpaces) {
    const array<NameId> names = splitNameIds(string("  two words ;x"), true);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], NameId("two words"));
    EXPECT_EQ(names[1], NameId("x"));
}

TEST(TextHelpersTest, JoinNameIdsSeparatesWithoutTrailingSemicolon) {
    array<NameId> names;
    EXPECT_EQ(text(joinNameIds(names)), u"");

    names.push_back(NameId("first"));
    EXPECT_EQ(text(joinNameIds(names)), u"first");

    names.push_back(NameId());
    names.push_back(NameId("last"));
    EXPECT_EQ(text(joinNameIds(names)), u"first;;last");
}

TEST(TextHelpersTest, JoinOfSplitGivesTheTrimmedList) {
    EXPECT_EQ(text(joinNameIds(splitNameIds(string(" x ;; y "), true))), u"x;y");
    EXPECT_EQ(text(joinNameIds(splitNameIds(string(" x ;; y "), false))), u"x;;y");
}

}  // namespace
}  // namespace vyk
