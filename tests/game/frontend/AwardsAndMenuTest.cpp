// The awards screen reached through the main menu's button, the in-game menu over a stack of
// scenes standing for the city map, the level loading scene and the gameplay scene, and the
// help's pages: clicked, pointed at and keyed as a player does in the running game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/TabSceneNode.h"
#include "game/frontend/AchievementsTracker.h"
#include "game/frontend/AwardsScene.h"
#include "game/overlays/InGameMenuScene.h"
#include "tests/game/screens/PopupTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using test::stateName;
using test::text;

class FrontEndPopups : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start());
        tracker = game.game.app()->getAchievements();
        ASSERT_NE(tracker, nullptr);
    }

    GAwardsScene* openAwardsFromTheMenu() {
        game.click(game.menu->findChild(NameId("AwardsButton"), -1));
        SceneNode* scene = game.current();
        return scene != nullptr && scene->getTypeId() == kNodeTypeIdAwardsScene
                   ? static_cast<GAwardsScene*>(scene)
                   : nullptr;
    }

    BaseNode* award(GAwardsScene* awards, int32_t n) {
        string name("Achievement_");
        name.appendInt(n);
        return awards->getAchievementsNode()->findChild(NameId(name), 1);
    }

    std::filesystem::path profileFile() const {
        return game.game.home().path() / "data" / "Korvath" / "Velmora" / "profile.dat";
    }

    test::PopupGame game;
    AchievementsTracker* tracker = nullptr;
};

// ---- awards ----------------------------------------------------------------------------------

// An award unlocked in play flashes on the next visit only; the first visit saves the player.
TEST_F(FrontEndPopups, ANewAwardPlaysFirstOnOnceThenOn) {
    ASSERT_TRUE(tracker->report(0, 1));
    ASSERT_EQ(tracker->getViewState(0), 1);
    std::filesystem::remove(profileFile());
    GAwardsScene* awards = openAwardsFromTheMenu();
    ASSERT_NE(awards, nullptr);
    EXPECT_EQ(stateName(award(awards, 1)), "FirstOn");
    EXPECT_EQ(stateName(award(awards, 2)), "Off");
    EXPECT_EQ(tracker->getViewState(0), 2);
    EXPECT_TRUE(std::filesystem::exists(profileFile()));
    EXPECT_EQ(std::string(game.player->getString(AchievementsTracker::kViewStateKey).c_str()),
              "2;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0");

    game.key(kVkEscape);
    EXPECT_EQ(game.current(), game.menu);
    std::filesystem::remove(profileFile());
    awards = openAwardsFromTheMenu();
    ASSERT_NE(awards, nullptr);
    EXPECT_EQ(stateName(award(awards, 1)), "On");
    EXPECT_EQ(stateName(award(awards, 1)->findChild(NameId("Badge"), 1)), "On");
    // Nothing new seen: nothing saved.
    EXPECT_FALSE(std::filesystem::exists(profileFile()));
}

TEST_F(FrontEndPopups, AMissingAwardNodeIsSkipped) {
    tracker->setViewState(2, 2);
    tracker->setViewState(4, 1);
    GAwardsScene* awards = openAwardsFromTheMenu();
    ASSERT_NE(awards, nullptr);
    awards->getAchievementsNode()->removeChild(award(awards, 4));
    tracker->setViewState(4, 1);
    awards->fillAwards();
    EXPECT_EQ(stateName(award(awards, 3)), "On");
    EXPECT_EQ(stateName(award(awards, 5)), "FirstOn");
    EXPECT_EQ(stateName(award(awards, 6)), "Off");
}

// Pointing at a locked award tells how to win it, at a won one what it was for.
TEST_F(FrontEndPopups, TheHintDescribesTheAwardPointedAt) {
    tracker->setViewState(6, 2);
    GAwardsScene* awards = openAwardsFromTheMenu();
    ASSERT_NE(awards, nullptr);
    BaseNode* hint = awards->getHintNode();
    ASSERT_NE(hint, nullptr);
    struct Row {
        int32_t n;
        const char* key;
    };
    for (const Row& row :
         {Row{7, "%AwardAfter_7%"}, Row{8, "%AwardBefore_8%"}, Row{17, "%AwardBefore_17%"}}) {
        SCOPED_TRACE(row.n);
        game.pointAt(award(awards, row.n));
        EXPECT_EQ(text(awards->getHintText()), row.key);
        EXPECT_EQ(stateName(hint), "OnAppear");
        EXPECT_TRUE(hint->isVisible());
    }
    // The back button is no award: the hint keeps its text and goes.
    game.pointAt(awards->findChild(NameId("BackButton"), -1));
    EXPECT_EQ(text(awards->getHintText()), "%AwardBefore_17%");
    EXPECT_EQ(stateName(hint), "OnDisappear");
}

TEST_F(FrontEndPopups, EscapeEnterAndBackLeaveTheAwards) {
    for (int32_t way : {kVkEscape, kVkReturn, 0}) {
        SCOPED_TRACE(way);
        GAwardsScene* awards = openAwardsFromTheMenu();
        ASSERT_NE(awards, nullptr);
        if (way != 0)
            game.key(way);
        else
            game.click(awards->findChild(NameId("BackButton"), -1));
        EXPECT_EQ(game.current(), game.menu);
    }
}

// ---- in-game menu ----------------------------------------------------------------------------

class InGameMenu : public FrontEndPopups {
protected:
    GInGameMenuScene* openMenu(bool withMap = true) {
        map = withMap ? game.push(kNodeTypeIdMapScene) : nullptr;
        loading = game.push(kNodeTypeIdLoadingLevelScene);
        gameplay = game.push(kNodeTypeIdGamePlayScene);
        SceneNode* scene = game.open(GInGameMenuScene::kSceneFile);
        return scene != nullptr && scene->getTypeId() == kNodeTypeIdInGameMenuScene
                   ? static_cast<GInGameMenuScene*>(scene)
                   : nullptr;
    }

    SceneNode* map = nullptr;
    SceneNode* loading = nullptr;
    SceneNode* gameplay = nullptr;
};

// Each button leads where it says; the leaving ones close the gameplay scene with the menu.
TEST_F(InGameMenu, EachButtonLeadsToItsScene) {
    struct Row {
        const char* button;
        int32_t reached;  // type id of the scene reached
        bool menuStays;
    };
    for (const Row& row : {Row{"ResumeButton", kNodeTypeIdGamePlayScene, false},
                           Row{"RestartButton", kNodeTypeIdLoadingLevelScene, false},
                           Row{"MapButton", kNodeTypeIdMapScene, false},
                           Row{"ExitGameButton", kNodeTypeIdMainMenuScene, false},
                           Row{"OptionsButton", kNodeTypeIdOptionsScene, true},
                           Row{"HelpButton", kNodeTypeIdHelpScene, true}}) {
        SCOPED_TRACE(row.button);
        GInGameMenuScene* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        const auto held = RefPtr<SceneNode>::share(gameplay);
        game.click(menu->findChild(NameId(row.button), -1));
        ASSERT_NE(game.current(), nullptr);
        EXPECT_EQ(game.current()->getTypeId(), row.reached);
        if (row.menuStays) {
            EXPECT_EQ(game.current()->getPreviousScene(), menu);
            EXPECT_TRUE(menu->isVisible());
        } else if (row.reached != kNodeTypeIdGamePlayScene) {
            EXPECT_EQ(held->getParent(), nullptr);
        }
        // Back to the main menu for the next row.
        if (game.current() != game.menu)
            game.current()->closeToSceneOfType(kNodeTypeIdMainMenuScene);
        game.settle();
        ASSERT_EQ(game.current(), game.menu);
    }
}

TEST_F(InGameMenu, EscapeResumesAndOtherKeysDoNothing) {
    GInGameMenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    game.key(kVkReturn);
    EXPECT_EQ(game.current(), menu);
    game.key(kVkEscape);
    EXPECT_EQ(game.current(), gameplay);
}

// Until the game has a city map, leaving for it ends on the main menu.
TEST_F(InGameMenu, WithoutAMapTheMapButtonReturnsToTheMainMenu) {
    GInGameMenuScene* menu = openMenu(false);
    ASSERT_NE(menu, nullptr);
    game.click(menu->findChild(NameId("MapButton"), -1));
    EXPECT_EQ(game.current(), game.menu);
}

// ---- help ------------------------------------------------------------------------------------

class Help : public FrontEndPopups {
protected:
    GHelpScene* openHelp() {
        SceneNode* scene = game.open(u"scenes/HelpScene.vscn");
        return scene != nullptr && scene->getTypeId() == kNodeTypeIdHelpScene
                   ? static_cast<GHelpScene*>(scene)
                   : nullptr;
    }
};

TEST_F(Help, ThePagesAreTurnedWithPreviousAndNext) {
    GHelpScene* help = openHelp();
    ASSERT_NE(help, nullptr);
    TabSceneNode* tabs = help->getTabScene();
    ASSERT_NE(tabs, nullptr);
    const int32_t pages = tabs->getTabsCount();
    ASSERT_GE(pages, 3);
    EXPECT_FALSE(help->getButtonPrev()->isVisible());
    EXPECT_FALSE(help->getButtonPrev()->isEnabled());
    EXPECT_TRUE(help->getButtonNext()->isVisible());
    for (int32_t page = 1; page < pages; ++page) {
        game.click(help->getButtonNext());
        EXPECT_EQ(tabs->getActiveTabIndex(), page);
        EXPECT_TRUE(help->getButtonPrev()->isVisible());
    }
    EXPECT_FALSE(help->getButtonNext()->isVisible());
    game.click(help->getButtonPrev());
    EXPECT_EQ(tabs->getActiveTabIndex(), pages - 2);
    EXPECT_TRUE(help->getButtonNext()->isVisible());
    game.key(kVkReturn);
    EXPECT_EQ(game.current(), game.menu);
}

// One page: the first press of a page button hides Next; Previous was hidden from the start.
TEST_F(Help, WithOnePageBothPageButtonsGoAtTheFirstPress) {
    GHelpScene* help = openHelp();
    ASSERT_NE(help, nullptr);
    TabSceneNode* tabs = help->getTabScene();
    tabs->setTabsCount(1);
    tabs->rebuildTabs();
    EXPECT_TRUE(help->getButtonNext()->isVisible());
    game.click(help->getButtonNext());
    EXPECT_EQ(tabs->getActiveTabIndex(), 0);
    EXPECT_FALSE(help->getButtonNext()->isVisible());
    EXPECT_FALSE(help->getButtonPrev()->isVisible());
    game.key(kVkEscape);
    EXPECT_EQ(game.current(), game.menu);
}

// Previous on the first page only sets the buttons (shown by pressing it from code: a hidden
// button cannot be clicked).
TEST_F(Help, PreviousOnTheFirstPageChangesNoPage) {
    GHelpScene* help = openHelp();
    ASSERT_NE(help, nullptr);
    auto press =
        RefPtr<CEventNodeControlSignal>::adopt(new CEventNodeControlSignal(help->getButtonPrev()));
    EXPECT_FALSE(help->OnButtonPressed(press.get()));
    EXPECT_EQ(help->getTabScene()->getActiveTabIndex(), 0);
    EXPECT_FALSE(help->getButtonPrev()->isVisible());
    EXPECT_TRUE(help->getButtonNext()->isVisible());
}

}  // namespace
}  // namespace velmora
