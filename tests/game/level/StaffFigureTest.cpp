// The hired staff of act 1 as the level places them: the masseur of level 6 and the fitness
// trainer of level 9 come from their templates with a figure that has every state the game gives
// them (stands, walks, the work of the services they give). Level1DisplayTest draws them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SpriteNode.h"
#include "game/level/StaffNode.h"
#include "tools/headless/LevelOpener.h"

namespace velmora {
namespace {

using namespace vyk;

struct StaffCase {
    int32_t level;
    const char* node;    // the staff member's name in the level
    const char* config;  // its staff configuration
    const char* work;    // its work state
};

class StaffFigureTest : public testing::TestWithParam<StaffCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_setup.open({.level = GetParam().level})) << m_setup.failure;
    }
    void TearDown() override { m_setup.close(); }

    test::LevelOpener m_setup;
};

TEST_P(StaffFigureTest, TheStaffMemberHasAFigureForEveryState) {
    const StaffCase& param = GetParam();
    GStaffNode* staff = m_setup.level->findStaff(NameId(param.node));
    ASSERT_NE(staff, nullptr) << "no " << param.node << " in level " << param.level;
    ASSERT_NE(staff->getStaffConfig(), nullptr);
    EXPECT_EQ(staff->getStaffConfig()->Name, NameId(param.config));
    EXPECT_TRUE(staff->isVisible());
    // It stands where it appears, not at the origin.
    EXPECT_GT(staff->getPosition().y, 0.0f);
    BaseNode* part = staff->findChild(NameId("Body"), 1);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->isKindOf(kNodeTypeIdSpriteNode));
    auto* body = static_cast<SpriteNode*>(part);
    EXPECT_TRUE(part->isVisible());

    std::vector<std::string> states = {"Stand", param.work};
    for (int32_t n = 1; n <= staff->getStaffConfig()->StandAnimationsCount; ++n)
        states.push_back("Stand" + std::to_string(n));
    for (const char* direction :
         {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"})
        states.push_back(std::string("Move") + direction);
    // The action of every service it gives.
    for (const ProvidedResource& provided : staff->getStaffConfig()->ProvidedResources) {
        const ResourceConfig* resource = m_setup.configs->findResource(provided.name);
        ASSERT_NE(resource, nullptr);
        if (!resource->ActionAnimationName.isEmpty())
            states.push_back(resource->ActionAnimationName.getString().c_str());
    }
    for (const std::string& state : states) {
        SCOPED_TRACE(state);
        EXPECT_NE(body->findState(NameId(state.c_str())), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Act1, StaffFigureTest,
                         testing::Values(StaffCase{6, "Masseur", "Masseur1", "Massage"},
                                         StaffCase{9, "Fitness", "Fitness1", "Fitness"}),
                         [](const testing::TestParamInfo<StaffCase>& param) {
                             return std::string(param.param.node);
                         });

}  // namespace
}  // namespace velmora
