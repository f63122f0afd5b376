/*
 * Converts between numbers and their decimal or hexadecimal text, for narrow and char16_t strings
 * alike. Each parser is a template over the character type and stops at the first character it
 * cannot use, reporting that position through end or its return value so callers can parse in
 * sequence; null text yields zero. Integer parsers saturate instead of wrapping, and parseFloat
 * builds on the digit and integer parsers for its mantissa, fraction and exponent. Number-to-text
 * goes through a narrow buffer, and wide results widen that text.
 */
#include "engine/core/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vyk {

namespace {

// Narrow characters are signed bytes, so 0x80 to 0xFF fall below '0'.
int charValue(char c) {
    return static_cast<signed char>(c);
}
int charValue(char16_t c) {
    return c;
}

template <class C>
int decimalDigit(C c) {
    // Yields -1 for any non-digit, including the terminating NUL, which is what ends every parsing
    // loop.
    const int v = charValue(c);
    return (v >= '0' && v <= '9') ? v - '0' : -1;
}

template <class C>
int hexDigit(C c) {
    const int v = charValue(c);
    if (v >= '0' && v <= '9') return v - '0';
    if (v >= 'a' && v <= 'f') return v - 'a' + 10;
    if (v >= 'A' && v <= 'F') return v - 'A' + 10;
    return -1;
}

// Powers of ten for up to 16 fraction digits; entry 0 is 0 on purpose (a "." without digits).
constexpr float kFractionScale[17] = {0.0f,   1e-1f,  1e-2f,  1e-3f,  1e-4f,  1e-5f,
                                      1e-6f,  1e-7f,  1e-8f,  1e-9f,  1e-10f, 1e-11f,
                                      1e-12f, 1e-13f, 1e-14f, 1e-15f, 1e-16f};
// Above this many fraction digits parseFloatT switches to the double Horner loop, since
// kFractionScale has no further entries.
constexpr uint32_t kMaxScaledDigits = 16;

// Below this a further digit cannot overflow 32 unsigned bits.
constexpr uint32_t kIntegerDigitLimit = 429496719u;

template <class C>
uint32_t parseHexT(const C* text, const C** end) {
    if (text == nullptr) return 0;
    uint32_t value = 0;
    const C* p = text;
    for (int digit; (digit = hexDigit(*p)) >= 0; ++p) {
        // Saturates at 0xFFFFFFFF when a ninth significant digit arrives, since shifting would
        // lose the top nibble; p is left on that digit.
        if ((value & 0xF0000000u) != 0) {
            value = 0xFFFFFFFFu;
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (end != nullptr) *end = p;
    return value;
}

template <class C>
float parseDigitsAsFloatT(const C* text, const C** end) {
    if (text == nullptr) return 0.0f;
    const C* p = text;
    uint32_t whole = 0;
    for (int digit; whole < kIntegerDigitLimit && (digit = decimalDigit(*p)) >= 0; ++p) {
        whole = whole * 10 + static_cast<uint32_t>(digit);
    }
    // Digits past the integer limit continue in double precision, so long runs lose only precision
    // rather than wrapping.
    float value = static_cast<float>(whole);
    for (int digit; (digit = decimalDigit(*p)) >= 0;) {
        value = static_cast<float>(static_cast<double>(value) * 10.0 + digit);
        ++p;
        if (value > FLT_MAX) break;
    }
    if (end != nullptr) *end = p;
    return value;
}

template <class C>
int32_t parseIntT(const C* text, const C** end) {
    if (text == nullptr) return 0;
    const C* p = text;
    bool negative = false;
    if (*p == C('-')) {
        negative = true;
        ++p;
    } else if (*p == C('+')) {
        ++p;
    }
    // Accumulated in 64 bits so the check after each digit sees the overflow before it wraps,
    // clamping to INT32_MAX; a lone sign consumes the sign and yields 0.
    int64_t value = 0;
    for (int digit; (digit = decimalDigit(*p)) >= 0;) {
        value = value * 10 + digit;
        ++p;
        if (value > INT32_MAX) {
            value = INT32_MAX;
            break;
        }
    }
    if (end != nullptr) *end = p;
    const int32_t result = static_cast<int32_t>(value);
    return negative ? -result : result;
}

template <class C>
const C* parseFloatT(const C* text, float& out) {
    out = 0.0f;
    if (text == nullptr) return nullptr;
    const C* p = text;
    // Only a minus is taken as a sign here; a leading plus stops the parse at once with 0.
    const bool negative = *p == C('-');
    if (negative) ++p;

    const C* next = p;
    float value = parseDigitsAsFloatT(p, &next);
    p = next;

    if (*p == C('.')) {
        ++p;
        uint32_t run = 0;
        // Counts the fraction digits first to choose between the table path and the long-fraction
        // loop.
        while (decimalDigit(p[run]) >= 0)
            ++run;
        if (run <= kMaxScaledDigits) {
            const float fraction = parseDigitsAsFloatT(p, &next);
            // next - p is the digit count, so "2.50" gives 2 + 0.01 * 50 = 2.5, and "3." gives run
            // 0 and scale entry 0, leaving 3.
            value += kFractionScale[next - p] * fraction;
            p = next;
        } else {
            // Longer fractions: Horner's rule from the last digit keeps every digit's weight
            // exact enough for a float and cannot overflow.
            double fraction = 0.0;
            for (uint32_t i = run; i-- > 0;)
                fraction = (fraction + decimalDigit(p[i])) / 10.0;
            value += static_cast<float>(fraction);
            p += run;
        }
    }

    if (*p == C('e') || *p == C('E')) {
        ++p;
        // The exponent may carry its own sign; an "e" with no digits gives exponent 0 and factor
        // 1.
        const int32_t exponent = parseIntT(p, &next);
        p = next;
        const float factor = static_cast<float>(std::pow(10.0, exponent));
        // 0 times an overflowing power stays 0 rather than becoming NaN.
        const float product = value * factor;
        if (!std::isnan(product)) value = product;
    }

    out = negative ? -value : value;
    return p;
}

int32_t truncateToInt(float value) {
    // NaN becomes 0 and values beyond the int32 range clamp to its ends; others truncate toward
    // zero, so 1.9 gives 1 and -1.9 gives -1.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

string integerText(uint32_t magnitude, bool negative) {
    char buffer[16];
    // Digits are written backwards from the end; 16 bytes hold ten digits, a sign and the
    // terminator.
    char* p = buffer + sizeof(buffer) - 1;
    *p = 0;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    return string(p);
}

}  // namespace

// --- number to text --------------------------------------------------------------------------

string string::fromInt(int32_t value) {
    // The magnitude in unsigned arithmetic, so -2147483648 keeps all its digits.
    const uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return integerText(magnitude, value < 0);
}

string string::fromUnsigned(uint32_t value) {
    return integerText(value, false);
}

string string::fromDouble(double value) {
    char buffer[256];
    std::vector<char> large;
    const char* text = buffer;
    // %f prints six decimals and always a point for finite values, so the trimming below stops at
    // the point: 2.5 prints "2.500000" and becomes "2.5", 100.0 becomes "100".
    int length = std::snprintf(buffer, sizeof(buffer), "%0f", value);
    if (length < 0) return string();
    if (static_cast<size_t>(length) >= sizeof(buffer)) {
        // Magnitudes beyond about 1e248: print in full rather than cut the digits.
        large.resize(static_cast<size_t>(length) + 1);
        std::snprintf(large.data(), large.size(), "%0f", value);
        text = large.data();
    }
    if (length >= 2) {
        while (length > 0 && text[length - 1] == '0')
            --length;
        if (length > 0 && text[length - 1] == '.') --length;
    }
    string result;
    result.assign(text, length);
    return result;
}

stringw stringw::fromInt(int32_t value) {
    // Each wide conversion formats narrow text first and widens it.
    return stringw(string::fromInt(value).c_str());
}

stringw stringw::fromUnsigned(uint32_t value) {
    return stringw(string::fromUnsigned(value).c_str());
}

stringw stringw::fromDouble(double value) {
    return stringw(string::fromDouble(value).c_str());
}

string toHexString(uint32_t value) {
    char buffer[32];
    // Always eight lowercase digits, zero padded: 255 becomes "000000ff".
    std::snprintf(buffer, sizeof(buffer), "%08x", static_cast<unsigned>(value));
    return string(buffer);
}

stringw toHexStringW(uint32_t value) {
    return stringw(toHexString(value).c_str());
}

// --- text to number --------------------------------------------------------------------------

uint32_t parseHex(const char* text, const char** end) {
    return parseHexT(text, end);
}

uint32_t parseHexW(const char16_t* text, const char16_t** end) {
    return parseHexT(text, end);
}

float parseDigitsAsFloat(const char* text, const char** end) {
    return parseDigitsAsFloatT(text, end);
}

float parseDigitsAsFloatW(const char16_t* text, const char16_t** end) {
    return parseDigitsAsFloatT(text, end);
}

int32_t parseInt(const char* text, const char** end) {
    return parseIntT(text, end);
}

int32_t parseIntW(const char16_t* text, const char16_t** end) {
    return parseIntT(text, end);
}

const char* parseFloat(const char* text, float& out) {
    return parseFloatT(text, out);
}

const char16_t* parseFloatW(const char16_t* text, float& out) {
    return parseFloatT(text, out);
}

array<int32_t> parseIntList(const char* text) {
    array<int32_t> numbers;
    if (text == nullptr) return numbers;
    const char* p = text;
    while (*p != 0) {
        // Only a minus or a digit starts a number; everything else, including "+", is skipped as a
        // separator.
        if (*p == '-' || decimalDigit(*p) >= 0) {
            // Always moves on: parseFloat consumes at least the "-" or the digit.
            float value = 0.0f;
            p = parseFloat(p, value);
            // Each number is parsed as a float and truncated, so "1.9,-3 2e2" gives 1, -3 and 200.
            numbers.push_back(truncateToInt(value));
        } else {
            ++p;
        }
    }
    return numbers;
}

}  // namespace vyk
