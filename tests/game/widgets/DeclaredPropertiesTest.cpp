/*
 * Runs one shared round-trip check over every widget class that declares property rows, as a
 * parameterized suite. Each DeclaredClass pairs a name with two functions: one returns the class's
 * rows and the other makes a fresh node in a WidgetWorld. The check gives each row a value other
 * than its default. That value must survive load and save, setting and reading by name, and
 * copying. A second test fixes the exact key lists and their order for several classes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/widgets/CounterTextNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/HeartsEffectNodes.h"
#include "game/widgets/P2PMovableNode.h"
#include "game/widgets/QueueBoxEffectNode.h"
#include "game/widgets/RectangleNode.h"
#include "game/widgets/SectorSpriteNode.h"
#include "game/widgets/ShopListNode.h"
#include "game/widgets/SpeedUpNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"
#include "tests/game/widgets/DeclaredRowsCheck.h"

namespace velmora {
namespace {

using namespace vyk;

using test::DeclaredClass;

// The hearts classes declare rows on top of their base class. The rows checked are the base rows
// followed by the class's own, all against a node of the concrete class.
template <class Node>
DeclaredClass heartsEffect(const char* name) {
    return {name,
            [] {
                std::vector<GNodePropertyRow> rows =
                    GHeartsEffectNodeBase::describeDeclaredProperties();
                for (const GNodePropertyRow& row : Node::describeDeclaredProperties())
                    rows.push_back(row);
                return rows;
            },
            [](test::WidgetWorld& world) -> BaseNode* { return world.make<Node>(); }};
}

// The parameter is a DeclaredClass, so each instantiated value below becomes one test.
class DeclaredPropertiesTest : public testing::TestWithParam<DeclaredClass> {};

TEST_P(DeclaredPropertiesTest, EveryRowSurvivesLoadSaveNameAndCopy) {
    test::checkDeclaredClass(GetParam());
}

// declaredClassName turns each name field into the test's suffix, for example
// Widgets/DeclaredPropertiesTest.EveryRowSurvivesLoadSaveNameAndCopy/CounterText.
INSTANTIATE_TEST_SUITE_P(
    Widgets, DeclaredPropertiesTest,
    testing::Values(test::declaredClass<GCounterTextNode>("CounterText"),
                    test::declaredClass<GSectorSpriteNode>("SectorSprite"),
                    test::declaredClass<GTwoSpritesProgressBarNode>("TwoSpritesProgressBar"),
                    DeclaredClass{"ShopList",
                                  [] { return GShopListNode::describeDeclaredProperties(); },
                                  [](test::WidgetWorld& world) -> BaseNode* {
                                      // The top item is an index into the items.
                                      auto* list = world.make<GShopListNode>();
                                      // The check loads TopItem as its default plus one, so the
                                      // list needs enough items for that value to still point at
                                      // one.
                                      list->setItemsCount(5);
                                      return list;
                                  }},
                    heartsEffect<GBoomboxHeartsEffectNode>("BoomboxHearts"),
                    heartsEffect<GHipHopHeartsNode>("HipHopHearts"),
                    test::declaredClass<GRectangleNode>("Rectangle"),
                    test::declaredClass<GEllipseSectorNode>("EllipseSector"),
                    test::declaredClass<EllipseProgressBarNode>("EllipseProgressBar"),
                    test::declaredClass<GQueueBoxEffectNode>("QueueBoxEffect"),
                    test::declaredClass<GSpeedUpNode>("SpeedUp"),
                    test::declaredClass<GP2PMovableNode>("P2PMovable")),
    test::declaredClassName);

// The rows the converted classes declare, in table order, so that none can go missing.
TEST(DeclaredPropertiesTest, TheConvertedClassesDeclareTheirFileKeys) {
    // Keys are collected in row order, so a comparison fails on a reordered row as well as on a
    // missing or extra one.
    auto keys = [](const std::vector<GNodePropertyRow>& rows) {
        std::vector<std::string> names;
        for (const GNodePropertyRow& row : rows)
            names.emplace_back(row.key);
        return names;
    };
    using Keys = std::vector<std::string>;
    // The counter declares six rows. StartCounting and LifeTime are among them even though a
    // loaded StartCounting is not saved back.
    EXPECT_EQ(keys(GCounterTextNode::describeDeclaredProperties()),
              (Keys{"StartValue", "EndValue", "CountingTime", "ValueDisplayMode", "StartCounting",
                    "LifeTime"}));
    EXPECT_EQ(keys(GSectorSpriteNode::describeDeclaredProperties()),
              (Keys{"FillColor", "Angle1", "Angle2", "AtlasTexture"}));
    EXPECT_EQ(keys(GTwoSpritesProgressBarNode::describeDeclaredProperties()),
              (Keys{"AtlasTexture1", "AtlasTexture2"}));
    EXPECT_EQ(keys(GShopListNode::describeDeclaredProperties()), (Keys{"TopItem", "Strings"}));
    // Only the base rows are listed here. The derived hearts classes add theirs, and the suite
    // checks those.
    EXPECT_EQ(keys(GHeartsEffectNodeBase::describeDeclaredProperties()), (Keys{"ObjTemplateID"}));
}

}  // namespace
}  // namespace velmora
