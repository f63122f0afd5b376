/*
 * Tests COSOperator against the running Linux system and tests the text parsers it is built on.
 * The memory total is checked against sysconf and the available figure against /proc/meminfo. The
 * processor speed is only checked when the machine reports one. parseCpuInfoMHz,
 * parseCpuFreqKHzToMHz and parseMemInfoAvailableKB are driven by tables of file contents, with a
 * sentinel showing that output is left alone on failure. The clipboard tests run once with SDL
 * video never started, and once on a private Xvfb display that each test sets up and tears down
 * again.
 */
#include "engine/platform/OSOperator.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Utf.h"
#include "tests/support/XvfbDisplay.h"

namespace vyk {
namespace {

// Converts the wide text to a UTF-8 std::string so gtest can compare it and print it.
std::string operatorNarrow(const stringw& text) {
    return toUtf8(text).c_str();
}

TEST(OSOperatorTest, SystemMemoryMatchesThePhysicalPages) {
    COSOperator os;
    uint32_t total = 0;
    uint32_t avail = 0;
    ASSERT_TRUE(os.getSystemMemory(&total, &avail));
    // Total memory in KB is pages times page size over 1024: 4,194,304 pages of 4096 bytes give
    // 16,777,216 KB.
    const uint64_t pagesKB =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1024;
    // The total is capped at UINT32_MAX rather than wrapping, because the output is 32 bits.
    EXPECT_EQ(total, pagesKB > UINT32_MAX ? UINT32_MAX : pagesKB);
    EXPECT_GT(avail, 0u);
    EXPECT_LE(avail, total);

    // Either output pointer may be null. The call still succeeds and fills only the pointer it was
    // given, and with both null it still returns true.
    uint32_t onlyTotal = 0;
    EXPECT_TRUE(os.getSystemMemory(&onlyTotal, nullptr));
    EXPECT_EQ(onlyTotal, total);
    uint32_t onlyAvail = 0;
    EXPECT_TRUE(os.getSystemMemory(nullptr, &onlyAvail));
    EXPECT_GT(onlyAvail, 0u);
    EXPECT_TRUE(os.getSystemMemory(nullptr, nullptr));
}

TEST(OSOperatorTest, ProcessorSpeedIsPlausibleWhenKnown) {
    COSOperator os;
    uint32_t mhz = 0;
    const bool known = os.getProcessorSpeedMHz(&mhz);
    // Whether the speed is known must not depend on whether the caller wants the value.
    EXPECT_EQ(os.getProcessorSpeedMHz(nullptr), known);
    if (!known) GTEST_SKIP() << "this machine reports no processor speed";
    EXPECT_GE(mhz, 1u);
    EXPECT_LT(mhz, 100000u);
}

TEST(OSOperatorTest, VersionTextNamesTheKernel) {
    COSOperator os;
    const std::string text = operatorNarrow(os.getOperatingSystemVersion());
    EXPECT_EQ(text.rfind("Linux ", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
}

// Only the first line with the exact key "cpu MHz" decides the result. The value is rounded to the
// nearest MHz, so 1799.6 gives 1800 and 1799.4 gives 1799. A first line that is unusable fails the
// parse even when a valid line follows it, as in the "unknown" row. Zero, negative, oversized,
// missing and misspelled values all fail.
TEST(CpuInfoTest, ReadsTheFirstProcessorsSpeed) {
    struct Row {
        const char* content;
        bool found;
        uint32_t mhz;
    };
    const Row rows[] = {
        {"processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2400.000\ncache size\t: 512 KB\n", true,
         2400},
        {"cpu MHz\t\t: 1799.6\n", true, 1800},
        {"cpu MHz\t\t: 1799.4", true, 1799},
        {"cpu MHz: 123\n", true, 123},
        {"cpu MHz\t: 1000.000\n\nprocessor\t: 1\ncpu MHz\t: 2000.000\n", true, 1000},
        {"processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\n", false, 0},
        {"cpu MHz\t\t: unknown\ncpu MHz : 5\n", false, 0},
        {"cpu MHz\t\t: 0.000\n", false, 0},
        {"cpu MHz\t\t: -5\n", false, 0},
        {"cpu MHz\t\t: 99999999999\n", false, 0},
        {"cpu MHz\t\t:\n", false, 0},
        {"cpu MHzz : 5\n", false, 0},
        {"cpu MHz", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        // 77 is a sentinel: on a failed parse it must still be there afterwards.
        uint32_t mhz = 77;
        EXPECT_EQ(
            parseCpuInfoMHz(row.content, static_cast<uint32_t>(std::strlen(row.content)), &mhz),
            row.found);
        EXPECT_EQ(mhz, row.found ? row.mhz : 77u);  // untouched on failure
    }
}

TEST(CpuInfoTest, StopsAtTheGivenLength) {
    const char content[] = "cpu MHz : 1234";
    uint32_t mhz = 0;
    // The length 12 cuts the text to "cpu MHz : 12", so the parser reads 12 and not 1234; it does
    // not rely on a terminating zero.
    ASSERT_TRUE(parseCpuInfoMHz(content, 12, &mhz));
    EXPECT_EQ(mhz, 12u);
}

// The kHz figure is divided by 1000 and rounded half up, so 1799500 gives 1800. 499 kHz rounds to
// 0 MHz and is refused just like "0". Text that is not a single number fails.
TEST(CpuFreqTest, ConvertsKilohertz) {
    struct Row {
        const char* content;
        bool found;
        uint32_t mhz;
    };
    const Row rows[] = {
        {"3600000\n", true, 3600}, {"1799500", true, 1800}, {"499", false, 0},
        {"0\n", false, 0},         {"", false, 0},          {"fast\n", false, 0},
        {"12 34\n", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        uint32_t mhz = 77;
        EXPECT_EQ(parseCpuFreqKHzToMHz(row.content, static_cast<uint32_t>(std::strlen(row.content)),
                                       &mhz),
                  row.found);
        EXPECT_EQ(mhz, row.found ? row.mhz : 77u);
    }
}

// Unlike the MHz parser, this one accepts 0 and caps an oversized figure at UINT32_MAX instead of
// failing. The unit may be left out, but if one is given it must be kB. The key must match
// exactly, so "MemAvailableX" does not count.
TEST(MemInfoTest, ReadsTheAvailableFigure) {
    struct Row {
        const char* content;
        bool found;
        uint32_t kb;
    };
    const Row rows[] = {
        {"MemTotal:       16303456 kB\nMemFree:          812340 kB\n"
         "MemAvailable:   9876543 kB\nBuffers:          123456 kB\n",
         true, 9876543},
        {"MemAvailable:   42 kB", true, 42},
        {"MemAvailable:\t0 kB\n", true, 0},
        {"MemAvailable: 77\n", true, 77},
        {"MemAvailable:   99999999999 kB\n", true, UINT32_MAX},
        {"MemTotal:       16303456 kB\nMemFree:          812340 kB\n", false, 0},
        {"MemAvailable:   kB\n", false, 0},
        {"MemAvailable:   12 MB\n", false, 0},
        {"MemAvailableX: 12 kB\n", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        uint32_t kb = 77;
        EXPECT_EQ(parseMemInfoAvailableKB(row.content,
                                          static_cast<uint32_t>(std::strlen(row.content)), &kb),
                  row.found);
        EXPECT_EQ(kb, row.found ? row.kb : 77u);
    }
}

TEST(OSOperatorTest, AvailableMemoryCountsTheReclaimableCache) {
    FILE* file = std::fopen("/proc/meminfo", "rb");
    if (!file) GTEST_SKIP() << "no /proc/meminfo";
    // One read of up to 8192 bytes. The parser is given the byte count n, so the buffer needs no
    // terminating zero.
    char buffer[8192];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    uint32_t kernelKB = 0;
    if (!parseMemInfoAvailableKB(buffer, static_cast<uint32_t>(n), &kernelKB)) {
        GTEST_SKIP() << "kernel gives no MemAvailable";
    }
    COSOperator os;
    uint32_t avail = 0;
    ASSERT_TRUE(os.getSystemMemory(nullptr, &avail));
    // Both readings move with the system; a tenth of the figure covers the gap between them,
    // while the free pages alone usually lie far below it.
    const uint64_t tolerance = kernelKB / 10 + 1024;
    EXPECT_LE(avail, kernelKB + tolerance);
    // The tolerance is added on this side instead of subtracted on the other, so a small kernelKB
    // cannot wrap around below zero.
    EXPECT_GE(avail + tolerance, kernelKB);
}

TEST(ClipboardWithoutVideoTest, DoesNothing) {
    // Requires that no earlier test left video running; ClipboardTest's TearDown calls SDL_Quit,
    // so the order in which tests run does not matter.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    COSOperator os;
    os.copyToClipboard(stringw(u"nowhere"));
    // Without video, copying does nothing and reading returns empty text.
    EXPECT_TRUE(os.getTextFromClipboard().empty());
    // The operator never starts the video subsystem itself.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// Each test gets an Xvfb display and the SDL video subsystem before it starts, and everything is
// shut down again afterwards.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay()) << "could not start a private Xvfb server";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    COSOperator m_os;
};

TEST_F(ClipboardTest, NonAsciiTextRoundTrips) {
    // The emoji lies outside the 16-bit range, so it is stored as a surrogate pair and must
    // survive the round trip through the clipboard intact.
    const char16_t* texts[] = {u"T\u00E4nzer \u20AC", u"Emoji \U0001F600 end", u"plain"};
    for (const char16_t* text : texts) {
        m_os.copyToClipboard(stringw(text));
        const stringw back = m_os.getTextFromClipboard();
        EXPECT_EQ(back, stringw(text)) << operatorNarrow(back);
    }
}

TEST_F(ClipboardTest, EmptyTextLeavesThePreviousContent) {
    m_os.copyToClipboard(stringw(u"first"));
    // Copying an empty text leaves the clipboard as it was.
    m_os.copyToClipboard(stringw());
    EXPECT_EQ(operatorNarrow(m_os.getTextFromClipboard()), "first");

    // A text that ends at its first character is empty too.
    stringw leadingZero;
    leadingZero.appendChar(u'\0');
    leadingZero.appendChar(u'x');
    // The text's length is two, but it ends at its leading zero unit, so it is treated as empty
    // and "first" stays.
    m_os.copyToClipboard(leadingZero);
    EXPECT_EQ(operatorNarrow(m_os.getTextFromClipboard()), "first");
}

}  // namespace
}  // namespace vyk
