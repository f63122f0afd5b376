#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {

// Conversions at the operating-system boundary: paths and console text are UTF-8 there, while
// the engine's wide strings hold UTF-16 code units.

// Surrogate pairs become one code point; an unpaired surrogate becomes U+FFFD.
string toUtf8(const stringw& text);
string toUtf8(const char16_t* text, uint32_t length);

// Every ill-formed sequence (stray continuation byte, truncated sequence, overlong form, encoded
// surrogate, value above U+10FFFF, bytes 0xF5 to 0xFF) becomes one U+FFFD per maximal invalid
// subpart; code points above U+FFFF become surrogate pairs.
stringw fromUtf8(const string& text);
stringw fromUtf8(const char* text, uint32_t length);

}  // namespace vyk
