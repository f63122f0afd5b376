#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"

namespace vyk {

// Two generators side by side: a Mersenne Twister (MT19937) and a pair of multiply-with-carry
// generators used for integer ranges and float draws.
class CRandom : public IRefCounted {
public:
    // Seeded with 5489, multiply-with-carry words preset.
    CRandom();
    ~CRandom() override;

    // Also sets the first multiply-with-carry word to the seed; the second keeps its value.
    void seed(int32_t seedValue);
    // MT19937. Right after seeding, the first 624 draws temper the seeded words themselves; the
    // state is regenerated only when they are used up.
    uint32_t next();

    uint32_t randMwc();
    // Both ends included. When the range covers all 2^32 values (a == b + 1) returns a without
    // drawing.
    uint32_t randMwcRange(uint32_t a, uint32_t b);
    // In [0, 1]: draws above 1 - 2^-25 round to exactly 1.
    float randMwcFloat();
    // In [a, b]; returns a without drawing when b - a is 0.
    float randMwcFloatRange(float a, float b);

    static constexpr uint32_t kStateSize = 624;

private:
    void regenerate();

    uint32_t m_mt[kStateSize];
    uint32_t m_index = 0;
    uint32_t m_w = 0;
    uint32_t m_z = 0;
};

}  // namespace vyk
