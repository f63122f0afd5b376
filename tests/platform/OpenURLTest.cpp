#include "engine/platform/OpenURL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Shutdown.h"
#include "engine/core/Utf.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace vyk {
namespace {

std::vector<std::string> command(const stringw& url) {
    std::vector<std::string> result;
    for (const string& argument : buildOpenURLCommand(url))
        result.emplace_back(argument.c_str());
    return result;
}

std::vector<std::string> command(const char* url) {
    return command(fromUtf8(string::fromChars(url)));
}

TEST(OpenURLTest, WebLinksBecomeOneArgumentForXdgOpen) {
    const char* accepted[] = {
        "http://example.com",
        "https://example.com/path?q=1#frag",
        "HTTPS://Example.COM/",
        "hTtP://x",
        "http://x;rm -rf ~",
        "http://x$(reboot)`id`|cat&",
        "https://example.com/\xC3\xA9t\xC3\xA9",
    };
    for (const char* url : accepted) {
        EXPECT_EQ(command(url), (std::vector<std::string>{"xdg-open", url})) << url;
    }
}

// Everything else is refused before anything starts, and the log line says why.
TEST(OpenURLTest, EverythingElseIsRefusedWithItsReason) {
    const std::string notWeb = "it is no http or https link";
    const std::string noHost = "it names no host";
    const std::string control = "it holds a control character";
    const std::string surrogate = "it holds an unpaired surrogate";
    struct Row {
        stringw url;
        std::string shown;  // the URL as the log shows it (outside ASCII read as '?')
        std::string reason;
    };
    const auto utf8 = [](const std::string& text) {
        return fromUtf8(string::fromChars(text.c_str()));
    };
    std::vector<Row> rows = {
        {utf8(""), "", notWeb},
        {utf8("file:///etc/passwd"), "file:///etc/passwd", notWeb},
        {utf8("javascript:alert(1)"), "javascript:alert(1)", notWeb},
        {utf8("ftp://example.com"), "ftp://example.com", notWeb},
        {utf8("mailto:someone@example.com"), "mailto:someone@example.com", notWeb},
        {utf8("http:example.com"), "http:example.com", notWeb},
        {utf8("http:/example.com"), "http:/example.com", notWeb},
        {utf8(" http://example.com"), " http://example.com", notWeb},
        {utf8("-http://example.com"), "-http://example.com", notWeb},
        {utf8("--help"), "--help", notWeb},
        {utf8("example.com"), "example.com", notWeb},
        {utf8("http://"), "http://", noHost},
        {utf8("https:///path"), "https:///path", noHost},
        {utf8("http://?q"), "http://?q", noHost},
        {utf8("http://example.com/\nsecond line"), "http://example.com/?second line", control},
        {utf8("http://example.com/\r"), "http://example.com/?", control},
        {utf8("http://exa\tmple.com"), "http://exa?mple.com", control},
        {utf8("http://example.com/\x7F"), "http://example.com/?", control},
        {utf8("http://example.com/\xC2\x85"), "http://example.com/?", control},  // U+0085, C1
    };
    stringw loneSurrogate = utf8("http://x/");
    loneSurrogate.appendChar(char16_t{0xD800});
    rows.push_back({loneSurrogate, "http://x/?", surrogate});
    stringw lowAlone = utf8("http://x/");
    lowAlone.appendChar(char16_t{0xDC00});
    lowAlone.appendChar(u'a');
    rows.push_back({lowAlone, "http://x/?a", surrogate});
    stringw embeddedZero = utf8("http://x/a");
    embeddedZero[embeddedZero.size() - 1] = 0;  // "http://x/" then a zero unit
    rows.push_back({embeddedZero, "http://x/?", control});
    // Too long even as a web link: the log shows it cut at the limit.
    const std::string longURL = "http://x/" + std::string(kMaxURLLength, 'a');
    rows.push_back({utf8(longURL), longURL.substr(0, kMaxURLLength),
                    "it is longer than " + std::to_string(kMaxURLLength) + " characters"});

    const test::LogFileCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown.substr(0, 60));
        EXPECT_TRUE(command(row.url).empty());
        EXPECT_FALSE(openURL(row.url));
        const std::string line = "Unable to open URL: " + row.shown + " (" + row.reason + ")";
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text().substr(0, 4000);
    }
}

// A web link on a desktop whose PATH holds the folder below only: the log says why the link did
// not open, not merely that it did not, also when xdg-open started and then failed.
struct DesktopCase {
    const char* name;
    // The xdg-open placed in the folder: its script, or none when null.
    const char* script;
    bool runnable;
    bool started;
    const char* told;  // the warning after the URL, empty when none
};

class OpenURLOnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(OpenURLOnDesktop, SaysWhyALinkDidNotOpen) {
    namespace fs = std::filesystem;
    const DesktopCase& row = GetParam();
    const test::TempDir bin;
    if (row.script != nullptr) {
        const fs::path program = bin / "xdg-open";
        std::ofstream(program) << "#!/bin/sh\n" << row.script << "\n";
        fs::permissions(program, row.runnable ? fs::perms::owner_all
                                              : fs::perms::owner_read | fs::perms::owner_write);
    }
    const test::LogFileCapture log;
    {
        const test::ScopedEnv path("PATH", bin.path().c_str());
        EXPECT_EQ(openURL(fromUtf8(string::fromChars("https://example.com/club"))), row.started);
    }
    // A started xdg-open is awaited on a thread of its own: the game goes on meanwhile.
    for (int i = 0; i < 500 && countWatchedURLOpeners() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(countWatchedURLOpeners(), 0u) << "xdg-open's end was not awaited";
    if (*row.told == '\0') {
        EXPECT_FALSE(log.contains("Unable to open URL")) << log.text();
    } else {
        const std::string line =
            std::string("Unable to open URL: https://example.com/club (") + row.told + ")";
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenURLOnDesktop,
    testing::Values(DesktopCase{"XdgOpenOpensIt", "exit 0", true, true, ""},
                    DesktopCase{"XdgOpenCannotOpenIt", "exit 3", true, true,
                                "xdg-open ended with exit status 3"},
                    DesktopCase{"XdgOpenIsKilled", "kill -TERM $$", true, true,
                                "xdg-open was ended by signal 15"},
                    DesktopCase{"WithoutXdgOpen", nullptr, false, false,
                                "the program xdg-open was not found in PATH"},
                    DesktopCase{"XdgOpenNotRunnable", "exit 0", false, false,
                                "the program xdg-open could not be started: Permission denied"}),
    [](const testing::TestParamInfo<DesktopCase>& row) { return row.param.name; });

// A started xdg-open leaves no zombie behind: its end is awaited even when it is quick.
TEST(OpenURLTest, AStartedXdgOpenIsReaped) {
    namespace fs = std::filesystem;
    const test::TempDir bin;
    const fs::path program = bin / "xdg-open";
    std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << (bin / "pid").string() << "\"\n";
    fs::permissions(program, fs::perms::owner_all);
    {
        const test::ScopedEnv path("PATH", bin.path().c_str());
        ASSERT_TRUE(openURL(fromUtf8(string::fromChars("https://example.com/"))));
    }
    for (int i = 0; i < 500 && countWatchedURLOpeners() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string pid;
    std::ifstream(bin / "pid") >> pid;
    ASSERT_FALSE(pid.empty());
    // Reaped, the process is gone: not even a zombie's entry is left.
    EXPECT_FALSE(fs::exists(fs::path("/proc") / pid)) << "xdg-open " << pid << " was not reaped";
}

// Once the engine shuts down, a failing xdg-open is only reaped (the log may be closing), and
// the process may end while one still runs: ASan and LSan see nothing wrong either way.
TEST(OpenURLDeathTest, TheGameMayEndWhileXdgOpenRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            namespace fs = std::filesystem;
            const test::TempDir bin;
            const fs::path program = bin / "xdg-open";
            std::ofstream(program)
                << "#!/bin/sh\nexec >/dev/null 2>&1\n/bin/sleep \"${1#https://}\"\nexit 3\n";
            fs::permissions(program, fs::perms::owner_all);
            setenv("PATH", bin.path().c_str(), 1);
            const test::LogFileCapture log;
            openURL(fromUtf8(string::fromChars("https://0.3")));
            runShutdownHandlers();
            for (int i = 0; i < 500 && countWatchedURLOpeners() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::fputs(
                log.contains("exit status 3") ? "logged after the shutdown\n" : "reaped quietly\n",
                stderr);
            // Still sleeping when the process ends.
            openURL(fromUtf8(string::fromChars("https://1")));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "reaped quietly");
}

}  // namespace
}  // namespace vyk
