// Where the level loading scene leads in the running game: the shop or straight to play, by the
// level, and a restart that rebuilds the level without the shop. The act-1 levels are repeated
// up to 34 in an extra content folder, so that the first levels of acts 2 to 4 exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/SceneManager.h"
#include "game/frontend/LoadingLevelScene.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
namespace fs = std::filesystem;

constexpr uint32_t kStepTick = 101;

// levels/common/LevelConfigs.xml with the act's levels repeated up to count.
class RepeatedLevels {
public:
    explicit RepeatedLevels(int count) {
        std::ifstream in(fs::path(VELMORA_TEST_BUILD_DIR) /
                         "assets/levels/common/LevelConfigs.xml");
        std::stringstream text;
        text << in.rdbuf();
        const std::string document = text.str();
        const size_t first = document.find("<Level>");
        const size_t end = document.rfind("</Level>") + std::string("</Level>").size();
        std::vector<std::string> levels;
        for (size_t at = first; at != std::string::npos && at < end;) {
            const size_t close = document.find("</Level>", at) + std::string("</Level>").size();
            levels.push_back(document.substr(at, close - at));
            at = document.find("<Level>", close);
        }
        fs::create_directories(m_dir.path() / "levels/common");
        std::ofstream out(m_dir.path() / "levels/common/LevelConfigs.xml");
        out << document.substr(0, first);
        for (int i = 0; i < count && !levels.empty(); ++i)
            out << levels[static_cast<size_t>(i) % levels.size()] << "\n  ";
        out << document.substr(end);
        m_levelCount = levels.size();
    }

    // The folder as the game mounts it: relative to the build folder.
    stringw folder() const {
        return fromUtf8(
            string(fs::relative(m_dir.path(), fs::path(VELMORA_TEST_BUILD_DIR)).string().c_str()));
    }
    size_t sourceLevels() const { return m_levelCount; }

private:
    vyk::test::TempDir m_dir;
    size_t m_levelCount = 0;
};

class LoadingFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(m_levels.sourceLevels(), 0u);
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(m_game.init(m_levels.folder()));
        m_player = m_game.addCurrentPlayer(u"Noor");
        ASSERT_NE(m_player, nullptr);
        m_player->setInt("MaxUnlockedLevelIndex", 34);
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMainMenuScene), nullptr);
        m_game.update(30, 40);
    }

    // Play in the menu and on the map, then the steps until the loading scene shows what comes
    // next.
    RefPtr<GLoadingLevelScene> playLevel(int32_t level) {
        m_player->setInt("LevelIndex", level);
        const auto loading = RefPtr<GLoadingLevelScene>::share(
            static_cast<GLoadingLevelScene*>(m_game.playToLoadingScene()));
        if (loading) runUntilShown(loading.get());
        return loading;
    }

    void runUntilShown(GLoadingLevelScene* loading) {
        for (int i = 0; i < 40 && m_game.currentScene() == loading; ++i)
            m_game.update(kStepTick);
        // The shown scene's transition ends.
        m_game.update(30, 40);
    }

    // The scene the loading scene showed (the level's pop-ups may stand over it).
    SceneNode* shownAbove(GLoadingLevelScene* loading) const {
        for (SceneNode* scene = m_game.currentScene(); scene != nullptr;
             scene = scene->getPreviousScene()) {
            if (scene->getPreviousScene() == loading) return scene;
        }
        return nullptr;
    }

    static float fillWidth(GLoadingLevelScene* loading) {
        BaseNode* fill = test::GameHarness::findNode(loading, "Fill");
        return fill != nullptr ? fill->getBounds().x : -1.0f;
    }

    void backToMenu() {
        SceneNode* top = m_game.currentScene();
        ASSERT_NE(top, nullptr);
        top->closeToSceneOfType(kNodeTypeIdMainMenuScene);
        ASSERT_NE(m_game.waitForScene(kNodeTypeIdMainMenuScene, 200), nullptr);
        m_game.update(30, 40);
    }

    RepeatedLevels m_levels{34};
    test::GameHarness m_game;
    CProfile* m_player = nullptr;
};

TEST_F(LoadingFlow, LevelsOneTwoAndEachActsFirstPlayAtOnceTheOthersOpenTheShop) {
    struct Row {
        int32_t level;
        int32_t shown;
    };
    for (const Row& row : {Row{1, kNodeTypeIdGamePlayScene}, Row{2, kNodeTypeIdGamePlayScene},
                           Row{3, kNodeTypeIdGameShopScene}, Row{11, kNodeTypeIdGameShopScene},
                           Row{12, kNodeTypeIdGamePlayScene}, Row{13, kNodeTypeIdGameShopScene},
                           Row{23, kNodeTypeIdGamePlayScene}, Row{34, kNodeTypeIdGamePlayScene}}) {
        SCOPED_TRACE(row.level);
        const RefPtr<GLoadingLevelScene> loading = playLevel(row.level);
        ASSERT_TRUE(loading);
        // The loading scene stays below what it showed, its bar at 65 of 100.
        SceneNode* shown = shownAbove(loading.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getTypeId(), row.shown);
        EXPECT_FLOAT_EQ(loading->getLoaded(), 65.0f);
        EXPECT_FLOAT_EQ(fillWidth(loading.get()), 264.0f);
        GGameLevelScene* level = loading->getLevelScene();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->getLevelConfig(), nullptr);
        EXPECT_EQ(level->getLevelConfig()->LevelIndex, row.level);
        EXPECT_EQ(m_game.app()->getLevelSceneManager()->getCurrentScene(), level);
        EXPECT_FALSE(level->isRestarted());
        backToMenu();
    }
}

// The in-game menu's restart closes every scene above the loading scene.
TEST_F(LoadingFlow, ARestartRebuildsTheLevelWithoutTheShop) {
    for (const int32_t levelIndex : {2, 3}) {
        SCOPED_TRACE(levelIndex);
        const RefPtr<GLoadingLevelScene> loading = playLevel(levelIndex);
        ASSERT_TRUE(loading);
        GGameLevelScene* level = loading->getLevelScene();
        ASSERT_NE(level, nullptr);
        const RefPtr<GGameLevelScene> keep = RefPtr<GGameLevelScene>::share(level);

        m_game.currentScene()->closeToSceneOfType(kNodeTypeIdLoadingLevelScene);
        ASSERT_EQ(m_game.waitForScene(kNodeTypeIdLoadingLevelScene, 200), loading.get());
        EXPECT_TRUE(loading->isReloading());
        runUntilShown(loading.get());
        SceneNode* shown = shownAbove(loading.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getTypeId(), kNodeTypeIdGamePlayScene);
        EXPECT_FLOAT_EQ(loading->getLoaded(), 90.0f);
        EXPECT_FLOAT_EQ(fillWidth(loading.get()), 360.0f);
        // The same level scene, reset so that its start pop-ups are skipped.
        EXPECT_EQ(loading->getLevelScene(), level);
        EXPECT_TRUE(level->isRestarted());
        ASSERT_NE(level->getLevelConfig(), nullptr);
        EXPECT_EQ(level->getLevelConfig()->LevelIndex, levelIndex);
        backToMenu();
    }
}

}  // namespace
}  // namespace velmora
