#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vyk {
namespace {

// A small reference written from the generator rules, independent of the class.
uint32_t temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

std::vector<uint32_t> seededWords(uint32_t seed) {
    std::vector<uint32_t> mt(624);
    mt[0] = seed;
    for (uint32_t i = 1; i < 624; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    return mt;
}

struct MwcReference {
    uint32_t w;
    uint32_t z;
    uint32_t draw() {
        z = 36969u * (z & 0xFFFFu) + (z >> 16);
        w = 18000u * (w & 0xFFFFu) + (w >> 16);
        return (z << 16) + w;
    }
};

constexpr uint32_t kPresetW = 0x29169588;
constexpr uint32_t kPresetZ = 0x38D4B27C;

TEST(RandomTest, FirstDrawsAfterConstructionTemperTheSeededWords) {
    CRandom random;
    // Derived by hand from mt[0] = 5489, mt[1], mt[2]; the textbook generator starts elsewhere.
    EXPECT_EQ(random.next(), 46662977u);
    EXPECT_EQ(random.next(), 1228475205u);
    EXPECT_EQ(random.next(), 930876788u);
    EXPECT_NE(46662977u, std::mt19937(5489)());
}

class RandomSeedTest : public testing::TestWithParam<int32_t> {};

TEST_P(RandomSeedTest, SeededWordsThenTextbookSequence) {
    const int32_t seed = GetParam();
    CRandom random;
    random.next();  // seeding must restart the sequence whatever was drawn before
    random.seed(seed);

    const std::vector<uint32_t> words = seededWords(static_cast<uint32_t>(seed));
    for (uint32_t i = 0; i < 624; ++i)
        ASSERT_EQ(random.next(), temper(words[i])) << "draw " << i;

    // Once the seeded words are used up the state regenerates like the textbook generator,
    // whose own first draw already follows its first regeneration.
    std::mt19937 textbook(static_cast<uint32_t>(seed));
    for (int i = 0; i < 3 * 624; ++i)
        ASSERT_EQ(random.next(), textbook()) << "draw " << 624 + i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSeedTest,
                         testing::Values(5489, 0, 1, -1, 123456789, INT32_MIN));

TEST(RandomTest, TenThousandthTextbookDrawMatchesPublishedValue) {
    CRandom random;
    for (int i = 0; i < 624; ++i)
        random.next();
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = random.next();
    EXPECT_EQ(value, 4123659995u);
}

TEST(RandomTest, MultiplyWithCarryFromPresetsAndAfterSeeding) {
    CRandom random;
    // Derived by hand from the preset words.
    EXPECT_EQ(random.randMwc(), 0x56C21396u);
    EXPECT_EQ(random.randMwc(), 0x27404BF2u);
    EXPECT_EQ(random.randMwc(), 0x8318ED01u);

    MwcReference reference{kPresetW, kPresetZ};
    for (int i = 0; i < 3; ++i)
        reference.draw();

    // Seeding sets w and leaves z where the draws took it.
    random.seed(-2);
    reference.w = 0xFFFFFFFEu;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(random.randMwc(), reference.draw()) << i;

    // The Mersenne Twister and the multiply-with-carry pair do not disturb each other.
    random.next();
    EXPECT_EQ(random.randMwc(), reference.draw());
}

TEST(RandomTest, RangeIncludesBothEndsAndSkipsTheFullRange) {
    struct Case {
        uint32_t a;
        uint32_t b;
    };
    const Case cases[] = {{10, 20}, {0, 1}, {7, 7}, {0xFFFFFFF0u, 0xFFFFFFFFu}, {0, 0xFFFFFFFEu}};
    for (const Case& c : cases) {
        CRandom random;
        MwcReference reference{kPresetW, kPresetZ};
        for (int i = 0; i < 200; ++i) {
            const uint32_t value = random.randMwcRange(c.a, c.b);
            ASSERT_EQ(value, c.a + reference.draw() % (c.b - c.a + 1)) << c.a << ".." << c.b;
            ASSERT_GE(value, c.a);
            ASSERT_LE(value, c.b);
        }
    }

    // a == b + 1 covers all values: a comes back and nothing is drawn.
    const Case wraps[] = {{0, 0xFFFFFFFFu}, {5, 4}};
    for (const Case& c : wraps) {
        CRandom random;
        EXPECT_EQ(random.randMwcRange(c.a, c.b), c.a);
        EXPECT_EQ(random.randMwc(), 0x56C21396u) << "the generator advanced";
    }

    CRandom random;
    EXPECT_EQ(random.randMwcRange(7, 7), 7u);
    EXPECT_EQ(random.randMwc(), 0x27404BF2u) << "a one-value range still draws";
}

TEST(RandomTest, FloatDrawsStayInTheUnitIntervalAndFollowTheIntegerDraws) {
    CRandom random;
    MwcReference reference{kPresetW, kPresetZ};
    for (int i = 0; i < 1000; ++i) {
        const float value = random.randMwcFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        ASSERT_EQ(value, static_cast<float>(reference.draw() / 4294967296.0)) << i;
    }
}

// After construction, five draws and seed(kTopSeed), the next draw is 0xFFFFFFF0 (found by hand
// from the rules): above 1 - 2^-25, so its float is exactly 1.
constexpr int32_t kTopSeed = -175086418;
constexpr uint32_t kTopDraw = 0xFFFFFFF0u;

void prepareTopDraw(CRandom& random) {
    for (int i = 0; i < 5; ++i)
        random.randMwc();
    random.seed(kTopSeed);
}

TEST(RandomTest, FloatDrawNearTheTopRoundsToExactlyOne) {
    CRandom probe;
    prepareTopDraw(probe);
    ASSERT_EQ(probe.randMwc(), kTopDraw);

    CRandom random;
    prepareTopDraw(random);
    EXPECT_EQ(random.randMwcFloat(), 1.0f);

    CRandom ranged;
    prepareTopDraw(ranged);
    EXPECT_EQ(ranged.randMwcFloatRange(2.0f, 3.0f), 3.0f) << "the upper end is reachable";
}

TEST(RandomTest, FloatRange) {
    CRandom random;
    EXPECT_EQ(random.randMwcFloatRange(4.5f, 4.5f), 4.5f);
    EXPECT_EQ(random.randMwc(), 0x56C21396u) << "an empty range draws nothing";

    MwcReference reference{kPresetW, kPresetZ};
    reference.draw();
    for (int i = 0; i < 500; ++i) {
        const float value = random.randMwcFloatRange(-2.0f, 6.0f);
        const float unit = static_cast<float>(reference.draw() / 4294967296.0);
        ASSERT_EQ(value, -2.0f + 8.0f * unit);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 6.0f);
    }
    // A reversed range scales downwards from a.
    const float reversed = random.randMwcFloatRange(1.0f, 0.0f);
    EXPECT_EQ(reversed, 1.0f - static_cast<float>(reference.draw() / 4294967296.0));
}

}  // namespace
}  // namespace vyk
