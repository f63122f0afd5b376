/*
 * Converts between UTF-16 code units and UTF-8 bytes by decoding each input to code points and
 * encoding them again. The result is built in a std::string or std::u16string and copied into the
 * engine string at the end. On the UTF-8 side, each lead byte is checked against its allowed
 * second-byte range, so ill-formed input is replaced rather than rejected.
 */
#include "engine/core/Utf.h"

#include <string>

namespace vyk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The branch is chosen by the code point's size: U+00E9 is below 0x800 and becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Above U+FFFF, the value minus 0x10000 is split into a high and a low 10-bit half: U+1F600
// becomes 0xD83D 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The range the second byte of a sequence must lie in, given its lead byte; the tighter ranges
// exclude overlong forms, encoded surrogates and values above U+10FFFF.
struct LeadInfo {
    int continuationCount;  // 0 marks a byte that cannot start a sequence
    unsigned char secondLow;
    unsigned char secondHigh;
};

// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to the zero count: these are continuation
// bytes, the overlong leads C0 and C1, and leads above the Unicode range.
LeadInfo leadInfo(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

string toUtf8(const char16_t* text, uint32_t length) {
    std::string out;
    // Reserves one byte per unit, which is enough for pure ASCII; longer output grows as needed.
    out.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate pairs only with a low surrogate right after it. A lone half of either
        // kind is replaced, and a lone high surrogate leaves the following unit to be read on its
        // own.
        if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    string result;
    result.assign(out.data(), static_cast<int32_t>(out.size()));
    return result;
}

string toUtf8(const stringw& text) {
    // size() does not count the terminator, so only the text's own code units are converted.
    return toUtf8(text.c_str(), text.size());
}

stringw fromUtf8(const char* text, uint32_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string out;
    out.reserve(length);
    uint32_t i = 0;
    while (i < length) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        LeadInfo info = leadInfo(lead);
        ++i;
        if (info.continuationCount == 0) {
            out.push_back(static_cast<char16_t>(kReplacement));
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x3F >> 1 = 0x1F for two-byte forms, 0x0F
        // for three-byte forms and 0x07 for four-byte forms.
        char32_t c = lead & (0x3F >> info.continuationCount);
        bool complete = true;
        for (int k = 0; k < info.continuationCount; ++k) {
            // Only the second byte has a narrowed range; each later byte may be any continuation
            // byte from 0x80 to 0xBF.
            unsigned char low = k == 0 ? info.secondLow : 0x80;
            unsigned char high = k == 0 ? info.secondHigh : 0xBF;
            if (i >= length || bytes[i] < low || bytes[i] > high) {
                // The bytes taken so far form one maximal invalid subpart; the byte that broke
                // the sequence is read again as a new start.
                complete = false;
                break;
            }
            c = (c << 6) | (bytes[i] & 0x3F);
            ++i;
        }
        // Example: E2 82 41 gives one U+FFFD for E2 82, and the next pass reads 0x41 as 'A'.
        appendUtf16(out, complete ? c : kReplacement);
    }
    stringw result;
    result.assign(out.data(), static_cast<int32_t>(out.size()));
    return result;
}

stringw fromUtf8(const string& text) {
    return fromUtf8(text.c_str(), text.size());
}

}  // namespace vyk
