#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/String.h"

namespace velmora {

// The client colours: 0 neutral, 1 to 5 the level's colours.
inline constexpr int32_t kClientColorCount = 6;

// The ARGB value of a colour index; an index above 5 draws one of the six at random from the
// engine's shared generator, a negative one gives neutral.
vyk::color clientColorArgb(int32_t index);
// "Neutral", "Blue", "Red", "Green", "Magenta", "Yellow"; empty outside 0 to 5.
const vyk::string& colorName(int32_t index);

}  // namespace velmora
