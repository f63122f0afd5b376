/*
 * Reads a web link file and opens the value of its first URL= line through the URL opener.
 * findLinkUrl scans the text line by line, and openLinkFile reads the raw bytes through a UTF-8
 * path and logs each failure before returning false.
 */
#include "game/base/LinkFile.h"

#include <cstdio>

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/platform/OpenURL.h"

namespace velmora {

using namespace vyk;

namespace {

// Reading stops once the total reaches this size, so a short read just below it can carry the text
// slightly past 64 KiB.
constexpr long kMaxLinkFileBytes = 64 * 1024;

// Case folding covers ASCII letters only, and a text shorter than the prefix never matches.
bool startsWithIgnoreCase(const string& text, const char* prefix) {
    for (uint32_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        char p = prefix[i];
        if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 'a' + 'A');
        if (c != p) return false;
    }
    return true;
}

string joined(const char* prefix, const string& text) {
    string out(prefix);
    out.append(text);
    return out;
}

}  // namespace

string findLinkUrl(const string& text) {
    int32_t start = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    while (start < length) {
        int32_t end = start;
        // Lines are split at '\n'. After trimming, "url = x" does not match, because the space
        // before '=' breaks the prefix.
        while (end < length && text[static_cast<uint32_t>(end)] != '\n')
            ++end;
        string line = text.subString(start, end - start);
        line.trim();
        if (startsWithIgnoreCase(line, "URL=")) {
            string url = line.substrFrom(4);
            url.trim();
            return url;
        }
        start = end + 1;
    }
    return string();
}

bool openLinkFile(const stringw& path) {
    const string utf8 = toUtf8(path);
    std::FILE* file = std::fopen(utf8.c_str(), "rb");
    if (file == nullptr) {
        getLogger()->logNarrow(joined("Cannot open the link file ", utf8), kLogError);
        return false;
    }
    string text;
    char buffer[4096];
    long total = 0;
    size_t got = 0;
    // The size cap is checked before each read, so the read in progress is always kept whole.
    while (total < kMaxLinkFileBytes && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        for (size_t i = 0; i < got; ++i)
            text.appendChar(buffer[i]);
        total += static_cast<long>(got);
    }
    std::fclose(file);
    const string url = findLinkUrl(text);
    if (url.empty()) {
        getLogger()->logNarrow(joined("The link file names no link: ", utf8), kLogError);
        return false;
    }
    // The URL opener accepts only http and https and logs anything else.
    return openURL(fromUtf8(url));
}

}  // namespace velmora
