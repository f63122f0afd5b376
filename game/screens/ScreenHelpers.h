#pragma once

#include <cstdint>

#include "engine/core/String.h"

namespace vyk {
class BaseNode;
}  // namespace vyk

namespace velmora {

class GCounterTextNode;

// The node as a counter text (1124), else null.
GCounterTextNode* asCounterText(vyk::BaseNode* node);

// A shown amount cut to a whole number, saturating instead of overflowing (NaN gives 0).
int32_t truncateToInt(float value);
// The number grouped with the application-wide thousands separator.
vyk::stringw groupedNumber(int32_t value);

}  // namespace velmora
