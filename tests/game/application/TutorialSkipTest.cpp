// A player who gives up a tutorial with its Skip tutorial button, pressed by a click where the
// button is drawn (window messages on the fake window system), still gets a playable level:
// clients come in after the skip and are served. Every level that runs a tutorial is tried:
// the first level's own, the later levels' own, and the introductions of new objects in the
// first act, each skipped at its first hint and, where it has more, at one further on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/content/Profile.h"
#include "game/level/ClientQueue.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelProgression.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/Tutorial.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"

namespace velmora {
namespace {

using namespace vyk;

struct SkipRow {
    int32_t level;
    // Each tutorial that runs is skipped once it shows this hint (its last one when it has
    // fewer); the hints before it are followed.
    uint32_t atHint;
    // The tutorials the level runs, each skipped.
    int32_t tutorials;
    const char* name;
};

std::string rowName(const testing::TestParamInfo<SkipRow>& info) {
    return info.param.name;
}

void PrintTo(const SkipRow& row, std::ostream* out) {
    *out << row.name;
}

// The player's place at the level, the levels before it won, the tutorials on.
void placePlayerAt(CProfile* player, int32_t level) {
    if (level == 1) return;
    player->setInt("LevelIndex", level);
    player->setInt("MaxUnlockedLevelIndex", level - 1);
    player->setInt("LastCompletedLevelIndex", level - 1);
    string slot("S");
    slot.appendInt((level - 1) / kLevelsPerAct + 1);
    slot.appendChars("_LevelIndex");
    player->setInt(slot, (level - 1) % kLevelsPerAct);
}

// Groups of the queue that have come in.
int32_t groupsIn(const GGameLevelScene* level) {
    int32_t in = 0;
    for (const TrackedClient& record : level->getTrackedClients()) {
        if (record.WasInGame) ++in;
    }
    return in;
}

class TutorialSkip : public testing::TestWithParam<SkipRow> {};

TEST_P(TutorialSkip, ClientsComeAndAreServedAfterTheSkip) {
    const SkipRow& row = GetParam();
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
    placePlayerAt(player, row.level);
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    if (screens.hud() == nullptr) {
        ASSERT_TRUE(screens.shopAndContinue()) << screens.failure();
    }
    GGamePlayScene* hud = screens.hud();
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(screens.level()->getLevelConfig()->LevelIndex, row.level);

    // The pop-ups closed, each hint before the one to skip at followed, then the skip.
    int32_t skipped = 0;
    int32_t groupsAtLastSkip = 0;
    for (int32_t frame = 0; frame < 4000 && skipped < row.tutorials; ++frame) {
        if (!screens.waitForHint(1)) continue;
        const GTutorial* tutorial = hud->getCurrentTutorial();
        ASSERT_NE(tutorial, nullptr) << "a hint shown with no tutorial listed";
        const uint32_t hints = tutorial->getScript()->getHintCount();
        const uint32_t at = row.atHint < hints ? row.atHint : hints - 1;
        if (tutorial->getHintIndex() < at) {
            screens.followHint();
            game.update(20, 10);
            continue;
        }
        // As soon as the button shows, a click on it presses it.
        ASSERT_TRUE(screens.clickSkipTutorial()) << "no Skip tutorial button shown";
        ++skipped;
        // The click goes to the button, not to the hint (which a click anywhere moves on).
        const uint32_t hint = tutorial->getHintIndex();
        for (int32_t i = 0; i < 20 && hud->getCurrentTutorial() == tutorial; ++i) {
            game.update(20);
            if (hud->getCurrentTutorial() == tutorial) {
                ASSERT_EQ(tutorial->getHintIndex(), hint) << "the click went to the hint";
            }
        }
        ASSERT_NE(hud->getCurrentTutorial(), tutorial)
            << "the Skip tutorial button did not end tutorial " << skipped;
        groupsAtLastSkip = groupsIn(screens.level());
    }
    ASSERT_EQ(skipped, row.tutorials);
    EXPECT_FALSE(player->getBool("ShowTutorialOn"));

    // The restarts after introductions and the pop-ups that follow them pass.
    for (int32_t i = 0; i < 2000 && (hud->isRestartPending() || game.currentScene() != hud ||
                                     !hud->isBriefingDone() || !hud->isNewClientDone());
         ++i)
        screens.waitForHint(1);
    ASSERT_EQ(game.currentScene(), hud);
    EXPECT_EQ(hud->getTutorialCount(), 0u);
    EXPECT_FALSE(hud->getSkipTutorialButton()->isVisible());
    GGameLevelScene* level = screens.level();
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->isTutorialMode());
    EXPECT_FALSE(level->isPaused()) << "the day holds still after the skip";

    // The day runs and its clients come in and pay.
    const int32_t before = level->getElapsedTime();
    const test::PlayResult& played = screens.playFor(3000);
    EXPECT_GT(level->getElapsedTime(), before);
    EXPECT_GT(groupsIn(level), groupsAtLastSkip) << "no client came in after the skip";
    EXPECT_GE(played.served, 1) << "no client was served after the skip";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TutorialSkip,
    testing::Values(
        // The first level's own tutorial, at its welcome and where the first client is seated.
        SkipRow{1, 0, 1, "Level1_AtTheWelcome"}, SkipRow{1, 3, 1, "Level1_AtTheSeat"},
        // Introductions of the first act's new objects.
        SkipRow{3, 0, 1, "Level3_DrinksMachine_First"},
        SkipRow{3, 1, 1, "Level3_DrinksMachine_Second"},
        SkipRow{4, 0, 2, "Level4_FitnessAndTowels"}, SkipRow{5, 0, 2, "Level5_SandwichAndBin"},
        SkipRow{6, 0, 1, "Level6_MassageTable"}, SkipRow{7, 0, 1, "Level7_EnergyDrinks"},
        SkipRow{9, 0, 1, "Level9_SuperPad"},
        // Later levels' own tutorials.
        SkipRow{25, 0, 1, "Level25"}, SkipRow{26, 0, 1, "Level26"}),
    rowName);

// The welcome of the first level waits for a click: one on its window as soon as it shows
// moves it on and lets the first client in.
TEST(TutorialFirstHint, TakesAClickOnItsWindowAsSoonAsItShows) {
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
    placePlayerAt(player, 1);
    test::ScreensPlayer screens(game);
    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    ASSERT_TRUE(screens.waitForHint(3000));
    const GTutorial* tutorial = screens.hud()->getCurrentTutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(tutorial->getHintIndex(), 0u);
    ASSERT_TRUE(screens.followHint());
    game.update(20, 10);
    EXPECT_GT(tutorial->getHintIndex(), 0u) << "the click on the welcome reached nothing";
    EXPECT_NE(screens.level()->findClientByName(NameId("1")), nullptr);
}

}  // namespace
}  // namespace velmora
