// The first visit to the shop (before level 3) as a new player meets it on the fake window
// system: the hint about the cards follows a card bought, and Play under the last hint starts
// the level with one press.
#include <gtest/gtest.h>

#include "engine/content/Profile.h"
#include "engine/core/Utf.h"
#include "engine/scene/TextNode.h"
#include "game/screens/ShopScene.h"
#include "game/screens/Tutorial.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/application/ScreensPlayer.h"

namespace velmora {
namespace {

using namespace vyk;

// The text of the shown window of the shop's tutorial (its dictionary key), empty when none is
// shown.
std::string shownHintText(GGameShopScene* shop) {
    GTutorial* tutorial = shop != nullptr ? shop->getTutorial() : nullptr;
    if (tutorial == nullptr || tutorial->getWindow() == nullptr ||
        !tutorial->getWindow()->isVisible())
        return std::string();
    auto* text = kindCast<TextNode>(test::GameHarness::findNode(tutorial->getWindow(), "Text"));
    return text != nullptr ? std::string(toUtf8(text->getText()).c_str()) : std::string();
}

struct CardsHintPassed {
    const char* name;
    // The plants bought on their card; otherwise the hint's window is clicked.
    bool buy;
};

class ShopFirstVisitTest : public testing::TestWithParam<CardsHintPassed> {};

TEST_P(ShopFirstVisitTest, TheHintsFollowThePlayerAndOnePressOfPlayStartsTheLevel) {
    test::GameHarness game;
    CProfile* player = game.startWithPlayer(true);
    ASSERT_NE(player, nullptr);
    test::setWonFirstTwoLevels(player);
    test::ScreensPlayer screens(game);

    ASSERT_TRUE(screens.playFromMenu()) << screens.failure();
    GGameShopScene* shop = screens.shop();
    ASSERT_NE(shop, nullptr) << "level 3 opens the shop first";
    ASSERT_TRUE(screens.waitForShopHint(400)) << screens.failure();
    ASSERT_NE(shop->getTutorial(), nullptr);
    EXPECT_EQ(shownHintText(shop), "%Tutorial_Shop_Welcome%");
    ASSERT_TRUE(screens.followShopHint()) << screens.failure();
    game.update(30, 10);
    ASSERT_NE(shop->getTutorial(), nullptr);
    ASSERT_EQ(shop->getTutorial()->getHintIndex(), 1u);
    EXPECT_EQ(shownHintText(shop), "%Tutorial_Shop_Cards%");

    if (GetParam().buy) {
        ASSERT_TRUE(screens.buyOffer(NameId("Plants"))) << screens.failure();
    } else {
        ASSERT_TRUE(screens.followShopHint()) << screens.failure();
    }
    game.update(30, 10);
    ASSERT_NE(shop->getTutorial(), nullptr);
    EXPECT_EQ(shop->getTutorial()->getHintIndex(), 2u) << "the hint about the cards stayed";
    EXPECT_EQ(shownHintText(shop), "%Tutorial_Shop_Play%");
    EXPECT_EQ(game.currentScene(), shop);

    // The last hint points at Play: the press leaves the shop at once.
    ASSERT_TRUE(game.clickNode(shop->getContinueButton()));
    for (int i = 0; i < 300 && screens.hud() == nullptr; ++i)
        game.update(30);
    EXPECT_NE(screens.hud(), nullptr) << "the first press of Play did not start the level";
}

INSTANTIATE_TEST_SUITE_P(CardsHint, ShopFirstVisitTest,
                         testing::Values(CardsHintPassed{"PlantsBought", true},
                                         CardsHintPassed{"HintClicked", false}),
                         [](const testing::TestParamInfo<CardsHintPassed>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace velmora
