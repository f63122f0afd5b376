#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/String.h"

// Numbers to text and back. Texts are built with fixed formats (string::fromInt, fromUnsigned,
// fromDouble and their wide twins are members of the string types). The readers never skip white
// space and never fail: they stop at the first character that does not fit and report where
// through `end` when it is not null. Narrow readers take bytes as signed, so 0x80 to 0xFF are
// never digits.
namespace vyk {

// Eight lower-case, zero-padded hexadecimal digits.
string toHexString(uint32_t value);
stringw toHexStringW(uint32_t value);

// Hexadecimal digits without prefix; saturates to 0xFFFFFFFF, leaving the digit that would
// overflow unread.
uint32_t parseHex(const char* text, const char** end = nullptr);
uint32_t parseHexW(const char16_t* text, const char16_t** end = nullptr);

// A run of decimal digits; stops right after a digit that takes the value past the largest float.
float parseDigitsAsFloat(const char* text, const char** end = nullptr);
float parseDigitsAsFloatW(const char16_t* text, const char16_t** end = nullptr);

// Optional sign and decimal digits, saturated to +-2147483647.
int32_t parseInt(const char* text, const char** end = nullptr);
int32_t parseIntW(const char16_t* text, const char16_t** end = nullptr);

// Optional "-", digits, fraction and exponent. Sets out (0 first) and returns where reading
// stopped; null for a null text.
const char* parseFloat(const char* text, float& out);
const char16_t* parseFloatW(const char16_t* text, float& out);

// Every number in the text, each read as a float and truncated towards zero.
array<int32_t> parseIntList(const char* text);

}  // namespace vyk
