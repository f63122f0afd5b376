// The city map in the running game on the built content: what a new player and a player with
// progress see, acts and their remembered levels, the stars, the goals bubble, the act change
// after an act's last level, the star flight, the map tutorial, the traffic's countdowns, and
// the map reached and left by clicks through the fake window system.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/core/Utf.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/ui/ButtonNode.h"
#include "game/base/AppGlobals.h"
#include "game/base/SceneNavigation.h"
#include "game/base/SoundCues.h"
#include "game/frontend/CircularMovers.h"
#include "game/frontend/MapEffectNodes.h"
#include "game/frontend/MapLocationButton.h"
#include "game/frontend/MapPath.h"
#include "game/frontend/MapScene.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/SplineMovableNode.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/game/screens/PopupTestSupport.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace vyk;
using test::stateName;
using test::text;

std::string caption(const ButtonNode* button) {
    return std::string(toUtf8(button->getText()).c_str());
}

// The shown act's tab carries its bar ("Select"), the others not ("Deselect").
bool isLit(const BaseNode* actButton) {
    const BaseNode* mark = actButton->findChild(NameId("Mark"), 1);
    return mark != nullptr && mark->isVisible();
}

std::string templateOf(const ControlNode* control) {
    return control->getTemplateName().getString().c_str();
}

class MapScene : public testing::Test {
protected:
    void SetUp() override {
        g_cheatsEnabled = false;
        // Pictures with their sizes: the stars load, and clicks find the buttons.
        test::FakeOpenGL::textures = true;
        ASSERT_TRUE(game.start());
        levels = game.game.app()->getLevelsConfiguration();
        ASSERT_NE(levels, nullptr);
        ASSERT_NE(levels->getLevel(0), nullptr);
    }
    void TearDown() override { g_cheatsEnabled = false; }

    // Opens the map over the main menu, as its Play button does for a returning player.
    GMapScene* openMap() {
        SceneNode* scene = game.open(GMapScene::kSceneFile, false);
        if (scene == nullptr || scene->getTypeId() != kNodeTypeIdMapScene) return nullptr;
        map = static_cast<GMapScene*>(scene);
        return map;
    }

    void progress(int32_t levelIndex, int32_t maxUnlocked) {
        game.player->setInt("LevelIndex", levelIndex);
        game.player->setInt("MaxUnlockedLevelIndex", maxUnlocked);
    }

    GMapLocationButton* button(int32_t slot) const {
        return map->getLevelButtons()[static_cast<uint32_t>(slot)];
    }
    // The slots shown as current (the MapButtonCurrent look).
    std::string currentSlots() const {
        std::string slots;
        for (uint32_t s = 0; s < map->getLevelButtons().size(); ++s) {
            if (templateOf(button(static_cast<int32_t>(s))) == GMapLocationButton::kCurrentTemplate)
                slots += std::to_string(s);
        }
        return slots;
    }
    std::string enabledSlots() const {
        std::string slots;
        for (uint32_t s = 0; s < map->getLevelButtons().size(); ++s) {
            if (button(static_cast<int32_t>(s))->isEnabled()) slots += std::to_string(s);
        }
        return slots;
    }
    std::filesystem::path profileFile() const {
        return game.game.home().path() / "data" / "Korvath" / "Velmora" / "profile.dat";
    }

    test::PopupGame game;
    LevelsConfiguration* levels = nullptr;
    GMapScene* map = nullptr;
};

TEST_F(MapScene, ANewPlayerSeesTheFirstLevelOfTheFirstActOnly) {
    ASSERT_NE(openMap(), nullptr);
    ASSERT_EQ(map->getLevelButtons().size(), 10u);
    ASSERT_EQ(map->getActButtons().size(), 4u);
    EXPECT_EQ(map->getCurrentAct(), 0);
    EXPECT_TRUE(isLit(map->getActButtons()[0]));
    EXPECT_EQ(currentSlots(), "0");
    EXPECT_EQ(enabledSlots(), "0");
    EXPECT_EQ(map->getSelectedButton(), button(0));
    EXPECT_EQ(caption(button(0)), "1.1");
    EXPECT_EQ(caption(button(9)), "1.10");
    EXPECT_EQ(game.player->getInt("S1_LevelIndex"), 0);
    EXPECT_EQ(game.player->getInt("LevelIndex"), 1);
    // No result yet: no star, and a locked level shows none whatever it had.
    EXPECT_EQ(button(0)->getStars(), 0);
    ASSERT_NE(button(3)->getStarSprite(), nullptr);
    EXPECT_FALSE(button(3)->getStarSprite()->isVisible());
}

// The first number of a level's result is its money; the stars compare it with the goals.
TEST_F(MapScene, EachCompletedLevelShowsTheStarItsMoneyEarned) {
    const LevelConfig* first = levels->getLevel(0);
    const auto money = [](float goal, int32_t delta) {
        return std::to_string(static_cast<int32_t>(goal) + delta) + ";90000;20";
    };
    struct Row {
        std::string stats;  // "-" leaves the key out
        int32_t rank;
    };
    const Row rows[] = {
        {"-", 0},
        {"", 0},
        {"0;1000;30", 0},
        {money(first->TargetMoney, -1), 0},
        {money(first->TargetMoney, 0), 1},
        {money(first->TargetExpertMoney, 0), 2},
        {money(first->TargetMasterMoney, 0), 3},
        {money(first->TargetMasterMoney, 0) + ";7", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stats);
        if (row.stats != "-") game.player->setString("Level1Stats", string(row.stats.c_str()));
        progress(2, 1);
        ASSERT_NE(openMap(), nullptr);
        EXPECT_EQ(button(0)->getStars(), row.rank);
        ASSERT_NE(button(0)->getStarSprite(), nullptr);
        EXPECT_EQ(button(0)->getStarSprite()->getImage() != nullptr, row.rank > 0);
        EXPECT_TRUE(button(0)->getStarSprite()->isVisible());
        map->closeScenes(0);
        game.settle();
    }
}

TEST_F(MapScene, AProgressedPlayerSeesTheUnlockedLevelsAndTheCurrentOne) {
    progress(5, 6);
    game.player->setInt("S1_LevelIndex", 2);
    ASSERT_NE(openMap(), nullptr);
    EXPECT_EQ(map->getCurrentAct(), 0);
    EXPECT_EQ(enabledSlots(), "0123456");
    EXPECT_EQ(currentSlots(), "4");
    // The act of LevelIndex remembers LevelIndex's slot.
    EXPECT_EQ(game.player->getInt("S1_LevelIndex"), 4);
}

// Switching acts: an act without a remembered level leaves LevelIndex and shows no current
// level; picking a level there remembers it; switching back restores each act's level.
TEST_F(MapScene, ActsRememberTheirLevels) {
    progress(3, 15);
    ASSERT_NE(openMap(), nullptr);
    game.click(map->getActButtons()[1]);
    EXPECT_EQ(map->getCurrentAct(), 1);
    EXPECT_TRUE(isLit(map->getActButtons()[1]));
    EXPECT_FALSE(isLit(map->getActButtons()[0]));
    EXPECT_EQ(caption(button(0)), "2.1");
    EXPECT_EQ(enabledSlots(), "01234");
    EXPECT_EQ(currentSlots(), "");
    EXPECT_EQ(game.player->getInt("LevelIndex"), 3);

    std::filesystem::remove(profileFile());
    game.click(button(2));
    EXPECT_EQ(game.player->getInt("LevelIndex"), 14);
    EXPECT_EQ(game.player->getInt("S2_LevelIndex"), 2);
    EXPECT_EQ(currentSlots(), "2");
    EXPECT_TRUE(std::filesystem::exists(profileFile()));

    game.click(map->getActButtons()[0]);
    EXPECT_EQ(caption(button(0)), "1.1");
    EXPECT_EQ(game.player->getInt("LevelIndex"), 3);
    EXPECT_EQ(currentSlots(), "2");
    EXPECT_EQ(enabledSlots(), "0123456789");

    game.click(map->getActButtons()[1]);
    EXPECT_EQ(game.player->getInt("LevelIndex"), 14);
    EXPECT_EQ(currentSlots(), "2");
}

// A locked act's tab stays shut: a click on it leaves the shown act, so Play there cannot start
// another act's level; the 'U' unlock opens it.
TEST_F(MapScene, ALockedActsTabStaysShut) {
    progress(14, 15);
    ASSERT_NE(openMap(), nullptr);
    EXPECT_TRUE(map->getActButtons()[1]->isEnabled());
    for (const int32_t act : {2, 3}) {
        SCOPED_TRACE(act);
        EXPECT_FALSE(map->getActButtons()[static_cast<uint32_t>(act)]->isEnabled());
        game.click(map->getActButtons()[static_cast<uint32_t>(act)]);
        EXPECT_EQ(map->getCurrentAct(), 1);
        EXPECT_EQ(caption(button(0)), "2.1");
        EXPECT_EQ(enabledSlots(), "01234");
        EXPECT_EQ(game.player->getInt("LevelIndex"), 14);
    }
    g_cheatsEnabled = true;
    game.key('U');
    EXPECT_TRUE(map->getActButtons()[3]->isEnabled());
    game.click(map->getActButtons()[3]);
    EXPECT_EQ(caption(button(0)), "4.1");
}

// The map's street noise as a test sound: the fake window system's game plays no real sound.
class MapSceneSounds : public MapScene {
protected:
    void SetUp() override {
        MapScene::SetUp();
        const RefPtr<Sound> noise = RefPtr<Sound>::adopt(new Sound(kCueMapAmbient));
        noise->setGroupId(2);
        noise->setLoop(true);
        const RefPtr<vyk::test::TestSound> variant =
            RefPtr<vyk::test::TestSound>::adopt(new vyk::test::TestSound(NameKey()));
        noise->addVariant(variant.get());
        CSoundManager* sounds = game.game.device()->getSoundManager();
        // The pack's own cues have no playable sound here: only the noise is defined.
        sounds->clear();
        sounds->addSound(noise.get());
        // The test player's sound may be turned down: the street noise must be heard.
        sounds->setGroupVolume(1.0f, 2);
    }
};

// Escape on the map leaves it as its Back button does, and the map's street noise stops with
// it: the main menu is quiet of it.
TEST_F(MapSceneSounds, EscapeLeavesTheMapAndItsStreetNoiseStops) {
    CSoundManager* sounds = game.game.device()->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(openMap(), nullptr);
    game.settle(40);
    EXPECT_TRUE(sounds->isPlaying(kCueMapAmbient));
    game.key(kVkEscape);
    game.settle(60);
    EXPECT_EQ(game.current(), game.menu);
    EXPECT_FALSE(sounds->isPlaying(kCueMapAmbient));
    // Back on the map, the noise comes back.
    ASSERT_NE(openMap(), nullptr);
    game.settle(40);
    EXPECT_TRUE(sounds->isPlaying(kCueMapAmbient));
}

TEST_F(MapScene, ALockedLevelCannotBePicked) {
    progress(1, 0);
    ASSERT_NE(openMap(), nullptr);
    game.click(button(4));
    EXPECT_EQ(game.player->getInt("LevelIndex"), 1);
    EXPECT_EQ(currentSlots(), "0");
}

// Pointing at a level shows its goals after half a second; leaving hides them.
TEST_F(MapScene, TheGoalsBubbleWaitsHalfASecond) {
    progress(3, 4);
    ASSERT_NE(openMap(), nullptr);
    BaseNode* hint = map->getHint();
    ASSERT_NE(hint, nullptr);
    game.pointAt(button(1));
    game.game.update(30, 10);
    EXPECT_FALSE(hint->isVisible());
    // Left before the delay: nothing shows, and nothing comes later.
    game.pointAt(map->getActButtons()[0]);
    game.game.update(30, 30);
    EXPECT_FALSE(hint->isVisible());

    game.pointAt(button(1));
    game.game.update(30, 20);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(stateName(hint), "OnAppear");
    const LevelConfig* second = levels->getLevel(1);
    const auto dollars = [](float goal) {
        std::string digits = std::to_string(static_cast<int32_t>(goal));
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<size_t>(i), ",");
        return "$" + digits;
    };
    EXPECT_EQ(text(static_cast<TextNode*>(hint->findChild(NameId("ActText"), 1))), "Act 1");
    EXPECT_EQ(text(static_cast<TextNode*>(hint->findChild(NameId("LevelText"), 1))), "Level 2");
    EXPECT_EQ(text(static_cast<TextNode*>(hint->findChild(NameId("MoneyText"), 1))),
              dollars(second->TargetMoney) + "\n" + dollars(second->TargetExpertMoney) + "\n" +
                  dollars(second->TargetMasterMoney));
    // On the button, in the map's space (the bubble's parts are drawn above that point).
    const vector3d row = map->getLevelButtonsNode()->getPosition();
    EXPECT_EQ(hint->getPosition().x, row.x + button(1)->getPosition().x);
    EXPECT_EQ(hint->getPosition().y, row.y + button(1)->getPosition().y);

    game.pointAt(map->getActButtons()[0]);
    EXPECT_EQ(stateName(hint), "OnDisappear");
    game.settle();
    EXPECT_FALSE(hint->isVisible());

    // Back on the same level, then on to the next one: the bubble follows.
    for (int32_t slot : {1, 2}) {
        SCOPED_TRACE(slot);
        game.pointAt(button(slot));
        game.game.update(30, 20);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(text(static_cast<TextNode*>(hint->findChild(NameId("LevelText"), 1))),
                  "Level " + std::to_string(slot + 1));
    }
}

// The pointer leaving a level for bare map, the sea, the panel around the row or the row's gap
// between two buttons hides the bubble, and one that left before the delay shows none later.
TEST_F(MapScene, TheGoalsBubbleGoesWhenThePointerLeavesForEmptyMap) {
    progress(3, 4);
    ASSERT_NE(openMap(), nullptr);
    BaseNode* hint = map->getHint();
    ASSERT_NE(hint, nullptr);
    const vector3d scale = game.game.app()->getViewScale();
    const vector3d offset = game.game.app()->getViewOffset();
    const auto designPoint = [&](float x, float y) {
        game.moveTo(static_cast<int32_t>(x * scale.x + offset.x + 0.5f),
                    static_cast<int32_t>(y * scale.y + offset.y + 0.5f));
    };
    // Between the second and third buttons, on the row's own line.
    const vector3d row = map->getLevelButtonsNode()->getPosition();
    const float gapX =
        row.x +
        (button(1)->getPosition().x + button(1)->getBounds().x + button(2)->getPosition().x) * 0.5f;
    const float gapY = row.y + button(1)->getPosition().y + button(1)->getBounds().y * 0.5f;
    struct Place {
        float x, y;
        const char* what;
    } const places[] = {{600.0f, 300.0f, "the streets"},
                        {980.0f, 300.0f, "the sea"},
                        {100.0f, 720.0f, "the map beside the panel"},
                        {176.0f, 700.0f, "the panel's edge beside the row"},
                        {gapX, gapY, "between two level buttons"},
                        {gapX, 757.0f, "the panel under the row"}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        game.pointAt(button(1));
        game.game.update(30, 20);
        ASSERT_TRUE(hint->isVisible());
        designPoint(place.x, place.y);
        EXPECT_EQ(stateName(hint), "OnDisappear");
        game.settle();
        EXPECT_FALSE(hint->isVisible());

        game.pointAt(button(2));
        game.game.update(30, 5);
        designPoint(place.x, place.y);
        game.game.update(30, 30);
        EXPECT_FALSE(hint->isVisible()) << "a bubble came after the pointer had left";
    }
}

class MapAfterResults : public MapScene {
protected:
    // The result screen of a finished level over the map; its Map button goes back.
    void returnFromResults(int32_t lastCompleted, int32_t levelIndex, int32_t maxUnlocked) {
        SceneNode* results = map->openScene(stringw(GLevelCompletedScene::kSceneFile), false);
        ASSERT_NE(results, nullptr);
        game.settle();
        game.player->setInt("LastCompletedLevelIndex", lastCompleted);
        progress(levelIndex, maxUnlocked);
        game.click(GameHarnessFind(results, "MapButton"));
        ASSERT_EQ(game.current(), map);
    }
    static BaseNode* GameHarnessFind(BaseNode* scene, const char* name) {
        return test::GameHarness::findNode(scene, name);
    }
};

TEST_F(MapAfterResults, TheLastLevelOfAnActOpensTheNextAct) {
    progress(10, 9);
    ASSERT_NE(openMap(), nullptr);
    returnFromResults(10, 12, 11);
    EXPECT_EQ(map->getCurrentAct(), 1);
    EXPECT_TRUE(isLit(map->getActButtons()[1]));
    EXPECT_FALSE(isLit(map->getActButtons()[0]));
    EXPECT_EQ(caption(button(0)), "2.1");
    EXPECT_EQ(currentSlots(), "0");
    EXPECT_EQ(enabledSlots(), "0");
    EXPECT_EQ(game.player->getInt("S2_LevelIndex"), 0);
    EXPECT_EQ(game.player->getInt("LevelIndex"), 12);
}

// Replaying an act's last level later: no act change (the map stays on the act shown).
TEST_F(MapAfterResults, ReplayingTheLastLevelOfAnActKeepsTheAct) {
    progress(10, 20);
    ASSERT_NE(openMap(), nullptr);
    ASSERT_EQ(map->getCurrentAct(), 0);
    returnFromResults(10, 10, 20);
    EXPECT_EQ(map->getCurrentAct(), 0);
    EXPECT_EQ(currentSlots(), "9");
    EXPECT_EQ(map->getEffects()->getChildren().size(), 0u);
}

// The star of the result screen flies from (259, 98) to the completed level's button.
TEST_F(MapScene, TheStarFliesToTheCompletedLevel) {
    progress(8, 8);
    ASSERT_NE(openMap(), nullptr);
    struct Row {
        int32_t lastCompleted;
        int32_t slot;  // -1: no flight
        float startTangentX, endTangentX;
    };
    for (const Row& row : {Row{1, 0, -100.0f, 100.0f}, Row{6, 5, 100.0f, -100.0f},
                           Row{13, 1, 100.0f, -100.0f}, Row{11, -1, 0, 0}, Row{22, -1, 0, 0}}) {
        SCOPED_TRACE(row.lastCompleted);
        game.player->setInt("LastCompletedLevelIndex", row.lastCompleted);
        auto star = RefPtr<SpriteNode>::adopt(new SpriteNode(NameKey(), nullptr, nullptr));
        star->setName(NameId("Star"));
        star->setVisible(true);
        const uint32_t before = map->getEffects()->getChildren().size();
        map->playCompletedStarEffect(star.get());
        if (row.slot < 0) {
            EXPECT_EQ(map->getEffects()->getChildren().size(), before);
            EXPECT_TRUE(star->isVisible());
            continue;
        }
        ASSERT_EQ(map->getEffects()->getChildren().size(), before + 1);
        BaseNode* node = map->getEffects()->getChildren()[before];
        ASSERT_TRUE(node->isKindOf(kNodeTypeIdSplineMovableNode));
        auto* flight = static_cast<GSplineMovableNode*>(node);
        EXPECT_EQ(flight->startDelayMs, 350);
        EXPECT_EQ(flight->durationMs, 1150);
        ASSERT_EQ(flight->getPath().size(), 2u);
        const PathPoint& a = flight->getPath()[0];
        const PathPoint& b = flight->getPath()[1];
        EXPECT_EQ(a.position, vector2d(259.0f, 98.0f));
        EXPECT_EQ(a.tangent, vector2d(row.startTangentX, -100.0f));
        EXPECT_EQ(b.position, vector2d(219.0f + 70.0f * static_cast<float>(row.slot), 712.0f));
        EXPECT_EQ(b.tangent, vector2d(row.endTangentX, 300.0f));
        ASSERT_EQ(flight->getChildren().size(), 1u);
        EXPECT_EQ(flight->getChildren()[0]->getPosition(), vector3d(0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(star->isVisible());
        EXPECT_EQ(stateName(button(row.slot)->getStarSprite()), "Appear");
    }
    // The flights end and leave the map.
    game.game.update(30, 200);
    EXPECT_EQ(map->getEffects()->getChildren().size(), 0u);
}

// The goals hint of a pointed level stands in front of the map tutorial's arrow, which points
// at Play beside the last levels' hints.
TEST_F(MapScene, TheGoalsHintStandsInFrontOfTheTutorialsArrow) {
    progress(10, 9);
    ASSERT_NE(openMap(), nullptr);
    ASSERT_NE(map->getTutorial(), nullptr);
    BaseNode* arrows = map->getTutorial()->getArrowsContainer();
    ASSERT_NE(arrows, nullptr);
    ASSERT_FALSE(arrows->getChildren().empty());
    game.pointAt(button(9));
    game.settle(40);
    BaseNode* hint = test::GameHarness::findNode(map, "Hint");
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    const float hintZ = hint->getAbsoluteTransform().getTranslation().z;
    for (const BaseNode* arrow : arrows->getChildren())
        EXPECT_GT(hintZ, arrow->getAbsoluteTransform().getTranslation().z);
}

TEST_F(MapScene, TheMapTutorialShowsOncePerPlayer) {
    ASSERT_TRUE(game.player->getBool("ShowTutorialOn"));
    ASSERT_NE(openMap(), nullptr);
    ASSERT_NE(map->getTutorial(), nullptr);
    EXPECT_TRUE(game.player->getBool("ShownTutorialMapLevel-1"));
    ASSERT_NE(map->getTutorial()->getWindow(), nullptr);
    EXPECT_TRUE(map->getTutorial()->getWindow()->isVisible());
    // The hint lets Play through: the level loading scene comes.
    game.click(test::GameHarness::findNode(map, "PlayButton"));
    EXPECT_EQ(game.current()->getTypeId(), kNodeTypeIdLoadingLevelScene);
    game.current()->closeToSceneOfType(kNodeTypeIdMainMenuScene);
    game.settle();

    ASSERT_NE(openMap(), nullptr);
    EXPECT_EQ(map->getTutorial(), nullptr);
    map->closeScenes(0);
    game.settle();
    g_cheatsEnabled = true;
    ASSERT_NE(openMap(), nullptr);
    EXPECT_NE(map->getTutorial(), nullptr);
}

TEST_F(MapScene, NoTutorialWhenThePlayerTurnedThemOff) {
    game.player->setBool("ShowTutorialOn", false);
    ASSERT_NE(openMap(), nullptr);
    EXPECT_EQ(map->getTutorial(), nullptr);
    EXPECT_FALSE(game.player->getBool("ShownTutorialMapLevel-1"));
}

TEST_F(MapScene, TheUnlockKeyOpensEveryLevelOnlyWithCheats) {
    game.player->setBool("ShowTutorialOn", false);
    ASSERT_NE(openMap(), nullptr);
    game.key('U');
    EXPECT_EQ(game.player->getInt("MaxUnlockedLevelIndex"), 0);
    g_cheatsEnabled = true;
    game.key('U');
    EXPECT_EQ(game.player->getInt("MaxUnlockedLevelIndex"), 1000);
    EXPECT_EQ(enabledSlots(), "0123456789");
}

// A damaged map tutorial says so once, naming its file, and Play still opens the level.
struct BrokenMapTutorial {
    const char* name;
    const char* script;
    const char* told;  // the warning after "<file>: "
};

class MapTutorialDamage : public testing::TestWithParam<BrokenMapTutorial> {
protected:
    void SetUp() override {
        g_cheatsEnabled = false;
        test::FakeOpenGL::textures = true;
        std::filesystem::create_directories(m_content.path() / "levels/tutorials");
        std::ofstream(m_content.path() / "levels/tutorials/MapLevel-1.xml", std::ios::binary)
            << GetParam().script;
        const std::string folder =
            std::filesystem::relative(m_content.path(), VELMORA_TEST_BUILD_DIR).string();
        ASSERT_TRUE(game.start(fromUtf8(string(folder.c_str()))));
    }

    vyk::test::TempDir m_content;
    test::PopupGame game;
};

TEST_P(MapTutorialDamage, PlayStillOpensTheLevel) {
    ASSERT_TRUE(game.player->getBool("ShowTutorialOn"));
    vyk::test::StdoutCapture output;
    SceneNode* scene = game.open(GMapScene::kSceneFile, false);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getTypeId(), kNodeTypeIdMapScene);
    const std::string log = output.take();
    const std::string line =
        std::string("WRN: levels/tutorials/MapLevel-1.xml: ") + GetParam().told;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("MapLevel-1.xml"), log.rfind("MapLevel-1.xml")) << "one line: " << log;

    game.click(test::GameHarness::findNode(scene, "PlayButton"));
    ASSERT_NE(game.current(), nullptr);
    EXPECT_EQ(game.current()->getTypeId(), kNodeTypeIdLoadingLevelScene);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MapTutorialDamage,
    testing::Values(
        BrokenMapTutorial{"EmptyNames",
                          "<Tutorial><Hint><Position Value=\"360;300;0\"/><Text "
                          "Value=\"%Tutorial_Map_Stars%\"/><Actions><Action Type=\"ControlPress\" "
                          "Names=\"\"/></Actions></Hint></Tutorial>",
                          "hint 1 can never end: its ControlPress action names no control and "
                          "swallows every press; that action is left out"},
        BrokenMapTutorial{"CutShort",
                          "<Tutorial><Hint><Position Value=\"360;300;0\"/><Text "
                          "Value=\"%Tutorial_Map_Stars%\"/><Actions><Action Type=\"ControlPr",
                          "ends before its Tutorial element closes; the tutorial is skipped"},
        BrokenMapTutorial{"NotANumber",
                          "<Tutorial><Hint><Position Value=\"1e39;300;0\"/><Text "
                          "Value=\"%Tutorial_Map_Stars%\"/><Actions><Action Type=\"ControlPress\" "
                          "Names=\"PlayButton\"/></Actions></Hint></Tutorial>",
                          "hint 1 has a Position that is not a number; 0 is taken"}),
    [](const testing::TestParamInfo<BrokenMapTutorial>& param) { return param.param.name; });

// ---- the way in and out -----------------------------------------------------------------------

TEST_F(MapScene, PlayOpensTheLevelAndBackReturnsToTheMenu) {
    game.player->setBool("ShowTutorialOn", false);
    progress(4, 5);
    // The menu's Play leads a returning player to the map.
    game.click(game.menu->findChild(NameId("NewGameButton"), -1));
    ASSERT_NE(game.current(), nullptr);
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdMapScene);
    map = static_cast<GMapScene*>(game.current());
    EXPECT_EQ(currentSlots(), "3");

    game.click(test::GameHarness::findNode(map, "BackButton"));
    EXPECT_EQ(game.current(), game.menu);

    game.click(game.menu->findChild(NameId("NewGameButton"), -1));
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdMapScene);
    map = static_cast<GMapScene*>(game.current());
    game.click(button(1));
    game.click(test::GameHarness::findNode(map, "PlayButton"));
    ASSERT_EQ(game.current()->getTypeId(), kNodeTypeIdLoadingLevelScene);
    EXPECT_EQ(game.player->getInt("LevelIndex"), 2);
    EXPECT_TRUE(hasSceneOfTypeBelow(game.current(), kNodeTypeIdMapScene));
}

// ---- traffic ----------------------------------------------------------------------------------

class MapTraffic : public MapScene {
protected:
    void SetUp() override {
        MapScene::SetUp();
        game.player->setBool("ShowTutorialOn", false);
        ASSERT_NE(openMap(), nullptr);
        templates = game.layer->getTemplateCollection();
        ASSERT_NE(templates, nullptr);
    }

    uint32_t count(int32_t kind) const {
        return map->getDecorationParent(kind)->getChildren().size();
    }
    bool hasTemplate(const char* name) const {
        return templates->findTemplate(NameId(name)) != nullptr;
    }

    TemplateCollectionNode* templates = nullptr;
};

// Every countdown runs out in one long tick: one mover of each kind starts on its layer and
// each countdown is drawn anew from its range; a shorter tick only counts down.
TEST_F(MapTraffic, EachKindStartsWhenItsCountdownRunsOut) {
    for (int32_t kind = 0; kind < 4; ++kind) {
        ASSERT_NE(map->getDecorationParent(kind), nullptr) << kind;
        ASSERT_GT(map->getPathSet(kind)->getCount(), 0u) << kind;
    }
    const char* const needed[] = {"MapScooter1", "MapScooter2", "MapAirplane", "Human1",
                                  "Human6",      "MapCar1",     "MapCar3"};
    for (const char* name : needed)
        ASSERT_TRUE(hasTemplate(name)) << name;
    const int32_t ranges[4][2] = {{10000, 20000}, {30000, 40000}, {700, 2000}, {10000, 12000}};
    const int32_t kinds[4] = {kNodeTypeIdScooterNode, kNodeTypeIdPlaneNode,
                              kNodeTypeIdPedestrianNode, kNodeTypeIdCarNode};
    getEngineServices()->getRandom()->seed(2024);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const uint32_t before[] = {count(0), count(1), count(2), count(3)};
        map->updateDecorations(40001);
        int32_t drawn[4];
        for (int32_t kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            ASSERT_EQ(count(kind), before[kind] + 1);
            BaseNode* mover = map->getDecorationParent(kind)->getChildren()[before[kind]];
            EXPECT_TRUE(mover->isKindOf(kinds[kind]));
            EXPECT_TRUE(mover->isVisible());
            drawn[kind] = map->getCountdown(kind);
            EXPECT_GE(drawn[kind], ranges[kind][0]);
            EXPECT_LE(drawn[kind], ranges[kind][1]);
        }
        map->updateDecorations(500);
        for (int32_t kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(count(kind), before[kind] + 1);
            EXPECT_EQ(map->getCountdown(kind), drawn[kind] - 500);
        }
    }
}

// Forty pedestrians set off each time the map is entered, spread along their ways (those whose
// head start took them past the end leave at once).
TEST_F(MapTraffic, TheStreetsAreBusyWhenTheMapShows) {
    EXPECT_GE(count(GMapScene::kPedestrian), 10u);
}

// ---- the map's own decorations -----------------------------------------------------------------

// Where the town's parts lie on the map picture (design pixels).
struct Area {
    const char* name;
    float left, top, right, bottom;
    bool holds(const vector3d& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};
constexpr Area kPark{"the park", 418, 248, 622, 432};
constexpr Area kSea{"the sea", 842, 0, 1024, 664};
// The beach and the water along it, where waves break.
constexpr Area kShore{"the shore", 790, 0, 930, 664};

std::vector<BaseNode*> childrenOfKind(const BaseNode* parent, int32_t kind) {
    std::vector<BaseNode*> found;
    for (BaseNode* child : parent->getChildren()) {
        if (child->isKindOf(kind)) found.push_back(child);
    }
    return found;
}

// Gulls circle over the park and the sea: each has its bird drawn from the template, flies
// round its centre and faces its way.
TEST_F(MapTraffic, GullsCircleOverTheParkAndTheSea) {
    const std::vector<BaseNode*> gulls =
        childrenOfKind(map->getDecorationParent(GMapScene::kPlane), kNodeTypeIdCircularBirdNode);
    struct Row {
        const Area& area;
        int32_t gulls;
    };
    const Row rows[] = {{kPark, 2}, {kSea, 2}};
    for (const Row& row : rows) {
        int32_t over = 0;
        for (const BaseNode* gull : gulls)
            over += row.area.holds(gull->getPosition()) ? 1 : 0;
        EXPECT_EQ(over, row.gulls) << row.area.name;
    }
    ASSERT_EQ(gulls.size(), 4u);
    std::vector<vector3d> before;
    for (BaseNode* node : gulls) {
        auto* gull = static_cast<GCircularBirdNode*>(node);
        SCOPED_TRACE(gull->getName().getString().c_str());
        ASSERT_NE(gull->getBird(), nullptr) << "no bird drawn from the template";
        before.push_back(gull->getBird()->getPosition());
    }
    game.settle(40);
    for (uint32_t i = 0; i < gulls.size(); ++i) {
        auto* gull = static_cast<GCircularBirdNode*>(gulls[i]);
        SCOPED_TRACE(gull->getName().getString().c_str());
        const vector3d now = gull->getBird()->getPosition();
        EXPECT_GT(std::abs(now.x - before[i].x) + std::abs(now.y - before[i].y), 5.0f);
        EXPECT_FALSE(stateName(gull->getBird()).empty()) << "the bird faces no way";
    }
}

// Waves roll in along the shore, fading in and out, and leave at the end of their lives.
TEST_F(MapTraffic, WavesRollInOnTheShore) {
    BaseNode* sea = map->getDecorationParent(GMapScene::kScooter);
    const std::vector<BaseNode*> spawners = childrenOfKind(sea, kNodeTypeIdSpawnerNode);
    ASSERT_GE(spawners.size(), 2u);
    for (BaseNode* spawner : spawners)
        EXPECT_TRUE(kShore.holds(spawner->getPosition())) << spawner->getName().getString().c_str();
    uint32_t waves = 0;
    for (int second = 0; second < 8; ++second) {
        game.settle(33);
        for (BaseNode* spawner : spawners) {
            for (BaseNode* wave : childrenOfKind(spawner, kNodeTypeIdWaveNode)) {
                ++waves;
                // The sea lies at the map's origin.
                EXPECT_TRUE(kShore.holds(spawner->getPosition() + wave->getPosition()));
                EXPECT_GT(static_cast<GWaveNode*>(wave)->getRemainingLife(), 0);
            }
        }
    }
    EXPECT_GT(waves, 0u) << "no wave in eight seconds";
}

// Confetti bursts over the four clubs each time the map opens: the pieces fly out, hide when
// their life is over and fly again the next time.
TEST_F(MapTraffic, ConfettiBurstsOverTheClubsWhenTheMapOpens) {
    const char* const spots[] = {"ConfettiAct1", "ConfettiAct2", "ConfettiAct3", "ConfettiAct4"};
    const auto pieces = [&] {
        std::vector<BaseNode*> all;
        for (const char* name : spots) {
            const BaseNode* spot = test::GameHarness::findNode(map, name);
            if (spot == nullptr) {
                ADD_FAILURE() << "no " << name;
                continue;
            }
            for (BaseNode* piece : childrenOfKind(spot, kNodeTypeIdBurstGravityNode))
                all.push_back(piece);
        }
        return all;
    };
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(testing::Message() << "visit " << visit + 1);
        const std::vector<BaseNode*> flying = pieces();
        ASSERT_GE(flying.size(), 16u);
        for (const BaseNode* piece : flying) {
            EXPECT_TRUE(piece->isVisible());
            EXPECT_GT(static_cast<const GBurstGravityNode*>(piece)->getRemainingLife(), 0);
        }
        game.settle(10);
        int32_t away = 0;
        for (const BaseNode* piece : flying) {
            const vector3d p = piece->getPosition();
            away += std::abs(p.x) + std::abs(p.y) > 10.0f ? 1 : 0;
        }
        EXPECT_GT(away, static_cast<int32_t>(flying.size()) / 2) << "the pieces did not fly out";
        game.settle(100);
        for (const BaseNode* piece : flying)
            EXPECT_FALSE(piece->isVisible()) << "a piece stayed after its life";
        // Back to the menu and in again.
        game.click(test::GameHarness::findNode(map, "BackButton"));
        ASSERT_EQ(game.current(), game.menu);
        ASSERT_NE(openMap(), nullptr);
    }
}

}  // namespace
}  // namespace velmora
