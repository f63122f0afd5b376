// The pop-ups and screens of this library and the front end as a player sees them: the game
// itself (its application, start-up and intro) on the OpenGL driver under a private Xvfb,
// each scene opened over the main menu and drawn. Screenshots "popup_<scene>.png" are written
// to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/TabSceneNode.h"
#include "engine/video/Image.h"
#include "engine/video/VideoDriver.h"
#include "game/application/Application.h"
#include "game/base/AppGlobals.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/ObjectConfigurations.h"
#include "game/overlays/InGameMenuScene.h"
#include "game/screens/AwardUnlockedScene.h"
#include "game/screens/BriefingScene.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/screens/NewClientScene.h"
#include "tests/game/application/GameWindowTest.h"

namespace velmora {
namespace {

using namespace vyk;

class PopupsDisplay : public test::GameWindowTest {
protected:
    void SetUp() override { startGame(); }
    void TearDown() override {
        if (app) {
            if (SceneManager* level = app->getLevelSceneManager()) {
                level->showScene(nullptr);
                level->OnUpdate(0);
            }
        }
        opening.reset();
        GameWindowTest::TearDown();
    }

    SceneNode* open(const char16_t* file) {
        SceneNode* scene = menu->openScene(stringw(file), true);
        frames(20);
        return scene;
    }

    void closeToMenu() {
        if (layer->getCurrentScene() != menu)
            layer->getCurrentScene()->closeToSceneOfType(kNodeTypeIdMainMenuScene);
        frames(20);
    }

    bool openLevel() {
        opening = std::make_unique<LevelOpening>(device.get(), app->getContentManager(),
                                                 app->getLevelSceneManager());
        return opening->runAll();
    }

    RefPtr<CImage> shot(const char* name) {
        return GameWindowTest::shot(std::string("popup_") + name);
    }

    // Pixels of the rectangle (design pixels) that differ between two shots.
    static int32_t changed(const CImage* a, const CImage* b, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t pa =
                    a->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb() &
                    0xFFFFFFu;
                const uint32_t pb =
                    b->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb() &
                    0xFFFFFFu;
                if (pa != pb) ++n;
            }
        return n;
    }

    // Distinct colours in a rectangle: text and art give many, a flat panel few.
    static int32_t colours(const CImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::set<uint32_t> seen;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                seen.insert(
                    image->getPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).getArgb() &
                    0xFFFFFFu);
        return static_cast<int32_t>(seen.size());
    }

    std::unique_ptr<LevelOpening> opening;
};

TEST_F(PopupsDisplay, EveryPopUpIsDrawnOverTheMenu) {
    const auto plain = shot("menu");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(openLevel()) << opening->getError().c_str();

    // The briefing of level 1.4, its goals written out.
    player->setInt("LevelIndex", 4);
    ASSERT_NE(open(GGameBriefingScene::kSceneFile), nullptr);
    const auto briefing = shot("briefing");
    EXPECT_GT(changed(plain.get(), briefing.get(), 232, 430, 792, 560), 5000);
    closeToMenu();
    // Back on the menu the level's templates went with it: the new client's figure comes from
    // the templates of a level built again, as the game builds one before this pop-up.
    ASSERT_TRUE(openLevel()) << opening->getError().c_str();

    // The hip-hop girl standing on her stage.
    auto* newClient = static_cast<GGameNewClientScene*>(open(GGameNewClientScene::kSceneFile));
    ASSERT_NE(newClient, nullptr);
    newClient->setClient(app->getObjectConfigurations()->findClient(NameId("HipHop")));
    ASSERT_NE(newClient->getClientFigure(), nullptr);
    frames(10);
    const auto client = shot("new_client");
    EXPECT_GT(colours(client.get(), 212, 220, 412, 520), 40) << "no figure on the stage";
    closeToMenu();

    // A level finished at its silver goal.
    GGameLevelScene* level = opening->getLevelScene();
    level->addMoney(120.0f, 0, vector3d(), stringw());
    level->addMoney(14.0f, 1, vector3d(), stringw());
    for (int i = 0; i < 10; ++i)
        level->OnUpdate(1000);
    level->setPaused(true);
    ContentObject* loaded = app->getContentManager()->load(
        kContentTypeSceneNode, stringw(GLevelCompletedScene::kSceneFile), false);
    auto results = RefPtr<GLevelCompletedScene>::adopt(dynamic_cast<GLevelCompletedScene*>(loaded));
    ASSERT_TRUE(results);
    results->setLevelScene(level);
    menu->showScene(results.get(), true);
    frames(80);
    const auto completed = shot("level_completed");
    ASSERT_NE(results->findStarNode(), nullptr);
    EXPECT_GT(colours(completed.get(), 452, 120, 572, 232), 20) << "no star";
    closeToMenu();

    // An award just won.
    auto* award = static_cast<GAwardUnlockedScene*>(open(GAwardUnlockedScene::kSceneFile));
    ASSERT_NE(award, nullptr);
    award->showAward(13);
    frames(20);
    const auto newAward = shot("new_award");
    EXPECT_GT(colours(newAward.get(), 452, 270, 572, 390), 40) << "no badge";
    closeToMenu();

    // The awards: two won, one of them just now.
    AchievementsTracker* tracker = app->getAchievements();
    tracker->setViewState(0, 2);
    tracker->setViewState(9, 1);
    tracker->setViewState(13, 2);
    ASSERT_NE(open(u"scenes/AwardsScene.vscn"), nullptr);
    frames(60);
    shot("awards");
    closeToMenu();

    ASSERT_NE(open(GInGameMenuScene::kSceneFile), nullptr);
    const auto paused = shot("in_game_menu");
    EXPECT_GT(changed(plain.get(), paused.get(), 382, 206, 642, 626), 20000);
    closeToMenu();

    auto* help = open(GInGameMenuScene::kHelpScene);
    ASSERT_NE(help, nullptr);
    shot("help");
    static_cast<GHelpScene*>(help)->getTabScene()->selectTab(2, false);
    frames(20);
    shot("help_page3");
    closeToMenu();
}

}  // namespace
}  // namespace velmora
