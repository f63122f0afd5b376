// The level loading scene in the running game (fake window system, null drivers, the built
// act-1 content), reached as a player reaches it: Play in the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/frontend/LoadingLevelScene.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;

// One step runs per update of more than 100 ms.
constexpr uint32_t kSceneStepTick = 101;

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
            m_game.update(kSceneStepTick);
    }

    SceneManager* levelLayer() const { return m_game.app()->getLevelSceneManager(); }

    test::GameHarness m_game;
    CProfile* m_player = nullptr;
};

// A LevelIndex that a damaged profile holds (below 1, past the last level, above the unlocked
// ones) is brought back to the highest unlocked level when the loading scene reads it, with a
// warning, so that Play always builds a level.
TEST_F(LoadingFromTheMenu, ADamagedLevelIndexBuildsTheHighestUnlockedLevel) {
    for (const int32_t index : {0, 44, -3, 13}) {
        SCOPED_TRACE(index);
        GLoadingLevelScene* loading = play();
        ASSERT_NE(loading, nullptr);
        const RefPtr<GLoadingLevelScene> keep = RefPtr<GLoadingLevelScene>::share(loading);
        // Damaged after the map has shown the player's place, before the loading scene reads it.
        m_player->setInt("LevelIndex", index);
        const vyk::test::LogFileCapture log;
        runSteps(loading, 1);
        ASSERT_EQ(loading->getStepIndex(), 1u);
        ASSERT_NE(loading->getOpening(), nullptr);
        ASSERT_NE(loading->getOpening()->getLevelConfig(), nullptr);
        EXPECT_EQ(loading->getOpening()->getLevelConfig()->LevelIndex, 12);
        EXPECT_EQ(m_player->getInt("LevelIndex"), 12);
        EXPECT_TRUE(log.contains("WRN: The player's LevelIndex " + std::to_string(index) +
                                 " lies outside the levels that can be played; set to 12"))
            << log.text();
        loading->closeScenes(0);
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMapScene, 100), nullptr);
        m_game.update(30, 40);
    }
}

// Levels documents without the player's level (here without any): the loading scene closes
// back to the map after its first step, saying why in an error line.
TEST(LoadingWithoutLevels, ALevelThatDoesNotExistClosesAfterTheFirstStepWithAnErrorLine) {
    const vyk::test::TempDir content;
    const std::string empty =
        "<?xml version=\"1.0\"?>\n<LevelsConfiguration SwapBonus=\"10\">\n</LevelsConfiguration>\n";
    std::filesystem::create_directories(content.path() / "levels" / "common");
    for (const char* name : {"LevelConfigs.xml", "LevelConfigsEasy.xml"})
        std::ofstream(content.path() / "levels" / "common" / name) << empty;
    test::FakeOpenGL::textures = true;
    test::GameHarness game;
    const std::filesystem::path folder =
        std::filesystem::relative(content.path(), VELMORA_TEST_BUILD_DIR);
    ASSERT_TRUE(game.init(fromUtf8(string(folder.string().c_str()))));
    CProfile* player = game.addCurrentPlayer(u"Lina");
    ASSERT_NE(player, nullptr);
    player->setInt("MaxUnlockedLevelIndex", 11);
    player->setInt("LevelIndex", 5);
    ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
    game.update(30, 40);

    auto* loading = static_cast<GLoadingLevelScene*>(game.playToLoadingScene());
    ASSERT_NE(loading, nullptr);
    const RefPtr<GLoadingLevelScene> keep = RefPtr<GLoadingLevelScene>::share(loading);
    const vyk::test::LogFileCapture log;
    game.update(kSceneStepTick);
    EXPECT_EQ(loading->getStepIndex(), 0u);
    EXPECT_EQ(loading->getLoaded(), 0.0f);
    // Back to the city map that opened it; nothing was built.
    ASSERT_NE(game.waitForScene(kNodeTypeIdMapScene, 100), nullptr);
    EXPECT_EQ(game.app()->getLevelSceneManager()->getCurrentScene(), nullptr);
    EXPECT_EQ(loading->getLevelScene(), nullptr);
    EXPECT_TRUE(
        log.contains("ERR: Level 5 does not open: levels/common/LevelConfigs.xml has "
                     "no level 5"))
        << log.text();
    // The place is left as it was: there is nothing to bring it back to.
    EXPECT_EQ(player->getInt("LevelIndex"), 5);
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
