/*
 * Tests for GSpeedUpNode, a streak that passes through appearing, moving and disappearing phases,
 * and for GSelfDestructNode. Nodes are made directly under the WidgetWorld scene with some ranges
 * collapsed to single values, started by a collect pass and stepped with OnUpdate in milliseconds.
 * The checks cover the alpha and rotation ramps, the randomly mirrored direction, whole-degree
 * velocity angles, zero-length phases, saved properties, and when a self-destruct holder leaves
 * its parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/widgets/SpeedUpNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

class SpeedUpNodeTest : public ::testing::Test {
protected:
    test::WidgetWorld m_world;
};

TEST_F(SpeedUpNodeTest, AStreakFadesInFliesFadesOutAndLeaves) {
    auto* node = m_world.make<GSpeedUpNode>();
    node->TargetAngleRange = vector2d(0, 0);
    node->StartAngleRange = vector2d(30, 30);
    node->VelocityRange = vector2d(100, 100);
    test::WidgetWorld::collect(node);
    // The collect pass starts the node appearing and fully transparent, with start and target 30
    // degrees apart.
    ASSERT_EQ(node->getPhase(), GSpeedUpNode::kAppearing);
    EXPECT_EQ(node->getTintColor().getAlpha(), 0u);
    // The difference goes through fabs because the direction may be mirrored.
    EXPECT_EQ(std::fabs(node->getStartAngle() - node->getTargetAngle()), 30.0f);
    EXPECT_EQ(node->getAbsoluteTint().getAlpha(), 0u);

    node->OnUpdate(500);
    // Halfway through the 1000 ms appear, the alpha is 127 and the rotation is midway between the
    // angles, while the position has not moved yet.
    EXPECT_EQ(node->getTintColor().getAlpha(), 127u);
    EXPECT_FLOAT_EQ(node->getRotation().z, (node->getStartAngle() + node->getTargetAngle()) / 2);
    EXPECT_EQ(node->getPosition(), vector3d());
    node->OnUpdate(500);
    EXPECT_EQ(node->getPhase(), GSpeedUpNode::kMoving);
    EXPECT_EQ(node->getTintColor().getAlpha(), 255u);
    node->OnUpdate(1000);
    EXPECT_EQ(node->getPhase(), GSpeedUpNode::kDisappearing);
    // 1000 ms of moving at 100 per second covers 100 units; the sign depends on the direction.
    EXPECT_NEAR(std::fabs(node->getPosition().x), 100.0f, 1e-3);
    node->OnUpdate(500);
    // Halfway through disappearing, the alpha is 128.
    EXPECT_EQ(node->getTintColor().getAlpha(), 128u);
    const RefPtr<GSpeedUpNode> keep = RefPtr<GSpeedUpNode>::share(node);
    // The last 500 ms ends the node: OnUpdate returns false and the node leaves the scene, kept
    // alive only by keep.
    EXPECT_FALSE(node->OnUpdate(500));
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(SpeedUpNodeTest, ADirectionRangeOfZeroFliesRightOrMirroredLeft) {
    std::set<float> directions;
    for (int i = 0; i < 30; ++i) {
        auto* node = m_world.make<GSpeedUpNode>();
        node->TargetAngleRange = vector2d(0, 0);
        test::WidgetWorld::collect(node);
        directions.insert(node->getTargetAngle());
        EXPECT_GT(std::fabs(node->getVelocity().x), 99.0f);
        EXPECT_EQ(node->getVelocity().y, 0.0f);
    }
    // Over 30 nodes with target 0, both 0 and 180 occur, so the direction is mirrored at random.
    // The speed stays above 99 with no vertical part.
    EXPECT_EQ(directions, (std::set<float>{0.0f, 180.0f}));
}

TEST_F(SpeedUpNodeTest, TheVelocityTurnsByWholeDegrees) {
    for (int i = 0; i < 10; ++i) {
        auto* node = m_world.make<GSpeedUpNode>();
        node->TargetAngleRange = vector2d(45.9f, 45.9f);
        node->VelocityRange = vector2d(100, 100);
        test::WidgetWorld::collect(node);
        // A target of 45.9 turns the velocity by 45 degrees, so whole degrees are truncated; the
        // mirrored 134.1 gives 134.
        const float turned = node->getTargetAngle() == 45.9f ? 45.0f : 134.0f;
        EXPECT_NEAR(node->getVelocity().x, 100.0f * std::cos(turned * 3.14159265f / 180), 1e-3);
    }
}

TEST_F(SpeedUpNodeTest, ZeroTimesSkipTheirPhases) {
    auto* node = m_world.make<GSpeedUpNode>();
    node->AppearTime = 0;
    node->MovingTime = 0;
    node->DisappearTime = 0;
    test::WidgetWorld::collect(node);
    const RefPtr<GSpeedUpNode> keep = RefPtr<GSpeedUpNode>::share(node);
    // Zero-length phases still take one update each: the first two return true and the third ends
    // the node.
    EXPECT_TRUE(node->OnUpdate(0));
    EXPECT_TRUE(node->OnUpdate(0));
    EXPECT_FALSE(node->OnUpdate(0));
}

TEST_F(SpeedUpNodeTest, OnlyChangedPropertiesAreSaved) {
    auto* node = m_world.make<GSpeedUpNode>();
    node->MovingTime = 300;
    const RefPtr<PropertyCollection> out = test::saved(node);
    RefPtr<IPropertyData> value;
    // Only MovingTime differs from its default, so only it is written.
    EXPECT_TRUE(findPropertyKey(*out, "MovingTime", value));
    EXPECT_FALSE(findPropertyKey(*out, "AppearTime", value));
    EXPECT_FALSE(findPropertyKey(*out, "VelocityRange", value));
}

TEST_F(SpeedUpNodeTest, ASelfDestructHolderLeavesOnceItsChildrenFinished) {
    auto* holder = m_world.make<GSelfDestructNode>();
    // The holder's only child; after drop, the holder keeps it.
    auto* item = new BaseNode(NameKey(), holder, nullptr);
    item->drop();
    // A state other than SelfDestruct leaves the holder in place.
    holder->setTreeState(NameId("Other"));
    EXPECT_EQ(holder->getParent(), m_world.timed.scene.get());
    const RefPtr<GSelfDestructNode> keep = RefPtr<GSelfDestructNode>::share(holder);
    // SelfDestruct removes the holder; keep lets its parent be checked afterwards.
    holder->setTreeState(NameId("SelfDestruct"));
    EXPECT_EQ(holder->getParent(), nullptr);

    auto* empty = m_world.make<GSelfDestructNode>();
    const RefPtr<GSelfDestructNode> keepEmpty = RefPtr<GSelfDestructNode>::share(empty);
    // A holder with no children leaves at once as well.
    empty->setTreeState(NameId("SelfDestruct"));
    EXPECT_EQ(empty->getParent(), nullptr);
}

}  // namespace
}  // namespace velmora
