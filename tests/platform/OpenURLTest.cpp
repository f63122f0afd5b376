#include "engine/platform/OpenURL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf.h"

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

}  // namespace
}  // namespace vyk
