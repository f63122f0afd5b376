/*
 * Drives SpawnerNode through a scene whose timer is advanced by hand, joined to a scene manager
 * that holds a collection with the templates "Note" and "Star". Each test builds spawners with
 * makeSpawner, sets the public range fields directly, calls OnUpdate with explicit millisecond
 * ticks and counts the children. Together the tests pin down several behaviours: the start delay
 * is held as a negative accumulator, spawns per tick are capped, template names are parsed and
 * resolved late, ghosts are dropped from clones, enabling registers with the timer, and the
 * property keys are read and written.
 */
#include "engine/particles/SpawnerNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyDataProperties.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/particles/ParticleTestSupport.h"

namespace vyk {
namespace {

// Fed as both bounds of a rate or delay range, to show that a NaN draw spawns nothing.
constexpr float kSpawnerNaN = std::numeric_limits<float>::quiet_NaN();

class SpawnerNodeTest : public ::testing::Test {
protected:
    SpawnerNodeTest() {
        // Seed 21 fixes every draw, so the template picks and the redrawn start delay come out the
        // same on each run.
        test::seededRandom(21);
        m_templates = RefPtr<TemplateCollectionNode>::adopt(
            new TemplateCollectionNode(NameKey(), nullptr, nullptr));
        for (const char* name : {"Note", "Star"}) {
            auto* node = new BaseNode(NameKey(), m_templates.get(), nullptr);
            node->setName(NameId(name));
            // drop releases the creation reference, which leaves the collection's hold as the one
            // keeping each template alive.
            node->drop();
        }
        m_templates->onLoaded();
        m_manager = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        m_manager->setTemplateCollection(m_templates.get());
    }

    ~SpawnerNodeTest() override {
        // Children are removed while the manager still has the collection, and only then is the
        // collection detached.
        m_scene.scene->removeAllChildren();
        m_manager->setTemplateCollection(nullptr);
    }

    SpawnerNode* makeSpawner(const char* templates = "Note;Star") {
        auto* spawner = new SpawnerNode(NameKey(), m_scene.scene.get(), nullptr);
        // The scene's child list keeps the node alive, so the returned raw pointer stays valid
        // until the test removes it from the scene.
        spawner->drop();
        // The scene joins the manager before setObjTemplate runs, because names resolve against
        // the manager's collection only when one is reachable.
        m_scene.scene->setOwner(m_manager.get(), m_scene.scene.get());
        spawner->setObjTemplate(string(templates));
        return spawner;
    }

    // The render list is thrown away; the call is made only for its side effect of putting an
    // enabled spawner back on the timer manager.
    static void collect(BaseNode* node) {
        RenderList list;
        node->collectRenderables(list);
    }

    test::TimedScene m_scene;
    RefPtr<TemplateCollectionNode> m_templates;
    RefPtr<SceneManager> m_manager;
};

TEST_F(SpawnerNodeTest, TheStartDelayRunsBeforeTheFirstPeriod) {
    SpawnerNode* spawner = makeSpawner();
    spawner->m_spawnStartDelayRange = {500, 500};
    spawner->m_objectsPerSecRange = {2, 2};
    spawner->setEnabled(true);
    std::vector<uint32_t> counts;
    // Worked: the 500 ms delay starts the accumulator at -500, and 2 objects per second gives a
    // 500 ms period. After tick n the accumulator holds -500 + 100n, so the first object appears
    // at tick 10 (500), the second at tick 15 and the third at tick 20.
    for (int tick = 1; tick <= 20; ++tick) {
        spawner->OnUpdate(100);
        counts.push_back(spawner->getChildren().size());
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  //
                                             1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
}

TEST_F(SpawnerNodeTest, ALongTickSpawnsEveryObjectWithItsOwnDraws) {
    SpawnerNode* spawner = makeSpawner();
    spawner->m_objectsPerSecRange = {10, 10};
    spawner->m_objectsXDeltaRange = {-50, 50};
    spawner->m_objectsYDeltaRange = {0, 20};
    spawner->m_objectsRotationDeltaRange = {0, 360};
    auto properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    properties->setColor("TintColor", color(0x80FF0000u));
    // A key with no matching row is ignored and does not stop TintColor from reaching every child.
    properties->setInt("NoSuchRow", 1);
    spawner->setObjectsProperties(properties.get());
    spawner->setEnabled(true);
    // At 10 per second one 1000 ms tick owes exactly 10 objects, each drawing its own x, y and
    // rotation; differing x values show the draws are not shared.
    EXPECT_TRUE(spawner->OnUpdate(1000));
    ASSERT_EQ(spawner->getChildren().size(), 10u);
    std::vector<float> xs;
    bool names[2] = {};
    for (const BaseNode* child : spawner->getChildren()) {
        EXPECT_TRUE(child->isGhost());
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(child->getTintColor().getArgb(), 0x80FF0000u);
        EXPECT_GE(child->getPosition().x, -50.0f);
        EXPECT_LE(child->getPosition().x, 50.0f);
        EXPECT_GE(child->getPosition().y, 0.0f);
        EXPECT_LE(child->getPosition().y, 20.0f);
        xs.push_back(child->getPosition().x);
        names[child->getName() == NameId("Star") ? 1 : 0] = true;
    }
    EXPECT_NE(xs.front(), xs.back());
    EXPECT_TRUE(names[0] && names[1]);
}

// A long frame or a rate from a file must not spawn without bound.
TEST_F(SpawnerNodeTest, HugeAndBrokenRatesStayBounded) {
    struct Case {
        vector2d rate;
        vector2d delay;
        int32_t tick;
        uint32_t spawned;
    };
    // Worked rows: a rate of 1e9 or an INT32_MAX tick owes far more than the cap, so exactly
    // kMaxSpawnsPerTick objects appear. Zero, negative and NaN rates, and a NaN delay, spawn
    // nothing. A -1000 ms delay starts the accumulator at +1000, so a 100 ms tick at a 100 ms
    // period gives 1100 / 100 = 11 objects.
    const Case cases[] = {
        {{1e9f, 1e9f}, {0, 0}, 100, SpawnerNode::kMaxSpawnsPerTick},
        {{10, 10}, {0, 0}, INT32_MAX, SpawnerNode::kMaxSpawnsPerTick},
        {{0, 0}, {0, 0}, 100000, 0},
        {{-5, -5}, {0, 0}, 100000, 0},
        {{kSpawnerNaN, kSpawnerNaN}, {0, 0}, 100000, 0},
        {{10, 10}, {kSpawnerNaN, kSpawnerNaN}, 1000, 0},
        // A negative delay counts as time already waited.
        {{10, 10}, {-1000, -1000}, 100, 11},
    };
    for (const Case& c : cases) {
        SpawnerNode* spawner = makeSpawner("Note");
        spawner->m_objectsPerSecRange = c.rate;
        spawner->m_spawnStartDelayRange = c.delay;
        spawner->setEnabled(true);
        EXPECT_TRUE(spawner->OnUpdate(c.tick));
        EXPECT_EQ(spawner->getChildren().size(), c.spawned) << c.rate.x << " " << c.tick;
        EXPECT_TRUE(std::isfinite(spawner->getSpawnAccumulator()));
        // The time of the capped objects is not carried into the next tick.
        const uint32_t before = spawner->getChildren().size();
        // A zero tick adds no time, so any new child here could only come from time left over
        // after the cap.
        spawner->OnUpdate(0);
        EXPECT_EQ(spawner->getChildren().size(), before);
        m_scene.scene->removeChild(spawner);
    }
}

TEST_F(SpawnerNodeTest, TemplateNamesAreTrimmedAndResolvedWhenThereIsAManager) {
    SpawnerNode* spawner = makeSpawner(" Note ; ;Missing;Star;");
    // Blanks around names are trimmed and empty entries dropped. The unknown name stays in the
    // text, but only the two names that are found become templates, in the order given.
    EXPECT_STREQ(spawner->getObjTemplate().c_str(), "Note;Missing;Star");
    ASSERT_EQ(spawner->getTemplates().size(), 2u);
    EXPECT_EQ(spawner->getTemplates()[0].get(), m_templates->findTemplate(NameId("Note")));

    // Without a scene manager the names wait for event 42.
    auto detached = RefPtr<SpawnerNode>::adopt(new SpawnerNode(NameKey(), nullptr, nullptr));
    detached->setObjTemplate(string("Star"));
    EXPECT_TRUE(detached->getTemplates().empty());
    CEventNodeTemplateCollectionChanged changed(m_templates.get());
    // The event resolves the pending names against the collection it carries, and onEvent still
    // returns false.
    EXPECT_FALSE(detached->onEvent(&changed));
    EXPECT_EQ(detached->getTemplates().size(), 1u);
    // Without templates it ticks and spawns nothing.
    detached->setObjTemplate(string("Missing"));
    CEventNodeTemplateCollectionChanged again(m_templates.get());
    detached->onEvent(&again);
    EXPECT_TRUE(detached->OnUpdate(5000));
    EXPECT_TRUE(detached->getChildren().empty());
}

TEST_F(SpawnerNodeTest, ClonesLeaveGhostsBehind) {
    for (bool ghosts : {true, false}) {
        SpawnerNode* spawner = makeSpawner("Note");
        spawner->setSpawnedObjectGhost(ghosts);
        spawner->spawn(3);
        auto copy = RefPtr<BaseNode>::adopt(spawner->clone(nullptr, nullptr));
        // Ghost children are left out of the copy, while non-ghost children are copied along; the
        // ghost flag and the template names carry over either way.
        EXPECT_EQ(copy->getChildren().size(), ghosts ? 0u : 3u);
        auto* typed = kindCast<SpawnerNode>(copy.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->getSpawnedObjectGhost(), ghosts);
        EXPECT_EQ(typed->getTemplateNames().size(), 1u);
        m_scene.scene->removeChild(spawner);
    }
}

TEST_F(SpawnerNodeTest, EnablingRegistersAndRedrawsTheDelay) {
    SpawnerNode* spawner = makeSpawner();
    spawner->m_spawnStartDelayRange = {100, 900};
    spawner->setEnabled(true);
    // Enabling registers the spawner with the scene's timer manager and draws the start delay,
    // which is stored as its negative.
    EXPECT_EQ(spawner->getUpdater(), m_scene.timer.get());
    const float first = spawner->getSpawnAccumulator();
    EXPECT_LE(first, -100.0f);
    EXPECT_GE(first, -900.0f);
    spawner->setEnabled(false);
    EXPECT_EQ(spawner->getUpdater(), nullptr);
    // Disabling unregisters the spawner and zeroes the accumulator, so the next enable draws the
    // delay again.
    EXPECT_EQ(spawner->getSpawnAccumulator(), 0.0f);
    spawner->setEnabled(true);
    EXPECT_NE(spawner->getSpawnAccumulator(), first);

    // Collection registers an enabled spawner even when it is hidden.
    spawner->setUpdater(nullptr);
    // The updater is cleared first to show that collection alone puts it back, even though the
    // node is hidden.
    spawner->setVisible(false);
    collect(spawner);
    EXPECT_EQ(spawner->getUpdater(), m_scene.timer.get());
}

TEST_F(SpawnerNodeTest, PropertiesReadAndWriteTheSpawnerKeys) {
    SpawnerNode* spawner = makeSpawner("");
    auto nested = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    nested->setInt("LifeTime", 5);
    auto properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    properties->setString("ObjTemplate", string("Star"));
    properties->setVector2d("ObjectsPerSecRange", {3, 4});
    // The value is given as an int rather than a vector, so it is not taken and the range stays
    // (0, 0).
    properties->setInt("ObjectsXDeltaRange", 1);
    properties->setBool("IsSpawnedObjectGhost", false);
    properties->setProperty("ObjectsProperties", makePropertiesProperty(nested.get()));
    spawner->loadProperties(properties.get());
    EXPECT_EQ(spawner->getTemplates().size(), 1u);
    EXPECT_EQ(spawner->m_objectsPerSecRange, vector2d(3, 4));
    EXPECT_EQ(spawner->m_objectsXDeltaRange, vector2d(0, 0));
    EXPECT_FALSE(spawner->getSpawnedObjectGhost());
    ASSERT_NE(spawner->getObjectsProperties(), nullptr);

    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    spawner->saveProperties(saved.get());
    EXPECT_STREQ(saved->getString("ObjTemplate").c_str(), "Star");
    EXPECT_EQ(saved->getVector2d("ObjectsPerSecRange"), vector2d(3, 4));
    EXPECT_FALSE(saved->getBool("IsSpawnedObjectGhost"));
    EXPECT_EQ(saved->indexOf(string("ObjectsLifeTimeRange")), -1);
    EXPECT_GE(saved->indexOf(string("ObjectsProperties")), 0);

    const PropertyTable& table = spawner->getPropertyTable();
    EXPECT_GE(table.indexOf(string("ObjectsRotationDeltaRange")), 0);
    // The table lists the range keys but not ObjectsProperties, which loadProperties and
    // saveProperties handle by themselves.
    EXPECT_EQ(table.indexOf(string("ObjectsProperties")), -1);
    EXPECT_TRUE(spawner->isKindOf(20));
    registerParticleLayer();
    EXPECT_TRUE(getNodeFactory()->isClassRegistered(stringw(u"SpawnerNode")));
}

}  // namespace
}  // namespace vyk
