#pragma once

#include <cstdint>

namespace vyk {

// f(t, b, c): t is the normalised time (0 at the start of a segment, 1 at its end), b the start
// value and c the change (end minus start). Every curve gives b at t = 0 and b + c at t = 1.
using EasingFunction = float (*)(float t, float b, float c);

// The fixed table of easing curves shared by key-frame animation and eased property
// interpolation. Each family comes as in, out and in-out; all arithmetic is single precision.
class EasingCurves {
public:
    enum Curve : uint32_t {
        Linear = 0,
        QuadraticIn = 1,
        QuadraticOut = 2,
        QuadraticInOut = 3,
        CubicIn = 4,
        CubicOut = 5,
        CubicInOut = 6,
        QuarticIn = 7,
        QuarticOut = 8,
        QuarticInOut = 9,
        QuinticIn = 10,
        QuinticOut = 11,
        QuinticInOut = 12,
        ExponentialIn = 13,
        ExponentialOut = 14,
        ExponentialInOut = 15,
        SineIn = 16,
        SineOut = 17,
        SineInOut = 18,
        CircularIn = 19,
        CircularOut = 20,
        CircularInOut = 21,
        ElasticIn = 22,
        ElasticOut = 23,
        ElasticInOut = 24,
        BounceIn = 25,
        BounceOut = 26,
        BounceInOut = 27,
        BackIn = 28,
        BackOut = 29,
        BackInOut = 30,
    };
    static constexpr uint32_t kCount = 31;

    // The curve function, or null for an index above 30.
    static EasingFunction get(uint32_t index);

    // The curve's value; an index outside the table (negative ones included, as they compare
    // unsigned) gives b.
    static float evaluate(int32_t index, float t, float b, float c);
};

}  // namespace vyk
