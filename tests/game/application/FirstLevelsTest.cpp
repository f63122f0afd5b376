// A new player's first level through the whole game on the fake window system, as a person
// meets it: Play in the menu, the loading scene, the HUD with the briefing and the new client
// closed by their back buttons, then the first level's tutorial, whose welcome holds the level
// until its window is clicked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/content/Profile.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/UpgradeCatalogue.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/widgets/CounterTextNode.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"

namespace velmora {
namespace {

using namespace vyk;

TEST(FirstLevel, PlayLeadsThroughThePopupsIntoTheTutorialOfLevelOne) {
    test::GameHarness game;
    // A new player with the tutorial on, as the new-player dialog makes one.
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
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
    // The welcome holds the club still until it is read; then the first client comes in.
    game.update(20, 25);
    EXPECT_TRUE(level->isPaused());
    EXPECT_EQ(level->findClientByName(NameId("1")), nullptr);
    ASSERT_TRUE(screens.followHint());
    game.update(20, 25);
    EXPECT_NE(level->findClientByName(NameId("1")), nullptr) << "the welcome held the first client";
    EXPECT_EQ(hud->getTutorialCount(), 1u) << "the tutorial goes on after its welcome";
}

// A player who has won levels 1 and 2 presses Play: level 3 opens the shop, whose first-visit
// hints are read with clicks up to the last, which points at Play; under it one affordable
// upgrade is pointed at and clicked on its card, and one press of Continue ends the hint and
// plays the level with the upgrade, stored in the player's profile.
TEST(FirstLevels, TheThirdLevelOpensTheShopWhereACardClickBuysAnUpgrade) {
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
    test::setWonFirstTwoLevels(player);
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    ASSERT_EQ(screens.hud(), nullptr) << "level 3 opens the shop first";
    ASSERT_TRUE(screens.buyOneUpgradeAndContinue()) << screens.failure();
    EXPECT_EQ(screens.hintsFollowed(), 3) << "the shop's three first-visit hints";
    const test::ScreensPlayer::Purchase& bought = screens.bought();
    EXPECT_GT(bought.price, 0);
    EXPECT_LE(bought.price, 550);

    // Stored under the level's upgrade groups.
    const std::string stored = std::string(player->getString("Level3Env").c_str()) + ";" +
                               player->getString("Level3Locations").c_str() + ";" +
                               player->getString("Level3Staff").c_str();
    EXPECT_NE(stored.find(bought.type.getString().c_str()), std::string::npos) << stored;
    const char* group = bought.environment ? "Level3Env" : "Level3Locations";
    EXPECT_NE(std::string(player->getString(group).c_str()).find(bought.type.getString().c_str()),
              std::string::npos);

    // The level played on the HUD holds the step bought.
    ASSERT_NE(screens.hud(), nullptr);
    ASSERT_NE(screens.level(), nullptr);
    EXPECT_EQ(screens.level()->getLevelConfig()->LevelIndex, 3);
    UpgradeCatalogue* catalogue = screens.hud()->getCatalogue();
    ASSERT_NE(catalogue, nullptr);
    const UpgradeEntry* current = nullptr;
    const UpgradeEntry* next = nullptr;
    ASSERT_TRUE(catalogue->getValues(bought.chain, current, next));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Type, bought.type);
}

// After the win of level n: the player's place moved on and the level's record stored, and the
// level-completed screen counts up to what the level earned.
void expectWon(test::ScreensPlayer& screens, CProfile* player, int32_t n) {
    SCOPED_TRACE(testing::Message() << "won level " << n);
    EXPECT_TRUE(screens.result().success);
    EXPECT_EQ(player->getInt("LevelIndex"), n + 1);
    EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), n);
    string key("Level");
    key.appendInt(n);
    key.appendChars("Stats");
    const string record = player->getString(key);
    EXPECT_FALSE(record.empty());
    const int32_t money = levelStatsMoney(record);
    EXPECT_GT(money, 0);
    EXPECT_EQ(money, static_cast<int32_t>(screens.result().money));

    auto* completed = static_cast<GLevelCompletedScene*>(screens.completedScreen());
    ASSERT_NE(completed, nullptr);
    ASSERT_NE(completed->getMoneyCounter(), nullptr);
    EXPECT_EQ(completed->getMoneyCounter()->getEndValue(), money);
    ASSERT_NE(completed->getServedCounter(), nullptr);
    EXPECT_GT(completed->getServedCounter()->getEndValue(), 0);
    EXPECT_EQ(completed->getServedCounter()->getEndValue(), screens.result().served);
    ASSERT_NE(completed->getLostCounter(), nullptr);
    EXPECT_EQ(completed->getLostCounter()->getEndValue(), screens.result().lost);
}

// Levels 1 to 3 as a new player meets them: the first with its tutorial's hints followed, each
// won and followed by Next back to the city map, the third after the shop, where one upgrade is
// bought with the mouse.
TEST(FirstLevels, ANewPlayerPlaysTheFirstThreeLevelsThroughTheScreens) {
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
    test::ScreensPlayer screens(game);

    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(testing::Message() << "level " << n);
        // Next leads back to the city map, whose Play opens the next level.
        if (screens.map() != nullptr) {
            ASSERT_TRUE(screens.playFromMap()) << screens.failure();
        } else {
            ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
        }
        if (n == 3) {
            ASSERT_EQ(screens.hud(), nullptr) << "level 3 opens the shop first";
            ASSERT_TRUE(screens.buyOneUpgradeAndContinue()) << screens.failure();
            UpgradeCatalogue* catalogue = screens.hud()->getCatalogue();
            ASSERT_NE(catalogue, nullptr);
            const UpgradeEntry* current = nullptr;
            const UpgradeEntry* next = nullptr;
            ASSERT_TRUE(catalogue->getValues(screens.bought().chain, current, next));
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->Type, screens.bought().type);
        }
        ASSERT_NE(screens.hud(), nullptr);
        ASSERT_NE(screens.level(), nullptr);
        EXPECT_EQ(screens.level()->getLevelConfig()->LevelIndex, n);
        ASSERT_TRUE(screens.playLevel(20000)) << screens.failure();
        if (n == 1) {
            // The welcome and the goals wait for a click on their window.
            EXPECT_GE(screens.hintsFollowed(), 2);
            EXPECT_EQ(screens.hud()->getTutorialCount(), 0u) << "the tutorial ran to its end";
        }
        expectWon(screens, player, n);
        ASSERT_TRUE(screens.next()) << screens.failure();
    }
    // Clients were served through clicks on each thing drawn for them, and the drinks fetched
    // by clicks on the machine itself.
    const char* aims[] = {"bubble", "hearts", "colour badge", "figure", "place"};
    for (int32_t i = 0; i < 5; ++i) {
        std::printf("clicks on the %s: %d\n", aims[i], screens.person().seenAims()[i]);
        EXPECT_GE(screens.person().seenAims()[i], 1) << aims[i];
    }
    std::printf("drinks fetched by a click on the machine: %d, by its buttons: %d\n",
                screens.person().machineClickFetches(), screens.person().buttonFetches());
    // The button only when the machine's click sent no one (someone walking in front of it).
    EXPECT_GE(screens.person().machineClickFetches(), 1);
    EXPECT_GT(screens.person().machineClickFetches(), screens.person().buttonFetches())
        << "clicks on the machine sent no one";
}

}  // namespace
}  // namespace velmora
