/*
 * Exercises the level scene against node trees built by hand and read from XML. A fixture reads a
 * small object configuration and hangs the level under a message recorder. It gives the level a
 * config with a 300-second day and money targets of 100, 200 and 300. Each test builds children,
 * calls onLoaded so the level binds them, then drives it with OnUpdate steps in milliseconds. It
 * checks the clock, money, closing and finished flags and what the recorder heard. A derived
 * fixture adds a template collection so upgrades can spawn staff.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Utf.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/scene/NodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/AppGlobals.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/HeroNode.h"
#include "game/level/LevelNodeClasses.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"
#include "game/level/UpgradeCatalogue.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/RecordingVideoDriver.h"
#include "tests/support/TempDir.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora {
namespace {

using vyk::BaseNode;
using vyk::ControlNode;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::vector2d;
using vyk::vector3d;
using vyk::test::readerOver;

// Drink and Juice share the chain type Drinks while Dance has none, which the chain test relies
// on. Hero1's velocity of 300 is what the spawned heroine is expected to carry.
const char* const kSceneConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Dance"/></Resource>
  <Resource><Name Value="Drink"/><ItemType Value="1"/><ChainType Value="Drinks"/></Resource>
  <Resource><Name Value="Juice"/><ItemType Value="1"/><ChainType Value="Drinks"/></Resource>
  <Location><Name Value="DancePad1"/>
    <ProvidedResources><Resource Name="Dance" MaxAmount="-1"/></ProvidedResources></Location>
  <Location><Name Value="EnergyDrinkMachine"/></Location>
  <Location><Name Value="EnergyDrinkMachine3"/></Location>
  <Staff><Name Value="Hero1"/><Template Value="Hero"/><Velocity Value="300"/></Staff>
  <Staff><Name Value="Masseur1"/><Template Value="Masseur"/></Staff>
</ObjectConfigurations>)";

// Every step is free. DancePad1 to DancePad3 carry the DancePad1 type while DancePad4 and
// EnergyDrinkMachine2_1 carry no type, and the tests expect those two to stay without a config.
// The single machine's step names EnergyDrinkMachine3, which the upgrade tests expect to move onto
// the pair.
const char* const kUpgrades = R"(<Upgrades>
  <Level Index="1">
    <Locations>
      <U Name="DancePad1" Type="DancePad1" Price="0"/>
      <U Name="DancePad2" Type="DancePad1" Price="0"/>
      <U Name="DancePad3" Type="DancePad1" Price="0"/>
      <U Name="DancePad4" Price="0"/>
      <U Name="EnergyDrinkMachine" Type="EnergyDrinkMachine3" Price="0"/>
      <U Name="EnergyDrinkMachine2_1" Price="0"/>
    </Locations>
    <Staff>
      <U Name="Hero" Type="Hero1" Price="0"/>
      <U Name="Masseur" Type="Masseur1" Price="0"/>
    </Staff>
    <Env><U Name="Up1" Type="Night" Price="0"/></Env>
  </Level>
</Upgrades>)";

// The HUD above the level: records the messages that reach it.
template <class Node>
Node* child(BaseNode* parent, const char* name, vector3d position = {}) {
    // Each node is created under its parent and dropped at once. The tests keep using the returned
    // raw pointer afterwards, so the node lives through its parent.
    auto* node = new Node(NameKey(), parent, parent->getSceneManager());
    node->drop();
    node->setName(vyk::NameId(name));
    node->setPosition(position);
    return node;
}

class GameLevelSceneTest : public testing::Test {
protected:
    void SetUp() override {
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        // The links below need the resources and locations already read, so read comes first and a
        // failed read stops the test.
        ASSERT_TRUE(configs->read(readerOver(kSceneConfigs).get()));
        configs->linkResources();
        configs->linkLocations();
        manager =
            RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
        // The recorder stands as the level's parent, so messages the level sends upward land in
        // its list.
        hud =
            RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder(manager.get()));
        // The level has no named children yet; buildScene or a test adds them before onLoaded
        // binds them.
        level = new GGameLevelScene(NameKey(), hud.get(), manager.get());
        level->drop();
        config = RefPtr<LevelConfig>::adopt(new LevelConfig());
        // A day of 300 seconds, which the fast-forward test traces as 300000 ms of level time.
        config->LevelTime = 300;
        config->TargetMoney = 100.0f;
        config->TargetExpertMoney = 200.0f;
        config->TargetMasterMoney = 300.0f;
        // Both setters get raw pointers; the fixture's RefPtr members keep config and configs
        // alive for the whole test.
        level->setLevelConfig(config.get());
        level->setObjectConfigurations(configs.get());
    }

    // Bg, AppearLocations (Hero, Fitness, two client places, a masseur place), CharactersNode,
    // LocationsNode with the pads and machines, EffectsHolder and the pad layouts.
    void buildScene() {
        // The names must match those the level binds; NotALocation is a plain BaseNode, so it
        // stays out of every appear list.
        auto* bg = child<BaseNode>(level, "Bg");
        child<BaseNode>(bg, "Sandwich2");
        auto* appear = child<BaseNode>(level, "AppearLocations");
        child<GLocationNode>(appear, "Client1", {900, 600, 0});
        child<GLocationNode>(appear, "Hero", {500, 400, 0});
        child<GLocationNode>(appear, "Masseur", {100, 100, 0});
        // The test expects this second "Hero" to be counted with Client1 among the client places,
        // while the first one remains the hero's place.
        child<GLocationNode>(appear, "Hero", {1, 1, 0});  // a second "Hero" is a client place
        child<GLocationNode>(appear, "Fitness", {200, 100, 0});
        child<BaseNode>(appear, "NotALocation");
        child<ControlNode>(level, "CharactersNode");
        auto* locations = child<ControlNode>(level, "LocationsNode");
        for (const char* name : {"DancePad1", "DancePad2", "DancePad3", "DancePad4",
                                 "EnergyDrinkMachine", "EnergyDrinkMachine2_1"})
            child<GLocationNode>(locations, name, {40, 40, 0});
        child<ControlNode>(level, "EnvUpgradeButtons");
        auto* effects = child<BaseNode>(level, "EffectsHolder");
        child<BaseNode>(effects, "Effect");
        // The five slots lie at x 0, 100, 200, 300 and 400, all at y 300 and z 7; the layout test
        // reads pad positions from these.
        auto* layout = child<BaseNode>(level, "DancePadsLayout5");
        for (int32_t i = 0; i < 5; ++i)
            child<BaseNode>(layout, "Slot", {100.0f * static_cast<float>(i), 300.0f, 7.0f});
        // Binding happens here, so every child must be in place before this call.
        level->onLoaded();
    }

    RefPtr<UpgradeCatalogue> catalogue() {
        auto upgrades = RefPtr<UpgradeCatalogue>::adopt(new UpgradeCatalogue());
        upgrades->load(readerOver(kUpgrades).get());
        // Loads the purchases for level index 1 under the key "Level1" with no extra source, so
        // every listed step counts as bought.
        upgrades->loadPurchases(1, vyk::string("Level1"), nullptr);
        return upgrades;
    }

    RefPtr<ObjectConfigurations> configs;
    RefPtr<vyk::SceneManager> manager;
    RefPtr<test::GameMessageRecorder> hud;
    RefPtr<LevelConfig> config;
    // Raw pointer, dropped in SetUp; its life follows the recorder in hud.
    GGameLevelScene* level = nullptr;
};

// Five GLocationNodes sit under AppearLocations: Hero twice, Fitness, Masseur and Client1. A query
// for "Hero" yields 2, and an empty name yields all 5 while NotALocation is skipped.
TEST_F(GameLevelSceneTest, BindsItsNamedChildren) {
    buildScene();
    ASSERT_NE(level->getBg(), nullptr);
    EXPECT_EQ(level->getSandwich2()->getName(), vyk::NameId("Sandwich2"));
    ASSERT_NE(level->getHeroAppearLocation(), nullptr);
    EXPECT_EQ(level->getHeroAppearLocation()->getPosition().x, 500.0f);
    ASSERT_NE(level->getFitnessAppearLocation(), nullptr);
    EXPECT_EQ(level->getMasseurAppearLocations().size(), 1u);
    ASSERT_EQ(level->getClientAppearLocations().size(), 2u);
    EXPECT_EQ(level->getClientAppearLocations()[1]->getPosition().x, 1.0f);
    EXPECT_EQ(level->getClientAppearLocations()[0]->getLevelScene(), level);
    EXPECT_NE(level->getCharactersNode(), nullptr);
    EXPECT_EQ(level->getLocations().size(), 6u);
    EXPECT_NE(level->getEnvUpgradeButtons(), nullptr);
    EXPECT_NE(level->getEffectsHolder(), nullptr);
    EXPECT_EQ(level->getAppearLocations(vyk::NameId("Hero")).size(), 2u);
    EXPECT_EQ(level->getAppearLocations(vyk::NameId()).size(), 5u);

    // A clone binds its own children.
    auto copy = RefPtr<BaseNode>::adopt(level->clone(nullptr, nullptr));
    // The clone comes back as a BaseNode, and the test treats it as a level scene; its locations
    // must be its own copies, not the source's nodes.
    auto* copied = static_cast<GGameLevelScene*>(copy.get());
    EXPECT_EQ(copied->getLocations().size(), 6u);
    EXPECT_NE(copied->getLocations()[0], level->getLocations()[0]);
}

// With no children at all, every method below must cope with empty links, and OnUpdate still
// reports that it ran.
TEST_F(GameLevelSceneTest, AMissingChildLeavesItsLinkEmpty) {
    level->onLoaded();
    EXPECT_EQ(level->getBg(), nullptr);
    EXPECT_EQ(level->getCharactersNode(), nullptr);
    level->resetLevel(true);
    level->setInputMode(0);
    level->applyUpgrades(catalogue().get(), false);
    level->updateDancePadsLayout();
    EXPECT_TRUE(level->OnUpdate(20));
}

// An empty levels document: index 3 fails, logs "no level 3" and clears the config set in SetUp,
// and index 0 fails just the same.
TEST_F(GameLevelSceneTest, ALevelIndexPastTheDocumentRefusesToStart) {
    LevelsConfiguration levels;
    vyk::test::LogFileCapture log;
    EXPECT_FALSE(level->setLevelFromIndex(levels, 3));
    EXPECT_EQ(level->getLevelConfig(), nullptr);
    EXPECT_TRUE(log.contains("no level 3"));
    EXPECT_FALSE(level->setLevelFromIndex(levels, 0));
}

// With LevelTime 0 the day is over at once, but tutorial mode holds off closing until it is turned
// off.
TEST_F(GameLevelSceneTest, ALevelWithoutTimeClosesAtOnceWhenNothingIsPending) {
    buildScene();
    config->LevelTime = 0;
    level->setTutorialMode(true);
    level->OnUpdate(20);
    EXPECT_FALSE(level->wasClosed());
    level->setTutorialMode(false);
    level->OnUpdate(20);
    EXPECT_TRUE(level->wasClosed());
    EXPECT_EQ(hud->count(kMsgLevelClosed), 1);
    // Nothing to serve and no money to catch up: finished, with success only at the target.
    EXPECT_EQ(hud->count(kMsgLevelFinished), 0);  // queued in the scene manager (none here)
    // The finished flag is set even though the recorder heard no finished message.
    EXPECT_TRUE(level->isLevelFinishedPosted());
}

// Runs until the level closes; the cap of 100000 frames keeps a level that never closes from
// hanging the test.
TEST_F(GameLevelSceneTest, WithNothingQueuedTheRestOfTheDayRunsFast) {
    buildScene();
    int32_t frames = 0;
    // 100 s elapse first (fast-forward starts at once, so set the clock through updates).
    while (!level->wasClosed() && frames < 100000) {
        level->OnUpdate(20);
        ++frames;
    }
    // 300 s of level time at 101 times the pace: about 2.97 s of frames.
    EXPECT_NEAR(static_cast<double>(level->getElapsedTime()), 300000.0 / 101.0, 40.0);
}

// A dirty pad still lets the level close but keeps it from posting the finished message until the
// pad is clean.
TEST_F(GameLevelSceneTest, AnOccupiedOrDirtyLocationKeepsTheLevelOpen) {
    buildScene();
    config->LevelTime = 0;
    GLocationNode* pad = level->getLocations()[0];
    pad->setDirty(true);
    level->OnUpdate(20);
    EXPECT_TRUE(level->wasClosed());
    EXPECT_FALSE(level->isLevelFinishedPosted());
    pad->setDirty(false);
    level->OnUpdate(20);
    EXPECT_TRUE(level->isLevelFinishedPosted());
}

// Time is paused, yet delayed events and the shown money still advance, as the checks below
// expect.
TEST_F(GameLevelSceneTest, PausedTheClockStandsButDelayedEventsAndMoneyMove) {
    buildScene();
    level->setPaused(true);
    auto event = RefPtr<vyk::CEvent>::adopt(new GMoneyChangedMessage());
    // The same event posted a second time is refused, so only one delivery is pending.
    EXPECT_TRUE(level->postDelayed(event.get(), 30));
    EXPECT_FALSE(level->postDelayed(event.get(), 30));
    level->addMoneyDelayed(0, 50, 0);
    // 20 ms is short of the 30 ms delay, so nothing arrives yet; the second 20 ms frame passes it.
    level->OnUpdate(20);
    EXPECT_EQ(hud->count(kMsgMoneyChanged), 0);
    level->OnUpdate(20);
    EXPECT_EQ(hud->count(kMsgMoneyChanged), 1);
    // The level clock stays at 0 while paused, but the 50 added at once is real money right away.
    EXPECT_EQ(level->getElapsedTime(), 0);
    EXPECT_EQ(level->getRealMoney(0), 50.0f);
    EXPECT_EQ(level->getMoney(0), 16.0f);  // two frames of 20 ms at 400 a second
}

// Input mode 1 is the shop: OnUpdate returns false, the clock stands, delayed events wait and the
// env upgrade buttons show.
TEST_F(GameLevelSceneTest, TheShopFreezesEverything) {
    buildScene();
    level->setInputMode(1);
    auto event = RefPtr<vyk::CEvent>::adopt(new GMoneyChangedMessage());
    level->postDelayed(event.get(), 1);
    EXPECT_FALSE(level->OnUpdate(20));
    EXPECT_EQ(level->getElapsedTime(), 0);
    EXPECT_TRUE(hud->ids.empty());
    EXPECT_TRUE(level->getEnvUpgradeButtons()->isVisible());
    level->setInputMode(0);
    // Back in mode 0 the same 20 ms frame counts, the buttons hide and Sandwich2 is hidden as
    // well.
    EXPECT_TRUE(level->OnUpdate(20));
    EXPECT_EQ(level->getElapsedTime(), 20);
    EXPECT_FALSE(level->getEnvUpgradeButtons()->isVisible());
    EXPECT_FALSE(level->getSandwich2()->isVisible());
}

// Shown money moves toward real money at 400 per second, rounded down. After 1 ms it is 0.4, so 0
// shows; after 3 ms it is 1.2, so 1 shows. After 1003 ms it is 401.2, so 401 shows. Category 4
// reaches its -3 and stops.
TEST_F(GameLevelSceneTest, ShownMoneyRunsAfterTheRealAtFourHundredASecond) {
    buildScene();
    level->addMoneyDelayed(1, 1000, 0);
    level->addMoneyDelayed(4, -3, 0);
    level->OnUpdate(1);
    EXPECT_EQ(level->getMoney(1), 0.0f);
    level->OnUpdate(2);
    EXPECT_EQ(level->getMoney(1), 1.0f);
    EXPECT_EQ(level->getMoney(4), -1.0f);
    level->OnUpdate(1000);
    EXPECT_EQ(level->getMoney(1), 401.0f);
    EXPECT_EQ(level->getMoney(4), -3.0f);
    // With 1000 and -3 of real money the test expects rank 3. moneyRank at exactly 100 gives 1, so
    // reaching a target counts.
    EXPECT_EQ(level->getMoneyRank(), 3);
    EXPECT_EQ(level->moneyRank(100.0f), 1);  // exactly the target counts
    // 7.9 added in category 0 becomes 7 of real money, so the fraction is dropped.
    level->addMoney(7.9f, 0, vector3d(), vyk::stringw());
    EXPECT_EQ(level->getRealMoney(0), 7.0f);
}

// Five frames with LevelTime 0 must post the finished message only once.
TEST_F(GameLevelSceneTest, TheFinishedMessageGoesOnceUntilReset) {
    buildScene();
    config->LevelTime = 0;
    for (int32_t i = 0; i < 5; ++i)
        level->OnUpdate(20);
    EXPECT_TRUE(level->isLevelFinishedPosted());
    // A reset that is not a full one marks the level restarted, clears the closed and finished
    // flags and empties EffectsHolder, which buildScene gave one child.
    level->resetLevel(false);
    EXPECT_TRUE(level->isRestarted());
    EXPECT_FALSE(level->isLevelFinishedPosted());
    EXPECT_FALSE(level->wasClosed());
    EXPECT_TRUE(level->getEffectsHolder()->getChildren().empty());
}

// Drink and Juice share the chain type Drinks, so the chain grows to 2. Dance has no chain type,
// so a new chain starts with Dance as its key and size 1.
TEST_F(GameLevelSceneTest, ChainsPayFromTheSecondStepOfTheSameKey) {
    ChainBonuses bonuses;
    bonuses[vyk::NameId("Drinks")] = ChainBonus{vyk::NameId("Drinks"), vyk::string("Chain"), 5.0f};
    config->chainBonuses = &bonuses;
    level->addChainStep(vyk::NameId("Drink"), vector3d());
    EXPECT_EQ(level->getChainType(), vyk::NameId("Drinks"));
    EXPECT_EQ(level->getChainSize(), 1);
    level->addChainStep(vyk::NameId("Juice"), vector3d());
    EXPECT_EQ(level->getChainSize(), 2);
    level->addChainStep(vyk::NameId("Dance"), vector3d());
    EXPECT_EQ(level->getChainType(), vyk::NameId("Dance"));
    EXPECT_EQ(level->getChainSize(), 1);
    // bonuses is a local, and config outlives the test body, so the pointer is cleared before the
    // local dies.
    config->chainBonuses = nullptr;
}

// ---- walk grid editor --------------------------------------------------------------------------

TEST_F(GameLevelSceneTest, TheGridEditorCyclesItsViewsAndSavesThroughATemporaryFile) {
    // Builds without cheats have no grid editor to test, so the test is skipped there.
    if (!kCheatsBuilt) GTEST_SKIP() << "a build without cheats has no grid editor";
    buildScene();
    level->setBounds(vector3d(1024, 768, 0));
    // f1 cycles the view mode 0, 1, 2 and back to 0; f2 saves the grid.
    vyk::CEventKeyUp f1(0, 112, false, false, false);
    vyk::CEventKeyUp f2(0, 113, false, false, false);
    // Without the cheat flag the keys do nothing.
    g_cheatsEnabled = false;
    EXPECT_FALSE(level->onKeyUp(&f1));
    EXPECT_EQ(level->getGridViewMode(), 0);
    g_cheatsEnabled = true;
    // Its destructor turns the cheat flag off even when an ASSERT leaves the test early, so later
    // tests start without cheats.
    const struct CheatsOff {
        ~CheatsOff() { g_cheatsEnabled = false; }
    } cheatsOff;
    level->onKeyUp(&f1);
    EXPECT_EQ(level->getGridViewMode(), 1);

    // The overlay: 40 horizontal and 53 vertical green lines.
    auto driver =
        RefPtr<vyk::test::CRecordingVideoDriver>::adopt(new vyk::test::CRecordingVideoDriver());
    level->render(driver.get(), nullptr);
    ASSERT_EQ(driver->getLines().size(), 40u + 53u);
    EXPECT_EQ(driver->getLines()[0].lineColor.getArgb(), 0xFF00FF00u);
    EXPECT_EQ(driver->getLines()[39].start, vector2d(0, 780));
    EXPECT_EQ(driver->getLines()[39].end, vector2d(1024, 780));

    // Mode 2 paints the selected location's area.
    level->onKeyUp(&f1);
    EXPECT_EQ(level->getGridViewMode(), 2);
    GLocationNode* pad = level->getLocations()[0];
    // The pad needs a location config and bounds before cells can be painted for it: with bounds
    // 60 by 60 at (40, 40), the click at (40, 40) selects it and (65, 45) lies inside.
    pad->setLocationConfig(configs->findLocation(vyk::NameId("DancePad1")));
    pad->setBounds(vector3d(60, 60, 0));
    level->selectGridLocation(vector2d(40, 40));
    ASSERT_EQ(level->getSelectedGridLocation(), pad);
    level->paintGridCell(vector2d(65, 45), false);
    // The painted cell lands in the walk grid area stored under the pad's name.
    const auto* area = level->getWalkGrid().findArea(pad->getName());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size(), 1u);

    vyk::test::TempDir dir;
    // The save path is built from the folder and SettingIndex 2, so the setting2 directory must
    // exist before f2 is pressed.
    std::filesystem::create_directories(dir.path() / "assets/levels/setting2");
    config->SettingIndex = 2;
    const std::string folder = dir.path().string();
    level->setWalkGridSaveFolder(
        vyk::fromUtf8(folder.c_str(), static_cast<uint32_t>(folder.size())));
    level->onKeyUp(&f2);
    const auto saved = dir.path() / "assets/levels/setting2/wgrid.bin";
    ASSERT_TRUE(std::filesystem::exists(saved));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(saved.parent_path())) {
        (void)entry;
        ++files;
    }
    // Only wgrid.bin may be left in the directory, so a save that goes through a temporary file
    // must remove or rename it.
    EXPECT_EQ(files, 1u);  // no temporary left beside it
    auto fileSystem = RefPtr<vyk::CLinuxFileSystem>::adopt(new vyk::CLinuxFileSystem());
    const std::string loadFolder = (dir.path() / "assets/levels/setting2/").string();
    // Loading reads the saved file back through a real file system; the painted area must survive
    // the trip.
    ASSERT_TRUE(level->loadWalkGrid(
        vyk::fromUtf8(loadFolder.c_str(), static_cast<uint32_t>(loadFolder.size())),
        fileSystem.get()));
    ASSERT_NE(level->getWalkGrid().findArea(pad->getName()), nullptr);

    // Leaving mode 2 back to mode 0 also drops the selected location.
    level->onKeyUp(&f1);
    EXPECT_EQ(level->getGridViewMode(), 0);
    EXPECT_EQ(level->getSelectedGridLocation(), nullptr);

    level->onKeyUp(&f1);
    ASSERT_EQ(level->getGridViewMode(), 1);
    // On a screen that scales and moves the design area, the lines follow the level's place.
    level->setPosition(vector3d(100, 50, 0));
    level->setScale(vector3d(1.25f, 2.0f, 1));
    level->updateTransform();
    driver->clearRecords();
    level->render(driver.get(), nullptr);
    ASSERT_EQ(driver->getLines().size(), 40u + 53u);
    EXPECT_EQ(driver->getLines()[39].start, vector2d(100, 50 + 780 * 2));
    EXPECT_EQ(driver->getLines()[39].end, vector2d(100 + 1024 * 1.25f, 50 + 780 * 2));
    EXPECT_EQ(driver->getLines()[40].end, vector2d(100, 50 + 768 * 2));
}

// ---- upgrades and layouts ------------------------------------------------------------------

class LevelUpgradesTest : public GameLevelSceneTest {
protected:
    // The template collection holds a Hero and a Masseur for upgrades to spawn. It is hung on the
    // manager before buildScene, so the level can reach it once loaded.
    void SetUp() override {
        GameLevelSceneTest::SetUp();
        collection = RefPtr<vyk::TemplateCollectionNode>::adopt(
            new vyk::TemplateCollectionNode(NameKey(), nullptr, nullptr));
        // Each template is named to match the staff upgrade names and dropped at once, so the
        // collection keeps it.
        auto* hero = new GHeroNode(NameKey(), collection.get(), nullptr);
        hero->setName(vyk::NameId("Hero"));
        hero->drop();
        auto* masseur = new GStaffNode(NameKey(), collection.get(), nullptr);
        masseur->setName(vyk::NameId("Masseur"));
        masseur->drop();
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());
        buildScene();
    }
    RefPtr<vyk::TemplateCollectionNode> collection;
};

// DancePad1 is bought and typed, so it shows, gets a config and knows its level. DancePad4 has no
// type in the catalogue, so it hides and stays without a config.
TEST_F(LevelUpgradesTest, BoughtLocationsWorkAndTheOthersHide) {
    level->setInputMode(0);
    level->applyUpgrades(catalogue().get(), false);
    GLocationNode* pad1 = level->findLocation(vyk::NameId("DancePad1"));
    GLocationNode* pad4 = level->findLocation(vyk::NameId("DancePad4"));
    ASSERT_NE(pad1, nullptr);
    EXPECT_TRUE(pad1->isVisible());
    EXPECT_NE(pad1->getLocationConfig(), nullptr);
    EXPECT_EQ(pad1->getLevelScene(), level);
    EXPECT_FALSE(pad4->isVisible());
    EXPECT_EQ(pad4->getLocationConfig(), nullptr);
    // The third energy drink step merges: the single machine goes, the pair works as step 3.
    EXPECT_EQ(level->findLocation(vyk::NameId("EnergyDrinkMachine"))->getLocationConfig(), nullptr);
    GLocationNode* pair = level->findLocation(vyk::NameId("EnergyDrinkMachine2_1"));
    ASSERT_NE(pair->getLocationConfig(), nullptr);
    EXPECT_EQ(pair->getLocationConfig()->Name, vyk::NameId("EnergyDrinkMachine3"));
    // The pair keeps its own template name while working with EnergyDrinkMachine3's config.
    EXPECT_EQ(pair->getTemplateName(), vyk::NameId("EnergyDrinkMachine2_1"));
}

// With the shop flag set, each machine keeps its own step: the single machine gets a config and
// the pair stays without one.
TEST_F(LevelUpgradesTest, InTheShopTheMachinesDoNotMerge) {
    level->setInputMode(1);
    level->applyUpgrades(catalogue().get(), true);
    EXPECT_NE(level->findLocation(vyk::NameId("EnergyDrinkMachine"))->getLocationConfig(), nullptr);
    EXPECT_EQ(level->findLocation(vyk::NameId("EnergyDrinkMachine2_1"))->getLocationConfig(),
              nullptr);
}

// The hero spawns under CharactersNode at the Hero appear place (500, 400). The test expects that
// place's y of 400 to show up as z 450, and Hero1's velocity of 300 to carry over.
TEST_F(LevelUpgradesTest, TheSpawnedHeroineIsTheLevelsHeroine) {
    level->setInputMode(0);
    level->applyUpgrades(catalogue().get(), false);
    GHeroNode* hero = level->getHero();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getName(), vyk::NameId("Hero"));
    EXPECT_EQ(hero->getParent(), level->getCharactersNode());
    EXPECT_EQ(level->findStaff(vyk::NameId("Hero")), hero);
    EXPECT_EQ(hero->getVelocity(), 300.0f);
    EXPECT_EQ(hero->getPosition().x, 500.0f);
    EXPECT_EQ(hero->getPosition().z, 400.0f + 50.0f);
    ASSERT_EQ(level->getStaffMembers().size(), 1u);
    // The only staff member, the masseur, starts at the single masseur place.
    EXPECT_EQ(level->getStaffMembers()[0]->getCurrentLocation(),
              level->getMasseurAppearLocations()[0]);
    // A second staff step replaces both.
    level->applyUpgrades(catalogue().get(), false);
    EXPECT_NE(level->getHero(), nullptr);
    EXPECT_EQ(level->getCharactersNode()->getChildren().size(), 2u);
    // Reset empties the characters.
    level->resetLevel(true);
    EXPECT_EQ(level->getHero(), nullptr);
    EXPECT_TRUE(level->getStaffMembers().empty());
}

// Three bought pads in the five-slot layout take slots 1 to 3. Pad 1 moves to x 100 and pad 3 to x
// 300 at y 300 and z 7, while unbought DancePad4 keeps its spot at (40, 40, 0).
TEST_F(LevelUpgradesTest, ThreePadsTakeTheMiddleSlotsOfTheOddLayout) {
    level->setInputMode(0);
    level->applyUpgrades(catalogue().get(), false);
    // An area entry at offset (0, 0) with cost 77 for DancePad1 must follow the pad to (100, 300),
    // which the test expects at grid cell (5, 15).
    level->getWalkGrid().area(vyk::NameId("DancePad1")).push_back(packAreaEntry(0, 0, 77));
    level->updateDancePadsLayout();
    EXPECT_EQ(level->findLocation(vyk::NameId("DancePad1"))->getPosition(), vector3d(100, 300, 7));
    EXPECT_EQ(level->findLocation(vyk::NameId("DancePad3"))->getPosition(), vector3d(300, 300, 7));
    EXPECT_EQ(level->findLocation(vyk::NameId("DancePad4"))->getPosition(), vector3d(40, 40, 0));
    EXPECT_EQ(level->getWalkGrid().getCost(5, 15), 77);
    // Pairs: pads 1-2 and 2-3 stand; 3-4 too (both exist as nodes).
    EXPECT_EQ(level->getLocationPairs().size(), 3u);

    // Without the layout node nothing moves.
    BaseNode* layout = level->findChild(vyk::NameId("DancePadsLayout5"), 0);
    // With DancePadsLayout5 gone, updateDancePadsLayout must leave positions as they are.
    level->removeChild(layout);
    level->findLocation(vyk::NameId("DancePad1"))->setPosition(vector3d(1, 2, 3));
    level->updateDancePadsLayout();
    EXPECT_EQ(level->findLocation(vyk::NameId("DancePad1"))->getPosition(), vector3d(1, 2, 3));
}

// ---- messages ----------------------------------------------------------------------------------

// ---- children out of place ----------------------------------------------------------------------

std::string namedNode(const char* type, const char* name, const std::string& inside = "") {
    // One scene node of the given type with a name, 200 by 200 bounds and optional inner nodes.
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" " +
           "Value=\"" + name + "\"/><vector3d Name=\"Bounds\" Value=\"200;200;0\"/>" +
           "</Properties>" + inside + "</SceneNode>";
}

// The holders a level binds, a client place and a service place in them.
std::string levelHolders() {
    // Bg with Sandwich2, AppearLocations with Client1, LocationsNode with DancePad1, plus
    // CharactersNode, EnvUpgradeButtons and EffectsHolder.
    return namedNode("SpriteNode", "Bg", namedNode("BaseNode", "Sandwich2")) +
           namedNode("BaseNode", "AppearLocations", namedNode("GLocationNode", "Client1")) +
           namedNode("ControlNode", "CharactersNode") +
           namedNode("ControlNode", "LocationsNode", namedNode("GLocationNode", "DancePad1")) +
           namedNode("ControlNode", "EnvUpgradeButtons") + namedNode("BaseNode", "EffectsHolder");
}

// A level scene file read through the node factory, shown on its own scene manager.
struct ShownLevel {
    explicit ShownLevel(const std::string& inside) {
        // The factory must know the level's node classes before types like GGameLevelScene and
        // GLocationNode in the XML can be built.
        registerLevelNodeClasses(vyk::getNodeFactory());
        const auto reader = readerOver(
            "<SceneNode Type=\"GGameLevelScene\"><Properties><string "
            "Name=\"Name\" Value=\"Level\"/><vector3d Name=\"Bounds\" "
            "Value=\"1024;768;0\"/></Properties>" +
            inside + "</SceneNode>");
        // Skips the declaration and other non-element nodes, so loadXml starts at the level's own
        // element.
        while (reader->read() && reader->getNodeType() != vyk::XmlNodeType::Element) {
        }
        level = RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
        level->loadXml(reader.get(), vyk::getNodeFactory());
        manager =
            RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
        // Showing the scene and running one update makes the level the manager's current scene.
        manager->showScene(level.get());
        manager->OnUpdate(0);
    }
    ~ShownLevel() {
        // Showing no scene and updating once takes the level off the manager before both are
        // released.
        manager->showScene(nullptr);
        manager->OnUpdate(0);
    }
    // A press and release as the device hands them to the scene manager.
    void click(int32_t x, int32_t y) {
        // Each event is created with one reference, dispatched, then dropped. An update runs
        // between press and release, as it would between two device frames.
        for (auto* event : {static_cast<vyk::CEvent*>(new vyk::CEventMouseLeftDown(x, y)),
                            static_cast<vyk::CEvent*>(new vyk::CEventMouseLeftUp(x, y))}) {
            manager->dispatch(vyk::kDispatchOwnThenChildren, event);
            event->drop();
            manager->OnUpdate(0);
        }
    }
    RefPtr<GGameLevelScene> level;
    RefPtr<vyk::SceneManager> manager;
};

// A damaged or modded level file may hold the level's holders somewhere else (under a map walker
// that leaves its street, say): the level binds only its direct children of the expected class,
// and keeps alive what it bound when that leaves the tree while the level plays.
TEST(GameLevelSceneBinding, HoldersOutOfPlaceAreNotBoundAndBoundOnesMayLeave) {
    // what names the case for SCOPED_TRACE; bound says whether the level should have linked the
    // holders.
    struct Row {
        const char* what;
        std::string inside;
        bool bound;
        // The nodes that leave the level once it runs, as a walker at the end of its street does.
        std::vector<const char*> leaving;
    };
    // Under Street the holders are not direct children, so nothing is bound. Placed directly they
    // are all bound. As plain BaseNodes, CharactersNode and LocationsNode are refused for their
    // class.
    const Row rows[] = {
        {"under another node",
         namedNode("ControlNode", "Street", levelHolders()),
         false,
         {"Street"}},
        {"in place",
         levelHolders(),
         true,
         {"Bg", "AppearLocations", "CharactersNode", "LocationsNode", "EnvUpgradeButtons",
          "EffectsHolder"}},
        {"of the wrong class",
         namedNode("BaseNode", "CharactersNode") + namedNode("BaseNode", "LocationsNode") +
             namedNode("BaseNode", "EnvUpgradeButtons"),
         false,
         {"CharactersNode", "LocationsNode"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vyk::test::LogFileCapture log;
        ShownLevel shown(row.inside);
        GGameLevelScene* level = shown.level.get();
        // A warning naming CharactersNode is expected exactly when the holders are not bound; the
        // log text is printed if that check fails.
        EXPECT_EQ(log.contains("\"CharactersNode\" is not of the class or in the place the "
                               "level expects"),
                  !row.bound)
            << log.text();
        EXPECT_EQ(level->getCharactersNode() != nullptr, row.bound);
        EXPECT_EQ(level->getLocationsNode() != nullptr, row.bound);
        EXPECT_EQ(level->getEnvUpgradeButtons() != nullptr, row.bound);
        // Locations and client places come only from bound holders: one each when bound, none
        // otherwise.
        EXPECT_EQ(level->getLocations().size(), row.bound ? 1u : 0u);
        EXPECT_EQ(level->getClientAppearLocations().size(), row.bound ? 1u : 0u);
        if (row.what == std::string("under another node")) {
            EXPECT_EQ(level->getBg(), nullptr);
            EXPECT_EQ(level->getEffectsHolder(), nullptr);
        }
        // A click before anything leaves, so the level handles input with its links as they are.
        shown.click(100, 100);

        for (const char* name : row.leaving) {
            BaseNode* node = level->findChild(vyk::NameId(name), 1);
            ASSERT_NE(node, nullptr) << name;
            // Removes the row's nodes while the level plays; the clicks, shop round trip and
            // restart below must still work with whatever the level had bound.
            level->removeChild(node);
        }
        shown.manager->OnUpdate(0);
        // Play on: clicks, the shop and back, a restart.
        shown.click(100, 100);
        shown.click(500, 400);
        level->setInputMode(1);
        level->setInputMode(0);
        level->resetLevel(false);
        shown.click(100, 100);
        // After the loop no CharactersNode is found among the level's children in any row.
        EXPECT_EQ(level->findChild(vyk::NameId("CharactersNode"), 0), nullptr);
    }
}

TEST(GameMessagesTest, ListenersWithoutTheGameBitHearNothing) {
    auto hud = RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder());
    // A mask with only the node category leaves out game messages.
    hud->setEventMask(vyk::kEventCategoryNode);
    auto* object = new BaseNode(NameKey(), hud.get(), nullptr);
    object->drop();
    auto message = RefPtr<vyk::CEvent>::adopt(new GStaffActionMessage());
    // The recorder filters the message out, so sendToParent reports false and nothing is recorded.
    EXPECT_FALSE(sendToParent(object, message.get()));
    EXPECT_TRUE(hud->ids.empty());
    hud->setEventMask(vyk::kEventCategoryGameMessage);
    EXPECT_TRUE(sendToParent(object, message.get()));
    EXPECT_EQ(hud->ids, (std::vector<int32_t>{kMsgStaffAction}));
    // The test expects the staff action message to count as kind of kMsgLevelFinished and of 0,
    // but not of kMsgClientServed.
    EXPECT_TRUE(message->isKindOf(kMsgLevelFinished));
    EXPECT_TRUE(message->isKindOf(0));
    EXPECT_FALSE(message->isKindOf(kMsgClientServed));
}

TEST(GameMessagesTest, TheMoneyLabelIsCopied) {
    // The label is freed before it is read, so the message must keep its own copy of the text.
    auto* label = new vyk::stringw(u"%Swap%");
    GMoneyEarnedMessage message(*label, 10.0f, 3, vector3d(1, 2, 3));
    delete label;
    EXPECT_TRUE(message.getLabel() == vyk::stringw(u"%Swap%"));
    EXPECT_EQ(message.getMoneyCategory(), 3);
    // A message on the stack carries a single reference; the category check repeats after it.
    EXPECT_EQ(message.getReferenceCount(), 1);
    EXPECT_EQ(message.getMoneyCategory(), 3);
}

}  // namespace
}  // namespace velmora
