// The heroine on the real setting-1 level, headless on the null driver: she is spawned at her
// appear place from the level templates, the walk grid comes from the built wgrid.bin, and a
// walk to a machine keeps off the machines' cells, turns through the move states and ends on
// the machine's hero spot.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/scene/SpriteNode.h"
#include "tests/game/level/Level1Fixture.h"

namespace velmora {
namespace {

using namespace vyk;

class Level1WalkTest : public test::Level1Fixture {};

TEST_F(Level1WalkTest, TheHeroineWalksAroundTheMachinesToHerSpot) {
    GGameLevelScene* level = setup.level.get();
    GHeroNode* hero = level->getHero();
    EXPECT_EQ(hero->getParent(), level->getCharactersNode());
    const vector3d start = hero->getPosition();
    EXPECT_EQ(start.x, level->getHeroAppearLocation()->getPosition().x);
    EXPECT_FLOAT_EQ(start.z, start.y + 0.1f * start.x);

    // The walk grid is the built one, its areas stamped where the locations stand.
    const WalkGrid& grid = level->getWalkGrid();
    EXPECT_EQ(grid.getWidth(), 52);
    EXPECT_EQ(grid.getCellSize(), 20);
    // The drinks machine comes with a later level: buy it.
    setup.catalogue->setCurrentByType(NameId("DrinksMachine"), NameId("DrinksMachine1"));
    level->applyUpgrades(setup.catalogue.get(), false);
    level->updateDancePadsLayout();
    hero = level->getHero();
    GLocationNode* machine = level->findLocation(NameId("DrinksMachine"));
    ASSERT_NE(machine, nullptr);
    ASSERT_NE(machine->getLocationConfig(), nullptr);
    const GridCell machineCell =
        grid.cellOf(vector2d(machine->getPosition().x, machine->getPosition().y));
    EXPECT_EQ(grid.getCost(machineCell.x, machineCell.y), 255);

    hero->enqueueOrder(machine, NameId(), kOrderItems);
    ASSERT_TRUE(hero->isWalking());
    EXPECT_EQ(hero->getCurrentLocation(), machine);
    EXPECT_EQ(machine->getHero(), hero);

    auto* body = dynamic_cast<SpriteNode*>(hero->findChild(NameId("Body"), 0));
    ASSERT_NE(body, nullptr);
    std::set<int32_t> moveStates;
    for (int32_t frame = 0; frame < 500 && hero->isWalking(); ++frame) {
        hero->OnUpdate(20);
        setup.layer->OnUpdate(20);
        const vector3d& at = hero->getPosition();
        const GridCell cell = grid.cellOf(vector2d(at.x, at.y));
        ASSERT_LT(grid.getCost(cell.x, cell.y), 255) << at.x << "," << at.y;
        EXPECT_FLOAT_EQ(at.z, at.y + 0.1f * at.x);
        if (hero->isWalking()) moveStates.insert(hero->getMoveState().getId());
    }
    ASSERT_FALSE(hero->isWalking());
    const vector2d spot = machine->getHeroMountPoint();
    EXPECT_FLOAT_EQ(hero->getPosition().x, machine->getPosition().x + spot.x);
    EXPECT_FLOAT_EQ(hero->getPosition().y, machine->getPosition().y + spot.y);
    EXPECT_GE(moveStates.size(), 1u);
    // The body plays the state of the last switch (its images need the video processors, which
    // the display test has).
    ASSERT_NE(body->getCurrentState(), nullptr);
}

}  // namespace
}  // namespace velmora
