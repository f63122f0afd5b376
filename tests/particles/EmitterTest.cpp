/*
 * Checks the particle emitters: how many particles a point or rectangle emitter adds per OnUpdate
 * call for a given rate and elapsed time, the order and bounds of the random draws that fill each
 * Particle, reading and writing properties, cloning, the emitter factory and moving the update
 * hook between timer managers. Most tests build an AttachedPoint, set ranges on public fields,
 * call OnUpdate with a step in milliseconds, then inspect the attached particle array and
 * m_emitAccumulator. Tests that compare drawn values seed the shared generator through
 * test::seededRandom first, so their draws repeat from run to run.
 */
#include "engine/particles/Emitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/core/MathUtil.h"
#include "engine/particles/EmitterFactory.h"
#include "tests/particles/ParticleTestSupport.h"

namespace vyk {
namespace {

// NaN and infinity feed the rows and cases below that must emit nothing or still give bounded
// particle values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A point emitter attached to its own particle array of the usual capacity.
struct AttachedPoint {
    // The array gets room for 500 particles before the emitter is attached; the HugeRate row
    // relies on this capacity as the ceiling on emission.
    AttachedPoint() : emitter(RefPtr<PointEmitter>::adopt(new PointEmitter(NameKey()))) {
        particles.reallocate(500);
        emitter->setParticles(&particles);
    }
    // Clears the emitter's array pointer in the destructor body, which runs before either member
    // is destroyed.
    ~AttachedPoint() { emitter->setParticles(nullptr); }
    array<Particle> particles;
    RefPtr<PointEmitter> emitter;
};

// One row of the timing test: pps goes to setPPSRange, steps are the milliseconds passed to
// successive OnUpdate calls, and counts is the expected array size after each call, so steps and
// counts must be the same length.
struct EmissionCase {
    const char* name;
    vector2d pps;
    std::vector<int32_t> steps;
    std::vector<uint32_t> counts;
};

class EmissionTiming : public ::testing::TestWithParam<EmissionCase> {};

// Trace of the first row: 10 per second is one particle per 100 ms, and 30 ms calls add up to 30,
// 60, 90, 120, so the first particle appears on the fourth call and the fifth call (150) adds
// none. The second row's 20 per second over a single 200 ms call gives 4.
TEST_P(EmissionTiming, CountsFollowTheRateAndTheElapsedTime) {
    test::seededRandom();
    const EmissionCase& c = GetParam();
    AttachedPoint point;
    point.emitter->setPPSRange(c.pps);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // Every call must return true while the array is attached; the test without an array shows
        // false is the return given when there is nothing to emit into.
        EXPECT_TRUE(point.emitter->OnUpdate(c.steps[i]));
        EXPECT_EQ(point.particles.size(), c.counts[i]) << "after step " << i;
    }
    // Whatever the rate, including NaN, infinite or negative ones, the time carried between calls
    // must end finite and non-negative.
    EXPECT_GE(point.emitter->m_emitAccumulator, 0.0f);
    EXPECT_TRUE(std::isfinite(point.emitter->m_emitAccumulator));
}

// In the last row a -1000 ms step adds nothing and leaves no debt, so the following 100 ms step
// alone yields one particle at 10 per second. In the HugeRate row 1e9 per second would ask for far
// more than 500 particles; the count stops at AttachedPoint's capacity and stays there on the next
// call. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Rates, EmissionTiming,
    ::testing::Values(
        EmissionCase{"TenPerSecondIn30msCalls", {10, 10}, {30, 30, 30, 30, 30}, {0, 0, 0, 1, 1}},
        EmissionCase{"TwentyPerSecondOneLongCall", {20, 20}, {200}, {4}},
        EmissionCase{"ZeroRateNeverEmits", {0, 0}, {1000, 1000, 1000}, {0, 0, 0}},
        EmissionCase{"NegativeRateNeverEmits", {-5, -5}, {1000, 1000}, {0, 0}},
        EmissionCase{"NaNRateNeverEmits", {kNaN, kNaN}, {1000}, {0}},
        EmissionCase{"InfiniteRateNeverEmits", {kInf, kInf}, {1000}, {0}},
        EmissionCase{"HugeRateStopsAtTheArrayCapacity", {1e9f, 1e9f}, {30, 30}, {500, 500}},
        EmissionCase{"BackwardsClockEmitsNothing", {10, 10}, {-1000, 100}, {0, 1}}),
    [](const ::testing::TestParamInfo<EmissionCase>& row) { return row.param.name; });

// Four 30 ms calls give 120 ms; the expected 20 is time kept for the next call rather than
// discarded when a particle is emitted.
TEST(EmitterTest, KeepsTheRemainderOfAPeriod) {
    AttachedPoint point;
    for (int i = 0; i < 4; ++i)
        point.emitter->OnUpdate(30);
    EXPECT_FLOAT_EQ(point.emitter->m_emitAccumulator, 20.0f);
}

// Neither emitter has a particle array, and OnUpdate reports false for both the derived and the
// base class.
TEST(EmitterTest, WithoutAParticleArrayTheHookDropsOut) {
    auto emitter = RefPtr<PointEmitter>::adopt(new PointEmitter(NameKey()));
    EXPECT_FALSE(emitter->OnUpdate(100));
    auto base = RefPtr<BaseEmitter>::adopt(new BaseEmitter(NameKey()));
    EXPECT_FALSE(base->OnUpdate(100));
}

// One 200 ms call at 5 per second emits exactly one particle, and a replay of the generator
// predicts each of its fields. The replay fixes the draw order the emitter must keep: radius,
// direction in whole degrees, lifetime, velocity x then y, acceleration x then y, angle, angular
// velocity, growth time.
TEST(EmitterTest, DrawsEveryValueInTheDocumentedOrder) {
    AttachedPoint point;
    PointEmitter& e = *point.emitter;
    e.setPPSRange({5, 5});
    e.setLifeTimeRange({1000, 2000});
    e.setPosition({100, 50});
    e.m_radiusRange = {5, 10};
    e.m_velocityXRange = {-10, 10};
    e.m_velocityYRange = {-20, -10};
    e.m_accelerationXRange = {1, 2};
    e.m_accelerationYRange = {3, 4};
    e.m_angleRange = {0, 90};
    e.m_angVelocityRange = {-5, 5};
    e.m_startScaleTimeRange = {100, 200};

    // Reseeding keeps the second multiply-with-carry word: replay on a copy instead.
    CRandom copy(*test::seededRandom(77));
    // The copy starts in the state the emitter will draw from, so advancing it after OnUpdate
    // repeats the emitter's sequence.
    CRandom* random = &copy;
    e.OnUpdate(200);
    ASSERT_EQ(point.particles.size(), 1u);
    const Particle& p = point.particles[0];

    const float radius = random->randMwcFloatRange(5, 10);
    // The direction is a whole degree from randMwc modulo 360, not a float range, hence the cast
    // before cosDegrees and sinDegrees.
    const auto degrees = static_cast<int32_t>(random->randMwc() % 360u);
    // The lifetime is drawn as a float and truncated to an unsigned millisecond count.
    const auto lifeTime = static_cast<uint32_t>(random->randMwcFloatRange(1000, 2000));
    const float vx = random->randMwcFloatRange(-10, 10);
    const float vy = random->randMwcFloatRange(-20, -10);
    const float ax = random->randMwcFloatRange(1, 2);
    const float ay = random->randMwcFloatRange(3, 4);
    const float angle = random->randMwcFloatRange(0, 90);
    const float spin = random->randMwcFloatRange(-5, 5);
    const float growth = random->randMwcFloatRange(100, 200);

    // The position is the emitter position plus the radius along the drawn direction; for example
    // radius 5 at 90 degrees would give (100, 55).
    EXPECT_FLOAT_EQ(p.position.x, 100 + radius * cosDegrees(degrees));
    EXPECT_FLOAT_EQ(p.position.y, 50 + radius * sinDegrees(degrees));
    EXPECT_EQ(p.lifeTime, lifeTime);
    EXPECT_EQ(p.age, 0u);
    EXPECT_FLOAT_EQ(p.velocity.x, vx);
    EXPECT_FLOAT_EQ(p.velocity.y, vy);
    EXPECT_FLOAT_EQ(p.acceleration.x, ax);
    EXPECT_FLOAT_EQ(p.acceleration.y, ay);
    EXPECT_FLOAT_EQ(p.angle, angle);
    EXPECT_FLOAT_EQ(p.angularVelocity, spin);
    // Both growth fields start at the same drawn time, and the drawn scale starts at 1.
    EXPECT_FLOAT_EQ(p.startScaleLeft, growth);
    EXPECT_FLOAT_EQ(p.startScaleTotal, growth);
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
}

// Each range here is degenerate, with a zero radius, and 300 ms yields three particles; the shared
// generator and a copy taken before the update must then return the same next value.
TEST(EmitterTest, AZeroRadiusDrawsNoAngle) {
    AttachedPoint point;
    point.emitter->setPosition({7, 8});
    point.emitter->setLifeTimeRange({500, 500});
    CRandom* random = test::seededRandom(5);
    CRandom reference(*random);
    point.emitter->OnUpdate(300);
    ASSERT_EQ(point.particles.size(), 3u);
    for (const Particle& p : point.particles)
        EXPECT_EQ(p.position, vector2d(7, 8));
    // Every range was degenerate: the generator was never advanced.
    EXPECT_EQ(random->randMwc(), reference.randMwc());
}

// At 1000 per second a 200 ms call emits 200 particles, enough for the outline pass to land on all
// four sides.
TEST(EmitterTest, RectangleFramesHoldTheirParticles) {
    test::seededRandom(9);
    array<Particle> particles;
    particles.reallocate(500);
    auto rectangle = RefPtr<RectangleEmitter>::adopt(new RectangleEmitter(NameKey()));
    rectangle->setParticles(&particles);
    rectangle->setPPSRange({1000, 1000});

    // Filled: anywhere inside the half-size (50, 20).
    rectangle->m_xRange = {0, 50};
    rectangle->m_yRange = {0, 20};
    rectangle->OnUpdate(200);
    ASSERT_EQ(particles.size(), 200u);
    for (const Particle& p : particles) {
        EXPECT_LE(std::fabs(p.position.x), 50.0f);
        EXPECT_LE(std::fabs(p.position.y), 20.0f);
    }

    // Outline only, and every side is used.
    while (!particles.empty())
        particles.erase(particles.size() - 1);
    rectangle->m_xRange = {50, 50};
    rectangle->m_yRange = {20, 20};
    rectangle->OnUpdate(200);
    // Index 0 marks the positive y side, 1 positive x, 2 negative y, 3 negative x; a corner
    // particle marks two sides.
    bool sides[4] = {};
    for (const Particle& p : particles) {
        // The 1e-3 tolerance absorbs float error for points placed on an edge.
        const bool onX = std::fabs(std::fabs(p.position.x) - 50.0f) < 1e-3f;
        const bool onY = std::fabs(std::fabs(p.position.y) - 20.0f) < 1e-3f;
        EXPECT_TRUE(onX || onY) << p.position.x << ", " << p.position.y;
        if (onY) sides[p.position.y > 0 ? 0 : 2] = true;
        if (onX) sides[p.position.x > 0 ? 1 : 3] = true;
    }
    for (bool side : sides)
        EXPECT_TRUE(side);
    // Detaches before the locals go out of scope, as AttachedPoint does in its destructor.
    rectangle->setParticles(nullptr);
}

// With scale range 1..2 and variation 0.5 each rectangle particle starts between 0.5 and 1.5, and
// its scale velocity, per second, must bring it to 2 by the end of its 1000 ms life; for example a
// start of 0.8 needs a velocity of 1.2.
TEST(EmitterTest, RectangleScaleVariesAroundTheStartAndEndsAtTheEndScale) {
    test::seededRandom(3);
    array<Particle> particles;
    particles.reallocate(500);
    auto rectangle = RefPtr<RectangleEmitter>::adopt(new RectangleEmitter(NameKey()));
    rectangle->setParticles(&particles);
    rectangle->setPPSRange({1000, 1000});
    rectangle->setLifeTimeRange({1000, 1000});
    rectangle->m_scaleRange = {1, 2};
    rectangle->m_scaleVariation = 0.5f;
    rectangle->OnUpdate(100);
    ASSERT_EQ(particles.size(), 100u);
    for (const Particle& p : particles) {
        EXPECT_GE(p.scale, 0.5f);
        EXPECT_LE(p.scale, 1.5f);
        EXPECT_NEAR(p.scale + p.scaleVelocity * 1.0f, 2.0f, 1e-4f);
    }
    rectangle->setParticles(nullptr);

    // A point emitter ignores the variation.
    AttachedPoint point;
    point.emitter->m_scaleRange = {1, 2};
    point.emitter->m_scaleVariation = 0.5f;
    point.emitter->OnUpdate(100);
    ASSERT_EQ(point.particles.size(), 1u);
    EXPECT_FLOAT_EQ(point.particles[0].scale, 1.0f);
}

// Ranges from files may be reversed, negative or not numbers at all.
TEST(EmitterTest, BadRangesGiveBoundedValues) {
    struct Case {
        vector2d lifeTime;
        vector2d growth;
        uint32_t minLife;
        uint32_t maxLife;
    };
    // Reversed lifetimes stay between their ends, negative and NaN ones become 0, 1e30 saturates
    // at UINT32_MAX, and the last case's growth time of 800 to 900 exceeds its 500 ms lifetime.
    const Case cases[] = {
        {{3000, 1000}, {0, 0}, 1000, 3000}, {{-500, -100}, {0, 0}, 0, 0},
        {{kNaN, kNaN}, {kNaN, kNaN}, 0, 0}, {{1e30f, 1e30f}, {-5, -5}, UINT32_MAX, UINT32_MAX},
        {{500, 500}, {800, 900}, 500, 500},
    };
    for (const Case& c : cases) {
        test::seededRandom(11);
        AttachedPoint point;
        point.emitter->setPPSRange({100, 100});
        point.emitter->setLifeTimeRange(c.lifeTime);
        point.emitter->m_startScaleTimeRange = c.growth;
        // A NaN radius is set in every case, and the count, 10 particles from 100 ms at 100 per
        // second, must not change.
        point.emitter->m_radiusRange = {kNaN, kNaN};
        point.emitter->OnUpdate(100);
        ASSERT_EQ(point.particles.size(), 10u);
        for (const Particle& p : point.particles) {
            EXPECT_GE(p.lifeTime, c.minLife);
            EXPECT_LE(p.lifeTime, c.maxLife);
            // A growth time outside 0 .. lifetime means no growth phase.
            EXPECT_GE(p.startScaleLeft, 0.0f);
            // Either there is no growth phase (zero) or it ends before the particle dies.
            EXPECT_TRUE(p.startScaleLeft == 0.0f || p.startScaleLeft < float(p.lifeTime));
            EXPECT_TRUE(std::isfinite(p.scaleVelocity));
            EXPECT_TRUE(std::isfinite(p.colorVelocity.a));
        }
    }
}

// Colour velocity is the end minus start channel per second of life: alpha goes 1 to 0 over 2000
// ms, giving -0.5, and red goes 0 to 1, giving +0.5.
TEST(EmitterTest, ColourVelocityRunsFromStartToEndOverTheLife) {
    AttachedPoint point;
    point.emitter->setLifeTimeRange({2000, 2000});
    point.emitter->m_colorStart = color(0xFF000000u);
    point.emitter->m_colorEnd = color(0x00FF0000u);
    point.emitter->OnUpdate(100);
    ASSERT_EQ(point.particles.size(), 1u);
    const Particle& p = point.particles[0];
    EXPECT_FLOAT_EQ(p.currentColor.a, 1.0f);
    EXPECT_FLOAT_EQ(p.colorVelocity.a, -0.5f);
    EXPECT_FLOAT_EQ(p.colorVelocity.r, 0.5f);
    EXPECT_FLOAT_EQ(p.colorVelocity.g, 0.0f);
}

// ColorsRange is a semicolon list of hex ARGB values; the test expects an unreadable entry to
// become 0 and an overlong one 0xFFFFFFFF, while a value stored under another type leaves its
// field at zero.
TEST(EmitterTest, PropertiesReadKeysOfEveryTypeAndWriteOnlyChangedOnes) {
    auto collection = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    collection->setString("Name", string("Notes"));
    collection->setVector2d("PPSRange", {3, 4});
    collection->setString("ColorsRange", string("ff102030;zz;123456789"));
    collection->setVector2d("RadiusRange", {1, 2});
    collection->setVector2d("AccelerationXRange", {5, 6});
    collection->setColor("ColorStart", color(0x80FFFFFFu));
    collection->setFloat("ScaleVariation", 0.25f);
    // Another type: the field becomes zero.
    collection->setInt("LifeTimeRange", 7);

    auto emitter = RefPtr<PointEmitter>::adopt(new PointEmitter(NameKey()));
    emitter->loadProperties(collection.get());
    EXPECT_STREQ(emitter->getName().c_str(), "Notes");
    EXPECT_EQ(emitter->getPPSRange(), vector2d(3, 4));
    EXPECT_EQ(emitter->getLifeTimeRange(), vector2d(0, 0));
    ASSERT_EQ(emitter->getColors().size(), 3u);
    EXPECT_EQ(emitter->getColors()[0].getArgb(), 0xFF102030u);
    EXPECT_EQ(emitter->getColors()[1].getArgb(), 0u);
    EXPECT_EQ(emitter->getColors()[2].getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(emitter->m_radiusRange, vector2d(1, 2));
    EXPECT_EQ(emitter->m_accelerationXRange, vector2d(5, 6));
    EXPECT_EQ(emitter->m_colorStart.getArgb(), 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(emitter->m_scaleVariation, 0.25f);

    // A second reading appends to the colour list.
    auto colours = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    colours->setString("ColorsRange", string(""));
    emitter->loadProperties(colours.get());
    EXPECT_EQ(emitter->getColors().size(), 4u);

    // saveProperties writes only keys that differ from a new emitter, in the order listed;
    // LifeTimeRange appears because the failed read set it to zero. Colours are written back as
    // lowercase eight-digit hex, and a fresh RectangleEmitter writes no keys.
    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    emitter->saveProperties(saved.get());
    std::vector<std::string> keys;
    for (int32_t i = 0; i < saved->getCount(); ++i)
        keys.emplace_back(saved->getNameAt(i).c_str());
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "PPSRange", "LifeTimeRange", "ColorsRange",
                                              "RadiusRange", "AccelerationXRange", "ColorStart",
                                              "ScaleVariation"}));
    EXPECT_STREQ(saved->getString("ColorsRange").c_str(), "ff102030;00000000;ffffffff;00000000");

    auto fresh = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    RefPtr<RectangleEmitter>::adopt(new RectangleEmitter(NameKey()))->saveProperties(fresh.get());
    EXPECT_EQ(fresh->getCount(), 0);
}

// Both tables start with a type-specific head (four rows for the point emitter, five for the
// rectangle) followed by the same thirteen shared rows in the same order.
TEST(EmitterTest, PropertyTablesNameTheirRowsInOrder) {
    auto point = RefPtr<PointEmitter>::adopt(new PointEmitter(NameKey()));
    auto rectangle = RefPtr<RectangleEmitter>::adopt(new RectangleEmitter(NameKey()));
    auto rowNames = [](const BaseEmitter& emitter) {
        std::vector<std::string> names;
        const EmitterPropertyTable& table = emitter.getPropertyTable();
        for (uint32_t i = 0; i < table.getRowCount(); ++i)
            names.emplace_back(table.getRow(i).name.c_str());
        return names;
    };
    const std::vector<std::string> shared = {
        "VelocityXRange",     "VelocityYRange", "VelocityRotationAngleRange",
        "AccelXRange",        "AccelYRange",    "AngleRange",
        "AngVelocityRange",   "ColorStart",     "ColorEnd",
        "ColorVariation",     "ScaleRange",     "ScaleVariation",
        "StartScaleTimeRange"};
    std::vector<std::string> pointRows = {"Name", "PPSRange", "LifeTimeRange", "RadiusRange"};
    pointRows.insert(pointRows.end(), shared.begin(), shared.end());
    std::vector<std::string> rectangleRows = {"Name", "PPSRange", "LifeTimeRange", "XRange",
                                              "YRange"};
    rectangleRows.insert(rectangleRows.end(), shared.begin(), shared.end());
    EXPECT_EQ(rowNames(*point), pointRows);
    EXPECT_EQ(rowNames(*rectangle), rectangleRows);

    // Writing through the table sets the public field, and reading by the same name returns it.
    // Table rows use the short name AccelYRange, while property collections use
    // AccelerationXRange, so the long name has no row.
    point->setPropertyByName(string("AccelYRange"), makeVector2dProperty({8, 9}));
    EXPECT_EQ(point->m_accelerationYRange, vector2d(8, 9));
    EXPECT_EQ(
        getPropertyValue<CPropertyDataVector2d>(point->getPropertyByName(string("AccelYRange"))),
        vector2d(8, 9));
    EXPECT_FALSE(point->getPropertyByName(string("AccelerationYRange")));
}

// clone copies the name, ranges and colour list, but resets the accumulator to 0 and the position
// to the origin, and attaches neither a particle array nor an updater.
TEST(EmitterTest, ClonesCopyTheSettingsButNotTheState) {
    auto source = RefPtr<RectangleEmitter>::adopt(new RectangleEmitter(NameKey()));
    source->setName(string("Sparkles"));
    source->m_xRange = {1, 2};
    source->m_colorEnd = color(0x11223344u);
    source->appendColors(string("ff000000;ffffffff"));
    source->m_emitAccumulator = 55.0f;
    source->setPosition({3, 4});
    auto copy = RefPtr<BaseEmitter>::adopt(source->clone());
    ASSERT_EQ(copy->getTypeId(), RectangleEmitter::kTypeId);
    EXPECT_TRUE(copy->isKindOf(0));
    EXPECT_FALSE(copy->isKindOf(PointEmitter::kTypeId));
    const auto& typed = static_cast<const RectangleEmitter&>(*copy);
    EXPECT_STREQ(typed.getName().c_str(), "Sparkles");
    EXPECT_EQ(typed.m_xRange, vector2d(1, 2));
    EXPECT_EQ(typed.m_colorEnd.getArgb(), 0x11223344u);
    EXPECT_EQ(typed.getColors().size(), 2u);
    EXPECT_EQ(typed.m_emitAccumulator, 0.0f);
    EXPECT_EQ(typed.getPosition(), vector2d(0, 0));
    EXPECT_EQ(typed.getParticles(), nullptr);
    EXPECT_EQ(typed.getUpdater(), nullptr);
}

// A new factory holds exactly the two emitter classes. Lookup is case-sensitive, BaseEmitter has
// no creator, and registering an existing name keeps the first creator. The global accessor
// returns the same factory the engine services hold.
TEST(EmitterTest, TheFactoryKnowsItsTwoClassesExactly) {
    CEmitterFactory factory;
    EXPECT_EQ(factory.getEmitterClassCount(), 2u);
    auto point = RefPtr<BaseEmitter>::adopt(factory.createEmitter(stringw(u"PointEmitter"), {}));
    ASSERT_TRUE(point);
    EXPECT_EQ(point->getTypeId(), PointEmitter::kTypeId);
    EXPECT_TRUE(point->getClassName().equalsChars(u"PointEmitter"));
    auto rectangle =
        RefPtr<BaseEmitter>::adopt(factory.createEmitter(stringw(u"RectangleEmitter"), {}));
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->getTypeId(), RectangleEmitter::kTypeId);
    EXPECT_EQ(factory.createEmitter(stringw(u"pointemitter"), {}), nullptr);
    EXPECT_EQ(factory.createEmitter(stringw(u"BaseEmitter"), {}), nullptr);

    // The first creator of a name stays.
    factory.registerEmitter(stringw(u"PointEmitter"), [](const NameKey& key) -> BaseEmitter* {
        return new RectangleEmitter(key);
    });
    auto again = RefPtr<BaseEmitter>::adopt(factory.createEmitter(stringw(u"PointEmitter"), {}));
    EXPECT_EQ(again->getTypeId(), PointEmitter::kTypeId);
    CEmitterFactory* shared = getEmitterFactory();
    EXPECT_NE(shared, nullptr);
    EXPECT_EQ(shared, getEngineServices()->getEmitterFactory());
}

// Setting a second updater takes the hook off the first manager, so one timer exists in total. One
// 100 ms update of the second manager emits one particle, and detachUpdater removes the hook and
// clears the pointer.
TEST(EmitterTest, SetUpdaterMovesTheHookBetweenTimerManagers) {
    auto first = RefPtr<CTimerManager>::adopt(new CTimerManager());
    auto second = RefPtr<CTimerManager>::adopt(new CTimerManager());
    AttachedPoint point;
    EXPECT_TRUE(point.emitter->setUpdater(first.get()));
    EXPECT_EQ(first->getTimerCount(), 1u);
    EXPECT_TRUE(point.emitter->setUpdater(second.get()));
    EXPECT_EQ(first->getTimerCount(), 0u);
    EXPECT_EQ(second->getTimerCount(), 1u);
    second->update(100);
    EXPECT_EQ(point.particles.size(), 1u);
    point.emitter->detachUpdater();
    EXPECT_EQ(second->getTimerCount(), 0u);
    EXPECT_EQ(point.emitter->getUpdater(), nullptr);
}

}  // namespace
}  // namespace vyk
