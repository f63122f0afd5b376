/*
 * Checks CLogger by opening a log file in a temporary directory, logging lines at several levels,
 * and reading the file back as little-endian 16-bit units. Each file must hold a byte-order mark,
 * a banner, then one line per message, each ending in a bare carriage return. Console output is
 * captured with googletest's stdout capture and must show the same lines ending in CR LF. The
 * fixture gives each test its own logger and file path, and linesAfterBanner strips the mark and
 * first banner so assertions see only logged lines. Later tests cover per-thread muting, writes
 * racing a reopen, and the heap singleton behind getLogger.
 */
#include "engine/core/Logger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/core/Utf.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

// The rule line of 63 dashes that frames each banner above and below.
const std::string kRule(63, '-');
// Regex for one banner: CR, rule, CR, the "Logging started" line, CR, rule, CR. The digit classes
// only bound each field's first digit, so month [01]\d accepts 00 to 19; they check the shape of
// the date and time, not that it is valid.
const std::string kBannerPattern =
    "\r" + kRule + "\rLogging started, [01]\\d/[0-3]\\d/\\d\\d [0-2]\\d:[0-5]\\d:[0-6]\\d\r" +
    kRule + "\r";

std::string readBytes(const std::filesystem::path& path) {
    // Binary mode, so no newline translation changes the bytes that are compared.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's 16-bit units, read as little-endian.
std::u16string readUnits(const std::filesystem::path& path) {
    const std::string raw = readBytes(path);
    std::u16string result;
    // The loop stops at i + 1 < size, so a trailing odd byte is dropped. For example, the bytes FF
    // FE 0D 00 give the units 0xFEFF and 0x000D.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                               static_cast<unsigned char>(raw[i + 1]) << 8));
    }
    return result;
}

// Stands for the byte-order mark in narrowed text.
constexpr char kMark = '\x01';

// For matching against narrow patterns: units above 0xFF other than the mark become '?'.
std::string narrowed(const std::u16string& units) {
    // Each unit becomes exactly one char, so a match length in this text is also a count of units
    // in the source string.
    std::string result;
    for (char16_t c : units) {
        result.push_back(c == 0xFEFF ? kMark : c < 0x100 ? static_cast<char>(c) : '?');
    }
    return result;
}

std::u16string u16(const std::string& ascii) {
    // Widens each char by value; it is only given ASCII expectations here.
    return std::u16string(ascii.begin(), ascii.end());
}

stringw pathOf(const std::filesystem::path& path) {
    // openFile takes a wide path, so the filesystem path goes through UTF-8 into a stringw.
    return fromUtf8(string(path.c_str()));
}

class LoggerTest : public testing::Test {
protected:
    // Each test gets its own logger adopted into a RefPtr rather than the process-wide one, so
    // levels and files never carry over between tests. m_dir is declared before m_path, so it is
    // built before m_path's initializer reads it.
    LoggerTest() : m_logger(RefPtr<CLogger>::adopt(new CLogger())), m_path(m_dir / "app.log") {}

    // append true adds to an existing file; false truncates it.
    bool open(bool append) { return m_logger->openFile(pathOf(m_path), append); }
    // Everything after the byte-order mark and the first banner.
    std::u16string linesAfterBanner() {
        const std::u16string units = readUnits(m_path);
        const std::string text = narrowed(units);
        std::smatch match;
        // The mark and banner must start at position 0. Otherwise a sentinel string comes back, so
        // the comparison fails and shows why.
        if (!std::regex_search(text, match, std::regex(std::string(1, kMark) + kBannerPattern)) ||
            match.position(0) != 0) {
            return u"<no mark and banner>";
        }
        // The match length counts narrowed chars, and each char came from one unit, so the length
        // is also the number of units to skip.
        return units.substr(static_cast<size_t>(match.length(0)));
    }

    test::TempDir m_dir;
    RefPtr<CLogger> m_logger;
    std::filesystem::path m_path;
};

TEST_F(LoggerTest, FileHoldsMarkBannerAndCarriageReturnLines) {
    ASSERT_TRUE(open(false));
    // Covers a C string, a narrow string object, a wide message with characters above 0xFF, and an
    // empty stringw through write.
    m_logger->logNarrow("hello", kLogInformation);
    m_logger->logNarrow(string("careful"), kLogWarning);
    m_logger->logWide(u"\u00E9t\u00E9 \u20AC", kLogError);
    m_logger->write(stringw(), kLogInformation);

    const std::string raw = readBytes(m_path);
    ASSERT_GE(raw.size(), 4u);
    // The first two bytes are the little-endian mark, and the next unit is the CR that opens the
    // banner.
    EXPECT_EQ(raw.substr(0, 4), std::string("\xFF\xFE\r\0", 4)) << "little-endian BOM and CR";

    // No LF unit appears anywhere in the file; lines end in CR alone.
    EXPECT_EQ(readUnits(m_path).find(u'\n'), std::u16string::npos);
    // Each level adds its own three-letter prefix, and even the empty message still gets its
    // prefix and CR.
    EXPECT_EQ(linesAfterBanner(), u"INF: hello\rWRN: careful\rERR: \u00E9t\u00E9 \u20AC\rINF: \r");
}

TEST_F(LoggerTest, BannerTimeIsNow) {
    // The open is bracketed by two clock readings. The banner, at one-second resolution, must show
    // one of them, so a second ticking over during the open is tolerated.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(open(false));
    const std::time_t after = std::time(nullptr);
    std::vector<std::string> acceptable;
    for (std::time_t t : {before, after}) {
        std::tm local{};
        // The banner is compared in local time. localtime_r is the POSIX thread-safe form.
        localtime_r(&t, &local);
        char text[64];
        std::strftime(text, sizeof(text), "Logging started, %m/%d/%y %H:%M:%S\r", &local);
        acceptable.push_back(text);
    }
    const std::string text = narrowed(readUnits(m_path));
    EXPECT_TRUE(text.find(acceptable[0]) != std::string::npos ||
                text.find(acceptable[1]) != std::string::npos)
        << text;
}

TEST_F(LoggerTest, ThresholdDropsLowerLevelsEverywhere) {
    struct Case {
        // Levels passed to setLogLevel in order before the message is logged.
        std::vector<int32_t> setLevels;
        int32_t level;
        const char* expected;  // the line, or "" when nothing may appear anywhere
    };
    // From these cases, the default threshold passes information but not debug. A set level of 4
    // or more leaves the earlier threshold in place, so {0, 4} and {0, 100} still log debug, and a
    // threshold of 3 drops warnings.
    const Case cases[] = {
        {{}, kLogDebug, ""},
        {{}, kLogInformation, "INF: message\r"},
        {{}, kLogWarning, "WRN: message\r"},
        {{}, kLogError, "ERR: message\r"},
        {{4}, kLogDebug, ""},  // 4 and above are ignored
        {{0, 4}, kLogDebug, "DBG: message\r"},
        {{0, 100}, kLogDebug, "DBG: message\r"},
        {{3}, kLogWarning, ""},
        {{3}, kLogError, "ERR: message\r"},
        // Out-of-range levels count as the nearest valid one.
        {{2}, 7, "ERR: message\r"},
        {{0}, -1, "DBG: message\r"},
        {{}, -1, ""},
    };
    for (const Case& c : cases) {
        // A fresh logger for each case keeps setLogLevel calls from carrying over. Opening without
        // append truncates the file, so it holds only this case's line.
        RefPtr<CLogger> logger = RefPtr<CLogger>::adopt(new CLogger());
        ASSERT_TRUE(logger->openFile(pathOf(m_path), false));
        for (int32_t level : c.setLevels)
            logger->setLogLevel(level);

        // The capture wraps only the log call, so the banner never reaches the compared console
        // text.
        testing::internal::CaptureStdout();
        logger->logNarrow("message", c.level);
        const std::string console = testing::internal::GetCapturedStdout();

        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << " after " << testing::PrintToString(c.setLevels));
        const std::string expected = c.expected;
        // Expected lines already end in CR, so the console must show CR LF. An empty expectation
        // means nothing is printed.
        EXPECT_EQ(console, expected.empty() ? "" : expected + "\n");
        // u16 of an empty string is empty, so a dropped line must leave nothing after the banner.
        EXPECT_EQ(linesAfterBanner(), u16(expected));
    }
}

// No file is opened here, but every line still goes to the console.
TEST_F(LoggerTest, ConsoleCopyIsUtf8AndPrintsPercentSignsLiterally) {
    testing::internal::CaptureStdout();
    // The sequences that look like format directives must come out unchanged, so the message is
    // not used as a printf format.
    m_logger->logNarrow("100% done %s %d %n", kLogInformation);
    // The surrogate pair D83D DE00 must come out as a single four-byte UTF-8 sequence, and U+00E9
    // as two bytes.
    m_logger->logWide(u"caf\u00E9 \xD83D\xDE00", kLogWarning);
    // An empty narrow message, a null narrow pointer and a null wide pointer each print only the
    // prefix.
    m_logger->logNarrow("", kLogError);
    m_logger->logNarrow(static_cast<const char*>(nullptr), kLogError);
    m_logger->logWide(nullptr, kLogError);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console,
              "INF: 100% done %s %d %n\r\n"
              "WRN: caf\xC3\xA9 \xF0\x9F\x98\x80\r\n"
              "ERR: \r\n"
              "ERR: \r\n"
              "ERR: \r\n");
}

// A muted thread's lines reach neither the file nor the console: kept in the list given, with
// their levels, or dropped; other threads and the thread after the scope log as ever.
TEST_F(LoggerTest, AMutedThreadsLinesAreKeptOrDroppedWhileOthersLog) {
    ASSERT_TRUE(open(false));
    // Receives the lines of the muted thread that are kept, each with its level.
    array<HeldLogLine> kept;
    testing::internal::CaptureStdout();
    // The work runs on its own thread, so muting is scoped to that thread and the main thread's
    // state is left alone.
    std::thread([&] {
        {
            const LogMuteScope keep(&kept);
            EXPECT_TRUE(LogMuteScope::isCallingThreadMuted());
            m_logger->logNarrow("kept", kLogWarning);
            {
                const LogMuteScope drop;
                // The inner scope has no list, so its line is dropped. When it ends, the outer
                // keeping scope applies again.
                m_logger->logNarrow("dropped", kLogError);
            }
            // A debug line is kept although debug is below the default threshold, so held lines
            // are expected to skip the level filter.
            m_logger->logNarrow("kept too", kLogDebug);
            // A thread started inside the scope is not muted; its line reaches both the file and
            // the console.
            std::thread([&] { m_logger->logNarrow("other thread", kLogInformation); }).join();
        }
        EXPECT_FALSE(LogMuteScope::isCallingThreadMuted());
        m_logger->logNarrow("after", kLogInformation);
    }).join();
    // Only the unmuted lines appear, in this order.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INF: other thread\r\nINF: after\r\n");
    EXPECT_EQ(linesAfterBanner(), u16("INF: other thread\rINF: after\r"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].message.equalsChars(u"kept"));
    EXPECT_EQ(kept[0].level, kLogWarning);
    EXPECT_TRUE(kept[1].message.equalsChars(u"kept too"));
    EXPECT_EQ(kept[1].level, kLogDebug);
}

TEST_F(LoggerTest, NarrowMessagesWidenEachByte) {
    ASSERT_TRUE(open(false));
    // '\xE9' is a negative signed char (-23) and is expected to widen to 0xFFE9, so narrow text is
    // widened by sign extension, not as Latin-1.
    m_logger->logNarrow("a\xE9", kLogInformation);
    EXPECT_EQ(linesAfterBanner(), u"INF: a\xFFE9\r");
}

TEST_F(LoggerTest, AppendKeepsOldLinesAndRepeatsMarkAndBanner) {
    ASSERT_TRUE(open(true));
    m_logger->logNarrow("first", kLogInformation);
    ASSERT_TRUE(open(true));
    m_logger->logNarrow("second", kLogInformation);

    const std::string text = narrowed(readUnits(m_path));
    // regex_match covers the whole text. Each append-mode open writes its own mark and banner, so
    // a second mark sits in the middle of the file.
    const std::regex layout(kMark + kBannerPattern + "INF: first\r" + kMark + kBannerPattern +
                            "INF: second\r");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;

    // Truncating starts over.
    ASSERT_TRUE(open(false));
    m_logger->logNarrow("third", kLogInformation);
    EXPECT_EQ(linesAfterBanner(), u"INF: third\r");
}

TEST_F(LoggerTest, UnopenablePathLeavesOnlyTheConsole) {
    ASSERT_TRUE(open(false));
    m_logger->logNarrow("kept", kLogInformation);

    testing::internal::CaptureStdout();
    // The "missing" directory is never created, so this open fails and returns false.
    EXPECT_FALSE(m_logger->openFile(pathOf(m_dir / "missing" / "app.log"), false));
    // After the failed open, lines reach only the console.
    m_logger->logNarrow("console only", kLogError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR: console only\r\n");
    // The first file holds only the line written before the failed open.
    EXPECT_EQ(linesAfterBanner(), u"INF: kept\r") << "the old file was closed, not written";
}

TEST_F(LoggerTest, WidePathIsOpenedAsUtf8) {
    // The file name has non-ASCII characters. The test passes only if the file appears under the
    // UTF-8 byte form of that name.
    const stringw name =
        stringw::plus(pathOf(m_dir.path()), stringw(u"/\u0436\u0443\u0440\u043D\u0430\u043B.log"));
    ASSERT_TRUE(m_logger->openFile(name, false));
    EXPECT_TRUE(
        std::filesystem::exists(m_dir / "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.log"));
}

TEST_F(LoggerTest, ThreadsWritingWhileTheFileIsReopenedKeepEveryLineIntact) {
    ASSERT_TRUE(open(false));
    constexpr int kWriters = 4;
    constexpr int kLines = 300;
    constexpr int kReopens = 40;

    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        // Each writer has its own letter, so a torn or interleaved line shows up as a piece that
        // matches no expected line.
        threads.emplace_back([this, t] {
            const std::string text = "writer " + std::to_string(t) + " says " +
                                     std::string(40, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                m_logger->logNarrow(text.c_str(), kLogWarning);
        });
    }
    // Reopens in append mode 40 times while the writers run. Each reopen adds a mark and a banner,
    // and old lines are kept.
    threads.emplace_back([this] {
        for (int i = 0; i < kReopens; ++i)
            open(true);
    });
    for (std::thread& thread : threads)
        thread.join();
    const std::string console = testing::internal::GetCapturedStdout();

    // Split the file at carriage returns; banners contribute their own fixed pieces.
    std::string text = narrowed(readUnits(m_path));
    std::map<std::string, int> counts;
    size_t start = 0;
    // Cuts the file at every CR and counts each piece. A banner gives four pieces: the mark, the
    // rule, the "Logging started" line and the rule again.
    for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
        ++counts[text.substr(start, end - start)];
    }
    // start reaches the end of the text only if the file ends in CR, so no line was left
    // unfinished.
    EXPECT_EQ(start, text.size()) << "text after the last carriage return";
    for (int t = 0; t < kWriters; ++t) {
        const std::string line = "WRN: writer " + std::to_string(t) + " says " +
                                 std::string(40, static_cast<char>('a' + t));
        EXPECT_EQ(counts[line], kLines) << line;
        counts.erase(line);
    }
    // 41 banners (the first open plus 40 reopens) with two rules each give 82 rule pieces.
    EXPECT_EQ(counts[kRule], 2 * (kReopens + 1));
    counts.erase(kRule);
    int banners = 0;
    // Anything that is not a writer line, rule, mark or banner line falls into the else branch and
    // fails the prefix check.
    for (const auto& [piece, count] : counts) {
        // What is left: a mark before each banner, and the banners' middle lines.
        if (piece == std::string(1, kMark)) {
            EXPECT_EQ(count, kReopens + 1);
        } else {
            EXPECT_TRUE(piece.rfind("Logging started, ", 0) == 0) << "broken line: " << piece;
            banners += count;
        }
    }
    EXPECT_EQ(banners, kReopens + 1);

    size_t consoleLines = 0;
    // Banners go only to the file, so the console must hold exactly one CR LF line per writer
    // message: 4 × 300 = 1200.
    for (size_t pos = 0; (pos = console.find("\r\n", pos)) != std::string::npos; pos += 2) {
        ++consoleLines;
    }
    EXPECT_EQ(consoleLines, static_cast<size_t>(kWriters * kLines));
}

TEST(LoggerSingletonTest, GetLoggerReturnsOneLoggerAndRecreatesItAfterExit) {
    CLogger* logger = getLogger();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(getLogger(), logger);
    // The non-default level acts as a marker to tell whether later calls return the same instance.
    logger->setLogLevel(kLogError);

    {
        CLogger privateLogger;  // made directly: the singleton is untouched
    }
    EXPECT_EQ(getLogger(), logger);
    EXPECT_EQ(getLogger()->getLogLevel(), kLogError);

    // The exit handler destroys the singleton; afterwards isDestroyed is true and peek gives null.
    HeapSingleton<CLogger>::exitHandler();
    EXPECT_TRUE(HeapSingleton<CLogger>::isDestroyed());
    EXPECT_EQ(HeapSingleton<CLogger>::peek(), nullptr);

    testing::internal::CaptureStdout();
    // getLogger builds a new logger after exit. Its default level shows that the earlier error
    // threshold is gone.
    getLogger()->logNarrow("after exit", kLogInformation);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INF: after exit\r\n");
    EXPECT_EQ(getLogger()->getLogLevel(), kLogInformation) << "a fresh logger";
    EXPECT_FALSE(HeapSingleton<CLogger>::isDestroyed());
}

// A thread that took the logger before the exit handler ran may go on writing through it.
TEST(LoggerSingletonTest, LoggerTakenBeforeTheExitHandlerStaysUsable) {
    CLogger* early = getLogger();
    HeapSingleton<CLogger>::exitHandler();
    EXPECT_TRUE(HeapSingleton<CLogger>::isDestroyed());
    testing::internal::CaptureStdout();
    // The line written through the pointer taken before exit still reaches the console.
    early->logNarrow("late line", kLogWarning);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WRN: late line\r\n");
    // getLogger still hands out a logger after the exit handler has run.
    EXPECT_NE(getLogger(), nullptr);
}

}  // namespace
}  // namespace vyk
