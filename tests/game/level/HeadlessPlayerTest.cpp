#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/EngineServices.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/Random.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/NodeTypes.h"
#include "tools/headless/HeadlessPlayer.h"

namespace velmora::test {
namespace {

struct PlayCase {
    int32_t level;
    int32_t seed;
};

class HeadlessPlayerTest : public testing::TestWithParam<PlayCase> {};

// Act 1: the first level and the hardest (the last), each with two seeds. The level's whole
// day is at most 300 s (15000 frames of 20 ms); after closing, the clients still inside finish
// or run out of hearts.
TEST_P(HeadlessPlayerTest, PlaysTheLevelToItsEnd) {
    const PlayCase c = GetParam();
    HeadlessPlayer player;
    ASSERT_TRUE(player.open(c.level, c.seed)) << player.failure();
    const PlayResult result = player.play(40000);
    EXPECT_TRUE(result.finished) << "frames " << result.frames;
    EXPECT_GT(result.served, 0);
    EXPECT_GT(result.drags, 0);
    EXPECT_EQ(result.money, player.level()->getMoney(6));
    EXPECT_EQ(result.rank, player.level()->moneyRank(result.money));
    EXPECT_GE(result.hearts, static_cast<float>(result.served));
    EXPECT_TRUE(result.success) << "money " << result.money;
    EXPECT_GE(result.rank, 1);
    EXPECT_EQ(result.framesWithClientsAtHiddenPlaces, 0);
    std::printf(
        "level %d seed %d: frames %d money %.0f rank %d hearts %.0f served %d lost %d "
        "drags %d clicks %d pad %d fetched %d delivered %d waiting %d\n",
        c.level, c.seed, result.frames, static_cast<double>(result.money), result.rank,
        static_cast<double>(result.hearts), result.served, result.lost, result.drags, result.clicks,
        result.superPadPresses, result.itemsFetched, result.itemsDelivered, result.waitingAtEnd);
    player.close();
}

INSTANTIATE_TEST_SUITE_P(Act1, HeadlessPlayerTest,
                         testing::Values(PlayCase{1, 7}, PlayCase{1, 2024}, PlayCase{11, 7},
                                         PlayCase{11, 2024}),
                         [](const testing::TestParamInfo<PlayCase>& caseInfo) {
                             return "Level" + std::to_string(caseInfo.param.level) + "Seed" +
                                    std::to_string(caseInfo.param.seed);
                         });

// Every other level of act 1 is won too: its money reaches the bronze goal.
class HeadlessPlayerWinTest : public testing::TestWithParam<int32_t> {};

TEST_P(HeadlessPlayerWinTest, WinsTheLevel) {
    HeadlessPlayer player;
    ASSERT_TRUE(player.open(GetParam(), 7)) << player.failure();
    const PlayResult result = player.play(40000);
    EXPECT_TRUE(result.finished) << "frames " << result.frames;
    EXPECT_TRUE(result.success) << "money " << result.money;
    // Pairs are dragged over pads that are not bought (hidden): none is offered as a target and
    // no client ever stands there.
    EXPECT_EQ(result.pairPlacements.hidden, 0);
    EXPECT_EQ(result.framesWithClientsAtHiddenPlaces, 0);
    std::printf(
        "level %d: money %.0f rank %d served %d lost %d fetched %d delivered %d pairs %d "
        "placements %d\n",
        GetParam(), static_cast<double>(result.money), result.rank, result.served, result.lost,
        result.itemsFetched, result.itemsDelivered, result.pairsSeated,
        result.pairPlacements.found);
    player.close();
}

INSTANTIATE_TEST_SUITE_P(Act1, HeadlessPlayerWinTest, testing::Range(2, 11),
                         [](const testing::TestParamInfo<int32_t>& caseInfo) {
                             return "Level" + std::to_string(caseInfo.param);
                         });

// The later acts in their own clubs: the first level of acts 2, 3 and 4 and the last level of
// the game (the long run in bench/ plays them all, on both difficulties).
INSTANTIATE_TEST_SUITE_P(LaterActs, HeadlessPlayerWinTest, testing::Values(12, 23, 34, 43),
                         [](const testing::TestParamInfo<int32_t>& caseInfo) {
                             return "Level" + std::to_string(caseInfo.param);
                         });

// A seed plays the same game whatever the process did before: other code drew from the shared
// generator and interned names of its own.
TEST(HeadlessPlayerRepeat, ASeedPlaysTheSameGameWhateverRanBefore) {
    const auto playLevel3 = [] {
        HeadlessPlayer player;
        EXPECT_TRUE(player.open(3, 7)) << player.failure();
        const PlayResult result = player.play(40000);
        player.close();
        return result;
    };
    const PlayResult first = playLevel3();
    vyk::CRandom* random = vyk::getEngineServices()->getRandom();
    for (int32_t i = 0; i < 1000; ++i)
        random->randMwc();
    for (int32_t i = 300; i-- > 0;)
        vyk::NameId(("Unrelated" + std::to_string(i)).c_str());
    const PlayResult again = playLevel3();
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(again.frames, first.frames);
    EXPECT_EQ(again.money, first.money);
    EXPECT_EQ(again.served, first.served);
    EXPECT_EQ(again.lost, first.lost);
    EXPECT_EQ(again.drags, first.drags);
    EXPECT_EQ(again.clicks, first.clicks);
    EXPECT_EQ(again.itemsDelivered, first.itemsDelivered);
}

// Level 9 has the super pad: its hip-hop dancers are dragged onto it and the player clicks the
// lit buttons of their dances.
TEST(HeadlessPlayerSuperPad, DancesOnTheSuperPadOfLevel9) {
    HeadlessPlayer player;
    ASSERT_TRUE(player.open(9, 7)) << player.failure();
    const PlayResult result = player.play(40000);
    EXPECT_TRUE(result.finished) << "frames " << result.frames;
    EXPECT_GT(result.superPadPresses, 0);
    EXPECT_GT(result.superDances, 0);
    EXPECT_GT(result.served, 0);
    std::printf("level 9: frames %d money %.0f served %d lost %d super-pad presses %d dances %d\n",
                result.frames, static_cast<double>(result.money), result.served, result.lost,
                result.superPadPresses, result.superDances);
    player.close();
}

// Level 3 brings the drinks machine: dancers ask for a drink during their dance (one at once, as
// the dance starts). The player fetches the flavour asked for with the machine's button and
// brings it; the dance goes on and the drink is paid at once.
TEST(HeadlessPlayerItems, ServesTheDrinkWishesOfLevel3) {
    for (const int32_t seed : {7, 2024}) {
        HeadlessPlayer player;
        ASSERT_TRUE(player.open(3, seed)) << player.failure();
        const PlayResult result = player.play(40000);
        EXPECT_TRUE(result.finished) << "seed " << seed << " frames " << result.frames;
        EXPECT_GT(result.itemsFetched, 0) << "seed " << seed;
        EXPECT_GT(result.itemsDelivered, 0) << "seed " << seed;
        EXPECT_EQ(result.waitingAtEnd, 0) << "seed " << seed;
        EXPECT_EQ(result.lost, 0) << "seed " << seed;
        EXPECT_EQ(result.money, player.level()->getMoney(6)) << "seed " << seed;
        std::printf(
            "level 3 seed %d: frames %d money %.0f served %d lost %d fetched %d drinks %d\n", seed,
            result.frames, static_cast<double>(result.money), result.served, result.lost,
            result.itemsFetched, result.itemsDelivered);
        player.close();
    }
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// The HUD's money effects are level templates whose Holder carries the icon, the label and the
// amount; the effect fades away in its "SelfDestruct" tree state (the Holder's state), in which the
// Holder can slide "Left" or "Right". The flying heart keeps its icon, text and "Fly" state.
TEST(LevelEffects, TheMoneyAndHeartEffectsAreLevelTemplates) {
    LevelOpener setup;
    ASSERT_TRUE(setup.open()) << setup.failure;
    for (const char* name : {"MoneyEffect", "CMEffect", "ChainEffect", "SwapText"}) {
        vyk::BaseNode* effect = setup.templates->findTemplate(vyk::NameId(name));
        ASSERT_NE(effect, nullptr) << name;
        vyk::BaseNode* holder = effect->findChild(vyk::NameId("Holder"), 1);
        ASSERT_NE(holder, nullptr) << name;
        for (const char* part : {"Icon", "Text", "Money"})
            EXPECT_NE(holder->findChild(vyk::NameId(part), 1), nullptr) << name << " " << part;
        for (const char* part : {"Text", "Money"})
            EXPECT_TRUE(holder->findChild(vyk::NameId(part), 1)->isKindOf(vyk::kNodeTypeIdTextNode))
                << name << " " << part;
        vyk::NodeState* slide = holder->findState(vyk::NameId("SelfDestruct"));
        ASSERT_NE(slide, nullptr) << name;
        EXPECT_NE(slide->findAnimator(vyk::NameId("Left")), nullptr) << name;
        EXPECT_NE(slide->findAnimator(vyk::NameId("Right")), nullptr) << name;
    }
    vyk::BaseNode* heart = setup.templates->findTemplate(vyk::NameId("HeartEffect"));
    ASSERT_NE(heart, nullptr);
    EXPECT_NE(heart->findChild(vyk::NameId("Icon"), 1), nullptr);
    EXPECT_NE(heart->findChild(vyk::NameId("Text"), 1), nullptr);
    EXPECT_NE(heart->findState(vyk::NameId("Fly")), nullptr);
    setup.close();
}

}  // namespace
}  // namespace velmora::test
