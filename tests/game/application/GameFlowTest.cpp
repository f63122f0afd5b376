// The first act played through the whole game on the fake window system, as a person plays it:
// Play in the main menu opens the city map, a new player reads the opening comic, whose Next
// starts level 1; after each win the level-completed screen's Next leads back to the map, which
// shows the next level unlocked and current, and the map's Play opens it. After the act's last
// level the next act's comic is read and the map shows the second act.
//
// The act is split into chapters so that CTest can run them side by side: a chapter that does
// not start at level 1 starts from the profile the earlier levels leave (their results at the
// master goal, the place moved on, the tutorials turned off), as the game itself writes it.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Profile.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/GamePlayScene.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"

namespace velmora {
namespace {

using namespace vyk;

constexpr int32_t kLevelsShownPerAct = 10;
// A person who loses a level tries it again; the headless player's wins are not certain.
constexpr int32_t kAttempts = 3;

string statsKey(int32_t level) {
    string key("Level");
    key.appendInt(level);
    key.appendChars("Stats");
    return key;
}

// The player's place as the progression leaves it after levels 1 .. last of the first act were
// won at their master goal, whose money the shop then offers to spend.
void wonUpTo(GApplication* app, CProfile* player, int32_t last) {
    LevelsConfiguration* levels = app->getLevelsConfiguration();
    ASSERT_NE(levels, nullptr);
    for (int32_t n = 1; n <= last; ++n) {
        const LevelConfig* config = levels->chooseLevel(n);
        ASSERT_NE(config, nullptr) << "level " << n;
        LevelResult result;
        result.levelIndex = n;
        result.totalMoney = config->TargetMasterMoney;
        result.elapsedTime = config->LevelTime;
        result.hearts = static_cast<float>(config->TargetHearts);
        player->setString(statsKey(n), formatLevelStats(result));
    }
    player->setInt("LevelIndex", last + 1);
    player->setInt("MaxUnlockedLevelIndex", last);
    player->setInt("LastCompletedLevelIndex", last);
    player->setInt("S1_LevelIndex", last);
}

// The map's buttons show act a (1-based): captions a.1 .. a.10, the slots up to unlocked
// enabled, the current one with its own look, stars on the won ones.
void expectMapShows(test::ScreensPlayer& screens, int32_t act, int32_t unlocked, int32_t current,
                    int32_t starsUpTo) {
    SCOPED_TRACE(testing::Message() << "map of act " << act << ", current slot " << current);
    test::ScreensPlayer::MapButtons buttons;
    ASSERT_TRUE(screens.readMapButtons(buttons)) << "the map shows no level buttons";
    ASSERT_EQ(buttons.captions.size(), static_cast<size_t>(kLevelsShownPerAct));
    for (int32_t s = 0; s < kLevelsShownPerAct; ++s) {
        const auto slot = static_cast<size_t>(s);
        EXPECT_EQ(buttons.captions[slot], std::to_string(act) + "." + std::to_string(s + 1));
        EXPECT_EQ(buttons.enabled[slot], s <= unlocked) << "slot " << s;
        EXPECT_EQ(buttons.starred[slot], s < starsUpTo) << "slot " << s;
    }
    EXPECT_EQ(buttons.current, current);
}

struct Chapter {
    int32_t first;
    int32_t last;
};

std::string chapterName(const testing::TestParamInfo<Chapter>& param) {
    const Chapter& c = param.param;
    if (c.first == c.last) return "Level" + std::to_string(c.first);
    return "Levels" + std::to_string(c.first) + "To" + std::to_string(c.last);
}

class ActOne : public testing::TestWithParam<Chapter> {};

TEST_P(ActOne, EachLevelIsOpenedFromTheMapAndWonThroughTheScreens) {
    const Chapter chapter = GetParam();
    test::GameHarness game;
    test::FakeOpenGL::textures = true;
    ASSERT_TRUE(game.init());
    CProfile* player = game.addCurrentPlayer(u"Ines");
    ASSERT_NE(player, nullptr);
    // A new player follows the tutorials' hints; one who has come this far has seen the
    // introductions of the club's places and turned the tutorials off.
    player->setBool("ShowTutorialOn", chapter.first == 1);
    // The intro reads the player's level configurations on the way to the menu.
    ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene, 2000), nullptr);
    if (chapter.first > 1) wonUpTo(game.app(), player, chapter.first - 1);
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.openMapFromMenu()) << screens.failure();
    if (chapter.first == 1) {
        // A new player: the opening comic stands over the map, which has selected level 1.
        ASSERT_NE(game.currentScene(), nullptr);
        EXPECT_EQ(game.currentScene()->getTypeId(), kNodeTypeIdComicsScene);
        expectMapShows(screens, 1, 0, 0, 0);
        EXPECT_EQ(player->getInt("S1_LevelIndex"), 0);
        // Its Next starts the first level through the loading scene.
        ASSERT_TRUE(screens.readComicAndNext()) << screens.failure();
        EXPECT_GT(screens.comicClicks(), 0);
        EXPECT_NE(screens.map(), nullptr) << "the map stays below the level";
    } else {
        EXPECT_EQ(game.currentScene(), screens.map());
        expectMapShows(screens, 1, chapter.first - 1, chapter.first - 1, chapter.first - 1);
    }

    for (int32_t n = chapter.first; n <= chapter.last; ++n) {
        SCOPED_TRACE(testing::Message() << "level " << n);
        // A lost level is played again from the map, which still offers it and nothing more.
        for (int32_t attempt = 1;; ++attempt) {
            SCOPED_TRACE(testing::Message() << "attempt " << attempt);
            if (n > 1 || attempt > 1) {
                ASSERT_TRUE(screens.playFromMap()) << screens.failure();
            } else {
                ASSERT_TRUE(screens.waitForLevelScreen()) << screens.failure();
            }
            if (screens.hud() == nullptr) {
                ASSERT_TRUE(screens.shopAndContinue()) << screens.failure();
            }
            ASSERT_NE(screens.level(), nullptr);
            EXPECT_EQ(screens.level()->getLevelConfig()->LevelIndex, n);
            ASSERT_TRUE(screens.playLevel(40000)) << screens.failure();
            if (screens.result().success) break;
            ASSERT_LT(attempt, kAttempts) << "lost with money " << screens.result().money;
            EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), n - 1);
            ASSERT_TRUE(screens.nextToMap()) << screens.failure();
            expectMapShows(screens, 1, n - 1, n - 1, n - 1);
        }
        EXPECT_EQ(player->getInt("LastCompletedLevelIndex"), n);
        EXPECT_EQ(levelStatsMoney(player->getString(statsKey(n))),
                  static_cast<int32_t>(screens.result().money));

        ASSERT_TRUE(screens.nextToMap()) << screens.failure();
        if (n < kLevelsShownPerAct) {
            EXPECT_EQ(game.currentScene(), screens.map());
            EXPECT_EQ(player->getInt("LevelIndex"), n + 1);
            EXPECT_EQ(player->getInt("S1_LevelIndex"), n);
            expectMapShows(screens, 1, n, n, n);
            continue;
        }
        // The act's last level: the second act's comic, then the map on the second act with
        // its first level unlocked and current, 11 being passed over.
        ASSERT_NE(game.currentScene(), nullptr);
        EXPECT_EQ(game.currentScene()->getTypeId(), kNodeTypeIdComicsScene);
        ASSERT_TRUE(screens.readComicAndNext()) << screens.failure();
        game.update(30, 60);
        EXPECT_EQ(game.currentScene(), screens.map());
        EXPECT_EQ(player->getInt("LevelIndex"), 12);
        EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), 11);
        expectMapShows(screens, 2, 0, 0, 0);
        EXPECT_EQ(player->getInt("S2_LevelIndex"), 0);
        // And the map's Play opens it.
        ASSERT_TRUE(screens.playFromMap()) << screens.failure();
        if (screens.hud() == nullptr) {
            ASSERT_TRUE(screens.shopAndContinue()) << screens.failure();
        }
        ASSERT_NE(screens.level(), nullptr);
        EXPECT_EQ(screens.level()->getLevelConfig()->LevelIndex, 12);
    }
}

// Levels 9 and 10 run with the four pads the shop sold, whose areas overlap the clients seated
// on their neighbours: the player clicks where the level finds the place it means.
INSTANTIATE_TEST_SUITE_P(GameFlow, ActOne,
                         testing::Values(Chapter{1, 3}, Chapter{4, 6}, Chapter{7, 8}, Chapter{9, 9},
                                         Chapter{10, 10}),
                         chapterName);

}  // namespace
}  // namespace velmora
