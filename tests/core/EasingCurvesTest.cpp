/*
 * Checks the easing table through EasingCurves::get and evaluate. An index past the table gives a
 * null function from get and the start value b from evaluate. Every curve starts at b and ends at
 * b + c. Flipping the sign of c mirrors a curve about b. Hand-worked values with b = 0 and c = 1
 * must still hold once moved and stretched to b + c * f(t). The parameterised suites run once per
 * curve index or once per sample.
 */
#include "engine/core/EasingCurves.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vyk {
namespace {

using Curve = EasingCurves::Curve;

// Index 30 is the last one get returns a function for, and 31 is the first past it.
TEST(EasingCurvesTest, IndicesOutsideTheTableGiveTheStartValue) {
    EXPECT_NE(EasingCurves::get(30), nullptr);
    EXPECT_EQ(EasingCurves::get(31), nullptr);
    EXPECT_EQ(EasingCurves::get(0xFFFFFFFFu), nullptr);
    // Negative indices must also give b, here 7, like any index past the table.
    for (const int32_t index : {31, 1000, -1, INT32_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(EasingCurves::evaluate(index, 0.5f, 7.0f, 3.0f), 7.0f);
    }
}

class EasingCurveEndsTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EasingCurveEndsTest, StartsAtBAndEndsAtBPlusC) {
    const EasingFunction curve = EasingCurves::get(GetParam());
    ASSERT_NE(curve, nullptr);
    struct Case {
        float b;
        float c;
    };
    // The ranges include a negative start and a negative change, so the end check passes only for
    // b + c, not for b alone or b + |c|.
    for (const Case& range : {Case{0.0f, 1.0f}, Case{3.0f, 5.0f}, Case{-2.0f, -40.0f}}) {
        EXPECT_NEAR(curve(0.0f, range.b, range.c), range.b, 1e-5f);
        EXPECT_NEAR(curve(1.0f, range.b, range.c), range.b + range.c, 1e-4f);
    }
}

// A negative change mirrors every curve about b.
TEST_P(EasingCurveEndsTest, NegativeChangeMirrorsAboutTheStart) {
    const EasingFunction curve = EasingCurves::get(GetParam());
    ASSERT_NE(curve, nullptr);
    const float b = 10.0f;
    for (const float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
        SCOPED_TRACE(t);
        // This holds only if each curve's offset from b scales linearly with c, as in b + c *
        // f(t).
        EXPECT_NEAR(curve(t, b, -4.0f) - b, -(curve(t, b, 4.0f) - b), 1e-5f);
    }
}

// Range excludes its upper bound, so each index from 0 to kCount - 1 runs once.
INSTANTIATE_TEST_SUITE_P(AllCurves, EasingCurveEndsTest,
                         ::testing::Range(0u, EasingCurves::kCount));

struct CurveSample {
    uint32_t curve;
    float t;
    float expected;  // with b = 0, c = 1, worked out by hand
};

class EasingCurveValueTest : public ::testing::TestWithParam<CurveSample> {};

TEST_P(EasingCurveValueTest, MatchesTheHandComputedValue) {
    const CurveSample& sample = GetParam();
    // With b = 5 and c = 2 the expected value is 5 + 2 * f(t); the wider tolerance allows for the
    // error being scaled by c and added to b.
    EXPECT_NEAR(EasingCurves::evaluate(static_cast<int32_t>(sample.curve), sample.t, 0.0f, 1.0f),
                sample.expected, 2e-6f);
    // The same curve moved and stretched: b + c * f(t).
    EXPECT_NEAR(EasingCurves::evaluate(static_cast<int32_t>(sample.curve), sample.t, 5.0f, 2.0f),
                5.0f + 2.0f * sample.expected, 1e-5f);
}

// Some samples follow from others: QuadraticInOut is 2 * 0.25^2 = 0.125 at 0.25 and 1 - 0.125 at
// 0.75; BounceIn at 0.5 is 1 - 0.765625 from BounceOut at 0.5, and BounceInOut at 0.25 is half of
// that, 0.1171875.
INSTANTIATE_TEST_SUITE_P(
    HandComputed, EasingCurveValueTest,
    ::testing::Values(
        CurveSample{Curve::Linear, 0.25f, 0.25f}, CurveSample{Curve::QuadraticIn, 0.5f, 0.25f},
        CurveSample{Curve::QuadraticOut, 0.5f, 0.75f},
        CurveSample{Curve::QuadraticInOut, 0.25f, 0.125f},
        CurveSample{Curve::QuadraticInOut, 0.75f, 0.875f},
        CurveSample{Curve::CubicIn, 0.5f, 0.125f}, CurveSample{Curve::CubicOut, 0.5f, 0.875f},
        CurveSample{Curve::CubicInOut, 0.25f, 0.0625f},
        CurveSample{Curve::CubicInOut, 0.75f, 0.9375f},
        CurveSample{Curve::QuarticIn, 0.5f, 0.0625f}, CurveSample{Curve::QuarticOut, 0.5f, 0.9375f},
        CurveSample{Curve::QuarticInOut, 0.75f, 0.96875f},
        CurveSample{Curve::QuinticIn, 0.5f, 0.03125f},
        CurveSample{Curve::QuinticOut, 0.5f, 0.96875f},
        CurveSample{Curve::QuinticInOut, 0.25f, 0.015625f},
        CurveSample{Curve::ExponentialIn, 0.5f, 0.03125f},
        CurveSample{Curve::ExponentialOut, 0.5f, 0.96875f},
        CurveSample{Curve::ExponentialInOut, 0.25f, 0.015625f},
        CurveSample{Curve::ExponentialInOut, 0.75f, 0.984375f},
        CurveSample{Curve::SineIn, 0.5f, 0.29289322f},
        CurveSample{Curve::SineOut, 0.5f, 0.70710678f},
        CurveSample{Curve::SineInOut, 0.25f, 0.14644661f},
        CurveSample{Curve::CircularIn, 0.5f, 0.13397460f},
        CurveSample{Curve::CircularOut, 0.5f, 0.86602540f},
        CurveSample{Curve::CircularInOut, 0.25f, 0.06698730f},
        CurveSample{Curve::CircularInOut, 0.75f, 0.93301270f},
        // sin(-12.0428) = sin(pi/6) and sin(8.9012) = sin(5pi/6).
        CurveSample{Curve::ElasticIn, 0.5f, -0.015625f},
        CurveSample{Curve::ElasticOut, 0.5f, 1.015625f},
        CurveSample{Curve::ElasticInOut, 0.5f, 0.5f},
        CurveSample{Curve::ElasticInOut, 0.25f, 0.01196938f},
        CurveSample{Curve::BounceOut, 0.2f, 0.3025f},
        CurveSample{Curve::BounceOut, 0.5f, 0.765625f}, CurveSample{Curve::BounceOut, 0.8f, 0.94f},
        CurveSample{Curve::BounceOut, 0.95f, 0.98453125f},
        CurveSample{Curve::BounceIn, 0.5f, 0.234375f},
        CurveSample{Curve::BounceInOut, 0.25f, 0.1171875f},
        CurveSample{Curve::BounceInOut, 0.75f, 0.8828125f},
        CurveSample{Curve::BackIn, 0.3f, -0.08019954f},
        CurveSample{Curve::BackOut, 0.7f, 1.08019954f},
        CurveSample{Curve::BackInOut, 0.25f, -0.09968184f},
        CurveSample{Curve::BackInOut, 0.75f, 1.09968184f}));

TEST(EasingCurvesTest, BackCurvesLeaveTheRangeAndElasticInOutJoinsAtTheMiddle) {
    // Back in dips below b before rising; back out overshoots b + c.
    EXPECT_LT(EasingCurves::evaluate(Curve::BackIn, 0.3f, 0.0f, 1.0f), -0.08f);
    EXPECT_GT(EasingCurves::evaluate(Curve::BackOut, 0.7f, 0.0f, 1.0f), 1.08f);
    // Both halves of elastic in-out approach b + c / 2 at the middle.
    const float below = EasingCurves::evaluate(Curve::ElasticInOut, 0.4999f, 2.0f, 6.0f);
    const float above = EasingCurves::evaluate(Curve::ElasticInOut, 0.5001f, 2.0f, 6.0f);
    // With b = 2 and c = 6 the middle is 2 + 6 / 2 = 5; the 0.01 tolerance covers the curve's
    // change over 0.0001 on either side.
    EXPECT_NEAR(below, 5.0f, 0.01f);
    EXPECT_NEAR(above, 5.0f, 0.01f);
}

}  // namespace
}  // namespace vyk
