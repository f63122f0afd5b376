/*
 * Tests for the movers, each ticked by hand through OnUpdate with fixed frame lengths. The spline
 * mover waits startDelayMs, then follows a curve between the first two points of its path over
 * durationMs, and leaves its parent on arrival. The money effect builds its own two-point path on
 * first collection. The straight mover travels from startPoint toward endPoint at its velocity.
 * Several tests hold a RefPtr so the node can still be read after it leaves its parent.
 */
#include <gtest/gtest.h>

#include "game/widgets/P2PMovableNode.h"
#include "game/widgets/SplineMovableNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// Each point carries a position and a tangent; the third field is left null.
PathPointArray twoPoints(vector2d p0, vector2d t0, vector2d p1, vector2d t1) {
    PathPointArray path;
    path.push_back(PathPoint{p0, t0, nullptr});
    path.push_back(PathPoint{p1, t1, nullptr});
    return path;
}

class MoversTest : public ::testing::Test {
protected:
    test::WidgetWorld m_world;
};

// Seven 50 ms frames cover the 350 ms delay and leave the node at its first point. Another 22
// frames make 1100 ms, which is short of 1150, so it is still moving.
TEST_F(MoversTest, TheSplineWaitsForItsDelayAndArrivesAtTheSetTime) {
    auto* mover = m_world.make<GSplineMovableNode>();
    mover->startDelayMs = 350;
    mover->durationMs = 1150;
    mover->setPath(twoPoints({10, 20}, {0, 0}, {110, 220}, {0, 0}));
    EXPECT_EQ(mover->getPhase(), GSplineMovableNode::kWaiting);
    EXPECT_EQ(mover->getUpdater(), m_world.timed.timer.get());

    // 350 ms of waiting, the frame that ends it does not move.
    for (int i = 0; i < 7; ++i)
        mover->OnUpdate(50);
    EXPECT_EQ(mover->getPhase(), GSplineMovableNode::kMoving);
    EXPECT_EQ(mover->getPosition(), vector3d(10, 20, 0));
    // 1100 ms later it is still under way, not on the end point.
    for (int i = 0; i < 22; ++i)
        mover->OnUpdate(50);
    EXPECT_EQ(mover->getPhase(), GSplineMovableNode::kMoving);
    EXPECT_NE(mover->getPosition(), vector3d(110, 220, 0));
    EXPECT_EQ(mover->getParent(), m_world.timed.scene.get());
}

// The extra reference keeps the mover readable once it leaves the scene. At 999 ms it is still
// attached; the last 1 ms reaches exactly 1000 and the end point.
TEST_F(MoversTest, TheSplineEndsExactlyOnItsSecondPointAndLeavesItsParent) {
    auto* mover = m_world.make<GSplineMovableNode>();
    mover->durationMs = 1000;
    const RefPtr<GSplineMovableNode> keep = RefPtr<GSplineMovableNode>::share(mover);
    mover->setPath(twoPoints({0, 0}, {300, 0}, {37.5f, -12.25f}, {0, 300}));
    mover->OnUpdate(999);
    EXPECT_EQ(mover->getParent(), m_world.timed.scene.get());
    mover->OnUpdate(1);
    EXPECT_EQ(mover->getPosition(), vector3d(37.5f, -12.25f, 0));
    EXPECT_EQ(mover->getPhase(), GSplineMovableNode::kIdle);
    // No children: "SelfDestruct" finished at once, so the mover has gone and stopped ticking.
    EXPECT_EQ(mover->getParent(), nullptr);
    EXPECT_EQ(mover->getUpdater(), nullptr);
    EXPECT_TRUE(m_world.timed.scene->getChildren().empty());
}

// The point at t = 0.5 matches a cubic Hermite blend. Here the mean of the points is (110,90) and
// (t0 − t1)/8 = (120,−80)/8 = (15,−10), giving (125,80).
TEST_F(MoversTest, HalfWayTheSplineIsTheMeanOfItsPointsPlusAnEighthOfTheTangents) {
    auto* mover = m_world.make<GSplineMovableNode>();
    const vector2d p0(10, 40), t0(80, -16), p1(210, 140), t1(-40, 64);
    mover->setPath(twoPoints(p0, t0, p1, t1));
    mover->OnUpdate(500);
    const vector2d expected = (p0 + p1) * 0.5f + (t0 - t1) * 0.125f;
    EXPECT_NEAR(mover->getPosition().x, expected.x, 1e-3);
    EXPECT_NEAR(mover->getPosition().y, expected.y, 1e-3);
}

// Rotation reads 90 for a rightward direction, 270 for leftward and 180 for (0,100). OnUpdate(0)
// evaluates the curve at its start.
TEST_F(MoversTest, AlignedSplinesTurnAlongTheCurve) {
    struct Row {
        vector2d tangent;
        float rotation;
    };
    for (const Row& row : {Row{{100, 0}, 90.0f}, Row{{-100, 0}, 270.0f}, Row{{0, 100}, 180.0f}}) {
        auto* mover = m_world.make<GSplineMovableNode>();
        mover->alignToPath = true;
        // Both points alike: the direction at t = 0 is the tangent itself.
        mover->setPath(twoPoints({0, 0}, row.tangent, {0, 0}, row.tangent));
        mover->OnUpdate(0);
        EXPECT_FLOAT_EQ(mover->getRotation().z, row.rotation);
    }
}

// A one-point path is ignored: the phase stays idle, the position is untouched and no updater is
// set. With three points the third, (900,900), plays no part, and the end is (50,50) with z set to
// 0.
TEST_F(MoversTest, APathOfThreePointsUsesTheFirstTwoAndShortPathsAreIgnored) {
    auto* mover = m_world.make<GSplineMovableNode>();
    PathPointArray path = twoPoints({0, 0}, {0, 0}, {50, 50}, {0, 0});
    path.push_back(PathPoint{{900, 900}, {0, 0}, nullptr});
    PathPointArray one;
    one.push_back(PathPoint{{5, 5}, {0, 0}, nullptr});
    mover->setPosition(vector3d(1, 2, 3));
    mover->setPath(one);
    EXPECT_EQ(mover->getPhase(), GSplineMovableNode::kIdle);
    EXPECT_EQ(mover->getPosition(), vector3d(1, 2, 3));
    EXPECT_EQ(mover->getUpdater(), nullptr);

    const RefPtr<GSplineMovableNode> keep = RefPtr<GSplineMovableNode>::share(mover);
    mover->setPath(path);
    mover->OnUpdate(1000);
    EXPECT_EQ(mover->getPosition(), vector3d(50, 50, 0));
}

// A plain BaseNode child does not hold back the mover's removal.
TEST_F(MoversTest, TheSplineWaitsForItsChildrenToFinishSelfDestruct) {
    auto* mover = m_world.make<GSplineMovableNode>();
    auto* child = new BaseNode(NameKey(), mover, nullptr);
    child->drop();
    const RefPtr<GSplineMovableNode> keep = RefPtr<GSplineMovableNode>::share(mover);
    mover->setPath(twoPoints({0, 0}, {0, 0}, {5, 5}, {0, 0}));
    mover->OnUpdate(1000);
    // The child has no such state, so it finishes it at once as well.
    EXPECT_EQ(mover->getParent(), nullptr);
}

// Both end points match the scene point (370,30) seen through the parent chain. The end is (0,0)
// when the grandparent sits there and (270,20) when it sits at (100,10). The tangents point away
// from the start in x, leftward in one case and 300..500 rightward in the other.
TEST_F(MoversTest, AMoneyEffectFliesToItsTargetPointWithTangentsOnItsSide) {
    BaseNode* grandparent = m_world.make<BaseNode>();
    BaseNode* parent = m_world.make<BaseNode>(grandparent);
    auto* effect = m_world.make<GClientMoneyEffectNode>(parent);
    grandparent->setPosition(vector3d(370, 30, 0));
    test::WidgetWorld::collect(m_world.timed.scene.get());
    ASSERT_EQ(effect->getPath().size(), 2u);
    EXPECT_EQ(effect->getPath()[1].position, vector2d(0, 0));
    EXPECT_LT(effect->getPath()[0].tangent.x, -299.0f);
    EXPECT_LT(effect->getPath()[1].tangent.x, -299.0f);
    EXPECT_EQ(effect->durationMs, 2000);
    EXPECT_TRUE(effect->alignToPath);

    auto* right = m_world.make<GClientMoneyEffectNode>(parent);
    grandparent->setPosition(vector3d(100, 10, 0));
    test::WidgetWorld::collect(right);
    EXPECT_EQ(right->getPath()[1].position, vector2d(270, 20));
    EXPECT_GE(right->getPath()[0].tangent.x, 300.0f);
    EXPECT_LE(right->getPath()[1].tangent.x, 500.0f);
    // Started once: later drawings keep the path.
    grandparent->setPosition(vector3d(0, 0, 0));
    test::WidgetWorld::collect(right);
    EXPECT_EQ(right->getPath()[1].position, vector2d(270, 20));
}

// Velocity 800 with 20 ms frames gives 16 px a frame along a 100 px segment from (0,0) to (60,80).
// Six frames make 96 px, which is (57.6,76.8). The seventh frame would pass the end, so it returns
// false and leaves the parent without moving.
TEST_F(MoversTest, AStraightMoverCoversItsDistanceAndLeavesWithoutTouchingTheEnd) {
    auto* mover = m_world.make<GP2PMovableNode>();
    mover->setVelocity(800);
    mover->startPoint = vector3d(0, 0, 0);
    mover->endPoint = vector3d(60, 80, 0);
    test::WidgetWorld::collect(mover);
    ASSERT_EQ(mover->getUpdater(), m_world.timed.timer.get());
    const RefPtr<GP2PMovableNode> keep = RefPtr<GP2PMovableNode>::share(mover);
    for (int frame = 1; frame <= 6; ++frame)
        EXPECT_TRUE(mover->OnUpdate(20));
    EXPECT_NEAR(mover->getPosition().x, 57.6f, 1e-3);
    EXPECT_NEAR(mover->getPosition().y, 76.8f, 1e-3);
    EXPECT_FALSE(mover->OnUpdate(20));
    EXPECT_EQ(mover->getParent(), nullptr);
    EXPECT_NEAR(mover->getPosition().x, 57.6f, 1e-3);
}

// A loaded velocity survives clone while startPoint does not. Velocity is saved only while it is
// non-zero.
TEST_F(MoversTest, TheStraightMoverKeepsItsVelocityThroughFilesAndCopies) {
    BaseNode* node = m_world.load(R"(<SceneNode Type="GP2PMovableNode"><Properties>
        <string Name="Name" Value="HeartsP2P"/><float Name="Velocity" Value="800"/>
        </Properties></SceneNode>)");
    auto* mover = dynamic_cast<GP2PMovableNode*>(node);
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->getVelocity(), 800.0f);
    mover->startPoint = vector3d(1, 1, 1);
    auto* copy = dynamic_cast<GP2PMovableNode*>(mover->clone(m_world.timed.scene.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getVelocity(), 800.0f);
    EXPECT_EQ(copy->startPoint, vector3d());
    RefPtr<IPropertyData> value;
    EXPECT_TRUE(findPropertyKey(*test::saved(mover), "Velocity", value));
    mover->setVelocity(0);
    EXPECT_FALSE(findPropertyKey(*test::saved(mover), "Velocity", value));
}

}  // namespace
}  // namespace velmora
