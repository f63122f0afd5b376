/*
 * Conversion, random-draw and lookup helpers for the particle code, each giving a defined result
 * for NaN, infinite, out-of-range or null input.
 */
#include "engine/particles/ParticleMath.h"

#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneNode.h"

namespace vyk {

int32_t truncateToInt(float value) {
    // Only NaN compares unequal to itself.
    if (!(value == value)) return 0;
    if (value <= -2147483648.0f) return INT32_MIN;
    // 2^31 is the first float above the int range.
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}

uint32_t truncateToUnsigned(float value) {
    // The negated test catches NaN as well as zero and negatives.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

float drawInRange(CRandom* random, float min, float max) {
    if (random == nullptr) return min;
    return random->randMwcFloatRange(min, max);
}

double countPeriods(float elapsed, float period) {
    if (!(period > 0.0f) || std::isinf(period) || !(elapsed > 0.0f)) return 0.0;
    const float quotient = elapsed / period;
    // A tiny period can overflow the float quotient, e.g. elapsed 1e30 over period 1e-10; the
    // double quotient, 1e40, stays finite.
    if (std::isinf(quotient)) return static_cast<double>(elapsed) / static_cast<double>(period);
    return std::trunc(static_cast<double>(quotient));
}

uint32_t capCount(double count, uint32_t limit) {
    // The negated test also sends NaN to 0.
    if (!(count >= 1.0)) return 0;
    if (count >= static_cast<double>(limit)) return limit;
    return static_cast<uint32_t>(count);
}

CRandom* getSharedRandom() {
    return getEngineServices()->getRandom();
}

CTimerManager* getSceneTimerManager(const BaseNode* node) {
    SceneNode* scene = node != nullptr ? node->getScene() : nullptr;
    return scene != nullptr ? scene->getTimerManager() : nullptr;
}

}  // namespace vyk
