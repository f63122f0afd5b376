// The gameplay HUD over a real act-1 level in the running game (fake window system, null
// drivers): the level opened on the application's level layer as the game opens it, the HUD
// loaded from its scene file, shown over the main menu and driven by update events, keys and
// clicks through the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/audio/SoundManager.h"
#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/Profile.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/Utf.h"
#include "engine/device/TimerManager.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/platform/PlatformMessage.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"
#include "game/base/AppGlobals.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/LevelOpening.h"
#include "game/level/LevelsConfiguration.h"
#include "game/screens/GamePlayScene.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"
#include "tests/game/application/AppTestSupport.h"
#include "tests/game/level/CountingSound.h"
#include "tests/support/StdoutCapture.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora {
namespace {

using namespace vyk;

// Answers "unlocked" for the awards it is told to and remembers every report.
class RecordingAwards : public IAchievementReporter {
public:
    bool report(int32_t index, int32_t value) override {
        reports.push_back({index, value});
        for (int32_t award : unlocking) {
            if (award == index) {
                unlocking.erase(std::find(unlocking.begin(), unlocking.end(), award));
                return true;
            }
        }
        return false;
    }
    void save(CProfileManager*) override { ++saves; }

    std::vector<std::pair<int32_t, int32_t>> reports;
    std::vector<int32_t> unlocking;
    int32_t saves = 0;
};

std::string text(const TextNode* node) {
    return node != nullptr ? std::string(toUtf8(node->getText()).c_str()) : std::string("<none>");
}

class HudTest : public testing::Test {
protected:
    void TearDown() override {
        g_cheatsEnabled = false;
        if (m_level) m_level->setAchievementReporter(nullptr);
    }

    // The game up to its main menu, then level levelIndex opened and the HUD shown over it.
    void start(int32_t levelIndex = 1, const std::function<void(CProfile*)>& prepare = nullptr) {
        if (!m_brokenFile.empty()) {
            // Mounted before the assets, so its damaged file is the one the game finds.
            const std::filesystem::path folder = m_game.home().path() / "broken";
            std::filesystem::create_directories((folder / m_brokenFile).parent_path());
            std::ofstream(folder / m_brokenFile, std::ios::binary) << m_brokenText;
            ASSERT_NE(m_game.device()->getFileSystem()->addArchive(
                          fromUtf8(string(folder.string().c_str())), nullptr),
                      nullptr);
        }
        ASSERT_TRUE(m_game.init());
        m_player = m_game.addCurrentPlayer(u"Mira");
        ASSERT_NE(m_player, nullptr);
        m_player->setInt("LevelIndex", levelIndex);
        // Most tests play a level without its tutorials: the level tutorial is off and every
        // introduction was seen before.
        m_player->setBool("ShowTutorialOn", false);
        for (const auto& script : std::filesystem::directory_iterator(
                 std::filesystem::path(VELMORA_TEST_BUILD_DIR) / "assets/levels/tutorials"))
            m_player->setBool(
                string::plusChars(string("ShownTutorial"), script.path().stem().string().c_str()),
                true);
        if (prepare) prepare(m_player);
        SceneManager* main = m_game.app()->getMainSceneManager();
        for (int i = 0; i < 3000 && !isMenuShown(); ++i)
            m_game.update(30);
        ASSERT_TRUE(isMenuShown());

        m_opening =
            std::make_unique<LevelOpening>(m_game.device(), m_game.app()->getContentManager(),
                                           m_game.app()->getLevelSceneManager());
        m_opening->setLevelIndex(levelIndex);
        m_opening->setPlayer(m_player);
        ASSERT_TRUE(m_opening->runAll()) << m_opening->getError().c_str();
        m_level = RefPtr<GGameLevelScene>::share(m_opening->getLevelScene());
        m_level->setAchievementReporter(&m_awards);

        ContentObject* loaded = m_game.app()->getContentManager()->load(
            kContentTypeSceneNode, stringw(GGamePlayScene::kSceneFile), false);
        ASSERT_NE(loaded, nullptr);
        m_hud = RefPtr<GGamePlayScene>::adopt(dynamic_cast<GGamePlayScene*>(loaded));
        ASSERT_TRUE(m_hud);
        ASSERT_TRUE(m_hud->startLevel(m_level.get(), m_opening->getCatalogue()));
        if (beforeShow) beforeShow();
        ASSERT_TRUE(main->getCurrentScene()->showScene(m_hud.get()));
        settle();
        if (!m_passPopups) return;
        passStartPopups();
        ASSERT_EQ(main->getCurrentScene(), m_hud.get());
    }

    // The player closes the briefing and the new-client pop-up with their buttons.
    void passStartPopups() {
        SceneManager* main = m_game.app()->getMainSceneManager();
        for (int i = 0; i < 4 && main->getCurrentScene() != m_hud.get(); ++i) {
            SceneNode* popup = main->getCurrentScene();
            BaseNode* button = popup->findChild(NameId("BackButton"), 0);
            ASSERT_NE(button, nullptr) << toUtf8(popup->getClassName()).c_str();
            clickOn(button);
            settle();
        }
    }

    // A left click in the window at the middle of the node, as the window system reports it.
    void clickOn(BaseNode* node) {
        vector3d at(node->getBounds().x * 0.5f, node->getBounds().y * 0.5f, 0.0f);
        for (BaseNode* n = node; n != nullptr && n->getParent() != nullptr; n = n->getParent())
            at = at + n->getPosition();
        clickAt(at);
    }

    // A left click at a point of the design area.
    void clickAt(const vector3d& at) {
        const vector3d& scale = m_game.app()->getViewScale();
        const vector3d& offset = m_game.app()->getViewOffset();
        clickAtWindow(static_cast<int32_t>(at.x * scale.x + offset.x),
                      static_cast<int32_t>(at.y * scale.y + offset.y));
    }

    void clickAtWindow(int32_t x, int32_t y) {
        for (PlatformMessageType type :
             {PlatformMessageType::MouseMove, PlatformMessageType::MouseButtonDown,
              PlatformMessageType::MouseButtonUp}) {
            PlatformMessage message;
            message.type = type;
            message.x = x;
            message.y = y;
            if (type == PlatformMessageType::MouseMove) m_game.backend()->movePointer(x, y);
            m_game.backend()->pushMessage(message);
            while (m_game.backend()->getPendingMessageCount() > 0)
                m_game.device()->run();
            m_game.update(30);
        }
    }

    bool isMenuShown() const {
        SceneNode* scene = m_game.app()->getMainSceneManager()->getCurrentScene();
        return scene != nullptr && scene->getTypeId() == kNodeTypeIdMainMenuScene &&
               !m_game.app()->getMainSceneManager()->isInTransition(scene);
    }

    // Lets the transitions end.
    void settle() { m_game.update(30, 30); }

    void key(int32_t virtualKey, bool shift = false, bool control = false) {
        auto event = RefPtr<CEvent>::adopt(
            new CEventKeyUp(static_cast<char16_t>(0), virtualKey, shift, control, false));
        m_game.device()->dispatch(kDispatchOwnThenChildren, event.get());
        m_game.update(30);
    }

    // The effects the HUD made in the level's effects holder.
    std::vector<BaseNode*> effects() const {
        std::vector<BaseNode*> found;
        for (BaseNode* child : m_level->getEffectsHolder()->getChildren())
            found.push_back(child);
        return found;
    }

    static BaseNode* holderOf(BaseNode* effect) { return effect->findChild(NameId("Holder"), 1); }
    static CAnimator* slide(BaseNode* effect, const char* name) {
        NodeState* state = holderOf(effect)->findState(NameId("SelfDestruct"));
        return state != nullptr ? state->findAnimator(NameId(name)) : nullptr;
    }
    static std::string amountOf(BaseNode* effect) {
        return text(static_cast<TextNode*>(holderOf(effect)->findChild(NameId("Money"), 1)));
    }

    test::GameHarness m_game;
    CProfile* m_player = nullptr;
    std::unique_ptr<LevelOpening> m_opening;
    RefPtr<GGameLevelScene> m_level;
    RefPtr<GGamePlayScene> m_hud;
    RecordingAwards m_awards;
    // A file of the assets replaced by this text (none when empty).
    std::string m_brokenFile;
    std::string m_brokenText;
    bool m_passPopups = true;
    std::function<void()> beforeShow;
};

TEST(GamePlaySceneText, LevelNumbersCountWithinTheirAct) {
    struct Row {
        int32_t setting;
        int32_t level;
        const char* shown;
    };
    for (const Row& row : {Row{1, 1, "1.1"}, Row{1, 11, "1.11"}, Row{2, 12, "2.1"},
                           Row{2, 16, "2.5"}, Row{4, 43, "4.10"}}) {
        EXPECT_EQ(std::string(toUtf8(GGamePlayScene::levelText(row.setting, row.level)).c_str()),
                  row.shown);
    }
}

TEST_F(HudTest, HangsTheLevelIntoItsFrameAndShowsItsFirstTexts) {
    start(3);
    BaseNode* scene = m_hud->findChild(NameId("Scene"), 1);
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_EQ(scene->getChildren()[0], m_game.app()->getLevelSceneManager());
    // The level keeps its own layer and scene although it hangs in the HUD's tree.
    EXPECT_EQ(m_level->getSceneManager(), m_game.app()->getLevelSceneManager());
    EXPECT_EQ(m_level->getScene(), m_level.get());
    EXPECT_FALSE(m_level->isPaused());
    EXPECT_EQ(m_hud->getMusicCue(), NameId("GameMusicSetting1"));
    EXPECT_EQ(text(m_hud->getLevelText()), "1.3");
    EXPECT_EQ(text(m_hud->getGoalLabel()), "%Game_Goal%");
    LevelConfig* config = m_level->getLevelConfig();
    ASSERT_NE(m_hud->getRankBar(), nullptr);
    EXPECT_EQ(m_hud->getRankBar()->getMaxValue(), config->TargetMoney);
    EXPECT_EQ(m_hud->getRankBar()->getMinValue(), 0.0f);
    EXPECT_EQ(text(m_hud->getGoalText()),
              std::string(toUtf8(GGamePlayScene::moneyText(config->TargetMoney)).c_str()));
    EXPECT_EQ(text(m_hud->getMoneyText()), "$0");
    EXPECT_FALSE(m_hud->getSkipTutorialButton()->isVisible());
}

TEST_F(HudTest, APopupOverTheHudPausesTheLevelUntilItCloses) {
    start();
    m_game.update(30, 10);
    SceneNode* options = m_hud->openScene(stringw(u"scenes/OptionsScene.vscn"), true);
    ASSERT_NE(options, nullptr);
    settle();
    EXPECT_TRUE(m_level->isPaused());
    const int32_t elapsed = m_level->getElapsedTime();
    m_game.update(30, 20);
    EXPECT_EQ(m_level->getElapsedTime(), elapsed) << "the level's clock stands under a pop-up";
    ASSERT_TRUE(options->closeScenes(0));
    settle();
    EXPECT_FALSE(m_level->isPaused());
    EXPECT_GT(m_level->getElapsedTime(), elapsed);
}

// Money earned twice at one spot: the first effect slides left, the second waits half a second
// and slides right; each amount reaches the money only after its coins have flown.
TEST_F(HudTest, MoneyEarnedTwiceAtOneSpotPushesTheFirstEffectAside) {
    start();
    const vector3d spot(300.0f, 400.0f, 7.0f);
    m_level->addMoney(20.4f, 0, spot, stringw(u" "));
    m_game.update(30, 2);
    std::vector<BaseNode*> shown = effects();
    ASSERT_EQ(shown.size(), 1u);
    BaseNode* first = shown[0];
    EXPECT_EQ(first->getPosition(), vector3d(300.0f, 400.0f, 0.0f));
    EXPECT_EQ(amountOf(first), "+ $20");
    EXPECT_FALSE(slide(first, "Left")->isRunning());
    EXPECT_FALSE(slide(first, "Right")->isRunning());
    EXPECT_EQ(m_hud->getPopupsLayer()->getChildren().size(), 1u) << "the coins fly";
    EXPECT_EQ(m_level->getRealMoney(0), 0.0f);

    m_level->addMoney(7.0f, 5, spot, stringw(u" "));
    m_game.update(30, 2);
    EXPECT_EQ(effects().size(), 1u) << "the second amount waits";
    EXPECT_TRUE(slide(first, "Left")->isRunning());
    m_game.update(30, 18);
    shown = effects();
    ASSERT_EQ(shown.size(), 2u);
    BaseNode* second = shown[1];
    EXPECT_EQ(amountOf(second), "+ $7");
    EXPECT_TRUE(slide(second, "Right")->isRunning());
    EXPECT_FALSE(slide(second, "Left")->isRunning());
    EXPECT_EQ(m_level->getRealMoney(5), 0.0f);
    m_game.update(30, 70);
    EXPECT_EQ(m_level->getRealMoney(0), 20.0f);
    EXPECT_EQ(m_level->getRealMoney(5), 7.0f);
    m_game.update(30, 40);
    EXPECT_TRUE(effects().empty()) << "the effects remove themselves";
}

TEST_F(HudTest, ANegativeAmountIsCreditedAtOnceWithoutPlusOrCoins) {
    start();
    m_level->addMoney(-15.0f, 4, vector3d(200.0f, 500.0f, 0.0f), stringw(u"Penalty"));
    m_game.update(30, 2);
    std::vector<BaseNode*> shown = effects();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(amountOf(shown[0]), "$-15");
    EXPECT_EQ(text(static_cast<TextNode*>(holderOf(shown[0])->findChild(NameId("Text"), 1))),
              "Penalty");
    EXPECT_TRUE(m_hud->getPopupsLayer()->getChildren().empty());
    EXPECT_EQ(m_level->getRealMoney(4), -15.0f);
}

TEST_F(HudTest, TheSwapBonusShowsInTheMiddleAndCountsTowardItsAward) {
    start();
    m_awards.unlocking = {15};
    m_level->addMoney(50.0f, 3, vector3d(10.0f, 10.0f, 0.0f), stringw(u"%Swap%"));
    m_game.update(30, 2);
    std::vector<BaseNode*> shown = effects();
    ASSERT_EQ(shown.size(), 1u);
    const vector3d bounds = m_level->getEffectsHolder()->getBounds();
    EXPECT_EQ(shown[0]->getPosition(), vector3d(bounds.x * 0.5f, bounds.y * 0.5f, 0.0f));
    EXPECT_NE(std::find(m_awards.reports.begin(), m_awards.reports.end(), std::make_pair(15, 1)),
              m_awards.reports.end());
    // The unlocked award waits for its pop-up; without the pop-up's file it is dropped.
    EXPECT_GE(m_awards.saves, 1);
}

// The goal climbs through the ranks; the master rank changes neither label nor bar and only
// pops its own text up.
TEST_F(HudTest, TheMasterRankOnlyPopsItsText) {
    start();
    LevelConfig* config = m_level->getLevelConfig();
    m_level->addMoney(config->TargetExpertMoney + 1.0f, 5, vector3d(), stringw());
    for (int i = 0; i < 400 && m_level->getMoneyRank() < 2; ++i)
        m_game.update(30);
    ASSERT_EQ(m_level->getMoneyRank(), 2);
    m_game.update(30, 2);
    EXPECT_EQ(text(m_hud->getGoalLabel()), "%Game_GoalMaster%");
    EXPECT_EQ(m_hud->getRankBar()->getMinValue(), config->TargetExpertMoney);
    EXPECT_EQ(m_hud->getRankBar()->getMaxValue(), config->TargetMasterMoney);

    m_level->addMoney(config->TargetMasterMoney, 5, vector3d(), stringw());
    for (int i = 0; i < 600 && m_level->getMoneyRank() < 3; ++i)
        m_game.update(30);
    ASSERT_EQ(m_level->getMoneyRank(), 3);
    m_game.update(30, 2);
    EXPECT_EQ(text(m_hud->getGoalLabel()), "%Game_GoalMaster%");
    EXPECT_EQ(m_hud->getRankBar()->getMinValue(), config->TargetExpertMoney);
    EXPECT_EQ(m_hud->getRankBar()->getMaxValue(), config->TargetMasterMoney);
    bool master = false;
    for (BaseNode* popup : m_hud->getPopupsLayer()->getChildren())
        master = master || popup->getName() == NameId("MasterText");
    EXPECT_TRUE(master);
}

TEST_F(HudTest, TheClockFollowsTheLevelTimeAndClosesWithIt) {
    start();
    LevelConfig* config = m_level->getLevelConfig();
    m_game.update(30, 100);
    const double x =
        (m_level->getElapsedTime() + m_level->getClosingBoost()) / (config->LevelTime * 1000.0);
    ASSERT_GT(x, 0.0);
    EXPECT_NEAR(m_hud->getClockHand()->getRotation().z, x * 360.0, 12.0);
    EXPECT_EQ(m_hud->getTimeSector()->getAngle2(), 360);
    EXPECT_NEAR(m_hud->getTimeSector()->getAngle1(), x * 360.0, 12.0);

    auto closed = RefPtr<CEvent>::adopt(new GLevelClosedMessage());
    m_hud->onEvent(closed.get());
    EXPECT_EQ(m_hud->getTimeClosedNode()->getCurrentState()->getName(), NameId("Closed"));
    EXPECT_EQ(m_hud->getTimeSector()->getAngle1(), 360);
    EXPECT_EQ(m_hud->getClockHand()->getRotation().z, 0.0f);
}

TEST_F(HudTest, ALevelWithoutTimeKeepsTheClockAtZero) {
    start();
    m_level->getLevelConfig()->LevelTime = 0;
    m_game.update(30, 20);
    EXPECT_EQ(m_hud->getClockHand()->getRotation().z, 0.0f);
}

// With the cheats off only Escape reacts; with them on the keys change the level.
TEST_F(HudTest, CheatKeysNeedTheCheats) {
    start();
    const std::filesystem::path save =
        std::filesystem::path(
            toUtf8(m_game.device()->getFileSystem()->getUserDataFolder()).c_str()) /
        "save.dat";
    std::filesystem::remove(save);
    g_cheatsEnabled = false;
    key(kVkAdd);
    key('E');
    key('S', false, true);
    key(kVkEnd);
    m_game.update(30, 5);
    EXPECT_EQ(m_level->getRealMoney(5), 0.0f);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_FALSE(m_hud->isLevelFinished());
    if (!kCheatsBuilt) return;

    g_cheatsEnabled = true;
    key(kVkAdd);
    EXPECT_EQ(m_level->getRealMoney(5), 1000.0f);
    key('S', false, true);
    EXPECT_TRUE(std::filesystem::exists(save));
    LevelConfig* config = m_level->getLevelConfig();
    const auto settleMoney = [&] {
        for (int i = 0; i < 2000 && m_level->getMoney(6) != m_level->getRealMoney(5); ++i)
            m_game.update(30);
    };
    settleMoney();
    // Control and Shift: back below the first goal when the money is past the second.
    ASSERT_GT(m_level->getMoney(6), config->TargetExpertMoney);
    key('E', true, true);
    settleMoney();
    EXPECT_NEAR(m_level->getMoney(6), config->TargetMoney - 1.0f, 1.0f);
    key('E');
    settleMoney();
    EXPECT_NEAR(m_level->getMoney(6), config->TargetMasterMoney + 1.0f, 1.0f)
        << "E tops the money up just past the master goal";
}

// The cheats' End wins the level at once; an award it unlocks shows first, and the result
// screen follows when the award's pop-up is closed with its button.
TEST_F(HudTest, EndShowsTheResultScreenAfterTheAwardsItUnlocked) {
    if (!kCheatsBuilt) return;
    start();
    g_cheatsEnabled = true;
    m_awards.unlocking = {14};
    key(kVkEnd);
    settle();
    SceneManager* main = m_game.app()->getMainSceneManager();
    ASSERT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdAwardUnlockedScene);
    clickOn(main->getCurrentScene()->findChild(NameId("BackButton"), -1));
    settle();
    m_game.update(30, 20);
    ASSERT_NE(main->getCurrentScene(), nullptr);
    EXPECT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdLevelCompletedScene);
    g_cheatsEnabled = false;
}

// A won level is recorded once in the player's profile, with its awards.
TEST_F(HudTest, AWonLevelRecordsTheProgressionOnce) {
    start(10);
    m_level->addMoney(1234.0f, 0, vector3d(), stringw());
    for (int i = 0; i < 200 && m_level->getMoney(6) < 1234.0f; ++i)
        m_game.update(30);
    m_awards.unlocking = {14};
    m_hud->onLevelFinished(true);
    EXPECT_TRUE(m_hud->isLevelFinished());
    EXPECT_EQ(m_player->getInt("LastCompletedLevelIndex"), 10);
    EXPECT_EQ(m_player->getInt("LevelIndex"), 12);
    EXPECT_EQ(m_player->getInt("MaxUnlockedLevelIndex"), 11);
    const std::string stats = m_player->getString("Level10Stats").c_str();
    EXPECT_EQ(stats.substr(0, 5), "1234;");
    EXPECT_NE(std::find(m_awards.reports.begin(), m_awards.reports.end(), std::make_pair(14, 1)),
              m_awards.reports.end());

    const size_t reports = m_awards.reports.size();
    m_player->setInt("LevelIndex", 10);
    m_hud->onLevelFinished(true);
    EXPECT_EQ(m_player->getInt("LevelIndex"), 10) << "a second end records nothing";
    EXPECT_EQ(m_awards.reports.size(), reports);
}

TEST_F(HudTest, ALostLevelRecordsNothing) {
    start(4);
    m_hud->onLevelFinished(false);
    EXPECT_EQ(m_player->getInt("LastCompletedLevelIndex"), -1);
    EXPECT_EQ(m_player->getInt("LevelIndex"), 4);
    for (const auto& report : m_awards.reports)
        EXPECT_TRUE(report.first >= 9 && report.first <= 11) << "only the money awards";
}

// An award unlocked while another scene covers the HUD waits in the queue until the HUD is on
// top again.
TEST_F(HudTest, AnAwardWaitsWhileThePlayerIsInAnotherScene) {
    start();
    SceneNode* options = m_hud->openScene(stringw(u"scenes/OptionsScene.vscn"), true);
    ASSERT_NE(options, nullptr);
    settle();
    m_awards.unlocking = {9};
    auto changed = RefPtr<CEvent>::adopt(new GMoneyChangedMessage());
    m_hud->onEvent(changed.get());
    ASSERT_EQ(m_hud->getAwardQueue().size(), 1u);
    EXPECT_EQ(m_hud->getAwardQueue()[0], 9);
    m_game.update(30, 10);
    EXPECT_EQ(m_hud->getAwardQueue().size(), 1u) << "the HUD is covered";
    ASSERT_TRUE(options->closeScenes(0));
    settle();
    EXPECT_TRUE(m_hud->getAwardQueue().empty());
}

// A briefing pop-up that cannot open used to leave the level waiting for ever: nothing else
// marks the briefing as seen, and the clients come only after it.
TEST_F(HudTest, ABriefingThatCannotOpenDoesNotHoldTheClientsBack) {
    m_brokenFile = "scenes/BriefingScene.vscn";
    m_brokenText = "not a scene";
    start();
    EXPECT_TRUE(m_hud->isBriefingDone());
    EXPECT_EQ(m_game.app()->getMainSceneManager()->getCurrentScene(), m_hud.get());
    bool released = false;
    for (const TrackedClient& tracked : m_level->getTrackedClients())
        released = released || tracked.TimeBeforeInGame >= 0 || tracked.WasInGame;
    EXPECT_TRUE(released);
}

bool anyClientReleased(const GGameLevelScene* level) {
    for (const TrackedClient& tracked : level->getTrackedClients())
        if (tracked.TimeBeforeInGame >= 0 || tracked.WasInGame) return true;
    return false;
}

// The built text of a file of the assets.
std::string builtAsset(const char* file) {
    std::ifstream in(std::filesystem::path(VELMORA_TEST_BUILD_DIR) / "assets" / file,
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct BrokenPopup {
    const char* name;
    const char* file;
    std::string (*change)(const std::string& built);
    const char* told;  // the warning after "<file>: "
};

// The start pop-ups close only with their BackButton. A pop-up file cut short, or one without
// that button, would hold the paused level for ever: it is passed over with one line naming the
// file, and the player plays.
class BrokenPopupTest : public HudTest, public testing::WithParamInterface<BrokenPopup> {};

TEST_P(BrokenPopupTest, IsPassedOverWithOneLineAndThePlayerPlays) {
    const BrokenPopup& broken = GetParam();
    m_brokenFile = broken.file;
    m_brokenText = broken.change(builtAsset(broken.file));
    vyk::test::StdoutCapture output;
    start(1);
    const std::string log = output.take();
    const std::string line = std::string("WRN: ") + broken.file + ": " + broken.told;
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(broken.file), log.rfind(broken.file)) << "one line: " << log;

    EXPECT_TRUE(m_hud->isBriefingDone());
    EXPECT_EQ(m_game.app()->getMainSceneManager()->getCurrentScene(), m_hud.get());
    EXPECT_FALSE(m_level->isPaused());
    for (int i = 0; i < 300 && !anyClientReleased(m_level.get()); ++i)
        m_game.update(30);
    EXPECT_TRUE(anyClientReleased(m_level.get()));
}

std::string cutInHalf(const std::string& built) {
    return built.substr(0, built.size() / 2);
}

std::string withoutBackButton(const std::string& built) {
    std::string text = built;
    const std::string name = "<string Name=\"Name\" Value=\"BackButton\"/>";
    const size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, name.size(), "<string Name=\"Name\" Value=\"StartButton\"/>");
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    StartPopups, BrokenPopupTest,
    testing::Values(
        BrokenPopup{"BriefingCutShort", "scenes/BriefingScene.vscn", &cutInHalf,
                    "ends inside a SceneNode element (cut short); the scene is not used"},
        BrokenPopup{"BriefingWithoutButton", "scenes/BriefingScene.vscn", &withoutBackButton,
                    "the pop-up has no BackButton to close it; it is not shown"},
        BrokenPopup{"NewClientCutShort", "scenes/GameNewClientScene.vscn", &cutInHalf,
                    "ends inside a SceneNode element (cut short); the scene is not used"},
        BrokenPopup{"NewClientWithoutButton", "scenes/GameNewClientScene.vscn", &withoutBackButton,
                    "the pop-up has no BackButton to close it; it is not shown"}),
    [](const testing::TestParamInfo<BrokenPopup>& param) { return param.param.name; });

// A new level: the briefing first; closing it opens the new client's pop-up and releases the
// queued clients in the same step; they come once that pop-up has closed too.
TEST_F(HudTest, TheBriefingThenTheNewClientThenTheClients) {
    m_passPopups = false;
    start(1);
    SceneManager* main = m_game.app()->getMainSceneManager();
    ASSERT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdGameBriefingScene);
    EXPECT_TRUE(m_level->isPaused());
    EXPECT_FALSE(anyClientReleased(m_level.get()));
    clickOn(main->getCurrentScene()->findChild(NameId("BackButton"), 0));
    settle();
    EXPECT_TRUE(m_hud->isBriefingDone());
    ASSERT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdGameNewClientScene);
    EXPECT_TRUE(anyClientReleased(m_level.get()));
    EXPECT_TRUE(m_level->isPaused()) << "the level waits under the pop-up";
    clickOn(main->getCurrentScene()->findChild(NameId("BackButton"), 0));
    settle();
    EXPECT_EQ(main->getCurrentScene(), m_hud.get());
    EXPECT_TRUE(m_hud->isNewClientDone());
    EXPECT_FALSE(m_level->isPaused());
}

// With the level's tutorial on, the pop-ups release no client (the tutorial does); the skip
// button ends the tutorial and switches tutorials off for the levels to come.
TEST_F(HudTest, TheLevelTutorialRunsAfterThePopupsUntilSkipped) {
    start(1, [](CProfile* player) { player->setBool("ShowTutorialOn", true); });
    ASSERT_TRUE(m_hud->hasLevelTutorial());
    EXPECT_TRUE(m_hud->isTutorialStarted());
    EXPECT_EQ(m_hud->getTutorialCount(), 1u);
    EXPECT_TRUE(m_level->isTutorialMode());
    EXPECT_NE(m_level->getTutorial(), nullptr);
    BaseNode* skip = m_hud->getSkipTutorialButton();
    ASSERT_TRUE(skip->isVisible());
    clickOn(skip);
    settle();
    EXPECT_EQ(m_hud->getTutorialCount(), 0u);
    EXPECT_FALSE(skip->isVisible());
    EXPECT_FALSE(m_level->isTutorialMode());
    EXPECT_EQ(m_level->getTutorial(), nullptr);
    EXPECT_FALSE(m_player->getBool("ShowTutorialOn"));
    EXPECT_FALSE(m_hud->isRestartPending()) << "the level's own tutorial ends without a restart";
}

// The level's own tutorial may let the day run out while a hint is read; the clock waits, and
// shows the closed day once the tutorial is skipped.
TEST_F(HudTest, ADayThatRanOutDuringTheTutorialClosesTheClockOnceItIsSkipped) {
    m_brokenFile = "levels/tutorials/Level1.xml";
    m_brokenText =
        "<Tutorial><Hint><Text Value=\"Read\"/><Actions>"
        "<Action Type=\"Timed\" Time=\"600000\"/></Actions></Hint></Tutorial>";
    beforeShow = [this] { m_level->getLevelConfig()->LevelTime = 1; };
    start(1, [](CProfile* player) { player->setBool("ShowTutorialOn", true); });
    for (int i = 0; i < 100 && !m_level->wasClosed(); ++i)
        m_game.update(30);
    ASSERT_TRUE(m_level->wasClosed());
    ASSERT_EQ(m_hud->getTutorialCount(), 1u);
    const auto closed = [this] {
        const NodeState* state = m_hud->getTimeClosedNode()->getCurrentState();
        return state != nullptr && state->getName() == NameId("Closed");
    };
    EXPECT_FALSE(closed()) << "the clock closed under the tutorial";
    clickOn(m_hud->getSkipTutorialButton());
    for (int i = 0; i < 10 && m_hud->getTutorialCount() > 0; ++i)
        m_game.update(30);
    ASSERT_EQ(m_hud->getTutorialCount(), 0u);
    EXPECT_TRUE(closed());
    EXPECT_EQ(m_hud->getTimeSector()->getAngle1(), 360);
}

// An introduction runs before the briefing; its end restarts the level behind the dark
// foreground. The massage table's introduction is remembered as the masseur's.
TEST_F(HudTest, AnIntroductionRunsFirstAndRestartsTheLevelBehindTheDarkForeground) {
    m_passPopups = false;
    beforeShow = [this] {
        m_level->pushPendingHint(NameId("MassageTable1"));
        m_level->pushPendingHint(NameId("NoSuchObject"));
    };
    start(1, [](CProfile* player) {
        player->setBool("ShownTutorialMasseur1", false);
        player->setBool("ShownTutorialMassageTable1", false);
    });
    SceneManager* main = m_game.app()->getMainSceneManager();
    EXPECT_EQ(main->getCurrentScene(), m_hud.get()) << "no briefing before the introduction";
    ASSERT_EQ(m_hud->getTutorialCount(), 1u);
    EXPECT_TRUE(m_level->isTutorialMode());
    EXPECT_TRUE(m_player->getBool("ShownTutorialMasseur1"));
    EXPECT_FALSE(m_player->getBool("ShownTutorialMassageTable1"));
    EXPECT_TRUE(m_player->getBool("ShownTutorialNoSuchObject")) << "stored though it has no file";

    // The introduction's one hint waits for a click anywhere; the click ends it.
    clickOn(m_hud->getSkipTutorialButton());
    for (int i = 0; i < 10 && m_hud->getTutorialCount() > 0; ++i)
        m_game.update(30);
    EXPECT_EQ(m_hud->getTutorialCount(), 0u);
    EXPECT_TRUE(m_hud->isRestartPending());
    EXPECT_EQ(m_hud->getDarkForeground()->getCurrentState()->getName(), NameId("RestartBefore"));
    settle();
    EXPECT_FALSE(m_hud->isRestartPending());
    EXPECT_EQ(m_hud->getDarkForeground()->getCurrentState()->getName(), NameId("RestartAfter"));
    EXPECT_FALSE(m_level->isTutorialMode());
    EXPECT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdGameBriefingScene);
    EXPECT_FALSE(m_hud->getSkipTutorialButton()->isVisible()) << "no tutorial runs any more";
}

// The restart used to wait for the dark foreground to be exactly opaque black: a fade that
// ends one step short held the level dark for ever.
TEST_F(HudTest, AFadeThatEndsShortOfBlackStillRestartsTheLevel) {
    m_passPopups = false;
    beforeShow = [this] {
        m_level->pushPendingHint(NameId("DancePad2"));
        NodeState* fade = m_hud->getDarkForeground()->findState(NameId("RestartBefore"));
        ASSERT_NE(fade, nullptr);
        auto* frames = static_cast<KeyFrame*>(fade->getAnimator(0));
        ASSERT_TRUE(frames->setFrameValue(
            frames->getFrameCount() - 1, 0,
            RefPtr<IPropertyData>::adopt(new CPropertyDataColor(color(0xFE000000u)))));
    };
    start(1, [](CProfile* player) { player->setBool("ShownTutorialDancePad2", false); });
    ASSERT_EQ(m_hud->getTutorialCount(), 1u);
    clickOn(m_hud->getSkipTutorialButton());
    for (int i = 0; i < 10 && m_hud->getTutorialCount() > 0; ++i)
        m_game.update(30);
    ASSERT_TRUE(m_hud->isRestartPending());
    m_game.update(30, 40);
    EXPECT_EQ(m_hud->getDarkForeground()->getTintColor().getAlpha(), 0u) << "faded back out";
    EXPECT_FALSE(m_hud->isRestartPending());
    EXPECT_EQ(m_game.app()->getMainSceneManager()->getCurrentScene()->getTypeId(),
              kNodeTypeIdGameBriefingScene);
}

// The level's own end: the award it unlocked shows first; the result screen follows only once
// the award's pop-up has closed and the HUD is on top again.
TEST_F(HudTest, TheLevelCompletedScreenComesAfterTheLastAward) {
    // A level without clients, closing one second after its pop-ups.
    beforeShow = [this] { m_level->trackedClients().clear(); };
    start(1);
    m_level->getLevelConfig()->LevelTime = 1;
    m_awards.unlocking = {14};
    m_level->addMoney(m_level->getLevelConfig()->TargetMoney + 5.0f, 5, vector3d(), stringw());
    SceneManager* main = m_game.app()->getMainSceneManager();
    for (int i = 0; i < 400 && main->getCurrentScene() == m_hud.get(); ++i)
        m_game.update(30);
    ASSERT_TRUE(m_level->isLevelFinishedPosted());
    ASSERT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdAwardUnlockedScene);
    m_game.update(30, 20);
    EXPECT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdAwardUnlockedScene);
    EXPECT_EQ(m_player->getInt("LevelIndex"), 2);
    clickOn(main->getCurrentScene()->findChild(NameId("BackButton"), 0));
    settle();
    EXPECT_EQ(main->getCurrentScene()->getTypeId(), kNodeTypeIdLevelCompletedScene);
}

// Escape, the menu button and the window losing the focus open the in-game menu; with the
// cheats off Escape is the only key that does anything.
TEST_F(HudTest, TheInGameMenuOpensFromEscapeTheMenuButtonAndFocusLoss) {
    start();
    SceneManager* main = m_game.app()->getMainSceneManager();
    const auto menuShown = [&] {
        return main->getCurrentScene()->getTypeId() == kNodeTypeIdInGameMenuScene;
    };
    const auto closeMenu = [&] {
        ASSERT_TRUE(main->getCurrentScene()->closeScenes(0));
        settle();
        ASSERT_EQ(main->getCurrentScene(), m_hud.get());
    };
    key(kVkEscape);
    settle();
    EXPECT_TRUE(menuShown());
    EXPECT_TRUE(m_level->isPaused());
    closeMenu();
    clickOn(m_hud->getGameMenu()->findChild(NameId("MenuButton"), 1));
    settle();
    EXPECT_TRUE(menuShown());
    closeMenu();
    auto lost = RefPtr<CEvent>::adopt(new CEventWindowActivated(false));
    m_game.device()->dispatch(kDispatchOwnThenChildren, lost.get());
    m_game.update(30);
    EXPECT_TRUE(menuShown());
}

// The music of the level's setting plays while the HUD is shown, also when the sound settings
// are applied again (the options opened from the in-game menu).
TEST_F(HudTest, TheApplicationKeepsTheLevelMusicWhileTheHudIsShown) {
    start();
    EXPECT_EQ(m_hud->getMusicCue(), NameId("GameMusicSetting1"));
    CSoundManager* sounds = m_game.device()->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    // Counting stand-ins for the two music cues.
    sounds->clear();
    int32_t levelPlays = 0;
    int32_t menuPlays = 0;
    std::vector<RefPtr<Sound>> cues;
    for (const auto& [cue, plays] :
         {std::pair{"GameMusicSetting1", &levelPlays}, std::pair{"MenuMusic", &menuPlays}}) {
        cues.push_back(RefPtr<Sound>::adopt(new Sound(NameId(cue))));
        cues.back()->setGroupId(1);
        auto variant = RefPtr<test::CountingSound>::adopt(new test::CountingSound(plays));
        cues.back()->addVariant(variant.get());
        ASSERT_TRUE(sounds->addSound(cues.back().get()));
    }
    m_game.app()->applySoundSettings();
    EXPECT_EQ(levelPlays, 1);
    EXPECT_EQ(menuPlays, 0);
    sounds->clear();
}

// Control + L keeps the level to load after the restart and goes back to the loading scene;
// the next HUD loads the level save on its first showing.
TEST_F(HudTest, ControlLReloadsTheSavedLevelInTheNextHud) {
    if (!kCheatsBuilt) GTEST_SKIP() << "no cheat keys in this build";
    start();
    g_cheatsEnabled = true;
    m_level->addMoney(321.0f, 5, vector3d(), stringw());
    for (int i = 0; i < 100 && m_level->getMoney(5) < 321.0f; ++i)
        m_game.update(30);
    key('S', false, true);
    key('L', false, true);
    EXPECT_TRUE(m_player->getBool("Cheat_LoadAfterRestart"));

    // The loading scene's part: the level restarted and a new HUD shown.
    ASSERT_TRUE(m_opening->restartLevel(false));
    EXPECT_EQ(m_level->getRealMoney(5), 0.0f);
    ContentObject* loaded = m_game.app()->getContentManager()->load(
        kContentTypeSceneNode, stringw(GGamePlayScene::kSceneFile), false);
    RefPtr<GGamePlayScene> next =
        RefPtr<GGamePlayScene>::adopt(dynamic_cast<GGamePlayScene*>(loaded));
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->startLevel(m_level.get(), m_opening->getCatalogue()));
    ASSERT_TRUE(m_game.app()->getMainSceneManager()->getCurrentScene()->showScene(next.get()));
    settle();
    EXPECT_FALSE(m_player->getBool("Cheat_LoadAfterRestart"));
    EXPECT_EQ(m_level->getRealMoney(5), 321.0f);
}

// A click inside the HUD's frame reaches the level hung into it: the first client at the door is
// clicked.
TEST_F(HudTest, AClickOnAClientReachesTheLevelInsideTheHud) {
    start(1);
    GClientNode* client = nullptr;
    for (int i = 0; i < 600 && client == nullptr; ++i) {
        m_game.update(30);
        const TrackedClient& first = m_level->getTrackedClients()[0];
        if (first.WasInGame && !first.inGame.empty() && first.inGame[0] != nullptr &&
            first.inGame[0]->getStateTime() > 500)
            client = first.inGame[0];
    }
    ASSERT_NE(client, nullptr) << "no client came in";
    vector3d aim;
    bool found = false;
    const vector3d at = client->getPosition();
    for (int32_t dy = -120; dy <= 20 && !found; dy += 4) {
        for (int32_t dx = -30; dx <= 30 && !found; dx += 4) {
            const vector3d point(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy), 0);
            if (GGameLevelScene::isNodeHit(client, point)) {
                aim = point;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    // The null driver loads no pictures: the level tests the client's stand-in rectangle in its
    // own coordinates, which are the window's only in an unscaled window.
    auto recorder = RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder());
    m_level->addHandlerBefore(recorder.get());
    clickAtWindow(static_cast<int32_t>(aim.x), static_cast<int32_t>(aim.y));
    m_level->removeHandlerBefore(recorder.get());
    EXPECT_GE(recorder->count(kMsgClientClick), 1);
}

}  // namespace
}  // namespace velmora
