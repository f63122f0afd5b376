/*
 * Tests for the boombox and hip-hop heart effects, each built from a named template inside a test
 * world. The fixture registers a "Heart" template, and makeEffect creates an effect with a count
 * range and that template. WidgetWorld::collect then builds the heart set, and the tests read it
 * back through the records, the children and getHeart. The cases cover how the count is drawn and
 * bounded, where the hearts sit on their ellipses, detachNearestObject, hiding and showing, an
 * unknown template, and loading, saving and cloning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/widgets/HeartsEffectNodes.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

class HeartsEffectNodesTest : public ::testing::Test {
protected:
    // The template is registered before any effect exists, so the NameId("Heart") set in
    // makeEffect can resolve; the missing-template test uses another name to reach the empty case.
    HeartsEffectNodesTest() { m_world.addTemplate("Heart"); }

    // ObjectsCountRange takes the minimum in x and the maximum in y. Nothing is built here:
    // callers collect the effect afterwards to get its hearts.
    template <class Effect>
    Effect* makeEffect(float minCount, float maxCount) {
        auto* effect = m_world.make<Effect>();
        effect->ObjectsCountRange = vector2d(minCount, maxCount);
        effect->setObjTemplateID(NameId("Heart"));
        return effect;
    }

    test::WidgetWorld m_world;
};

// Forty builds over the range 3..5 must hit every value, and the set comparison also fails on
// anything outside it. Each build must also leave exactly one child per heart.
TEST_F(HeartsEffectNodesTest, TheCountIsDrawnFromTheRangeEachTimeTheSetIsBuilt) {
    auto* effect = makeEffect<GBoomboxHeartsEffectNode>(3, 5);
    std::set<int32_t> counts;
    for (int i = 0; i < 40; ++i) {
        // Each pass sets the template and collects again, and the count is read anew each time.
        effect->setObjTemplateID(NameId("Heart"));
        test::WidgetWorld::collect(effect);
        counts.insert(effect->getHeartCount());
        EXPECT_EQ(static_cast<int32_t>(effect->getChildren().size()), effect->getHeartCount());
    }
    EXPECT_EQ(counts, (std::set<int32_t>{3, 4, 5}));
    // Once built, the effect ticks on the world's timer, and its hearts are ghost nodes that start
    // visible.
    EXPECT_EQ(effect->getUpdater(), m_world.timed.timer.get());
    EXPECT_TRUE(effect->getHeart(0)->isGhost());
    EXPECT_TRUE(effect->getHeart(0)->isVisible());
}

// Rows: a reversed range {5,3} still gives 3..5, a negative minimum is raised to 0, and a range of
// 1e9..2e9 collapses onto kMaxHearts.
TEST_F(HeartsEffectNodesTest, AReversedOrHugeCountRangeIsOrderedAndBounded) {
    struct Row {
        vector2d range;
        int32_t low, high;
    };
    const Row rows[] = {
        {{5, 3}, 3, 5},
        {{-4, 2}, 0, 2},
        {{1e9f, 2e9f}, GHeartsEffectNodeBase::kMaxHearts, GHeartsEffectNodeBase::kMaxHearts}};
    for (const Row& row : rows) {
        auto* effect = makeEffect<GBoomboxHeartsEffectNode>(row.range.x, row.range.y);
        test::WidgetWorld::collect(effect);
        EXPECT_GE(effect->getHeartCount(), row.low);
        EXPECT_LE(effect->getHeartCount(), row.high);
    }
}

// Four hearts with a fixed angular velocity are advanced one 100 ms step; every record keeps the
// nominal radii 60 and 30.
TEST_F(HeartsEffectNodesTest, WithoutDeviationEveryHeartRunsOnTheNominalEllipse) {
    auto* effect = makeEffect<GBoomboxHeartsEffectNode>(4, 4);
    effect->EllipseSize = vector2d(60, 30);
    effect->AngularVelocityRange = vector2d(90, 90);
    test::WidgetWorld::collect(effect);
    ASSERT_EQ(effect->getHeartCount(), 4);
    m_world.step(100);
    for (const auto& record : effect->getRecords()) {
        EXPECT_EQ(record.radiusX, 60.0f);
        EXPECT_EQ(record.radiusY, 30.0f);
        const vector3d p = record.node->getPosition();
        // 3600 and 900 are 60² and 30², so a point on the ellipse gives x²/3600 + y²/900 = 1.
        EXPECT_NEAR(p.x * p.x / 3600.0f + p.y * p.y / 900.0f, 1.0f, 1e-4);
    }
    // 90 degrees apart.
    EXPECT_FLOAT_EQ(effect->getRecords()[1].angle - effect->getRecords()[0].angle, 90.0f);
}

TEST_F(HeartsEffectNodesTest, TheNearestHeartIsTakenTheEarlierOnATie) {
    auto* effect = makeEffect<GBoomboxHeartsEffectNode>(4, 4);
    test::WidgetWorld::collect(effect);
    for (int32_t i = 0; i < 4; ++i)
        effect->getHeart(i)->setPosition(vector3d(i == 3 ? -10.0f : 10.0f * i, 0, 0));
    // Hearts at x 0, 10, 20, -10: 5 is as near to 0 as to 10.
    BaseNode* first = effect->getHeart(0);
    // Heart 0 is returned rather than heart 1, so the lower index wins the tie.
    EXPECT_EQ(effect->detachNearestObject(5), first);
    EXPECT_EQ(effect->getHeartCount(), 3);
    // The detached node is still parented to the effect; only its record is dropped, which leaves
    // three.
    EXPECT_EQ(first->getParent(), effect);
    // The last record moved into the taken one's place.
    EXPECT_EQ(effect->getHeart(0)->getPosition().x, -10.0f);
}

// Taking heart 2 keeps the count at 4, because a new record with the taken angle1 is appended at
// index 3. There are five children: the taken node plus its replacement.
TEST_F(HeartsEffectNodesTest, AHipHopEffectReplacesATakenHeartAtItsAngle) {
    auto* effect = makeEffect<GHipHopHeartsNode>(4, 4);
    test::WidgetWorld::collect(effect);
    const float angle = effect->getRecords()[2].angle1;
    BaseNode* taken = effect->getHeart(2);
    EXPECT_EQ(effect->detachNearestObject(taken->getPosition().x), taken);
    EXPECT_EQ(effect->getHeartCount(), 4);
    EXPECT_FLOAT_EQ(effect->getRecords()[3].angle1, angle);
    EXPECT_EQ(effect->getChildren().size(), 5u);
}

TEST_F(HeartsEffectNodesTest, HipHopHeartsAreSpacedByWholeDegrees) {
    for (const auto& [count, step] : {std::pair{3, 120.0f}, std::pair{7, 51.0f}}) {
        auto* effect =
            makeEffect<GHipHopHeartsNode>(static_cast<float>(count), static_cast<float>(count));
        effect->IsAlignedByTangent = true;
        test::WidgetWorld::collect(effect);
        ASSERT_EQ(effect->getHeartCount(), count);
        for (int32_t i = 1; i < count; ++i)
            EXPECT_FLOAT_EQ(effect->getRecords()[i].angle1 - effect->getRecords()[i - 1].angle1,
                            step);
        EXPECT_FLOAT_EQ(effect->getHeart(0)->getRotation().z,
                        effect->getRecords()[0].angle1 + 90.0f);
    }
}

// Hiding and then stepping 30 ms drops every heart and child and clears the updater; showing and
// collecting again builds a new set of three.
TEST_F(HeartsEffectNodesTest, AHiddenEffectDropsItsHeartsAndGetsAFreshSetWhenShown) {
    auto* effect = makeEffect<GHipHopHeartsNode>(3, 3);
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getHeartCount(), 3);
    effect->setVisible(false);
    m_world.step(30);
    EXPECT_EQ(effect->getHeartCount(), 0);
    EXPECT_TRUE(effect->getChildren().empty());
    EXPECT_EQ(effect->getUpdater(), nullptr);
    effect->setVisible(true);
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getHeartCount(), 3);
}

// An unknown template name yields no hearts and no updater.
TEST_F(HeartsEffectNodesTest, AMissingTemplateBuildsNothing) {
    auto* effect = m_world.make<GBoomboxHeartsEffectNode>();
    effect->ObjectsCountRange = vector2d(2, 2);
    effect->setObjTemplateID(NameId("NoSuchHeart"));
    test::WidgetWorld::collect(effect);
    EXPECT_EQ(effect->getHeartCount(), 0);
    EXPECT_EQ(effect->getUpdater(), nullptr);
}

// The effect is loaded from XML, so its fields come from the file's Properties.
TEST_F(HeartsEffectNodesTest, PropertiesLoadSaveAndCopy) {
    BaseNode* node = m_world.load(R"(<SceneNode Type="GHipHopHeartsNode"><Properties>
        <string Name="ObjTemplateID" Value="Heart"/>
        <vector2d Name="Ellipse2Size" Value="10;5"/>
        <vector2d Name="ObjectsCountRange" Value="2;2"/>
        <bool Name="IsAlignedByTangent" Value="true"/>
        </Properties></SceneNode>)");
    auto* effect = dynamic_cast<GHipHopHeartsNode*>(node);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsAlignedByTangent);
    EXPECT_EQ(effect->Ellipse2Size, vector2d(10, 5));
    // Read before it joined the scene manager: the name is looked up when the scene changes.
    EXPECT_EQ(effect->getTemplateNode(), nullptr);
    effect->onSceneChanged(nullptr);
    EXPECT_NE(effect->getTemplateNode(), nullptr);
    // The table name "AlignByTangent" reaches the IsAlignedByTangent field, whose file key is
    // different.
    setPropertyByName(effect, string("AlignByTangent"), makeBoolProperty(false));
    EXPECT_FALSE(effect->IsAlignedByTangent);
    effect->IsAlignedByTangent = true;
    const RefPtr<PropertyCollection> out = test::saved(effect);
    RefPtr<IPropertyData> value;
    EXPECT_TRUE(findPropertyKey(*out, "IsAlignedByTangent", value));
    EXPECT_TRUE(findPropertyKey(*out, "ObjTemplateID", value));
    // Ellipse1Size was never set, and it is absent from the saved collection.
    EXPECT_FALSE(findPropertyKey(*out, "Ellipse1Size", value));
    // Collected first so the source has hearts; the clone still gets none, only the count range
    // and template ID.
    test::WidgetWorld::collect(effect);
    auto* copy =
        dynamic_cast<GHipHopHeartsNode*>(effect->clone(m_world.timed.scene.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHeartCount(), 0);
    EXPECT_TRUE(copy->getChildren().empty());
    EXPECT_EQ(copy->ObjectsCountRange, vector2d(2, 2));
    EXPECT_EQ(copy->getObjTemplateID(), NameId("Heart"));
}

}  // namespace
}  // namespace velmora
