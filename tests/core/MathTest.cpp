/*
 * Tests the math helpers: the sine table and degree lookups, float tolerance and rounding, 2D and
 * 3D vectors, rectangles, packed and float colours, and the 4x4 matrix. Matrix4 is indexed as 16
 * floats, with the translation in elements 12 to 14. It keeps an identity flag that element writes
 * and setters clear and that makeIdentity and a successful isIdentity set, so many tests check the
 * flag alongside the elements. Helpers build translation, scale and quarter-turn matrices and
 * apply transformVector, so results can be stated as moved points. Many cases pin exact float
 * results and rounding edges rather than approximate ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "engine/core/Color.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"

namespace vyk {
namespace {

// The int32_t extremes, used as overflow edges for wrapping and conversion.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// ---------------------------------------------------------------------------------------------
// Numeric helpers

TEST(MathUtilTest, SineTableIsExactOnTheAxesAndCloseEverywhere) {
    // The table is indexed by whole degrees 0 to 359, and the axis entries must be exact.
    EXPECT_EQ(sineTable[0], 0.0f);
    EXPECT_EQ(sineTable[90], 1.0f);
    EXPECT_EQ(sineTable[180], 0.0f);
    EXPECT_EQ(sineTable[270], -1.0f);
    for (int k = 0; k < 360; ++k) {
        const double exact = std::sin(k * 3.14159265358979323846 / 180.0);
        EXPECT_NEAR(sineTable[k], exact, 6e-8) << "entry " << k;
        // Checks odd symmetry, sin(-k) = -sin(k). The % 360 maps entry 0 to itself.
        EXPECT_EQ(sineTable[k], -sineTable[(360 - k) % 360]) << "entry " << k;
    }
}

TEST(MathUtilTest, DegreeLookupsWrapAnySignedAngle) {
    struct Case {
        int32_t degrees;
        int sinIndex;
    };
    // INT32_MAX % 360 == 127 and INT32_MIN % 360 == -128: the cosine must not overflow on the
    // way (UBSan aborts the test if it does).
    const Case cases[] = {{0, 0},         {90, 90},           {359, 359},    {360, 0},    {450, 90},
                          {-1, 359},      {-90, 270},         {-360, 0},     {-450, 270}, {721, 1},
                          {kIntMax, 127}, {kIntMax - 45, 82}, {kIntMin, 232}};
    // sinIndex is the angle wrapped into 0 to 359. For example, -450 wraps through -90 to 270,
    // kIntMax - 45 gives 127 - 45 = 82, and kIntMin gives -128 + 360 = 232.
    for (const Case& c : cases) {
        EXPECT_EQ(sinDegrees(c.degrees), sineTable[c.sinIndex]) << c.degrees;
        // Cosine is the table entry 90 degrees ahead. For example, 270 + 90 wraps to index 0.
        EXPECT_EQ(cosDegrees(c.degrees), sineTable[(c.sinIndex + 90) % 360]) << c.degrees;
    }
}

TEST(MathUtilTest, EqualsWithToleranceIncludesBothEnds) {
    for (float a : {0.0f, 1.0f, -3.5f, 1000.0f}) {
        const float upper = a + kFloatTolerance;
        const float lower = a - kFloatTolerance;
        // Both a + tolerance and a - tolerance count as equal. The next float past either end must
        // not.
        EXPECT_TRUE(equalsWithTolerance(a, upper, kFloatTolerance)) << a;
        EXPECT_TRUE(equalsWithTolerance(a, lower, kFloatTolerance)) << a;
        EXPECT_FALSE(equalsWithTolerance(a, std::nextafter(upper, 1e9f), kFloatTolerance)) << a;
        EXPECT_FALSE(equalsWithTolerance(a, std::nextafter(lower, -1e9f), kFloatTolerance)) << a;
    }
    EXPECT_TRUE(equalsWithTolerance(2.0f, 2.0f, 0.0f));
    // A NaN is never within any tolerance.
    EXPECT_FALSE(equalsWithTolerance(0.0f, std::nanf(""), 1.0f));
}

TEST(MathUtilTest, RoundToIntSendsHalvesUp) {
    struct Case {
        float x;
        int32_t expected;
    };
    // These cases fit floor(x + 0.5): -2.5 becomes -2, and -0.5 becomes 0.
    const Case cases[] = {
        {2.5f, 3},
        {-2.5f, -2},
        {-0.5f, 0},
        {1.5f, 2},
        {-1.5f, -1},
        {0.0f, 0},
        {-0.6f, -1},
        {0.4f, 0},
        {7.0f, 7},
        {-7.0f, -7},
        // x + 0.5 rounds to 1.0f before the floor.
        {0.49999997f, 1},
        // Out of range and NaN give INT32_MIN instead of undefined behaviour.
        {3e9f, kIntMin},
        {std::nanf(""), kIntMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt(c.x), c.expected) << c.x;
}

TEST(MathUtilTest, TruncToIntTruncatesTowardsZeroAndSurvivesOverflow) {
    // Truncation goes toward zero. -2^31 fits exactly, while 2^31, -1e20 and infinity are out of
    // range and give INT32_MIN.
    EXPECT_EQ(truncToInt(127.9f), 127);
    EXPECT_EQ(truncToInt(-127.9f), -127);
    EXPECT_EQ(truncToInt(-2147483648.0f), kIntMin);
    EXPECT_EQ(truncToInt(2147483520.0f), 2147483520);  // largest float below 2^31
    EXPECT_EQ(truncToInt(2147483648.0f), kIntMin);
    EXPECT_EQ(truncToInt(-1e20f), kIntMin);
    EXPECT_EQ(truncToInt(std::numeric_limits<float>::infinity()), kIntMin);
}

TEST(MathUtilTest, ClampFloatLimitsToTheRange) {
    EXPECT_EQ(clampFloat(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampFloat(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampFloat(0.25f, 0.0f, 1.0f), 0.25f);
}

// ---------------------------------------------------------------------------------------------
// Vectors and rectangles

TEST(VectorTest, RotateByQuarterTurnsIsExact) {
    // Rotation takes whole degrees. Quarter turns use table entries of exactly 0 and ±1, so
    // results compare exactly.
    struct Case {
        vector2d start;
        int32_t degrees;
        vector2d expected;
    };
    const Case cases[] = {
        {{1, 0}, 90, {0, 1}},  {{1, 0}, -90, {0, -1}},  {{1, 0}, 450, {0, 1}},
        {{0, 1}, 360, {0, 1}}, {{2, 3}, 180, {-2, -3}}, {{2, 3}, -270, {-3, 2}},
        {{2, 3}, 0, {2, 3}},
    };
    for (const Case& c : cases) {
        vector2d v = c.start;
        v.rotateBy(c.degrees);
        EXPECT_EQ(v.x, c.expected.x) << c.degrees;
        EXPECT_EQ(v.y, c.expected.y) << c.degrees;
    }
}

TEST(VectorTest, RotateByTurnsCounterClockwiseInMathAxes) {
    vector2d v(2.0f, 0.0f);
    // Turning (2, 0) by 30 degrees counterclockwise gives (2 cos 30, 2 sin 30) = (√3, 1).
    v.rotateBy(30);
    EXPECT_FLOAT_EQ(v.x, 2.0f * std::sqrt(3.0f) / 2.0f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
}

TEST(VectorTest, NormalizeScalesToUnitLength) {
    vector2d v(3.0f, 4.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    vector2d down(0.0f, -5.0f);
    // normalize returns the vector itself, so its result can be compared directly.
    EXPECT_EQ(down.normalize(), vector2d(0.0f, -1.0f));

    vector2d zero;
    // A zero vector stays zero.
    EXPECT_EQ(zero.normalize(), vector2d(0.0f, 0.0f));

    // The squared length 1e-46 rounds to 0 as a float, so the vector stays as it is.
    vector2d tiny(1e-23f, 0.0f);
    EXPECT_EQ(tiny.normalize(), vector2d(1e-23f, 0.0f));
}

TEST(VectorTest, Vector3dEqualsUsesToleranceOnEachComponent) {
    const vector3d a(1.0f, 2.0f, 3.0f);
    // The default tolerance accepts a difference of 5e-7 but not 1e-5. An explicit tolerance of 0
    // demands exact equality.
    EXPECT_TRUE(a.equals({1.0000005f, 2.0f, 3.0f}));
    EXPECT_FALSE(a.equals({1.0000005f, 2.0f, 3.0f}, 0.0f));
    EXPECT_FALSE(a.equals({1.0f, 2.00001f, 3.0f}));
    EXPECT_FALSE(a.equals({1.0f, 2.0f, 2.99999f}));
    // A tolerance of 0.5 is inclusive on each component.
    EXPECT_TRUE(a.equals({1.5f, 2.5f, 3.5f}, 0.5f));
}

TEST(VectorTest, Vector3dArithmetic) {
    vector3d a(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(a - vector3d(0.5f, 4.0f, 3.0f), vector3d(0.5f, -2.0f, 0.0f));
    a += vector3d(1.0f, 1.0f, -1.0f);
    EXPECT_EQ(a, vector3d(2.0f, 3.0f, 2.0f));
}

TEST(RectTest, FromPositionAndSize) {
    struct IntVector {
        int32_t x, y;
    };
    // fromPositionAndSize accepts any type with x and y members and works at compile time. The
    // rectangle stores its two corners, here (10, 20) and (40, 60).
    constexpr recti r = recti::fromPositionAndSize(IntVector{10, 20}, IntVector{30, 40});
    static_assert(r == recti(10, 20, 40, 60));
    static_assert(r.getWidth() == 30 && r.getHeight() == 40);

    const rectf f = rectf::fromPositionAndSize(vector2d(-1.5f, 2.0f), vector2d(3.0f, 0.5f));
    EXPECT_EQ(f, rectf(-1.5f, 2.0f, 1.5f, 2.5f));
    EXPECT_EQ(f.getWidth(), 3.0f);
    EXPECT_EQ(f.getHeight(), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(ColorTest, ConstructorPacksLowBytesAndSettersTouchOneChannel) {
    // Arguments come in alpha, red, green, blue order, and each is cut to its low byte: 0x1FF
    // becomes 0xFF, 0x100 becomes 0, and 0x2AB becomes 0xAB.
    color c(0x1FF, 0x100, 0x2AB, 0x34);
    EXPECT_EQ(c.getArgb(), 0xFF00AB34u);
    EXPECT_EQ(c.getAlpha(), 0xFFu);
    EXPECT_EQ(c.getRed(), 0x00u);
    EXPECT_EQ(c.getGreen(), 0xABu);
    EXPECT_EQ(c.getBlue(), 0x34u);

    // Setters mask the same way (0x1FE becomes 0xFE) and leave the other channels alone.
    c.setRed(0x1FE);
    EXPECT_EQ(c.getArgb(), 0xFFFEAB34u);
    c.setAlpha(0x12);
    c.setGreen(0);
    c.setBlue(0x356);
    EXPECT_EQ(c.getArgb(), 0x12FE0056u);
}

TEST(ColorTest, GetInterpolatedWeightsThisByTAndTruncates) {
    const color white(255, 255, 255, 255);
    const color black(255, 0, 0, 0);
    // t weights this colour: 255 × 0.5 = 127.5, truncated to 127.
    EXPECT_EQ(white.getInterpolated(black, 0.5f), color(255, 127, 127, 127));
    EXPECT_EQ(white.getInterpolated(black, 1.0f), white);
    EXPECT_EQ(white.getInterpolated(black, 0.0f), black);

    // Each channel on its own, alpha included: 200 * 0.25 + 100 * 0.75 = 125 and so on.
    const color mine(200, 200, 100, 0);
    const color theirs(100, 0, 0, 80);
    EXPECT_EQ(mine.getInterpolated(theirs, 0.25f), color(125, 50, 25, 60));
}

TEST(ColorTest, ModulateIsTheExactFloorForEveryChannelPair) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b) {
            // The exact floor of a × b / 255 in integer arithmetic, checked for all 65536 pairs.
            const uint32_t expected = a * b / 255;
            const color product = color(a, a, a, a).modulate(color(b, b, b, b));
            ASSERT_EQ(product, color(expected, expected, expected, expected)) << a << " x " << b;
        }
    }
    // The cases that a plain float 1/255 or a shift by 8 would get wrong.
    EXPECT_EQ(color(1, 255, 128, 1).modulate(color(254, 255, 255, 255)), color(0, 255, 128, 1));
}

TEST(ColorTest, ModulateKeepsChannelsApart) {
    const color c(128, 255, 128, 64);
    EXPECT_EQ(c.modulate(color(255, 255, 255, 255)), c);
    // Each channel uses only its own pair: 20 × 128 / 255 ≈ 10.04 gives 10, and 30 × 0 gives 0.
    EXPECT_EQ(color(10, 20, 30, 40).modulate(color(255, 128, 0, 255)), color(10, 10, 0, 40));
}

TEST(ColorfTest, FromArgbPlacesChannelsAndRoundTrips) {
    colorf f;
    f.fromArgb(color(255, 0, 0, 0));
    // colorf fields are r, g, b, a, while color takes alpha first, so full alpha lands in a.
    EXPECT_EQ(f, colorf(0.0f, 0.0f, 0.0f, 1.0f));

    f.fromArgb(color(0x80, 0xFF, 0x40, 0x00));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 64.0f / 255.0f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_FLOAT_EQ(f.a, 128.0f / 255.0f);

    // Multiplied by the float nearest to 1/255, which is one ulp above 3.0f / 255.0f here.
    f.fromArgb(color(0, 3, 0, 0));
    EXPECT_EQ(f.r, 0.011764707f);
    EXPECT_NE(f.r, 3.0f / 255.0f);

    for (uint32_t v = 0; v < 256; ++v) {
        // 256 varied colours must each survive the trip to float and back unchanged.
        const color original(v, 255 - v, (v + 85) & 0xFF, (v * 7) & 0xFF);
        f.fromArgb(original);
        ASSERT_EQ(f.toArgb(), original) << v;
    }
}

TEST(ColorfTest, ToArgbTruncatesAndKeepsLowBitsWithoutClamping) {
    struct Case {
        colorf value;
        color expected;
    };
    // toArgb multiplies by 255, truncates, and keeps the low byte without clamping. So 0.999 gives
    // 254, 0.0039 gives 0 (0.9945), and an alpha of 2.0 gives 510 & 0xFF = 254.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, color(255, 255, 127, 0)},
        {{0.999f, 0.0039f, 0.0f, 0.0f}, color(0, 254, 0, 0)},
        // 1.5 * 255 = 382, packed as 382 & 0xFF = 126.
        {{1.5f, 0.0f, 0.0f, 1.0f}, color(255, 126, 0, 0)},
        // -0.5 * 255 = -127.5, truncated to -127, packed as 0x81.
        {{-0.5f, 0.0f, 0.0f, 2.0f}, color(254, 0x81, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toArgb(), c.expected) << std::hex << c.expected.getArgb();
    }
}

// ---------------------------------------------------------------------------------------------
// Matrices

Matrix4 fromRows(const float (&elements)[16]) {
    // Elements go in index order, and each group of four is one row as these tests read it.
    return Matrix4(elements);
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 m;
    m.setTranslation({x, y, z});
    return m;
}

Matrix4 scaling(float x, float y, float z) {
    Matrix4 m;
    m.setScale({x, y, z});
    return m;
}

// Exact quarter turn about z: (1, 0, 0) goes to (0, 1, 0).
Matrix4 quarterTurnZ() {
    return fromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

vector3d transformed(const Matrix4& m, vector3d v) {
    // transformVector works in place, and the copy taken by value is what is returned.
    m.transformVector(v);
    return v;
}

void expectNear(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

void expectSameElements(const Matrix4& actual, const Matrix4& expected) {
    // Exact comparison, used where the result must match bit for bit.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "element " << i;
}

TEST(Matrix4Test, IdentityIsSharedAndFlagged) {
    const Matrix4& id = Matrix4::identity();
    // identity() returns the same object on every call.
    EXPECT_EQ(&id, &Matrix4::identity());
    EXPECT_TRUE(id.hasIdentityFlag());
    expectSameElements(id, fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(Matrix4().hasIdentityFlag());
}

TEST(Matrix4Test, WritingAnElementClearsTheFlag) {
    Matrix4 m;
    // Writing any element through operator[] clears the flag, even when the value would keep the
    // matrix an identity.
    m[12] = 5.0f;
    EXPECT_FALSE(m.hasIdentityFlag());
    EXPECT_FALSE(m.isIdentity());
    m.makeIdentity();
    EXPECT_TRUE(m.hasIdentityFlag());
    EXPECT_EQ(m[12], 0.0f);
}

TEST(Matrix4Test, IsIdentityToleratesRoundingAndSetsTheFlag) {
    struct Case {
        std::size_t index;
        float value;
        bool identity;
    };
    // Each case changes one element of an identity. Diagonal entries within the tolerance of 1,
    // and others within it of 0, still count, while 2e-6, 1e-5, 1.000002 and NaN do not.
    const Case cases[] = {
        {0, 1.0000005f, true},
        {15, 1.0f + kFloatTolerance, true},  // both ends included
        {5, 1.0f - kFloatTolerance, true},
        {10, 1.000002f, false},
        {4, kFloatTolerance, true},
        {13, -kFloatTolerance, true},
        {3, 2e-6f, false},
        {12, 1e-5f, false},
        {7, std::nanf(""), false},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        m[c.index] = c.value;
        ASSERT_FALSE(m.hasIdentityFlag());
        EXPECT_EQ(m.isIdentity(), c.identity) << "element " << c.index << " = " << c.value;
        EXPECT_EQ(m.hasIdentityFlag(), c.identity) << "element " << c.index;
        // The test only reads: the element keeps its value.
        EXPECT_EQ(std::memcmp(&m.pointer()[c.index], &c.value, sizeof(float)), 0);
    }
}

TEST(Matrix4Test, SetProductAppliesOtherFirst) {
    const Matrix4 move = translation(10.0f, 0.0f, 0.0f);
    const Matrix4 grow = scaling(2.0f, 2.0f, 2.0f);
    Matrix4 out;

    // Scale first, then translate: (1, 0, 0) -> (2, 0, 0) -> (12, 0, 0).
    move.setProduct(out, grow);
    EXPECT_FALSE(out.hasIdentityFlag());
    EXPECT_EQ(transformed(out, {1, 0, 0}), vector3d(12, 0, 0));

    // Translate first, then turn: (0, 0, 0) -> (1, 0, 0) -> (0, 1, 0).
    quarterTurnZ().setProduct(out, translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(transformed(out, {0, 0, 0}), vector3d(0, 1, 0));

    // The general product matches out[i][j] = sum other[i][k] * m[k][j].
    const Matrix4 a = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4 b = fromRows({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 0, 2, 1, 0});
    // First element: row 0 of b (2, 0, 1, 0) times column 0 of a (1, 5, 9, 13) = 2 + 9 = 11.
    a.setProduct(out, b);
    expectSameElements(out,
                       fromRows({11, 14, 17, 20, 44, 48, 52, 56, 14, 16, 18, 20, 19, 22, 25, 28}));
}

TEST(Matrix4Test, SetProductCopiesWhenOneFactorIsIdentity) {
    // Near-identity factors are treated as identity: the other factor comes out unscaled.
    Matrix4 nearIdentity;
    // Within tolerance of identity, so isIdentity sets its flag and the product becomes a plain
    // copy of other, not a multiply by 1.0000005.
    nearIdentity[0] = 1.0000005f;
    const Matrix4 other = fromRows({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1});
    Matrix4 out = translation(9, 9, 9);

    nearIdentity.setProduct(out, other);
    expectSameElements(out, other);
    // The output takes other's flag, which is clear, not the flag of the identity factor.
    EXPECT_FALSE(out.hasIdentityFlag());
    EXPECT_TRUE(nearIdentity.hasIdentityFlag());

    other.setProduct(out, Matrix4::identity());
    expectSameElements(out, other);

    // Copying an identity carries its flag.
    Matrix4::identity().setProduct(out, Matrix4::identity());
    EXPECT_TRUE(out.hasIdentityFlag());
}

TEST(Matrix4Test, SetProductMayWriteIntoEitherFactor) {
    const Matrix4 a = fromRows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
    const Matrix4 b = fromRows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1});
    Matrix4 expected;
    a.setProduct(expected, b);

    Matrix4 intoThis = a;
    // The output is the same object as one factor. The result must still equal the product written
    // to a separate matrix.
    intoThis.setProduct(intoThis, b);
    expectSameElements(intoThis, expected);

    Matrix4 intoOther = b;
    a.setProduct(intoOther, intoOther);
    expectSameElements(intoOther, expected);
}

TEST(Matrix4Test, TransformVectorIgnoresTheFourthColumn) {
    const Matrix4 m = fromRows({1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 20, 30, 99});
    // x' = 1 + 4*2 + 7*3 + 10 and so on, read down the columns.
    EXPECT_EQ(transformed(m, {1, 2, 3}), vector3d(40, 56, 72));
}

TEST(Matrix4Test, GetTransposedSwapsRowsAndColumnsAndKeepsTheFlag) {
    const Matrix4 m = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4 out;
    m.getTransposed(out);
    expectSameElements(out, fromRows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    EXPECT_FALSE(out.hasIdentityFlag());

    Matrix4 inPlace = m;
    inPlace.getTransposed(inPlace);
    expectSameElements(inPlace, out);

    // Transposing an identity keeps its flag.
    EXPECT_TRUE(Matrix4::identity().getTransposed().hasIdentityFlag());
}

TEST(Matrix4Test, GetInverseRefusesSingularMatricesAndLeavesOutAlone) {
    const float zeros[16] = {};
    const Matrix4 sentinel = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4 singular[] = {
        Matrix4(zeros),
        fromRows({1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1}),  // two equal rows
        scaling(1.0f, 1.0f, kFloatTolerance),  // determinant exactly at the limit
    };
    for (const Matrix4& m : singular) {
        Matrix4 out = sentinel;
        EXPECT_FALSE(m.getInverse(out));
        // On failure the output keeps every element, and its cleared flag, as they were.
        expectSameElements(out, sentinel);
        EXPECT_FALSE(out.hasIdentityFlag());
    }
    Matrix4 flaggedOut;
    EXPECT_FALSE(Matrix4(zeros).getInverse(flaggedOut));
    // An output still flagged as identity stays flagged after a refused inverse.
    EXPECT_TRUE(flaggedOut.hasIdentityFlag());

    // Just above the limit the inverse exists.
    Matrix4 out;
    EXPECT_TRUE(scaling(1.0f, 1.0f, 2e-6f).getInverse(out));
    // The inverse of a z scale of 2e-6 is 1 / 2e-6 = 500000.
    EXPECT_FLOAT_EQ(out[10], 500000.0f);
}

TEST(Matrix4Test, GetInverseOfIdentityIsIdentity) {
    Matrix4 out = translation(1, 2, 3);
    EXPECT_TRUE(Matrix4::identity().getInverse(out));
    expectSameElements(out, Matrix4::identity());
    EXPECT_TRUE(out.hasIdentityFlag());
}

TEST(Matrix4Test, GetInverseUndoesWellConditionedMatrices) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    for (int n = 0; n < 20; ++n) {
        float elements[16];
        for (int i = 0; i < 16; ++i)
            elements[i] = entry(random) + (i % 5 == 0 ? 4.0f : 0.0f);
        const Matrix4 m(elements);

        Matrix4 inverse;
        ASSERT_TRUE(m.getInverse(inverse)) << "matrix " << n;
        EXPECT_FALSE(inverse.hasIdentityFlag());

        Matrix4 product;
        m.setProduct(product, inverse);
        expectNear(product, Matrix4::identity(), 2e-6f);
        inverse.setProduct(product, m);
        expectNear(product, Matrix4::identity(), 2e-6f);

        Matrix4 inPlace = m;
        ASSERT_TRUE(inPlace.getInverse(inPlace));
        // Inverting in place must give the same bits as inverting into a separate matrix.
        expectSameElements(inPlace, inverse);
    }

    // A typical node transform: turn, scale and move.
    Matrix4 node;
    node.setRotationDegrees({0, 0, 30});
    node.setTranslation({100, -50, 2});
    Matrix4 scaled;
    // The scale is applied first, then the rotation and translation in node.
    node.setProduct(scaled, scaling(2, 3, 1));
    Matrix4 inverse;
    ASSERT_TRUE(scaled.getInverse(inverse));
    vector3d p(7, 11, 0);
    scaled.transformVector(p);
    inverse.transformVector(p);
    // A looser tolerance, since the moved point lies around 100 units from the origin.
    EXPECT_TRUE(p.equals({7, 11, 0}, 1e-4f));
}

TEST(Matrix4Test, GetScaleReadsDiagonalOrRowLengths) {
    EXPECT_EQ(scaling(2, 3, 4).getScale(), vector3d(2, 3, 4));
    // The axis-aligned case keeps signs; tiny rotation terms do not count.
    Matrix4 mirrored = scaling(-2, 3, 4);
    // An off-diagonal 1e-6 still counts as axis-aligned, so the scale is read from the diagonal
    // with its sign.
    mirrored[1] = 1e-6f;
    EXPECT_EQ(mirrored.getScale(), vector3d(-2, 3, 4));

    // Scale (2, 3, 4), then a quarter turn about z: the rows are (0, 2, 0), (-3, 0, 0), (0, 0, 4).
    Matrix4 turned;
    quarterTurnZ().setProduct(turned, scaling(2, 3, 4));
    // The x row (2, 0, 0) was turned to (0, 2, 0), so the diagonal no longer holds the scale and
    // row lengths are used.
    EXPECT_EQ(turned[1], 2.0f);
    EXPECT_EQ(turned.getScale(), vector3d(2, 3, 4));

    Matrix4 turnedMirror;
    quarterTurnZ().setProduct(turnedMirror, scaling(-2, 3, 4));
    // Row lengths are never negative, so a turned mirror loses its sign.
    EXPECT_EQ(turnedMirror.getScale(), vector3d(2, 3, 4));

    Matrix4 rotated;
    rotated.setRotationDegrees({0, 0, 30});
    Matrix4 rotatedScaled;
    rotated.setProduct(rotatedScaled, scaling(2, 3, 4));
    EXPECT_TRUE(rotatedScaled.getScale().equals({2, 3, 4}, 1e-6f));
}

TEST(Matrix4Test, BuildOrthoProjectionOverwritesEveryElement) {
    Matrix4 m = fromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // Width 800 and height -600 (the sign flips y), near -10000 and far 10000. So x scales by 2 /
    // 800, z scales by 1 / 20000, and z is offset by 10000 / 20000 = 0.5.
    m.buildOrthoProjection(800.0f, -600.0f, -10000.0f, 10000.0f);
    expectSameElements(m, fromRows({2.0f / 800.0f, 0, 0, 0, 0, 2.0f / -600.0f, 0, 0, 0, 0,
                                    1.0f / 20000.0f, 0, 0, 0, 0.5f, 1}));
    EXPECT_FALSE(m.hasIdentityFlag());

    // The corner (w / 2, h / 2) lands on (1, 1); depth 0 lies halfway between near and far.
    EXPECT_TRUE(transformed(m, {400, -300, 0}).equals({1, 1, 0.5f}));
}

TEST(Matrix4Test, TextureTransformFlipsV) {
    Matrix4 flagged;
    // Even parameters that change nothing leave the flag cleared.
    flagged.buildTextureTransform(0.0f, {0, 0}, {0, 0}, {1, 1});
    EXPECT_FALSE(flagged.hasIdentityFlag());

    Matrix4 m = fromRows({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    // Translating v by 1 and scaling it by -1 maps v to 1 - v, while u is unchanged.
    m.buildTextureTransform(0.0f, {0, 0}, {0, 1}, {1, -1});
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
    for (std::size_t i : {2, 3, 6, 7, 11, 12, 13, 14})
        EXPECT_EQ(m[i], 0.0f) << i;

    const float coords[][2] = {{0, 0}, {1, 1}, {0.25f, 0.75f}, {0.5f, 0.125f}};
    for (const auto& uv : coords) {
        const float u = uv[0];
        const float v = uv[1];
        // Elements 8 and 9 hold the 2D translation of the texture coordinates.
        EXPECT_EQ(m[0] * u + m[4] * v + m[8], u);
        EXPECT_EQ(m[1] * u + m[5] * v + m[9], 1.0f - v);
    }
}

TEST(Matrix4Test, TextureTransformRotatesAndScales) {
    Matrix4 m;
    // A quarter turn sends (u, v) to (-v, u). Scaling by (2, 3) and then adding (0.5, 0.25) gives
    // the mapping below.
    m.buildTextureTransform(std::numbers::pi_v<float> / 2, {0, 0}, {0.5f, 0.25f}, {2, 3});
    // (u, v) -> (-2v + 0.5, 3u + 0.25)
    const float u = 0.2f;
    const float v = 0.4f;
    EXPECT_NEAR(m[0] * u + m[4] * v + m[8], -2.0f * v + 0.5f, 1e-6f);
    EXPECT_NEAR(m[1] * u + m[5] * v + m[9], 3.0f * u + 0.25f, 1e-6f);
}

TEST(Matrix4Test, SetRotationDegreesTurnsXThenYThenZ) {
    struct Case {
        vector3d degrees;
        vector3d point;
        vector3d expected;
    };
    // Each case moves one point by the Euler angles. The expected results fix both the sign of
    // each turn and the x, y, z order.
    const Case cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 90}, {0, 1, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        // x first: (0, 0, 1) -> (0, -1, 0) -> (1, 0, 0); z first would give (0, -1, 0).
        {{90, 0, 90}, {0, 0, 1}, {1, 0, 0}},
        {{90, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        m.setRotationDegrees(c.degrees);
        EXPECT_FALSE(m.hasIdentityFlag());
        const vector3d result = transformed(m, c.point);
        EXPECT_TRUE(result.equals(c.expected, 1e-6f))
            << "(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ") gives ("
            << result.x << ", " << result.y << ", " << result.z << ")";
    }

    Matrix4 none;
    none.setRotationDegrees({0, 0, 0});
    // All-zero angles give an identity within tolerance.
    EXPECT_TRUE(none.isIdentity());
}

TEST(Matrix4Test, SettersTouchOnlyTheirElements) {
    Matrix4 m;
    m.setTranslation({1, 2, 3});
    EXPECT_FALSE(m.hasIdentityFlag());
    EXPECT_EQ(m.getTranslation(), vector3d(1, 2, 3));
    m.setScale({4, 5, 6});
    // The scale goes on the diagonal, and the translation is kept: (1 × 4 + 1, 1 × 5 + 2, 1 × 6 +
    // 3).
    EXPECT_EQ(transformed(m, {1, 1, 1}), vector3d(5, 7, 9));
    m.setRotationDegrees({0, 0, 0});
    EXPECT_EQ(m.getTranslation(), vector3d(1, 2, 3));
    // Zero rotation rewrites the upper 3×3 block back to identity, which drops the scale but keeps
    // the translation.
    EXPECT_EQ(transformed(m, {1, 1, 1}), vector3d(2, 3, 4));
}

}  // namespace
}  // namespace vyk
