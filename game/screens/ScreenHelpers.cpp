/*
 * Small conversions shared by the screens: a typed lookup for counter text nodes, saturating
 * float-to-int truncation for shown amounts, and grouped number formatting.
 */
#include "game/screens/ScreenHelpers.h"

#include <cmath>

#include "engine/core/TextHelpers.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeTypes.h"
#include "game/base/BaseSceneNode.h"
#include "game/widgets/CounterTextNode.h"

namespace velmora {

using namespace vyk;

GCounterTextNode* asCounterText(BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdCounterTextNode)
               ? static_cast<GCounterTextNode*>(node)
               : nullptr;
}

int32_t truncateToInt(float value) {
    // The bounds are tested before the cast, because converting an out-of-range float is
    // undefined. 3e9 gives INT32_MAX, -7.9 gives -7.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

stringw groupedNumber(int32_t value) {
    // A comma is used when no services exist.
    const char16_t separator = GBaseSceneNode::services() != nullptr
                                   ? GBaseSceneNode::services()->getThousandsSeparator()
                                   : u',';
    return formatIntGrouped(value, separator);
}

}  // namespace velmora
