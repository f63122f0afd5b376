// The level-completed screen over a finished level 1 in the running game: its figures, its rank
// and the ways on (next, map, restart), clicked as a player clicks them, over a stack of scenes
// standing for the city map, the level loading scene and the gameplay scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "engine/video/Font.h"
#include "game/base/AppGlobals.h"
#include "game/base/SceneNavigation.h"
#include "game/base/TextFitting.h"
#include "game/frontend/MainMenuScene.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/widgets/CounterTextNode.h"
#include "tests/game/application/DamagedAssets.h"
#include "tests/game/screens/PopupTestSupport.h"
#include "tests/support/LogFileCapture.h"

namespace velmora {
namespace {

using namespace vyk;
using test::stateName;
using test::text;

class LevelCompleted : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start());
        opening =
            std::make_unique<LevelOpening>(game.game.device(), game.game.app()->getContentManager(),
                                           game.game.app()->getLevelSceneManager());
        ASSERT_TRUE(opening->runAll()) << opening->getError().c_str();
        level = opening->getLevelScene();
    }
    void TearDown() override {
        g_cheatsEnabled = false;
        if (SceneManager* levelLayer = game.game.app()->getLevelSceneManager()) {
            levelLayer->showScene(nullptr);
            levelLayer->OnUpdate(0);
        }
    }

    // Money of each category paid at once and shown (the shown amounts catch up in updates).
    void pay(const float (&amounts)[kMoneyCategoryCount]) {
        for (int32_t c = 0; c < kMoneyCategoryCount; ++c)
            level->addMoney(amounts[c], c, vector3d(), stringw());
        for (int i = 0; i < 20; ++i)
            level->OnUpdate(1000);
    }

    // Map, loading and gameplay stand-ins under the result screen, which is opened last.
    GLevelCompletedScene* openResults(bool withMap = true) {
        if (withMap) map = game.push(kNodeTypeIdMapScene);
        loading = game.push(kNodeTypeIdLoadingLevelScene);
        gameplay = game.push(kNodeTypeIdGamePlayScene);
        const RefPtr<GLevelCompletedScene> results = loadResults();
        if (!results) return nullptr;
        results->setLevelScene(level);
        gameplay->showScene(results.get(), true);
        game.settle();
        return results.get();
    }

    RefPtr<GLevelCompletedScene> loadResults() {
        ContentObject* loaded = game.game.app()->getContentManager()->load(
            kContentTypeSceneNode, stringw(GLevelCompletedScene::kSceneFile), false);
        auto* scene = dynamic_cast<GLevelCompletedScene*>(loaded);
        if (scene == nullptr && loaded != nullptr) loaded->drop();
        return RefPtr<GLevelCompletedScene>::adopt(scene);
    }

    BaseNode* button(GLevelCompletedScene* results, const char* name) {
        return results->findChild(NameId(name), -1);
    }

    void progress(int32_t lastCompleted, int32_t levelIndex, int32_t maxUnlocked) {
        game.player->setInt("LastCompletedLevelIndex", lastCompleted);
        game.player->setInt("LevelIndex", levelIndex);
        game.player->setInt("MaxUnlockedLevelIndex", maxUnlocked);
    }

    // The last level's result screen with the cheats on, left by Next; true when the credits
    // roll on the main menu.
    bool nextAfterTheLastLevelWithCheats() {
        progress(43, 43, 42);
        g_cheatsEnabled = true;
        GLevelCompletedScene* results = openResults();
        if (results == nullptr) return false;
        game.click(button(results, "NextButton"));
        return mainMenuRollsCredits();
    }

    bool mainMenuRollsCredits() const {
        return game.current() == game.menu &&
               static_cast<GMainMenuScene*>(game.menu)->isFinalCredits();
    }

    test::PopupGame game;
    std::unique_ptr<LevelOpening> opening;
    GGameLevelScene* level = nullptr;
    SceneNode* map = nullptr;
    SceneNode* loading = nullptr;
    SceneNode* gameplay = nullptr;
};

// Whichever headline is drawn, it stays inside the panel: the long one shrinks to fit.
TEST_F(LevelCompleted, TheHeadlineFitsThePanel) {
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    TextNode* headline = results->getGreetingText();
    ASSERT_NE(headline, nullptr);
    std::set<std::string> seen;
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        results->fill();
        seen.insert(text(headline));
        EXPECT_LE(
            textWidthIn(headline->getDisplayText(), headline->getFont(), headline->getFontScale()),
            headline->getBounds().x)
            << text(headline);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(LevelCompleted, AMissedGoalConsolesAndHasNoStar) {
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(level->getMoneyRank(), 0);
    const std::string greeting = text(results->getGreetingText());
    EXPECT_TRUE(greeting == "%LevelCompleted_Fail1%" || greeting == "%LevelCompleted_Fail2%")
        << greeting;
    EXPECT_EQ(results->findStarNode(), nullptr);
    BaseNode* star = results->findChild(NameId("Star"), -1);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(stateName(star), "Looser");
    EXPECT_FALSE(star->isVisible());
}

// Paid up to each of level 1's goals in turn, just reaching it.
TEST_F(LevelCompleted, TheRankReachedIsPlayedAndTheStarShown) {
    struct Row {
        float LevelConfig::*goal;
        int32_t rank;
        const char* state;
    };
    const LevelConfig* config = level->getLevelConfig();
    ASSERT_NE(config, nullptr);
    float paid = 0.0f;
    for (const Row& row : {Row{&LevelConfig::TargetMoney, 1, "Goal"},
                           Row{&LevelConfig::TargetExpertMoney, 2, "Expert"},
                           Row{&LevelConfig::TargetMasterMoney, 3, "Master"}}) {
        SCOPED_TRACE(row.state);
        const float service = config->*row.goal - paid;
        paid += service;
        const float amounts[kMoneyCategoryCount] = {service, 0, 0, 0, 0, 0};
        pay(amounts);
        ASSERT_EQ(level->getMoneyRank(), row.rank);
        const RefPtr<GLevelCompletedScene> results = loadResults();
        ASSERT_TRUE(results);
        results->setLevelScene(level);
        results->fill();
        BaseNode* star = results->findStarNode();
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->getName(), NameId("Star"));
        EXPECT_EQ(stateName(star), row.state);
        EXPECT_TRUE(star->isVisible());
        EXPECT_EQ(stateName(results->findChild(NameId("Scene"), 1)), row.state);
        const std::string greeting = text(results->getGreetingText());
        EXPECT_EQ(greeting.rfind("%LevelCompleted_Greeting", 0), 0u) << greeting;
    }
}

// Colour money is every bonus of the club's colours: matches, chains and swaps.
TEST_F(LevelCompleted, TheFiguresAddTheMoneyCategoriesAsShown) {
    const float amounts[kMoneyCategoryCount] = {100.0f, 30.0f, 20.0f, 10.0f, -15.0f, 7.0f};
    pay(amounts);
    // Finished: the level's clock stands.
    level->setPaused(true);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->getMoneyCounter()->getEndValue(), 152);
    EXPECT_EQ(results->getClientsMoneyCounter()->getEndValue(), 107);
    EXPECT_EQ(results->getColorsMoneyCounter()->getEndValue(), 60);
    EXPECT_EQ(results->getLostMoneyCounter()->getEndValue(), -15);
    EXPECT_EQ(results->getServedCounter()->getEndValue(), level->getServedClients());
    EXPECT_EQ(results->getLostCounter()->getEndValue(), level->getLostClients());
    EXPECT_EQ(results->getSolveTimeCounter()->getEndValue(), level->getElapsedTime());
    EXPECT_EQ(text(results->getChainMoneyText()), "20");
    EXPECT_EQ(text(results->getSwapMoneyText()), "10");
    EXPECT_EQ(text(results->getHeartsText()),
              std::to_string(static_cast<int32_t>(level->getHearts())));
    // The counters count up to their figures once the rank is shown.
    game.settle(60);
    EXPECT_NE(text(results->getColorsMoneyCounter()).find("60"), std::string::npos)
        << text(results->getColorsMoneyCounter());
    EXPECT_NE(text(results->getMoneyCounter()).find("152"), std::string::npos)
        << text(results->getMoneyCounter());
}

// A loss counter is red only for a real loss: nothing lost reads like its neighbours.
class LevelCompletedLoss : public LevelCompleted, public testing::WithParamInterface<float> {};

TEST_P(LevelCompletedLoss, LossCountersAreRedOnlyForARealLoss) {
    const color red(0xffe0314bu);
    const float lostMoney = GetParam();
    const float amounts[kMoneyCategoryCount] = {100.0f, 0.0f, 0.0f, 0.0f, lostMoney, 0.0f};
    pay(amounts);
    level->setPaused(true);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(level->getLostClients(), 0);
    EXPECT_EQ(results->getLostCounter()->getTintColor(),
              results->getServedCounter()->getTintColor());
    EXPECT_NE(results->getLostCounter()->getTintColor(), red);
    if (lostMoney != 0.0f)
        EXPECT_EQ(results->getLostMoneyCounter()->getTintColor(), red);
    else
        EXPECT_EQ(results->getLostMoneyCounter()->getTintColor(),
                  results->getMoneyCounter()->getTintColor());
}

INSTANTIATE_TEST_SUITE_P(NoneAndSome, LevelCompletedLoss, testing::Values(0.0f, -15.0f));

// Large totals are grouped with the game's separator.
TEST_F(LevelCompleted, LargeAmountsAreGrouped) {
    const float amounts[kMoneyCategoryCount] = {0.0f, 0.0f, 12345.6f, 0.0f, 0.0f, 0.0f};
    for (int32_t c = 0; c < kMoneyCategoryCount; ++c)
        level->addMoney(amounts[c], c, vector3d(), stringw());
    for (int i = 0; i < 40; ++i)
        level->OnUpdate(1000);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(text(results->getChainMoneyText()), "12,345");
}

// First completion of level 10: back to the map, and the act-2 comic opens over it.
TEST_F(LevelCompleted, NextAfterLevelTenOpensTheActTwoComicOnlyTheFirstTime) {
    progress(10, 12, 11);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    ASSERT_NE(game.current(), nullptr);
    // The act-2 comic the build installs.
    EXPECT_EQ(game.current()->getName(), NameId("ComicsScene2"));
    EXPECT_EQ(game.current()->getTypeId(), kNodeTypeIdComicsScene);
    EXPECT_EQ(game.current()->getPreviousScene(), map);
    EXPECT_FALSE(game.layer->isInTransition(game.current()));
}

// Replayed later (the map set LevelIndex back to 10): the map, no comic.
TEST_F(LevelCompleted, NextAfterAReplayedLevelTenReturnsToTheMap) {
    progress(10, 10, 11);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    EXPECT_EQ(game.current(), map);
    // The cheats open the comic all the same.
    progress(10, 10, 11);
    results = openResults();
    ASSERT_NE(results, nullptr);
    g_cheatsEnabled = true;
    game.click(button(results, "NextButton"));
    EXPECT_EQ(game.current()->getName(), NameId("ComicsScene2"));
}

// An act's comic left out of the assets: Next after the act's last level still returns to the
// map, and the log names the comic that was skipped.
struct MissingComic {
    const char* file;
    int32_t lastCompleted;
};

class LevelCompletedWithoutComic : public LevelCompleted,
                                   public testing::WithParamInterface<MissingComic> {
protected:
    void SetUp() override {
        assets.use();
        LevelCompleted::SetUp();
    }
    test::DamagedAssets assets{GetParam().file, nullptr};
};

TEST_P(LevelCompletedWithoutComic, NextReturnsToTheMapAndTheLogNamesTheComic) {
    const MissingComic& missing = GetParam();
    const vyk::test::LogFileCapture log;
    progress(missing.lastCompleted, missing.lastCompleted + 2, missing.lastCompleted + 1);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    EXPECT_EQ(game.current(), map);
    const std::string line =
        std::string("WRN: ") + missing.file + ": is missing; the story goes on without it";
    EXPECT_TRUE(log.contains(line)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Acts, LevelCompletedWithoutComic,
                         testing::Values(MissingComic{"scenes/ComicsScene2.vscn", 10},
                                         MissingComic{"scenes/ComicsScene3.vscn", 21},
                                         MissingComic{"scenes/ComicsScene4.vscn", 32}),
                         [](const testing::TestParamInfo<MissingComic>& param) {
                             return "AfterLevel" + std::to_string(param.param.lastCompleted);
                         });

// The last level: the credits roll on the main menu only when the flag or the cheats say so; the
// flag is cleared and saved.
TEST_F(LevelCompleted, NextAfterLevelFortyThreeRollsTheFinalCreditsWhenDue) {
    progress(43, 43, 42);
    game.player->setBool(GLevelCompletedScene::kShowFinalCreditsKey, false);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    EXPECT_EQ(game.current(), map);

    game.player->setBool(GLevelCompletedScene::kShowFinalCreditsKey, true);
    results = openResults();
    ASSERT_NE(results, nullptr);
    const std::filesystem::path profileFile =
        game.game.home().path() / "data" / "Korvath" / "Velmora" / "profile.dat";
    std::filesystem::remove(profileFile);
    game.click(button(results, "NextButton"));
    EXPECT_TRUE(mainMenuRollsCredits());
    EXPECT_FALSE(game.player->getBool(GLevelCompletedScene::kShowFinalCreditsKey));
    EXPECT_TRUE(std::filesystem::exists(profileFile)) << profileFile;
}

// The credits roll over the menu: the menu hears a press on them before they do, one press on
// them brings the menu back and the menu stops listening; the finished level's templates go.
TEST_F(LevelCompleted, TheFinalCreditsRollUntilTheyAreClicked) {
    ASSERT_NE(game.game.app()->getLevelSceneManager()->getTemplateCollection(), nullptr);
    progress(43, 43, 42);
    game.player->setBool(GLevelCompletedScene::kShowFinalCreditsKey, true);
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    ASSERT_TRUE(mainMenuRollsCredits());
    EXPECT_EQ(game.game.app()->getLevelSceneManager()->getTemplateCollection(), nullptr);

    BaseNode* credits = game.menu->findChild(NameId("ClipNode"), -1);
    BaseNode* menuPanel = game.menu->findChild(NameId("Menu"), -1);
    BaseNode* roll = credits != nullptr ? credits->findChild(NameId("Roll"), -1) : nullptr;
    ASSERT_NE(roll, nullptr);
    EXPECT_TRUE(credits->isVisible());
    EXPECT_FALSE(menuPanel->isVisible());
    EXPECT_EQ(stateName(roll), "Scrolling");
    const float start = roll->getPosition().y;
    game.settle(50);
    EXPECT_LT(roll->getPosition().y, start - 30.0f) << "the credits do not roll";

    const auto pressOn = [](BaseNode* node) {
        return RefPtr<CEventNodeControlSignal>::adopt(new CEventNodeControlSignal(node));
    };
    // The menu hears a press on them first, which ends them and goes no further; then it
    // stops listening.
    EXPECT_TRUE(credits->askHandlersBefore(pressOn(credits).get()))
        << "the menu does not hear the credits first";
    EXPECT_FALSE(static_cast<GMainMenuScene*>(game.menu)->isFinalCredits());
    EXPECT_TRUE(menuPanel->isVisible());
    EXPECT_FALSE(credits->askHandlersBefore(pressOn(credits).get()));

    // Once more, ended by a click as a player does it.
    game.player->setBool(GLevelCompletedScene::kShowFinalCreditsKey, true);
    results = openResults();
    ASSERT_NE(results, nullptr);
    game.click(button(results, "NextButton"));
    ASSERT_TRUE(mainMenuRollsCredits());
    game.click(credits);
    EXPECT_FALSE(static_cast<GMainMenuScene*>(game.menu)->isFinalCredits());
    EXPECT_FALSE(credits->isVisible());
    EXPECT_TRUE(menuPanel->isVisible());
    EXPECT_FALSE(credits->askHandlersBefore(pressOn(credits).get()));
}

// A rectangle in window pixels, through the node's absolute transform.
struct CreditsArea {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    static CreditsArea of(const BaseNode* node, float left, float top, float right, float bottom) {
        vector3d a(left, top, 0.0f);
        vector3d b(right, bottom, 0.0f);
        node->getAbsoluteTransform().transformVector(a);
        node->getAbsoluteTransform().transformVector(b);
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    CreditsArea cut(const CreditsArea& other) const {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }
    bool empty() const { return x1 - x0 < 1.0f || y1 - y0 < 1.0f; }
    bool inside(const CreditsArea& other) const {
        return x0 >= other.x0 - 1.0f && y0 >= other.y0 - 1.0f && x1 <= other.x1 + 1.0f &&
               y1 <= other.y1 + 1.0f;
    }
};

// What of the node is drawn: a picture's area, a text's glyphs; nothing for a bare node.
bool drawnArea(BaseNode* node, CreditsArea& out) {
    if (const auto* words = kindCast<TextNode>(node)) {
        const auto& quads = words->getGlyphQuads();
        if (quads.empty()) return false;
        float left = quads[0].vertices[0].position.x;
        float top = quads[0].vertices[0].position.y;
        float right = left;
        float bottom = top;
        for (const auto& quad : quads) {
            for (const auto& vertex : quad.vertices) {
                left = std::min(left, vertex.position.x);
                top = std::min(top, vertex.position.y);
                right = std::max(right, vertex.position.x);
                bottom = std::max(bottom, vertex.position.y);
            }
        }
        out = CreditsArea::of(node, left, top, right, bottom);
        return true;
    }
    const auto* picture = kindCast<SpriteNode>(node);
    if (picture == nullptr || picture->getImage() == nullptr) return false;
    out = CreditsArea::of(node, 0.0f, 0.0f, picture->getBounds().x, picture->getBounds().y);
    return true;
}

// With the pictures' sizes and the fonts' glyphs, as they are drawn.
class LevelCompletedDrawn : public LevelCompleted {
protected:
    void SetUp() override {
        test::FakeOpenGL::textures = true;
        LevelCompleted::SetUp();
    }
    void TearDown() override {
        LevelCompleted::TearDown();
        test::FakeOpenGL::textures = false;
    }
};

// The final credits, a pass and a half of them: whatever of them shows stays off the panel's
// rounded corners and rim (inside its nine-grid's middle), and a new pass follows the last one
// without the panel standing empty for long.
TEST_F(LevelCompletedDrawn, TheFinalCreditsRollInsideThePanelAndComeRoundAtOnce) {
    ASSERT_TRUE(nextAfterTheLastLevelWithCheats());
    BaseNode* credits = game.menu->findChild(NameId("ClipNode"), -1);
    ASSERT_NE(credits, nullptr);
    auto* panel = kindCast<NineGridSpriteNode>(credits->findChild(NameId("Panel"), 1));
    BaseNode* roll = credits->findChild(NameId("Roll"), -1);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(roll, nullptr);
    const vector3d size = panel->getBounds();
    const vector2d topLeft = panel->getTopLeftDelta();
    const vector2d bottomRight = panel->getBottomRightDelta();
    constexpr int32_t kStep = 50;
    int32_t emptyFor = 0;
    int32_t longestEmpty = 0;
    int32_t shownParts = 0;
    std::string strayed;
    for (int32_t t = 0; t < 60000; t += kStep) {
        game.game.update(kStep);
        credits->updateTransform();
        const CreditsArea middle = CreditsArea::of(panel, topLeft.x, topLeft.y,
                                                   size.x - bottomRight.x, size.y - bottomRight.y);
        bool anything = false;
        for (BaseNode* part : roll->getChildren()) {
            part->updateTransform();
            CreditsArea drawn;
            if (!drawnArea(part, drawn)) continue;
            // Cut by every clipping node it is drawn in.
            for (const BaseNode* at = part->getParent(); at != nullptr; at = at->getParent()) {
                if (at->isChildrenClipped())
                    drawn = drawn.cut(
                        CreditsArea::of(at, 0.0f, 0.0f, at->getBounds().x, at->getBounds().y));
            }
            if (drawn.empty()) continue;
            anything = true;
            ++shownParts;
            if (!drawn.inside(middle) && strayed.empty())
                strayed = std::string(part->getName().getString().c_str()) + " at " +
                          std::to_string(t) + " ms, " + std::to_string(int(drawn.y0)) + ".." +
                          std::to_string(int(drawn.y1)) + " beside the panel's middle " +
                          std::to_string(int(middle.y0)) + ".." + std::to_string(int(middle.y1));
        }
        emptyFor = anything ? 0 : emptyFor + kStep;
        longestEmpty = std::max(longestEmpty, emptyFor);
    }
    EXPECT_GT(shownParts, 100);
    EXPECT_TRUE(strayed.empty()) << strayed;
    EXPECT_LE(longestEmpty, 1000) << "the panel stands empty between two passes";
}

TEST_F(LevelCompleted, WithCheatsTheLastLevelAlwaysEndsInTheCredits) {
    EXPECT_TRUE(nextAfterTheLastLevelWithCheats());
}

// The final credits: one click anywhere (here where Play stands, hidden behind them) brings the
// menu back, and the next click on Play is played, not lost.
TEST_F(LevelCompleted, AClickEndsTheFinalCreditsAndPlayThenPlays) {
    ASSERT_TRUE(nextAfterTheLastLevelWithCheats());
    BaseNode* menuPanel = game.menu->findChild(NameId("Menu"), -1);
    ASSERT_NE(menuPanel, nullptr);
    EXPECT_FALSE(menuPanel->isVisible());
    // The credits stand in the middle of the screen.
    auto* credits = kindCast<TextNode>(game.menu->findChild(NameId("FinalCredits"), -1));
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->getTextHAlign(), TextNode::kAlignCentre);
    const float middle = credits->getAbsoluteTransform().getTranslation().x +
                         credits->getBounds().x * game.game.app()->getViewScale().x * 0.5f;
    EXPECT_NEAR(middle, 512.0f * game.game.app()->getViewScale().x, 2.0f);

    BaseNode* play = game.menu->findChild(NameId("NewGameButton"), -1);
    ASSERT_NE(play, nullptr);
    game.click(play);
    EXPECT_FALSE(static_cast<GMainMenuScene*>(game.menu)->isFinalCredits());
    EXPECT_TRUE(menuPanel->isVisible());
    EXPECT_EQ(game.current(), game.menu);
    game.settle(20);
    game.click(play);
    game.settle(20);
    ASSERT_NE(game.current(), nullptr);
    EXPECT_EQ(game.current()->getTypeId(), kNodeTypeIdMapScene);
}

// "Click anywhere", the credits' tip says: a click beside the panel ends them as well as one on
// it, and does nothing else (the hidden menu's buttons under it stay unpressed).
TEST_F(LevelCompleted, AClickAnywhereOnTheScreenEndsTheFinalCredits) {
    struct Case {
        const char* where;
        float x;
        float y;
    };
    const Case cases[] = {
        {"the screen's top left corner", 8.0f, 8.0f},
        {"where the menu's Options button stood", 180.0f, 500.0f},
        {"just outside the panel's rounded top left corner", 234.0f, 66.0f},
        {"the panel's middle", 512.0f, 384.0f},
        {"Veyla, right of the panel", 900.0f, 520.0f},
        {"the screen's bottom right corner", 1016.0f, 760.0f},
    };
    BaseNode* screen = game.menu->findChild(NameId("Bg"), -1);
    BaseNode* credits = game.menu->findChild(NameId("ClipNode"), -1);
    BaseNode* menuPanel = game.menu->findChild(NameId("Menu"), -1);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(menuPanel, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(nextAfterTheLastLevelWithCheats());
        vector3d at(c.x, c.y, 0.0f);
        screen->getAbsoluteTransform().transformVector(at);
        game.clickAt(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
        EXPECT_FALSE(static_cast<GMainMenuScene*>(game.menu)->isFinalCredits());
        EXPECT_FALSE(credits->isVisible());
        EXPECT_TRUE(menuPanel->isVisible());
        EXPECT_EQ(game.current(), game.menu);
    }
}

// A level opened without the city map below: its ways back end on the main menu, without the
// final credits.
TEST_F(LevelCompleted, WithoutAMapNextAndMapReturnToTheMainMenu) {
    for (const char* name : {"NextButton", "MapButton"}) {
        SCOPED_TRACE(name);
        progress(5, 6, 5);
        GLevelCompletedScene* results = openResults(false);
        ASSERT_NE(results, nullptr);
        game.click(button(results, name));
        EXPECT_EQ(game.current(), game.menu);
        EXPECT_FALSE(static_cast<GMainMenuScene*>(game.menu)->isFinalCredits());
    }
}

// Each way out closes the result screen and the gameplay scene in one step.
TEST_F(LevelCompleted, MapAndRestartCloseDownToTheirScenes) {
    GLevelCompletedScene* results = openResults();
    ASSERT_NE(results, nullptr);
    const auto closedGameplay = RefPtr<SceneNode>::share(gameplay);
    game.click(button(results, "RestartButton"));
    EXPECT_EQ(game.current(), loading);
    EXPECT_EQ(closedGameplay->getParent(), nullptr);

    gameplay = game.push(kNodeTypeIdGamePlayScene);
    const RefPtr<GLevelCompletedScene> again = loadResults();
    ASSERT_TRUE(again);
    again->setLevelScene(level);
    gameplay->showScene(again.get(), true);
    game.settle();
    const auto closedLoading = RefPtr<SceneNode>::share(loading);
    game.click(button(again.get(), "MapButton"));
    EXPECT_EQ(game.current(), map);
    EXPECT_EQ(closedLoading->getParent(), nullptr);
}

TEST_F(LevelCompleted, WithoutALevelNothingIsFilled) {
    const RefPtr<GLevelCompletedScene> results = loadResults();
    ASSERT_TRUE(results);
    const std::string greeting = text(results->getGreetingText());
    results->fill();
    EXPECT_EQ(text(results->getGreetingText()), greeting);
    EXPECT_EQ(results->findStarNode(), nullptr);
}

TEST(SceneNavigation, TheMapIsFoundBelowOnlyWhenItIsOnTheChain) {
    test::TypedScene map(kNodeTypeIdMapScene);
    test::TypedScene loading(kNodeTypeIdLoadingLevelScene);
    test::TypedScene top(kNodeTypeIdLevelCompletedScene);
    top.setPreviousScene(&loading);
    EXPECT_FALSE(hasSceneOfTypeBelow(&top, kNodeTypeIdMapScene));
    loading.setPreviousScene(&map);
    EXPECT_TRUE(hasSceneOfTypeBelow(&top, kNodeTypeIdMapScene));
    EXPECT_FALSE(hasSceneOfTypeBelow(&map, kNodeTypeIdMapScene));
    // A chain that loops back ends the search.
    map.setPreviousScene(&top);
    EXPECT_FALSE(hasSceneOfTypeBelow(&top, kNodeTypeIdMainMenuScene));
    EXPECT_FALSE(closeToMapOrMenu(nullptr));
    map.setPreviousScene(nullptr);
}

}  // namespace
}  // namespace velmora
