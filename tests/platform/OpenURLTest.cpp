#include "engine/platform/OpenURL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST(OpenURLTest, EverythingElseIsRefused) {
    const char* refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "mailto:someone@example.com",
        "http:example.com",
        "http:/example.com",
        "http://",
        "https:///path",
        " http://example.com",
        "-http://example.com",
        "--help",
        "example.com",
        "http://example.com/\nsecond line",
        "http://example.com/\r",
        "http://exa\tmple.com",
        "http://example.com/\x7F",
        "http://example.com/\xC2\x85",  // U+0085, a C1 control
    };
    for (const char* url : refused) {
        EXPECT_TRUE(command(url).empty()) << url;
        EXPECT_FALSE(openURL(fromUtf8(string::fromChars(url)))) << url;
    }

    stringw loneSurrogate = stringw::fromChars("http://x/");
    loneSurrogate.appendChar(char16_t{0xD800});
    EXPECT_TRUE(command(loneSurrogate).empty());
    stringw embeddedZero = stringw::fromChars("http://x/");
    embeddedZero.appendChar(u'a');
    embeddedZero[embeddedZero.size() - 1] = 0;  // "http://x/" then a zero unit
    EXPECT_TRUE(command(embeddedZero).empty());

    std::string longURL = "http://x/" + std::string(kMaxURLLength, 'a');
    EXPECT_TRUE(command(longURL.c_str()).empty());
}

// A web link on a desktop whose PATH holds the folder below only: the log says why the link did
// not open, not merely that it did not.
struct DesktopCase {
    const char* name;
    // The xdg-open placed in the folder: none, a script, or one that may not be run.
    enum { None, Runnable, NotRunnable } program;
    bool opened;
    const char* told;  // the warning after the URL, empty when none
};

class OpenURLOnDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(OpenURLOnDesktop, SaysWhyALinkDidNotOpen) {
    namespace fs = std::filesystem;
    const DesktopCase& row = GetParam();
    const test::TempDir bin;
    if (row.program != DesktopCase::None) {
        const fs::path program = bin / "xdg-open";
        std::ofstream(program) << "#!/bin/sh\nexit 0\n";
        fs::permissions(program, row.program == DesktopCase::Runnable
                                     ? fs::perms::owner_all
                                     : fs::perms::owner_read | fs::perms::owner_write);
    }
    const test::ScopedEnv path("PATH", bin.path().c_str());
    const test::LogFileCapture log;
    EXPECT_EQ(openURL(fromUtf8(string::fromChars("https://example.com/club"))), row.opened);
    if (row.opened) {
        EXPECT_FALSE(log.contains("Unable to open URL")) << log.text();
    } else {
        const std::string line =
            std::string("Unable to open URL: https://example.com/club (") + row.told + ")";
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenURLOnDesktop,
    testing::Values(DesktopCase{"WithXdgOpen", DesktopCase::Runnable, true, ""},
                    DesktopCase{"WithoutXdgOpen", DesktopCase::None, false,
                                "the program xdg-open was not found in PATH"},
                    DesktopCase{"XdgOpenNotRunnable", DesktopCase::NotRunnable, false,
                                "the program xdg-open could not be started: Permission denied"}),
    [](const testing::TestParamInfo<DesktopCase>& row) { return row.param.name; });

}  // namespace
}  // namespace vyk
