#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/String.h"

namespace vyk {

// "mm:ss" of a duration; whole hours are dropped, so an hour and more wraps around.
stringw formatTimeMinSec(uint32_t milliseconds);

// Decimal text with the digits grouped in threes by separator ("1,234,567", "-1 000"). Values
// from -999 to 999 and a separator of 0 give plain decimal text.
stringw formatIntGrouped(int32_t value, char16_t separator);

// The names' texts joined with ';' ("" for no names).
stringw joinNameIds(const array<NameId>& names);

// Cuts text at every ';', trims each part and interns it. An empty part becomes the empty name
// unless skipEmpty is set; a trailing ';' gives a final empty part, and "" gives one.
array<NameId> splitNameIds(const string& text, bool skipEmpty);

}  // namespace vyk
