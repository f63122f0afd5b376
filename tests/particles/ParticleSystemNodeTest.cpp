/*
 * Drives ParticleSystemNode inside a timed scene. The node clones a named emitter from a loaded
 * collection into its own particle array; collecting it for rendering registers its and the
 * emitter's timer hooks; then scene time advances while the tests check particle ageing, movement,
 * colour and scale. Further tests cover pregeneration, local against global particle space, the
 * single quad mesh built per draw, and property load and save with cloning. The fixture loads
 * three emitters: Steady moves right, Coloured fades through a three-colour list, and Still
 * neither moves nor dies within the tests.
 */
#include "engine/particles/ParticleSystemNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/ContentType.h"
#include "engine/content/PropertyCollection.h"
#include "engine/particles/Emitters.h"
#include "engine/particles/ParticleCollection.h"
#include "engine/particles/QuadMesh.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/PropertyTable.h"
#include "engine/video/QuadBatch.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

// A fountain of one particle per 100 ms living 1000 ms, and a node that shows it.
const char kCollection[] =
    "<ParticleCollection>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Steady\"/><vector2d Name=\"PPSRange\" Value=\"10;10\"/>"
    "<vector2d Name=\"LifeTimeRange\" Value=\"1000;1000\"/>"
    "<vector2d Name=\"VelocityXRange\" Value=\"100;100\"/>"
    "</Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Coloured\"/><vector2d Name=\"PPSRange\" Value=\"10;10\"/>"
    "<vector2d Name=\"LifeTimeRange\" Value=\"1000;1000\"/>"
    "<string Name=\"ColorsRange\" Value=\"ff000000;ffff0000;ff0000ff\"/>"
    "</Properties></ParticleEmitter>"
    "<ParticleEmitter Type=\"PointEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Still\"/><vector2d Name=\"PPSRange\" Value=\"10;10\"/>"
    "<vector2d Name=\"LifeTimeRange\" Value=\"5000;5000\"/>"
    "</Properties></ParticleEmitter>"
    "</ParticleCollection>";

class ParticleSystemNodeTest : public ::testing::Test {
protected:
    ParticleSystemNodeTest() {
        test::seededRandom();
        m_content.fileSystem->m_files["particles.xml"] = kCollection;
        m_collection =
            m_content.load<ParticleCollection>(kContentTypeParticleCollection, u"particles.xml");
        // A region spanning u 0 to 0.5 of a 64 x 32 texture is 32 x 32 pixels, the quad size
        // expected in the drawing test.
        m_texture = test::makeRegion(64, 32, rectf(0.0f, 0.0f, 0.5f, 1.0f));
    }

    // A node of the scene at position with the named emitter and a 32 x 32 texture region.
    ParticleSystemNode* makeNode(const char16_t* emitter, const vector3d& position = {}) {
        // The node is created under the scene root, the reference from new is released, and the
        // test scene takes it.
        auto* node = new ParticleSystemNode(NameKey(m_content.manager.get(), stringw()),
                                            m_scene.scene.get(), nullptr);
        node->drop();
        m_scene.adopt(node);
        node->setPosition(position);
        node->setTexture(m_texture.get());
        node->setEmitterName(stringw(emitter));
        return node;
    }

    // Collecting renderables is what registers the hooks in these tests; the list size is kept so
    // tests can check whether the node offered anything to draw.
    void collect(BaseNode* node) {
        RenderList list;
        node->collectRenderables(list);
        m_lastList = list.size();
    }

    test::ParticleContent m_content;
    RefPtr<ParticleCollection> m_collection;
    RefPtr<CAtlasTexture> m_texture;
    test::TimedScene m_scene;
    uint32_t m_lastList = 0;
};

// The node's emitter is a clone attached to the node's 500-slot array, never the cached emitter
// itself; an unknown name clears both the emitter and the stored name.
TEST_F(ParticleSystemNodeTest, TheEmitterIsACloneOfTheCachedOne) {
    ParticleSystemNode* node = makeNode(u"Steady");
    ASSERT_NE(node->getEmitter(), nullptr);
    EXPECT_NE(node->getEmitter(), m_collection->findEmitter(string("Steady")));
    EXPECT_EQ(node->getEmitter()->getParticles(), &node->getParticles());
    EXPECT_TRUE(node->getEmitterName().equalsChars(u"Steady"));
    EXPECT_EQ(node->getParticles().getAllocated(), 500u);

    node->setEmitterName(stringw(u"Missing"));
    EXPECT_EQ(node->getEmitter(), nullptr);
    EXPECT_TRUE(node->getEmitterName().empty());
}

// The first collection registers both hooks on the scene timer but draws nothing yet. advance runs
// 990 ms in 30 ms steps, and x must track 0.1 px per ms of age, with 3.5 px of slack for the step
// size. Once emission is off, 1200 ms outlives every 1000 ms particle, the node's hook drops out,
// and the next collection registers it again.
TEST_F(ParticleSystemNodeTest, CollectionRegistersBothHooksAndParticlesAgeAndDie) {
    ParticleSystemNode* node = makeNode(u"Steady");
    collect(node);
    EXPECT_EQ(node->getUpdater(), m_scene.timer.get());
    EXPECT_EQ(node->getEmitter()->getUpdater(), m_scene.timer.get());
    EXPECT_EQ(m_lastList, 0u);

    m_scene.advance(990, 30);
    // 990 ms: nine particles born (the first at 120 ms), none old enough to die.
    EXPECT_EQ(node->getParticles().size(), 9u);
    collect(node);
    EXPECT_EQ(m_lastList, 1u);

    // Each keeps moving at 100 px/s along x in the node's space.
    for (const Particle& p : node->getParticles()) {
        EXPECT_NEAR(p.position.x, 0.1f * static_cast<float>(p.age), 3.5f);
        EXPECT_LT(p.age, p.lifeTime);
    }

    // Without emission every particle dies, then the node's hook drops out.
    node->setEmitterEnabled(false);
    EXPECT_EQ(node->getEmitter()->getUpdater(), nullptr);
    m_scene.advance(1200, 30);
    EXPECT_TRUE(node->getParticles().empty());
    EXPECT_EQ(node->getUpdater(), nullptr);
    collect(node);
    EXPECT_EQ(node->getUpdater(), m_scene.timer.get());
}

// Pregeneration runs in 200 ms steps at 10 per second, two particles a step, and happens once:
// pregenLeft ends at 0 and a second collection adds nothing. Each node is removed so later cases
// start without earlier particles.
TEST_F(ParticleSystemNodeTest, PregenerationRunsOncePerSetting) {
    struct Case {
        int32_t pregen;
        uint32_t particles;
    };
    // 1: one 200 ms step; 500: three steps (600 ms).
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{500, 6}}) {
        ParticleSystemNode* node = makeNode(u"Steady");
        node->setPregenTime(c.pregen);
        collect(node);
        EXPECT_EQ(node->getParticles().size(), c.particles) << c.pregen;
        EXPECT_EQ(node->getPregenLeft(), 0);
        collect(node);
        EXPECT_EQ(node->getParticles().size(), c.particles) << c.pregen;
        m_scene.scene->removeChild(node);
    }
}

// Even INT32_MAX ms of pregeneration finishes within one collection and ends with pregenLeft at 0.
TEST_F(ParticleSystemNodeTest, AHugePregenerationTimeIsBounded) {
    ParticleSystemNode* node = makeNode(u"Steady");
    node->setPregenTime(INT32_MAX);
    collect(node);
    EXPECT_EQ(node->getPregenLeft(), 0);
    // The steady state of 200 ms steps: two births per step, each living five steps.
    EXPECT_EQ(node->getParticles().size(), 8u);
}

// Three colours make two segments, each half the life. Age 150 plus a 100 ms update is 250 of
// 1000, a quarter: halfway from black to red, so red is near 127/255. Later 650 plus 100 is 750,
// halfway from red to blue.
TEST_F(ParticleSystemNodeTest, AColourListFadesAlongItsSegments) {
    ParticleSystemNode* node = makeNode(u"Coloured");
    ASSERT_EQ(node->getColors().size(), 3u);
    Particle fresh;
    fresh.lifeTime = 1000;
    fresh.age = 150;
    node->getParticles().push_back(fresh);
    // At a quarter of its life: halfway from black to red.
    node->OnUpdate(100);
    const Particle& p = node->getParticles()[0];
    EXPECT_EQ(p.age, 250u);
    EXPECT_NEAR(p.currentColor.r, 127.0f / 255.0f, 0.01f);
    EXPECT_NEAR(p.currentColor.b, 0.0f, 0.01f);

    node->getParticles()[0].age = 650;
    node->OnUpdate(100);
    // At 0.75: halfway from red to blue.
    EXPECT_NEAR(node->getParticles()[0].currentColor.r, 127.0f / 255.0f, 0.01f);
    EXPECT_NEAR(node->getParticles()[0].currentColor.b, 127.0f / 255.0f, 0.01f);
}

// During the 300 ms growth time the scale rises from 0 toward the 2.0 target: 0, then 2/3, then
// exactly 2 when the time runs out. After that, -0.5 per second applies: 100 ms gives 1.95, and a
// further 1000 ms gives 1.45.
TEST_F(ParticleSystemNodeTest, StartScaleGrowsThenFollowsTheVelocity) {
    ParticleSystemNode* node = makeNode(u"Steady");
    Particle p;
    p.lifeTime = 2000;
    p.targetScale = 2.0f;
    p.scale = 2.0f;
    p.startScaleLeft = 300.0f;
    p.startScaleTotal = 300.0f;
    p.scaleVelocity = -0.5f;
    node->getParticles().push_back(p);
    node->OnUpdate(100);
    EXPECT_FLOAT_EQ(node->getParticles()[0].scale, 0.0f);
    node->OnUpdate(100);
    EXPECT_NEAR(node->getParticles()[0].scale, 2.0f / 3.0f, 1e-5f);
    // The growth time runs out here: the start scale is reached exactly.
    node->OnUpdate(100);
    EXPECT_FLOAT_EQ(node->getParticles()[0].scale, 2.0f);
    node->OnUpdate(100);
    EXPECT_FLOAT_EQ(node->getParticles()[0].scale, 1.95f);
    node->OnUpdate(1000);
    EXPECT_FLOAT_EQ(node->getParticles()[0].scale, 1.45f);
}

// Still particles have no velocity. A local node stores them at the node origin, while a global
// one stores the world position where each was born. After both nodes move to (300, 100), the
// global node's first particle stays at (100, 100) and its new one is born at (300, 100).
TEST_F(ParticleSystemNodeTest, LocalParticlesMoveWithTheNodeGlobalOnesStay) {
    // Local: the particles keep their node-space positions; drawing carries them along.
    ParticleSystemNode* local = makeNode(u"Still", {100, 100, 0});
    // Global without a parent name: screen space.
    ParticleSystemNode* global = makeNode(u"Still", {100, 100, 0});
    global->setGlobal(true);
    collect(local);
    collect(global);
    m_scene.advance(150, 30);
    ASSERT_EQ(local->getParticles().size(), 1u);
    EXPECT_EQ(local->getParticles()[0].position, vector2d(0, 0));
    ASSERT_EQ(global->getParticles().size(), 1u);
    EXPECT_EQ(global->getParticles()[0].position, vector2d(100, 100));

    local->setPosition({300, 100, 0});
    global->setPosition({300, 100, 0});
    collect(local);
    collect(global);
    m_scene.advance(120, 30);
    ASSERT_EQ(local->getParticles().size(), 2u);
    ASSERT_EQ(global->getParticles().size(), 2u);
    EXPECT_EQ(local->getParticles()[1].position, vector2d(0, 0));
    EXPECT_EQ(global->getParticles()[0].position, vector2d(100, 100));
    EXPECT_EQ(global->getParticles()[1].position, vector2d(300, 100));
}

// The named ancestor cannot be found, so the emitter position is in screen space: layer (50, 20)
// plus node (10, 5) gives (60, 25). Naming Layer makes it relative to that layer, giving (10, 5),
// and a local node emits at its own origin.
TEST_F(ParticleSystemNodeTest, GlobalParticlesLiveInTheNamedAncestorsSpace) {
    auto* layer = new BaseNode(NameKey(), m_scene.scene.get(), nullptr);
    layer->drop();
    layer->setName(NameId("Layer"));
    layer->setPosition({50, 20, 0});
    auto* node =
        new ParticleSystemNode(NameKey(m_content.manager.get(), stringw()), layer, nullptr);
    node->drop();
    m_scene.adopt(layer);
    node->setPosition({10, 5, 0});
    node->setGlobal(true);
    node->setGlobalParentName(NameId("Nowhere"));
    m_scene.scene->updateTransform();
    // No such ancestor: screen space, looked for again next time.
    EXPECT_EQ(node->getEmitterPosition(), vector3d(60, 25, 0));
    EXPECT_EQ(node->getGlobalParent(), nullptr);
    node->setGlobalParentName(NameId("Layer"));
    EXPECT_EQ(node->getEmitterPosition(), vector3d(10, 5, 0));
    EXPECT_EQ(node->getGlobalParent(), layer);
    node->setGlobal(false);
    EXPECT_EQ(node->getEmitterPosition(), vector3d(0, 0, 0));
}

// The quad already pending in the 2D batch must be flushed first as its own two-triangle draw.
// Then one indexed mesh draws the three particles as six triangles, with four vertices and six
// indices per quad. Its world transform carries the node's x and y but not its z of 7, and the
// driver transform is back to identity afterwards.
TEST_F(ParticleSystemNodeTest, DrawingFlushesTheBatchThenDrawsOneMesh) {
    auto driver = RefPtr<test::CRecordingVideoDriver>::adopt(new test::CRecordingVideoDriver());
    ParticleSystemNode* node = makeNode(u"Still", {40, 30, 7});
    node->setTintColor(color(0x80FFFFFFu));
    collect(node);
    m_scene.advance(330, 30);
    collect(node);
    m_scene.advance(30, 30);
    ASSERT_EQ(node->getParticles().size(), 3u);

    CQuadBatch2D* batch = driver->getQuadBatch2D();
    ASSERT_NE(batch, nullptr);
    batch->begin();
    Material other;
    batch->addQuad(&other, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {}, {}, {}, {}, 0.0f, color(0u));
    driver->clearRecords();
    node->render(driver.get(), nullptr);

    const auto& draws = driver->getDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    const test::RecordedDraw& mesh = draws[1];
    EXPECT_EQ(mesh.primitiveCount, 6u);
    EXPECT_TRUE(mesh.indexed);
    EXPECT_EQ(mesh.primitiveType, kPrimitiveTriangles);
    EXPECT_EQ(mesh.material, node->getMaterial());
    EXPECT_EQ(mesh.material.m_layerCount, 1u);
    EXPECT_EQ(mesh.world.getTranslation(), vector3d(40, 30, 0));
    ASSERT_GE(mesh.vertices.size(), 12u);
    // A 32 x 32 region at scale 1 around the origin, tinted with half alpha.
    EXPECT_EQ(mesh.vertices[0].position, vector3d(-16, -16, 0));
    EXPECT_EQ(mesh.vertices[2].position, vector3d(16, 16, 0));
    EXPECT_EQ(mesh.vertices[1].texCoord, vector2d(0.5f, 0.0f));
    EXPECT_EQ(mesh.vertices[0].vertexColor.getAlpha(), 0x80u);
    EXPECT_EQ(mesh.indices,
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    ASSERT_FALSE(driver->getTransforms().empty());
    EXPECT_TRUE(driver->getTransforms().back().matrix.isIdentity());
}

// OnUpdate(0) rebuilds the mesh without ageing. The angle is cut to whole degrees toward zero, so
// -0.7 gives 0, 359.9 gives 359 and 90.5 gives 90, and the first corner (-16, -16) is rotated by
// that whole number.
TEST_F(ParticleSystemNodeTest, QuadsTurnByWholeDegreesTowardZero) {
    ParticleSystemNode* node = makeNode(u"Still");
    struct Case {
        float angle;
        int32_t degrees;
    };
    for (const Case& c : {Case{-0.7f, 0}, Case{359.9f, 359}, Case{90.5f, 90}}) {
        while (!node->getParticles().empty())
            node->getParticles().erase(0);
        Particle p;
        p.lifeTime = 1000;
        p.angle = c.angle;
        node->getParticles().push_back(p);
        node->OnUpdate(0);
        vector2d a(-16, -16);
        a.rotateBy(c.degrees);
        const Vertex2D& first = node->getMesh()->getVertexArray()[0];
        EXPECT_FLOAT_EQ(first.position.x, a.x) << c.angle;
        EXPECT_FLOAT_EQ(first.position.y, a.y) << c.angle;
    }
}

// PregenTime loads into pregenLeft. The saved keys include the texture under ParticleTexture,
// while the property table exposes it as AtlasTexture and has no ParticleTexture row. A clone
// copies settings, pregeneration and colours but not particles, and gets its own emitter clone
// attached to its own array.
TEST_F(ParticleSystemNodeTest, PropertiesAndCopies) {
    ParticleSystemNode* node = makeNode(u"Steady");
    auto properties = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    properties->setBool("AdditiveBlending", true);
    properties->setInt("PregenTime", 400);
    properties->setBool("Global", true);
    properties->setString("GlobalParentName", string("Layer"));
    properties->setStringW("EmitterName", stringw(u"Coloured"));
    properties->setBool("EmitterEnabled", false);
    node->loadProperties(properties.get());
    EXPECT_TRUE(node->getAdditiveBlending());
    EXPECT_EQ(node->getPregenLeft(), 400);
    EXPECT_TRUE(node->getGlobal());
    EXPECT_STREQ(node->getGlobalParentName().getString().c_str(), "Layer");
    EXPECT_TRUE(node->getEmitterName().equalsChars(u"Coloured"));
    EXPECT_FALSE(node->getEmitterEnabled());

    auto saved = RefPtr<PropertyCollection>::adopt(new PropertyCollection());
    node->saveProperties(saved.get());
    EXPECT_TRUE(saved->getStringW("EmitterName").equalsChars(u"Coloured"));
    EXPECT_NE(saved->getAtlasTexture("ParticleTexture"), nullptr);
    EXPECT_EQ(saved->getInt("PregenTime"), 400);
    EXPECT_FALSE(saved->getBool("EmitterEnabled"));
    EXPECT_EQ(saved->indexOf(string("Enabled")), -1);

    node->getParticles().push_back(Particle());
    auto copy = RefPtr<BaseNode>::adopt(node->clone(nullptr, nullptr));
    auto* typed = kindCast<ParticleSystemNode>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->getParticles().empty());
    ASSERT_NE(typed->getEmitter(), nullptr);
    EXPECT_NE(typed->getEmitter(), node->getEmitter());
    EXPECT_EQ(typed->getEmitter()->getParticles(), &typed->getParticles());
    EXPECT_EQ(typed->getPregenLeft(), 400);
    EXPECT_EQ(typed->getColors().size(), 3u);
    EXPECT_EQ(typed->getTexture(), m_texture.get());
    EXPECT_FALSE(typed->hitTest(vector3d()));

    const PropertyTable& table = node->getPropertyTable();
    EXPECT_GE(table.indexOf(string("AtlasTexture")), 0);
    EXPECT_EQ(table.indexOf(string("ParticleTexture")), -1);
    EXPECT_TRUE(getNodeFactory()->isClassRegistered(stringw(u"ParticleSystemNode")));
}

}  // namespace
}  // namespace vyk
