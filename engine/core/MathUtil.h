#pragma once

#include <cstdint>

namespace vyk {

// Float comparisons that have to absorb rounding all use this one tolerance.
constexpr float kFloatTolerance = 1e-6f;

// sin(k degrees) for k = 0..359; the multiples of 90 are exact.
extern const float sineTable[360];

// Whole-degree lookups in sineTable; any int32 is accepted, negative angles included.
float sinDegrees(int32_t degrees);
float cosDegrees(int32_t degrees);

// True when a - tolerance <= b <= a + tolerance (both ends included).
bool equalsWithTolerance(float a, float b, float tolerance = kFloatTolerance);

// floor(x + 0.5): halves go up, so -2.5 gives -2.
int32_t roundToInt(float x);

// Truncation towards zero. NaN and values outside the int32 range give INT32_MIN, as the
// x86 conversion instructions do, instead of undefined behaviour.
int32_t truncToInt(float x);

// min(c, max(a, b)): a clamped to [b, c] when b <= c.
float clampFloat(float a, float b, float c);

}  // namespace vyk
