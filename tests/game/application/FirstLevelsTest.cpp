// A new player's first level through the whole game on the fake window system, as a person
// meets it: Play in the menu, the loading scene, the HUD with the briefing and the new client
// closed by their back buttons, then the first level's tutorial, whose welcome holds the level
// until its window is clicked.
#include <gtest/gtest.h>

#include "engine/content/Profile.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/GamePlayScene.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"

namespace velmora {
namespace {

using namespace vyk;

TEST(FirstLevel, PlayLeadsThroughThePopupsIntoTheTutorialOfLevelOne) {
    test::GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ines");
    ASSERT_NE(player, nullptr);
    // A new player with the tutorial on, as the new-player dialog makes one.
    player->setBool("ShowTutorialOn", true);
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    GGamePlayScene* hud = screens.hud();
    ASSERT_NE(hud, nullptr) << "level 1 has no shop";
    GGameLevelScene* level = screens.level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLevelConfig()->LevelIndex, 1);

    ASSERT_TRUE(screens.waitForHint(3000)) << "no hint after the level's pop-ups";
    // The briefing and the new client, each closed by its button.
    EXPECT_GE(screens.popupsClosed(), 2);
    EXPECT_TRUE(hud->isBriefingDone());
    EXPECT_TRUE(hud->isTutorialStarted());
    EXPECT_EQ(hud->getTutorialCount(), 1u);
    // The welcome holds the club still until it is read.
    game.update(20, 25);
    EXPECT_TRUE(level->isPaused());
    ASSERT_TRUE(screens.followHint());
    game.update(20, 25);
    EXPECT_FALSE(level->isPaused());
    EXPECT_EQ(hud->getTutorialCount(), 1u) << "the tutorial goes on after its welcome";
}

}  // namespace
}  // namespace velmora
