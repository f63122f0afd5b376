#pragma once

#include <cstdint>

namespace vyk {

class BaseNode;
class CRandom;
class CTimerManager;

// Values drawn from files may be NaN, infinite or far out of range; these conversions keep the
// float-to-integer step defined (NaN gives 0, the rest is clamped to the target's range) and
// truncate toward zero like a cast.
int32_t truncateToInt(float value);
uint32_t truncateToUnsigned(float value);

// A value in (min, max) from the shared generator's multiply-with-carry half: min without a draw
// when max - min is 0, otherwise min + (max - min) x randMwcFloat (a reversed range stays between
// its ends). Null generator: min.
float drawInRange(CRandom* random, float min, float max);

// How many whole periods of the given length fit into elapsed (float division, truncated), as a
// double so that a huge count stays exact enough to subtract. Zero for a period that is not a
// positive finite length (a rate of 0, negative or NaN) and for an elapsed time that is not
// positive.
double countPeriods(float elapsed, float period);
// count capped at limit, as an integer.
uint32_t capCount(double count, uint32_t limit);

// The engine services' shared generator.
CRandom* getSharedRandom();

// The timer manager of the node's scene; null without a scene.
CTimerManager* getSceneTimerManager(const BaseNode* node);

}  // namespace vyk
