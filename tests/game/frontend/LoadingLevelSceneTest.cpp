// The level loading scene in the running game (fake window system, null drivers, the built
// act-1 content), reached as a player reaches it: Play in the main menu.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Profile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/frontend/LoadingLevelScene.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/game/application/AppTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;

// One step runs per update of more than 100 ms.
constexpr uint32_t kStepTick = 101;

float sumOf(std::span<const GLoadingLevelScene::LoadingStep> steps) {
    float sum = 0.0f;
    for (const GLoadingLevelScene::LoadingStep& step : steps)
        sum += step.weight;
    return sum;
}

TEST(LoadingLevelScene, TheBarNeverFillsAndMovesInStepsOfEightPixels) {
    // An opening ends at 65 of 100, a restart at 90.
    EXPECT_FLOAT_EQ(sumOf(GLoadingLevelScene::getOpeningSteps()), 65.0f);
    EXPECT_FLOAT_EQ(sumOf(GLoadingLevelScene::getReloadSteps()), 90.0f);
    EXPECT_EQ(GLoadingLevelScene::getOpeningSteps().size(), 7u);
    EXPECT_EQ(GLoadingLevelScene::getReloadSteps().size(), 3u);
    struct Row {
        float shown, width, fill;
    };
    for (const Row& row :
         {Row{0.0f, 400.0f, 0.0f}, Row{5.0f, 400.0f, 24.0f}, Row{15.0f, 400.0f, 64.0f},
          Row{65.0f, 400.0f, 264.0f}, Row{90.0f, 400.0f, 360.0f}, Row{100.0f, 400.0f, 400.0f},
          Row{1.0f, 400.0f, 8.0f}, Row{0.9f, 400.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(GLoadingLevelScene::fillWidth(row.shown, 100.0f, row.width), row.fill)
            << row.shown;
    }
}

TEST(LoadingLevelScene, LevelsOneTwoAndTheFirstOfEachActHaveNoShop) {
    for (const int32_t level : {1, 2, 12, 23, 34, 45})
        EXPECT_FALSE(GLoadingLevelScene::levelHasShop(level)) << level;
    for (const int32_t level : {3, 4, 11, 13, 22, 24, 33, 35})
        EXPECT_TRUE(GLoadingLevelScene::levelHasShop(level)) << level;
}

// The game at its main menu with a current player who has played before (so that Play keeps
// the player's level).
class LoadingFromTheMenu : public testing::Test {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(m_game.init());
        m_player = m_game.addCurrentPlayer(u"Lina");
        ASSERT_NE(m_player, nullptr);
        m_player->setInt("MaxUnlockedLevelIndex", 11);
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
        // The menu's transition ends before a click reaches its buttons.
        m_game.update(30, 40);
    }

    // Play clicked in the menu and on the map: the loading scene is shown, no step run yet.
    GLoadingLevelScene* play() {
        // Through the city map, as a player goes.
        return static_cast<GLoadingLevelScene*>(m_game.playToLoadingScene());
    }

    // Runs the steps one at a time until count steps have run in the scene.
    void runSteps(GLoadingLevelScene* loading, uint32_t count) {
        for (int i = 0; i < 40 && loading->getStepIndex() < count; ++i)
            m_game.update(kStepTick);
    }

    SceneManager* levelLayer() const { return m_game.app()->getLevelSceneManager(); }

    test::GameHarness m_game;
    CProfile* m_player = nullptr;
};

TEST_F(LoadingFromTheMenu, ALevelThatDoesNotExistClosesAfterTheFirstStep) {
    for (const int32_t index : {0, 44, -3}) {
        SCOPED_TRACE(index);
        m_player->setInt("LevelIndex", index);
        GLoadingLevelScene* loading = play();
        ASSERT_NE(loading, nullptr);
        const RefPtr<GLoadingLevelScene> keep = RefPtr<GLoadingLevelScene>::share(loading);
        m_game.update(kStepTick);
        EXPECT_EQ(loading->getStepIndex(), 0u);
        EXPECT_EQ(loading->getLoaded(), 0.0f);
        // Back to the city map that opened it.
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMapScene, 100), nullptr);
        // Nothing was built.
        EXPECT_EQ(levelLayer()->getCurrentScene(), nullptr);
        EXPECT_EQ(loading->getLevelScene(), nullptr);
        m_game.update(30, 40);
    }
}

TEST_F(LoadingFromTheMenu, ANewPlayerBuildsTheFirstLevelOfTheSetting) {
    // A new player's level is the first, whatever the profile held.
    m_player->setInt("MaxUnlockedLevelIndex", 0);
    m_player->setInt("LevelIndex", 7);
    GLoadingLevelScene* loading = play();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(m_player->getInt("LevelIndex"), 1);
    EXPECT_FALSE(loading->isReloading());

    // Configurations, atlas, templates, level scene: each moves the bar by its weight.
    const float expected[] = {5.0f, 15.0f, 25.0f, 35.0f};
    for (uint32_t step = 0; step < 4; ++step) {
        runSteps(loading, step + 1);
        ASSERT_EQ(loading->getStepIndex(), step + 1);
        EXPECT_FLOAT_EQ(loading->getLoaded(), expected[step]);
        EXPECT_FLOAT_EQ(loading->getShown(), expected[step]);
        BaseNode* fill = test::GameHarness::findNode(loading, "Fill");
        ASSERT_NE(fill, nullptr);
        EXPECT_FLOAT_EQ(fill->getBounds().x,
                        GLoadingLevelScene::fillWidth(expected[step], 100.0f, 400.0f));
    }
    LevelOpening* opening = loading->getOpening();
    ASSERT_NE(opening, nullptr);
    // The game's own configurations were read again and hold the level.
    EXPECT_EQ(opening->getLevelsConfiguration(), m_game.app()->getLevelsConfiguration());
    EXPECT_EQ(opening->getObjectConfigurations(), m_game.app()->getObjectConfigurations());
    ASSERT_NE(opening->getLevelConfig(), nullptr);
    EXPECT_EQ(opening->getLevelConfig()->LevelIndex, 1);
    EXPECT_EQ(opening->getCatalogue(), m_game.app()->getUpgradeCatalogue(1));
    // The setting's templates serve the level scene manager; the level waits, paused.
    ASSERT_NE(opening->getTemplates(), nullptr);
    EXPECT_EQ(levelLayer()->getTemplateCollection(), opening->getTemplates());
    GGameLevelScene* level = loading->getLevelScene();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isPaused());
}

// Which purchases fit the level: an opening those stored before its shop ("Level" + n - 1),
// except on the first level of an act, which has no shop; a restart those of the level itself.
TEST_F(LoadingFromTheMenu, TheStoredPurchasesOfTheRightLevelAreApplied) {
    m_player->setString("Level0Locations", "DancePad1;DancePad1");
    m_player->setString("Level1Locations", "DancePad1;DancePad2");
    m_player->setString("Level4Locations", "DancePad1;DancePad2");
    m_player->setString("Level5Locations", "DancePad1;DancePad1");
    struct Row {
        int32_t level;
        bool restart;
        const char* type;
    };
    for (const Row& row : {Row{1, false, "DancePad2"}, Row{5, false, "DancePad2"},
                           Row{5, true, "DancePad1"}, Row{1, true, "DancePad2"}}) {
        SCOPED_TRACE(testing::Message() << "level " << row.level << " restart " << row.restart);
        m_player->setInt("LevelIndex", row.level);
        GLoadingLevelScene* loading = play();
        ASSERT_NE(loading, nullptr);
        const RefPtr<GLoadingLevelScene> keep = RefPtr<GLoadingLevelScene>::share(loading);
        runSteps(loading, 4);
        ASSERT_EQ(loading->getStepIndex(), 4u);
        if (row.restart) {
            // Whatever is shown over the loading scene, closing it rebuilds the level: the
            // short table, from the configurations on.
            ASSERT_NE(loading->openScene(stringw(u"scenes/CreditsScene.vscn"), false), nullptr);
            m_game.update(30, 40);
            ASSERT_TRUE(m_game.clickNamed("BackButton"));
            ASSERT_EQ(m_game.waitForScene(kNodeTypeIdLoadingLevelScene, 100), loading);
            EXPECT_TRUE(loading->isReloading());
            EXPECT_EQ(loading->getStepIndex(), 0u);
            EXPECT_EQ(loading->getLoaded(), 0.0f);
            runSteps(loading, 1);
            ASSERT_EQ(loading->getStepIndex(), 1u);
            EXPECT_FLOAT_EQ(loading->getLoaded(), 30.0f);
        }
        const UpgradeCatalogue* catalogue = m_game.app()->getUpgradeCatalogue(1);
        const UpgradeEntry* current = nullptr;
        const UpgradeEntry* next = nullptr;
        ASSERT_TRUE(catalogue->getValues(NameId("DancePad1"), current, next));
        EXPECT_STREQ(current->Type.getString().c_str(), row.type);
        // Back to the city map for the next row.
        loading->closeScenes(0);
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMapScene, 100), nullptr);
        m_game.update(30, 40);
    }
}

}  // namespace
}  // namespace velmora
