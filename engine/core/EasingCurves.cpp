/*
 * Implements the single-precision easing curves as free functions of (t, b, c) and gathers them
 * into a constant function-pointer table whose order matches EasingCurves::Curve. get checks an
 * index against that table, and evaluate builds on get, falling back to the start value b when no
 * curve is found. Most in-out variants rescale t to d = 2t, run the first half while d is below 1
 * and the second half on a shifted d, each half moving the value by c / 2.
 */
#include "engine/core/EasingCurves.h"

#include <cmath>

namespace vyk {

namespace {

// Single-precision pi / 2, pi and 2 pi, used as multipliers inside the sine and elastic curves.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Elastic: period 0.3 (in, out) or 0.45 (in-out), phase shift a quarter period.
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = 0.075f;
constexpr float kElasticInOutPeriod = 0.45f;
constexpr float kElasticInOutShift = 0.1125f;

// Back: overshoot 1.70158; the in-out curve scales it by 1.525.
constexpr float kBack = 1.70158f;
// kBack + 1, so that backIn can write (kBack + 1) t^3 - kBack t^2 as t^2 (kBackPlusOne t - kBack).
constexpr float kBackPlusOne = 2.70158f;
// 1.70158 * 1.525, with kBackInOutPlusOne again one above it.
constexpr float kBackInOut = 2.5949094f;
constexpr float kBackInOutPlusOne = 3.5949094f;

// Computes 2^x through std::pow in float; the exponential and elastic curves use it for their
// 2^(10(t - 1)) and 2^(-10t) envelopes.
float powerOfTwo(float x) {
    return std::pow(2.0f, x);
}

float linear(float t, float b, float c) {
    return c * t + b;
}

float quadraticIn(float t, float b, float c) {
    return c * t * t + b;
}

float quadraticOut(float t, float b, float c) {
    // Expanded form of b + c (1 - (1 - t)^2), since -t (t - 2) = 2t - t^2; t = 0.5 gives b +
    // 0.75c.
    return b - c * t * (t - 2.0f);
}

float quadraticInOut(float t, float b, float c) {
    const float d = 2.0f * t;
    if (d < 1.0f) return b + (c / 2.0f) * d * d;
    // At d = 1 the bracket is -1, giving b + c / 2 to meet the first half, and at d = 2 it is -2,
    // giving b + c.
    return b - (c / 2.0f) * ((d - 1.0f) * (d - 3.0f) - 1.0f);
}

float cubicIn(float t, float b, float c) {
    return c * t * t * t + b;
}

float cubicOut(float t, float b, float c) {
    // Out curves mirror the in curves through d = t - 1: (t - 1)^3 + 1 runs from 0 at t = 0 to 1
    // at t = 1.
    const float d = t - 1.0f;
    return c * (d * d * d + 1.0f) + b;
}

float cubicInOut(float t, float b, float c) {
    float d = 2.0f * t;
    if (d < 1.0f) return b + (c / 2.0f) * d * d * d;
    // Moves d into [-1, 0], so d^3 + 2 runs from 1 to 2 and continues from the first half's b + c
    // / 2.
    d -= 2.0f;
    return b + (c / 2.0f) * (d * d * d + 2.0f);
}

float quarticIn(float t, float b, float c) {
    return c * t * t * t * t + b;
}

float quarticOut(float t, float b, float c) {
    const float d = t - 1.0f;
    // The even power needs 1 - d^4 here, where the odd powers in cubicOut and quinticOut use d^n +
    // 1.
    return b - c * (d * d * d * d - 1.0f);
}

float quarticInOut(float t, float b, float c) {
    float d = 2.0f * t;
    if (d < 1.0f) return b + (c / 2.0f) * d * d * d * d;
    d -= 2.0f;
    return b - (c / 2.0f) * (d * d * d * d - 2.0f);
}

float quinticIn(float t, float b, float c) {
    return c * t * t * t * t * t + b;
}

float quinticOut(float t, float b, float c) {
    const float d = t - 1.0f;
    return c * (d * d * d * d * d + 1.0f) + b;
}

float quinticInOut(float t, float b, float c) {
    float d = 2.0f * t;
    if (d < 1.0f) return b + (c / 2.0f) * d * d * d * d * d;
    d -= 2.0f;
    return b + (c / 2.0f) * (d * d * d * d * d + 2.0f);
}

// The exponential and elastic curves never reach their ends through the formula, hence the
// explicit end tests.
float exponentialIn(float t, float b, float c) {
    // Without this test t = 0 would give b + c * 2^-10, which is about c / 1024 away from b.
    if (t == 0.0f) return b;
    return c * powerOfTwo(10.0f * (t - 1.0f)) + b;
}

float exponentialOut(float t, float b, float c) {
    if (t == 1.0f) return b + c;
    return c * (1.0f - powerOfTwo(-10.0f * t)) + b;
}

float exponentialInOut(float t, float b, float c) {
    if (t == 0.0f) return b;
    if (t == 1.0f) return b + c;
    const float d = 2.0f * t;
    // At t = 0.5, d is 1 and both halves give b + c / 2, because 2^0 = 1 and 2 - 2^0 = 1.
    if (d < 1.0f) return b + (c / 2.0f) * powerOfTwo(10.0f * (d - 1.0f));
    return b + (c / 2.0f) * (2.0f - powerOfTwo(-10.0f * (d - 1.0f)));
}

float sineIn(float t, float b, float c) {
    // Equals b + c (1 - cos(t pi / 2)): b at t = 0, b + c at t = 1.
    return c - c * std::cos(t * kHalfPi) + b;
}

float sineOut(float t, float b, float c) {
    return c * std::sin(t * kHalfPi) + b;
}

float sineInOut(float t, float b, float c) {
    // cos(pi t) - 1 runs from 0 down to -2, so the result moves from b to b + c; t = 0.5 gives b +
    // c / 2.
    return b - (c / 2.0f) * (std::cos(kPi * t) - 1.0f);
}

float circularIn(float t, float b, float c) {
    // Equals b + c (1 - sqrt(1 - t^2)); t must stay within [-1, 1] for the square root to get a
    // non-negative argument.
    return b - c * (std::sqrt(1.0f - t * t) - 1.0f);
}

float circularOut(float t, float b, float c) {
    const float d = t - 1.0f;
    return c * std::sqrt(1.0f - d * d) + b;
}

float circularInOut(float t, float b, float c) {
    float d = 2.0f * t;
    if (d < 1.0f) return b - (c / 2.0f) * (std::sqrt(1.0f - d * d) - 1.0f);
    d -= 2.0f;
    // d runs over [-1, 0] here: at d = -1 (t = 0.5) the root is 0, giving b + c / 2, and at d = 0
    // it gives b + c.
    return b + (c / 2.0f) * (std::sqrt(1.0f - d * d) + 1.0f);
}

float elasticIn(float t, float b, float c) {
    if (t == 0.0f) return b;
    if (t == 1.0f) return b + c;
    const float d = t - 1.0f;
    // As t nears 1, d nears 0, the envelope nears 1 and the sine argument nears -pi / 2, so the
    // value approaches b + c. Toward t = 0 the 2^(10d) envelope shrinks the oscillation toward b.
    return b - c * powerOfTwo(10.0f * d) * std::sin((d - kElasticShift) * kTwoPi / kElasticPeriod);
}

float elasticOut(float t, float b, float c) {
    if (t == 0.0f) return b;
    if (t == 1.0f) return b + c;
    // At t = 0 the formula gives c * 1 * (-1) + c + b = b, and the 2^(-10t) envelope damps the
    // oscillation toward b + c as t grows.
    return c * powerOfTwo(-10.0f * t) * std::sin((t - kElasticShift) * kTwoPi / kElasticPeriod) +
           c + b;
}

float elasticInOut(float t, float b, float c) {
    if (t == 0.0f) return b;
    if (t == 1.0f) return b + c;
    const float d = 2.0f * t;
    const float e = d - 1.0f;
    // One sine term serves both halves because e = d - 1 runs over [-1, 1]. At e = 0 (t = 0.5) the
    // argument is -pi / 2, so both branches give b + c / 2.
    const float wave = std::sin((e - kElasticInOutShift) * kTwoPi / kElasticInOutPeriod);
    if (d < 1.0f) return b - 0.5f * c * powerOfTwo(10.0f * e) * wave;
    return c + 0.5f * c * powerOfTwo(-10.0f * e) * wave + b;
}

// The bounce out curve; the other two bounce curves are built from it.
float bounce(float t, float b, float c) {
    constexpr float kFactor = 7.5625f;
    // This piece starts at b when t = 0.
    if (t < 0.36363637f) return b + c * (kFactor * t * t);
    if (t < 0.72727275f) {
        // Each later piece is a parabola in u whose smallest value is its constant, so the
        // rebounds bottom out at b + 0.75c, b + 0.9375c and b + 0.984375c.
        const float u = t - 0.54545456f;
        return b + c * (kFactor * u * u + 0.75f);
    }
    // This one bound is compared in double precision.
    if (static_cast<double>(t) < 2.5 / 2.75) {
        const float u = t - 0.8181818f;
        return b + c * (kFactor * u * u + 0.9375f);
    }
    const float u = t - 0.95454544f;
    return b + c * (kFactor * u * u + 0.984375f);
}

float bounceIn(float t, float b, float c) {
    // Mirrors bounce in time and in value. t = 0 asks bounce for t = 1, which gives about c, so
    // the result is about b.
    return c - bounce(1.0f - t, 0.0f, c) + b;
}

float bounceInOut(float t, float b, float c) {
    const float d = 2.0f * t;
    // The first half plays bounceIn over d at half height. The second half plays bounce over d -
    // 1, lifted by c / 2.
    if (d < 1.0f) return 0.5f * (c - bounce(1.0f - d, 0.0f, c)) + b;
    return 0.5f * bounce(d - 1.0f, 0.0f, c) + 0.5f * c + b;
}

float backIn(float t, float b, float c) {
    // The bracket is negative while t is below kBack / (kBack + 1), which makes the dip below b.
    // At t = 1 it is 2.70158 - 1.70158 = 1, giving b + c.
    return c * t * t * (kBackPlusOne * t - kBack) + b;
}

float backOut(float t, float b, float c) {
    const float d = t - 1.0f;
    // At d = 0 the bracket is 1, giving b + c. At d = -1 it is -2.70158 + 1.70158 + 1 = 0, giving
    // b.
    return c * (d * d * (kBackPlusOne * d + kBack) + 1.0f) + b;
}

float backInOut(float t, float b, float c) {
    float d = 2.0f * t;
    // At d = 1 the bracket is 3.5949094 - 2.5949094 = 1, giving b + c / 2 to meet the second half.
    if (d < 1.0f) return b + (c / 2.0f) * d * d * (kBackInOutPlusOne * d - kBackInOut);
    d -= 2.0f;
    return b + (c / 2.0f) * (d * d * (kBackInOutPlusOne * d + kBackInOut) + 2.0f);
}

// Indexed by EasingCurves::Curve.
constexpr EasingFunction kCurves[EasingCurves::kCount] = {
    linear,            // 0
    quadraticIn,       // 1
    quadraticOut,      // 2
    quadraticInOut,    // 3
    cubicIn,           // 4
    cubicOut,          // 5
    cubicInOut,        // 6
    quarticIn,         // 7
    quarticOut,        // 8
    quarticInOut,      // 9
    quinticIn,         // 10
    quinticOut,        // 11
    quinticInOut,      // 12
    exponentialIn,     // 13
    exponentialOut,    // 14
    exponentialInOut,  // 15
    sineIn,            // 16
    sineOut,           // 17
    sineInOut,         // 18
    circularIn,        // 19
    circularOut,       // 20
    circularInOut,     // 21
    elasticIn,         // 22
    elasticOut,        // 23
    elasticInOut,      // 24
    bounceIn,          // 25
    bounce,            // 26
    bounceInOut,       // 27
    backIn,            // 28
    backOut,           // 29
    backInOut,         // 30
};

}  // namespace

EasingFunction EasingCurves::get(uint32_t index) {
    // Because the index is unsigned, this single comparison with kCount is the only bound check
    // needed.
    return index < kCount ? kCurves[index] : nullptr;
}

float EasingCurves::evaluate(int32_t index, float t, float b, float c) {
    const EasingFunction curve = get(static_cast<uint32_t>(index));
    // With no curve the start value b comes back for every t.
    return curve != nullptr ? curve(t, b, c) : b;
}

}  // namespace vyk
