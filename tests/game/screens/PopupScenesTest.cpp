// The level-start pop-ups (briefing, new client) and the award pop-up, opened from the built
// scene files in the running game and closed by clicking their buttons.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Dictionary.h"
#include "engine/core/Utf.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/AtlasTexture.h"
#include "game/level/ClientNode.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/ObjectConfigs.h"
#include "game/screens/AwardUnlockedScene.h"
#include "game/screens/BriefingScene.h"
#include "game/screens/NewClientScene.h"
#include "tests/game/screens/PopupTestSupport.h"

namespace velmora {
namespace {

using namespace vyk;
using test::stateName;
using test::text;

class PopupScenes : public testing::Test {
protected:
    // Every test starts from a game run to its main menu with a current player; `game.menu` and
    // `game.player`, used below, are only set once this passes.
    void SetUp() override { ASSERT_TRUE(game.start()); }

    template <class Scene>
    Scene* openPopup(const char16_t* file) {
        SceneNode* scene = game.open(file);
        // A missing file or a scene of another type gives null, so the tests fail on
        // `ASSERT_NE(..., nullptr)` and the `static_cast` below never runs on the wrong type.
        if (scene == nullptr || scene->getTypeId() != Scene::kTypeId) return nullptr;
        return static_cast<Scene*>(scene);
    }

    test::PopupGame game;
};

// ---- briefing --------------------------------------------------------------------------------

// LevelIndex 12 is the first level of act 2: its number, text and goals. A level past the last
// (44) has no configuration, so its goals keep what the scene file shows.
TEST_F(PopupScenes, BriefingNamesTheActAndLevelOfTheLevelIndex) {
    // The goal as the scene file writes it.
    ContentObject* loaded = game.game.app()->getContentManager()->load(
        kContentTypeSceneNode, stringw(GGameBriefingScene::kSceneFile), false);
    // `adopt` takes over the reference `load` returned. A loaded object that isn't a `BaseNode`
    // becomes an empty pointer, which the next assertion catches.
    const auto file = RefPtr<BaseNode>::adopt(dynamic_cast<BaseNode*>(loaded));
    ASSERT_TRUE(file && file->getTypeId() == GGameBriefingScene::kTypeId);
    // The unfilled file's goal text serves as the baseline: the past-the-end level must keep it,
    // and level 2.1 must replace it.
    const std::string shownGoal =
        text(static_cast<GGameBriefingScene*>(file.get())->getGoalText(3));

    game.player->setInt("LevelIndex", 44);
    auto* past = openPopup<GGameBriefingScene>(GGameBriefingScene::kSceneFile);
    ASSERT_NE(past, nullptr);
    // The title still comes from the index even without a configuration: 43 reads "4.10", so 44
    // reads "4.11".
    EXPECT_EQ(text(past->getTitleText()), "Level 4.11");
    EXPECT_EQ(text(past->getGoalText(3)), shownGoal);
    BaseNode* back = past->findChild(NameId("BackButton"), -1);
    ASSERT_NE(back, nullptr);
    // The briefing is closed first, so the second one opens over the menu and not over this one.
    game.click(back);

    game.player->setInt("LevelIndex", 12);
    auto* briefing = openPopup<GGameBriefingScene>(GGameBriefingScene::kSceneFile);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(text(briefing->getTitleText()), "Level 2.1");
    EXPECT_EQ(text(briefing->getDescText()), "%Briefing2.1%");
    // `LevelIndex` 12 reads configuration 11, so the index counts from one and the configuration
    // from zero (1 reads `getLevel(0)` in the next test).
    const LevelConfig* level = game.game.app()->getLevelsConfiguration()->getLevel(11);
    ASSERT_NE(level, nullptr);
    // Whole dollars grouped by thousands, as the HUD's money.
    std::string digits = std::to_string(static_cast<int32_t>(level->TargetMasterMoney));
    // Commas go in from the right so that earlier positions stay valid. With 1234567 the size is
    // 7: a comma at 4 gives "1234,567", then one at 1 gives "1,234,567", and -2 ends the loop.
    for (int32_t at = static_cast<int32_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    EXPECT_EQ(text(briefing->getGoalText(3)), "$" + digits);
    // This rules out the file's own text happening to equal the expected amount.
    EXPECT_NE(text(briefing->getGoalText(3)), shownGoal);

    struct Row {
        int32_t levelIndex;
        const char16_t* number;
    };
    // Acts hold eleven levels each: 11 is still "1.11", 22 is "2.11" and 23 starts act 3.
    for (const Row& row : {Row{1, u"1.1"}, Row{10, u"1.10"}, Row{11, u"1.11"}, Row{22, u"2.11"},
                           Row{23, u"3.1"}, Row{43, u"4.10"}}) {
        EXPECT_TRUE(GGameBriefingScene::levelNumberText(row.levelIndex).equalsChars(row.number))
            << row.levelIndex;
    }
}

TEST_F(PopupScenes, BriefingGoalsAreCutToWholeDollarsAndGrouped) {
    LevelConfig* level = game.game.app()->getLevelsConfiguration()->getLevel(0);
    ASSERT_NE(level, nullptr);
    // Fractions are cut, not rounded: 1499.7 shows as "$1,499". Only this test's own game sees the
    // change.
    level->TargetMoney = 1499.7f;
    level->TargetExpertMoney = 12345.9f;
    level->TargetMasterMoney = 1234567.0f;
    game.player->setInt("LevelIndex", 1);
    auto* briefing = openPopup<GGameBriefingScene>(GGameBriefingScene::kSceneFile);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(text(briefing->getGoalText(1)), "$1,499");
    EXPECT_EQ(text(briefing->getGoalText(2)), "$12,345");
    EXPECT_EQ(text(briefing->getGoalText(3)), "$1,234,567");
    EXPECT_EQ(text(briefing->getDescText()), "%Briefing1.1%");
}

// Filled when opened, not again when a scene over it closes; its button closes it.
TEST_F(PopupScenes, BriefingIsFilledOnceAndClosedByItsButton) {
    game.player->setInt("LevelIndex", 3);
    auto* briefing = openPopup<GGameBriefingScene>(GGameBriefingScene::kSceneFile);
    ASSERT_NE(briefing, nullptr);
    // The index changes only after the briefing has opened, so a refill would show "Level 1.4"
    // when the options close.
    game.player->setInt("LevelIndex", 4);
    ASSERT_NE(game.open(u"scenes/OptionsScene.vscn"), nullptr);
    // Escape closes the options scene and uncovers the briefing, whose title must still read 1.3.
    game.key(27);
    ASSERT_EQ(game.current(), briefing);
    EXPECT_EQ(text(briefing->getTitleText()), "Level 1.3");

    BaseNode* back = briefing->findChild(NameId("BackButton"), -1);
    ASSERT_NE(back, nullptr);
    game.click(back);
    // Closing the briefing leaves the menu it was opened over.
    EXPECT_EQ(game.current(), game.menu);
}

// ---- new client ------------------------------------------------------------------------------

class NewClientPopup : public PopupScenes {
protected:
    void SetUp() override {
        PopupScenes::SetUp();
        // The level's client templates, where the figure comes from.
        opening =
            std::make_unique<LevelOpening>(game.game.device(), game.game.app()->getContentManager(),
                                           game.game.app()->getLevelSceneManager());
        // The level is opened before the popup because `setClient` builds its figure from the
        // templates this brings in.
        ASSERT_TRUE(opening->runAll()) << opening->getError().c_str();
        popup = openPopup<GGameNewClientScene>(GGameNewClientScene::kSceneFile);
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override {
        // The level layer shows nothing and runs one zero-time update, so the level opened in
        // `SetUp` no longer stands there when the test ends.
        if (SceneManager* level = game.game.app()->getLevelSceneManager()) {
            level->showScene(nullptr);
            level->OnUpdate(0);
        }
    }

    // This builds a bare client config. Callers pass `.get()` of the returned temporary, which
    // lives until the end of that call's full expression.
    static RefPtr<ClientConfig> client(const char* name, const char* templateName,
                                       int32_t patience) {
        auto config = RefPtr<ClientConfig>::adopt(new ClientConfig());
        config->Name = NameId(name);
        config->TemplateName = NameId(templateName);
        config->PatienceLevel = patience;
        return config;
    }

    std::unique_ptr<LevelOpening> opening;
    GGameNewClientScene* popup = nullptr;
};

TEST_F(NewClientPopup, PatienceShowsAsImpatientModerateOrPatient) {
    struct Row {
        int32_t patience;
        const char* key;
        const char* state;
    };
    // Each patience gives both a text key and a state on the same text node: -2 gives Impatient, 0
    // Moderate and 3 Patient.
    for (const Row& row :
         {Row{-2, "%NewClient_Impatient%", "Impatient"}, Row{0, "%NewClient_Moderate%", "Moderate"},
          Row{3, "%NewClient_Patient%", "Patient"}}) {
        SCOPED_TRACE(row.patience);
        popup->setClient(client("HipHop", "ClientHipHop", row.patience).get());
        EXPECT_EQ(text(popup->getPatientText()), row.key);
        EXPECT_EQ(stateName(popup->getPatientText()), row.state);
    }
    EXPECT_EQ(text(popup->getNameText()), "%HipHop%");
    EXPECT_EQ(text(popup->getDescText()), "%HipHop_D%");
    EXPECT_EQ(text(popup->getFeaturesText()), "%HipHop_F%");
    // A second client replaced the first one's figure.
    EXPECT_EQ(popup->getClientHolder()->getChildren().size(), 1u);
}

// The figure stands on the middle of the holder's bottom edge in a club colour, and moves at its
// first update and every five seconds after.
TEST_F(NewClientPopup, TheClientsFigureStandsAndMovesEveryFiveSeconds) {
    // A null client leaves no figure, and must not fail.
    popup->setClient(nullptr);
    EXPECT_EQ(popup->getClientFigure(), nullptr);
    popup->setClient(client("HipHop", "ClientHipHop", 2).get());
    GClientNode* figure = popup->getClientFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getParent(), popup->getClientHolder());
    const vector3d holder = popup->getClientHolder()->getBounds();
    // The holder's bounds are its size, so half the width and the full height put the figure on
    // the middle of the bottom edge.
    EXPECT_EQ(figure->getPosition().x, holder.x * 0.5f);
    EXPECT_EQ(figure->getPosition().y, holder.y);
    EXPECT_GE(figure->getColor(), 1);
    EXPECT_LE(figure->getColor(), 5);
    BaseNode* body = figure->findChild(NameId("Body"), 1);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(stateName(body), "Stand");
    // The timer starts at the full 5000 ms, so the first update already moves the figure.
    EXPECT_EQ(popup->getStandTimer(), 5000.0f);

    // After the move the timer restarts and counts up, so one 30 ms frame leaves it under 100.
    game.game.update(30);
    EXPECT_EQ(stateName(body), "Stand1");
    EXPECT_LT(popup->getStandTimer(), 100.0f);
    // The state is put back by hand so that the next move shows up as a change of state.
    body->setState(NameId("Stand"));
    // The timer stands at 30 + 4500 = 4530 ms, still short of 5000, so there is no move yet.
    game.game.update(30, 150);  // 4.5 s
    EXPECT_EQ(stateName(body), "Stand");
    // Twenty more frames add 600 ms, giving 5130, which passes 5000 and moves the figure again.
    game.game.update(30, 20);
    EXPECT_EQ(stateName(body), "Stand1");
}

TEST_F(NewClientPopup, AClientWithoutItsTemplateHasNoFigure) {
    popup->setClient(client("Ghost", "NoSuchTemplate", 0).get());
    EXPECT_EQ(popup->getClientFigure(), nullptr);
    // The texts are filled even when no figure can be made.
    EXPECT_EQ(text(popup->getNameText()), "%Ghost%");
    // A template that is no client (the heroine's) gives no figure either.
    popup->setClient(client("Ghost", "Hero", 0).get());
    EXPECT_EQ(popup->getClientFigure(), nullptr);
    // Six seconds of updates leave the timer at 0, so without a figure it never runs.
    game.game.update(30, 200);
    EXPECT_EQ(popup->getStandTimer(), 0.0f);

    BaseNode* back = popup->findChild(NameId("BackButton"), -1);
    ASSERT_NE(back, nullptr);
    game.click(back);
    EXPECT_EQ(game.current(), game.menu);
}

// ---- award pop-up ----------------------------------------------------------------------------

TEST_F(PopupScenes, TheAwardPopUpShowsTheBadgeAndTextOfItsAward) {
    auto* popup = openPopup<GAwardUnlockedScene>(GAwardUnlockedScene::kSceneFile);
    ASSERT_NE(popup, nullptr);
    // Award indices count from zero, while their keys and badge states count from one: index 13
    // would show `Award_14`.
    for (int32_t index : {0, 9, 16}) {
        popup->showAward(index);
        const std::string n = std::to_string(index + 1);
        EXPECT_EQ(text(popup->getAwardDesc()), "%AwardAfter_" + n + "%");
        EXPECT_EQ(stateName(popup->getAwardPlace()), "Award_" + n);
    }
    // Every award has its text in the dictionary.
    for (int32_t n = 1; n <= 17; ++n) {
        string key("AwardAfter_");
        key.appendInt(n);
        // This passes when the looked-up text doesn't begin with '%', the form the pop-up's own
        // text field holds for the key.
        EXPECT_NE(getDictionary()->getText(key).findChar(u'%'), 0) << n;
    }
    // Keys are not its business: Escape leaves it open.
    game.key(27);
    // Escape is ignored here, unlike with the options scene, so only `BackButton` returns to the
    // menu.
    EXPECT_EQ(game.current(), popup);
    game.click(popup->findChild(NameId("BackButton"), -1));
    EXPECT_EQ(game.current(), game.menu);
}

}  // namespace
}  // namespace velmora
