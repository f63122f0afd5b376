/*
 * Checks that registerWidgetNodeClasses makes each widget class creatable by name through the node
 * factory, with the listed type id and its own class name. It also checks that clones keep the
 * type id, that isKindOf follows the base classes, and that getAngle is exact on the axes.
 */
#include <gtest/gtest.h>

#include "engine/scene/BaseNode.h"
#include "engine/scene/NodeFactory.h"
#include "game/widgets/WidgetMath.h"
#include "game/widgets/WidgetNodeClasses.h"

namespace velmora {
namespace {

using namespace vyk;

TEST(WidgetNodeClassesTest, EveryClassIsMadeByItsNameWithItsTypeId) {
    registerWidgetNodeClasses();
    struct Row {
        const char16_t* name;
        int32_t typeId;
    };
    const Row rows[] = {
        {u"GSplineMovableNode", 1165},
        {u"GClientMoneyEffectNode", 1166},
        {u"GP2PMovableNode", 1162},
        {u"GMagnetMovableNode", 1164},
        {u"GBoomboxHeartsEffectNode", 1167},
        {u"GHipHopHeartsNode", 1163},
        {u"GQueueBoxEffectNode", 1168},
        {u"GSpeedUpNode", 1140},
        {u"GSelfDestructNode", 1161},
        {u"GEllipseSectorNode", 1122},
        {u"EllipseProgressBarNode", 1125},
        {u"GSectorSpriteNode", 1123},
        {u"GTwoSpritesProgressBarNode", 1126},
        {u"GCounterTextNode", 1124},
        {u"GHintNode", 1128},
        {u"GRectangleNode", 1129},
        {u"GShopListNode", 1113},
    };
    for (const Row& row : rows) {
        // Each created node and clone is dropped within its loop pass.
        BaseNode* node = getNodeFactory()->create(stringw(row.name), NameKey());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getTypeId(), row.typeId);
        // isKindOf must hold for a node's own id, not only for the base ids checked below.
        EXPECT_TRUE(node->isKindOf(row.typeId));
        EXPECT_TRUE(node->getClassName() == stringw(row.name));
        BaseNode* copy = node->clone(nullptr, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getTypeId(), row.typeId);
        copy->drop();
        node->drop();
    }
}

TEST(WidgetNodeClassesTest, KindsFollowTheBaseClasses) {
    registerWidgetNodeClasses();
    const auto kinds = [](const char16_t* name, int32_t id) {
        BaseNode* node = getNodeFactory()->create(stringw(name), NameKey());
        const bool answer = node->isKindOf(id);
        node->drop();
        return answer;
    };
    // 1165 is the GSplineMovableNode id from the table above, so the money effect counts as that
    // kind.
    EXPECT_TRUE(kinds(u"GClientMoneyEffectNode", 1165));
    EXPECT_TRUE(kinds(u"EllipseProgressBarNode", kNodeTypeIdBaseProgressBarNode));
    EXPECT_TRUE(kinds(u"GTwoSpritesProgressBarNode", kNodeTypeIdControlNode));
    EXPECT_TRUE(kinds(u"GCounterTextNode", kNodeTypeIdTextNode));
    EXPECT_TRUE(kinds(u"GShopListNode", kNodeTypeIdControlNode));
    // GShopListNode is a control node but not a base list node.
    EXPECT_FALSE(kinds(u"GShopListNode", kNodeTypeIdBaseListNode));
}

TEST(WidgetMathTest, AnglesAreExactOnTheAxes) {
    // The zero vector gives 90 rather than 0, and negative y gives angles past 180, as (1,-1)
    // gives 315.
    EXPECT_EQ(getAngle({0, 0}), 90.0f);
    EXPECT_EQ(getAngle({0, -3}), 270.0f);
    EXPECT_EQ(getAngle({-2, 0}), 180.0f);
    EXPECT_EQ(getAngle({5, 0}), 0.0f);
    EXPECT_NEAR(getAngle({1, -1}), 315.0f, 1e-4);
}

}  // namespace
}  // namespace velmora
