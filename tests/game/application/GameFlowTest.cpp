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

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/LiveTextures.h"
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
// A person who loses a level tries it again; the player that clicks as seen loses the last
// levels more often than not (about three tries in five at the last one), and what these tests
// check comes after the win.
constexpr int32_t kAttempts = 6;

string statsKey(int32_t level) {
    string key("Level");
    key.appendInt(level);
    key.appendChars("Stats");
    return key;
}

// The player's place as the progression leaves it after the levels 1 .. last were won at their
// master goal, whose money the shop then offers to spend.
void wonUpTo(GApplication* app, CProfile* player, int32_t last) {
    LevelsConfiguration* levels = app->getLevelsConfiguration();
    ASSERT_NE(levels, nullptr);
    for (int32_t n = 1; n <= last; ++n) {
        if (!isPlayableLevel(n)) continue;
        const LevelConfig* config = levels->chooseLevel(n);
        ASSERT_NE(config, nullptr) << "level " << n;
        LevelResult result;
        result.levelIndex = n;
        result.totalMoney = config->TargetMasterMoney;
        result.elapsedTime = config->LevelTime;
        result.hearts = static_cast<float>(config->TargetHearts);
        player->setString(statsKey(n), formatLevelStats(result));
    }
    const int32_t next = nextLevelIndex(last);
    player->setInt("LevelIndex", next);
    player->setInt("MaxUnlockedLevelIndex", next - 1);
    player->setInt("LastCompletedLevelIndex", last);
    string actSlot("S");
    actSlot.appendInt((next - 1) / kLevelsPerAct + 1);
    actSlot.appendChars("_LevelIndex");
    player->setInt(actSlot, (next - 1) % kLevelsPerAct);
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

// Plays level n until it is won: its screen opened by the map's Play (or already on its way),
// the shop passed, the level played. A lost attempt goes back to the map, where afterLoss checks
// what the player sees, and the level is played again.
void winLevel(test::ScreensPlayer& screens, int32_t n, bool alreadyOpening,
              const std::function<void()>& afterLoss) {
    for (int32_t attempt = 1;; ++attempt) {
        SCOPED_TRACE(testing::Message() << "attempt " << attempt);
        if (alreadyOpening && attempt == 1) {
            ASSERT_TRUE(screens.waitForLevelScreen()) << screens.failure();
        } else {
            ASSERT_TRUE(screens.playFromMap()) << screens.failure();
        }
        if (screens.hud() == nullptr) {
            ASSERT_TRUE(screens.shopAndContinue()) << screens.failure();
        }
        ASSERT_NE(screens.level(), nullptr);
        EXPECT_EQ(screens.level()->getLevelConfig()->LevelIndex, n);
        ASSERT_TRUE(screens.playLevel(40000)) << screens.failure();
        if (screens.result().success) return;
        ASSERT_LT(attempt, kAttempts) << "lost with money " << screens.result().money;
        ASSERT_TRUE(screens.nextToMap()) << screens.failure();
        afterLoss();
    }
}

// Whether a texture of that file is made and held now.
bool holdsTextureOf(test::GameHarness& game, const char* tail) {
    const array<LiveTexture> live = listLiveTextures(game.app()->getContentManager());
    for (uint32_t i = 0; i < live.size(); ++i) {
        const std::string file = toUtf8(live[i].fileName).c_str();
        if (file.size() >= std::strlen(tail) &&
            file.compare(file.size() - std::strlen(tail), std::string::npos, tail) == 0)
            return true;
    }
    return false;
}

// The pages only the levels draw are let go on the map (the people's page is made again by each
// level; the places' pictures only while a place shows one).
void expectNoLevelPagesHeld(test::GameHarness& game) {
    for (const char* page : {"atlases/Characters.png", "atlases/Locations.png"})
        EXPECT_FALSE(holdsTextureOf(game, page)) << page;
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
    // A new player follows the tutorials' hints; one who has come this far has seen the
    // introductions of the club's places and turned the tutorials off.
    CProfile* player = game.startWithPlayer(chapter.first == 1);
    ASSERT_NE(player, nullptr);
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
        winLevel(screens, n, n == 1, [&] {
            EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), n - 1);
            expectMapShows(screens, 1, n - 1, n - 1, n - 1);
        });
        if (HasFatalFailure()) return;
        // Its people drawn under the completed screen.
        EXPECT_TRUE(holdsTextureOf(game, "atlases/Characters.png"));
        EXPECT_EQ(player->getInt("LastCompletedLevelIndex"), n);
        EXPECT_EQ(levelStatsMoney(player->getString(statsKey(n))),
                  static_cast<int32_t>(screens.result().money));

        ASSERT_TRUE(screens.nextToMap()) << screens.failure();
        if (n < kLevelsShownPerAct) {
            EXPECT_EQ(game.currentScene(), screens.map());
            game.update(30, 2);
            expectNoLevelPagesHeld(game);
            EXPECT_TRUE(holdsTextureOf(game, "atlases/Map.png"));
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

// How many of the ending comic's pictures, which the final credits show, are held as textures.
int32_t endingPicturesHeld(test::GameHarness& game) {
    const array<LiveTexture> live = listLiveTextures(game.app()->getContentManager());
    int32_t held = 0;
    for (uint32_t i = 0; i < live.size(); ++i) {
        const std::string file = toUtf8(live[i].fileName).c_str();
        for (const char* picture : {"Comic5_stage.png", "Comic5_trophy.png", "Comic5_party.png"})
            held +=
                file.size() >= std::strlen(picture) &&
                file.compare(file.size() - std::strlen(picture), std::string::npos, picture) == 0;
    }
    return held;
}

// The last level, played from a profile that has won every level before it: its first win
// ends the story, so Next rolls the final credits (the ending comic's pictures and words, then
// the credits) over the main menu until a click on them; the flag that asked for them is gone,
// so they are told once. Their pictures are held only while they roll.
TEST(GameFlowEnding, TheFirstWinOfTheLastLevelRollsTheFinalCredits) {
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(false);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(game.waitForScene(kNodeTypeIdMainMenuScene, 2000), nullptr);
    game.update(30, 20);
    EXPECT_EQ(endingPicturesHeld(game), 0) << "the menu holds the hidden credits' pictures";
    wonUpTo(game.app(), player, kLastLevelIndex - 1);
    if (HasFatalFailure()) return;
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.openMapFromMenu()) << screens.failure();
    expectMapShows(screens, 4, 9, 9, 9);
    winLevel(screens, kLastLevelIndex, false, [&] {
        EXPECT_FALSE(player->getBool("ShowFinalCredits")) << "a lost level ends no story";
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(player->getInt("LastCompletedLevelIndex"), kLastLevelIndex);
    EXPECT_TRUE(player->getBool("ShowFinalCredits"));
    // The story's end is an award of its own, won honestly here: its pop-up comes over the HUD
    // before the result screen.
    const std::vector<std::string>& awards = screens.awardsSeen();
    std::string seen;
    for (const std::string& award : awards)
        seen += " " + award;
    EXPECT_NE(std::find(awards.begin(), awards.end(), "%AwardAfter_1%"), awards.end())
        << "the last level's award shown in no pop-up; shown:" << seen;

    ASSERT_TRUE(screens.nextToMenu()) << screens.failure();
    SceneNode* menu = game.currentScene();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getTypeId(), kNodeTypeIdMainMenuScene);
    game.update(30, 40);
    BaseNode* credits = test::GameHarness::findNode(menu, "ClipNode");
    BaseNode* panel = test::GameHarness::findNode(menu, "Menu");
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->isVisible()) << "no final credits";
    EXPECT_FALSE(panel->isVisible()) << "the menu stands over the credits";
    for (const char* part : {"Stage", "Trophy", "Party", "TheEnd", "FinalCredits"})
        EXPECT_NE(test::GameHarness::findNode(credits, part), nullptr) << part;
    for (const char* picture : {"Stage", "Trophy", "Party"}) {
        auto* sprite = kindCast<SpriteNode>(test::GameHarness::findNode(credits, picture));
        ASSERT_NE(sprite, nullptr) << picture;
        EXPECT_NE(sprite->getImage(), nullptr) << picture << " rolls without its picture";
    }
    EXPECT_EQ(endingPicturesHeld(game), 3);
    EXPECT_FALSE(player->getBool("ShowFinalCredits")) << "the credits would roll again";
    // A click on them brings the menu back, and their pictures go.
    ASSERT_TRUE(game.clickNode(credits));
    game.update(30, 20);
    EXPECT_FALSE(credits->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(endingPicturesHeld(game), 0);
}

}  // namespace
}  // namespace velmora
