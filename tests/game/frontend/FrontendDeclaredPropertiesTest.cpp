/*
 * Runs one shared check, test::checkDeclaredClass, over seven frontend node classes, each given by
 * test::declaredClass with a short name. The check puts every declared property row through
 * loading, saving, naming and copying. declaredClassName turns that short name into the label of
 * each generated test. A separate plain test pins which key comes first in the two circular
 * movers' lists and how many rows the bird declares.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/frontend/CircularMovers.h"
#include "game/frontend/JumpingRowNode.h"
#include "game/frontend/MapEffectNodes.h"
#include "game/frontend/MapLocationButton.h"
#include "tests/game/widgets/DeclaredRowsCheck.h"

namespace velmora {
namespace {

using namespace vyk;

using test::DeclaredClass;

class FrontendDeclaredPropertiesTest : public testing::TestWithParam<DeclaredClass> {};

// The single parameterised body: every value listed in INSTANTIATE_TEST_SUITE_P below becomes its
// own test case through GetParam.
TEST_P(FrontendDeclaredPropertiesTest, EveryRowSurvivesLoadSaveNameAndCopy) {
    test::checkDeclaredClass(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Frontend, FrontendDeclaredPropertiesTest,
    testing::Values(test::declaredClass<GCircularBirdNode>("CircularBird"),
                    test::declaredClass<GCircularMovableNode>("CircularMovable"),
                    test::declaredClass<GMapLocationButton>("MapLocationButton"),
                    test::declaredClass<GJumpingRowNode>("JumpingRow"),
                    test::declaredClass<GBaloonNode>("Baloon"),
                    test::declaredClass<GBurstGravityNode>("BurstGravity"),
                    test::declaredClass<GWaveNode>("Wave")),
    test::declaredClassName);

// The name rows come first, as the files and tables have them.
TEST(FrontendDeclaredPropertiesTest, TheCircularMoversNameRowLeads) {
    // front() needs a non-empty list, and the key must sit first, not just be present, so a
    // reordering of the declared rows fails here.
    EXPECT_STREQ(GCircularBirdNode::describeDeclaredProperties().front().key, "BirdTemplateID");
    EXPECT_STREQ(GCircularMovableNode::describeDeclaredProperties().front().key, "MovableName");
    // Only the bird's total is pinned: five rows, the first being BirdTemplateID.
    EXPECT_EQ(GCircularBirdNode::describeDeclaredProperties().size(), 5u);
}

}  // namespace
}  // namespace velmora
