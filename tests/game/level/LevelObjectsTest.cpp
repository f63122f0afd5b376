/*
 * Tests single level objects against an inline configuration: location states and the messages
 * they post, recharge timing, saved state through XML, the shop display, converters, the drinks
 * machine and staff order queues. Each node is made a child of a GameMessageRecorder, which
 * collects the state changes and staff actions the tests compare. The level scene is bare; it only
 * supplies the configurations and the pause flag. Locations are given their configuration before
 * their level scene. Staff get their carry icons before onLoaded, which sizes the carried items
 * from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NodeEvents.h"
#include "engine/io/VirtualFile.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/SpriteNode.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"
#include "tests/game/level/SavedStateText.h"
#include "tests/support/InlineDocument.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora {
namespace {

using vyk::BaseNode;
using vyk::NameKey;
using vyk::vector2d;
using vyk::vector3d;
using vyk::test::readerOver;
using vyk::test::str;

// Pad gives endless Dance (MaxAmount -1), and its dirt probability of 1 makes every roll dirty it.
// Drink has a 1200 ms action animation and two modifications. Fridge holds 4 drinks with 1000 ms
// staff and 2000 ms self recharge. Shelf holds one towel with a 0 ms staff phase. Brewer makes
// Coffee from Beans. The masseur moves at 1000 px/s.
const char* const kConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Dance"/></Resource>
  <Resource><Name Value="Drink"/><ItemType Value="1"/><ActionAnimationTime Value="1200"/>
    <ModificationsCount Value="2"/></Resource>
  <Resource><Name Value="Towel"/><IconName Value="Towel"/><ItemType Value="1"/></Resource>
  <Resource><Name Value="Water"/><IconName Value="Water"/><ItemType Value="1"/></Resource>
  <Resource><Name Value="Garbage"/><ItemType Value="1"/></Resource>
  <Resource><Name Value="Beans"/><ItemType Value="1"/></Resource>
  <Resource><Name Value="Coffee"/><ItemType Value="1"/><ConvertsFrom Value="Beans"/></Resource>
  <Location><Name Value="Pad"/><StaffMountPoint Value="10,20"/>
    <ProvidedResources><Resource Name="Dance" MaxAmount="-1"/></ProvidedResources>
    <DirtyProbability Value="1"/></Location>
  <Location><Name Value="Fridge"/><StaffRechargeTime Value="1000"/><SelfRechargeTime Value="2000"/>
    <ProvidedResources><Resource Name="Drink" MaxAmount="4"/></ProvidedResources></Location>
  <Location><Name Value="Shelf"/><StaffRechargeTime Value="0"/><SelfRechargeTime Value="500"/>
    <ProvidedResources><Resource Name="Towel" MaxAmount="1"/></ProvidedResources></Location>
  <Location><Name Value="Tap"/>
    <ProvidedResources><Resource Name="Water" MaxAmount="3"/></ProvidedResources></Location>
  <Location><Name Value="Brewer"/><StaffRechargeTime Value="100"/><SelfRechargeTime Value="100"/>
    <ProvidedResources><Resource Name="Coffee" MaxAmount="2"/></ProvidedResources></Location>
  <Staff><Name Value="Masseur1"/><Velocity Value="1000"/>
    <ProvidedResources><Resource Name="Dance"/></ProvidedResources></Staff>
</ObjectConfigurations>)";

// Unlike the input test's loop document, both linking steps run here, resources before locations.
RefPtr<ObjectConfigurations> makeConfigs() {
    auto configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    auto reader = readerOver(kConfigs);
    EXPECT_TRUE(configs->read(reader.get()));
    configs->linkResources();
    configs->linkLocations();
    return configs;
}

class LevelObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        configs = makeConfigs();
        // The level has no parent; the fixture owns its reference and the recorder's, and drops
        // both in TearDown.
        level = new GGameLevelScene(NameKey(), nullptr, nullptr);
        level->setObjectConfigurations(configs.get());
        recorder = new test::GameMessageRecorder();
    }
    void TearDown() override {
        recorder->drop();
        level->drop();
    }

    // The creation reference is dropped at once, leaving the node under the recorder. The config
    // lookup by name gives null for an unknown name.
    template <class Node = GLocationNode>
    Node* addLocation(const char* name, const char* config, vector3d position = {}) {
        Node* node = new Node(NameKey(), recorder, nullptr);
        node->drop();
        node->setName(vyk::NameId(name));
        node->setPosition(position);
        node->setLocationConfig(configs->findLocation(vyk::NameId(config)));
        node->setLevelScene(level);
        return node;
    }

    // The number of SpriteNode children under CarriedIcons sets the carry slots. For example, 2
    // gives two carried items, and 0 makes no icons at all, so the staff carries nothing. The
    // icons are built before onLoaded runs.
    GStaffNode* addStaff(const char* name, int32_t slots, vector3d position = {}) {
        auto* staff = new GStaffNode(NameKey(), recorder, nullptr);
        staff->drop();
        staff->setName(vyk::NameId(name));
        if (slots > 0) {
            auto* icons = new BaseNode(NameKey(), staff, nullptr);
            icons->drop();
            icons->setName(vyk::NameId("CarriedIcons"));
            for (int32_t i = 0; i < slots; ++i)
                new vyk::SpriteNode(NameKey(), icons, nullptr);
            for (BaseNode* child : icons->getChildren())
                child->drop();
        }
        staff->onLoaded();
        staff->setStaffConfig(configs->findStaff(vyk::NameId("Masseur1")));
        staff->setPosition(position);
        staff->setLevelScene(level);
        return staff;
    }

    GClientNode* addClient(const char* name, int32_t state) {
        auto* client = new GClientNode(NameKey(), recorder, nullptr);
        client->drop();
        client->setName(vyk::NameId(name));
        client->setClientState(state);
        return client;
    }

    // Ticks in steps of at most 20 ms.
    static void tick(GStaffNode* staff, int32_t ms) {
        // For example, 400 ms gives twenty 20 ms updates, and 50 ms gives 20, 20 and 10.
        for (; ms > 0; ms -= 20)
            staff->OnUpdate(ms < 20 ? ms : 20);
    }

    // The numeric id of a name, as recorded in the location state changes.
    int32_t id(const char* name) const { return vyk::NameId(name).getId(); }

    RefPtr<ObjectConfigurations> configs;
    GGameLevelScene* level = nullptr;
    test::GameMessageRecorder* recorder = nullptr;
};

// ---- location states and their messages -------------------------------------------------------

TEST_F(LevelObjectsTest, ServiceRunsThroughStatesAndPostsEveryChangeOnce) {
    // Each record is name, new state, old state: 0 to ready (1) when the pad is set up, then to
    // action (2) and back. The repeated startAction and onServiceEnded are ignored, and setting
    // the same state posts nothing.
    GLocationNode* pad = addLocation("Pad1", "Pad");
    EXPECT_EQ(pad->getState(), kLocationReady);
    pad->startAction(vyk::NameId("Dance"));
    EXPECT_EQ(pad->getState(), kLocationAction);
    pad->startAction(vyk::NameId("Dance"));  // only from state 1
    pad->onServiceEnded(vyk::NameId("Dance"));
    EXPECT_EQ(pad->getState(), kLocationReady);
    pad->setState(kLocationReady);              // unchanged: no message
    pad->onServiceEnded(vyk::NameId("Dance"));  // only in state 2
    const std::vector<test::LocationStateChange> expected = {
        {id("Pad1"), 1, 0}, {id("Pad1"), 2, 1}, {id("Pad1"), 1, 2}};
    EXPECT_EQ(recorder->locationChanges, expected);
}

// The Drink's 1200 ms animation holds back the use of stock. At 1199 ms the fridge still has 4;
// the next 1 ms brings it to 3 and back to ready.
TEST_F(LevelObjectsTest, ActionAnimationDelaysTheConsumption) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge");
    fridge->startAction(vyk::NameId("Drink"));
    fridge->onServiceEnded(vyk::NameId("Drink"));
    EXPECT_EQ(fridge->getState(), kLocationActionAnimation);
    fridge->rollDirty(vyk::NameId("Drink"));  // acts only in state 1
    EXPECT_FALSE(fridge->isDirty());
    fridge->OnUpdate(1199);
    EXPECT_FLOAT_EQ(fridge->getProvidedResources()[0].currentAmount, 4.0f);
    fridge->OnUpdate(1);
    EXPECT_EQ(fridge->getState(), kLocationReady);
    EXPECT_FLOAT_EQ(fridge->getProvidedResources()[0].currentAmount, 3.0f);
}

// addClient returns the client's index: B gets 1, and A again returns its existing 0. A dirty pad
// stays ready while any client remains, and turns to wanting a recharge only when the last one
// leaves.
TEST_F(LevelObjectsTest, DirtyPadWantsCleaningOnlyWhenTheLastClientLeaves) {
    GLocationNode* pad = addLocation("Pad1", "Pad");
    GClientNode* a = addClient("A", 4);
    GClientNode* b = addClient("B", 4);
    pad->addClient(a);
    EXPECT_EQ(pad->addClient(b), 1);
    EXPECT_EQ(pad->addClient(a), 0);
    pad->rollDirty(vyk::NameId("Dance"));
    EXPECT_TRUE(pad->isDirty());
    pad->removeClient(a);
    EXPECT_EQ(pad->getState(), kLocationReady);
    pad->removeClient(b);
    EXPECT_EQ(pad->getState(), kLocationWantsRecharge);
    EXPECT_TRUE(pad->needsRecharge());
}

// While swapping, the dirt roll does nothing, and even a pad set dirty stays ready when a client
// is removed.
TEST_F(LevelObjectsTest, SwappingLocationNeitherRollsDirtNorTurnsDirty) {
    GLocationNode* pad = addLocation("Pad1", "Pad");
    pad->setSwapping(true);
    pad->rollDirty(vyk::NameId("Dance"));
    EXPECT_FALSE(pad->isDirty());
    pad->setDirty(true);
    pad->removeClient(nullptr);
    EXPECT_EQ(pad->getState(), kLocationReady);
}

// ---- recharge timing ------------------------------------------------------------------------

TEST_F(LevelObjectsTest, RechargeIsScaledToTheMissingStock) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge");
    fridge->providedResources()[0].currentAmount = 1.0f;
    recorder->locationChanges.clear();
    ASSERT_TRUE(fridge->startRecharge(nullptr));
    EXPECT_EQ(fridge->getStaffRechargeTime(), 750);
    EXPECT_EQ(fridge->getSelfRechargeTime(), 1500);
    EXPECT_FALSE(fridge->startRecharge(nullptr));  // already recharging

    fridge->OnUpdate(300);
    EXPECT_NEAR(fridge->getProvidedResources()[0].currentAmount, 1.0f + 300.0f * 4.0f / 3000.0f,
                1e-4);
    fridge->OnUpdate(450);
    EXPECT_EQ(fridge->getState(), kLocationRechargeSelf);
    fridge->OnUpdate(1499);
    EXPECT_EQ(fridge->getState(), kLocationRechargeSelf);
    fridge->OnUpdate(1);
    EXPECT_EQ(fridge->getState(), kLocationReady);
    EXPECT_FLOAT_EQ(fridge->getProvidedResources()[0].currentAmount, 4.0f);
    // 4 -> 5 posts nothing; 5 -> 1 posts once.
    const std::vector<test::LocationStateChange> expected = {{id("Fridge1"), 4, 1},
                                                             {id("Fridge1"), 1, 5}};
    EXPECT_EQ(recorder->locationChanges, expected);
}

// While the level is paused, updates advance neither the state time nor the state.
TEST_F(LevelObjectsTest, PausedLevelStopsTheClock) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge");
    fridge->providedResources()[0].currentAmount = 0.0f;
    ASSERT_TRUE(fridge->startRecharge(nullptr));
    level->setPaused(true);
    fridge->OnUpdate(5000);
    EXPECT_EQ(fridge->getStateTime(), 0);
    EXPECT_EQ(fridge->getState(), kLocationRechargeStaff);
}

// Taking the only towel empties the shelf, so it goes through state 3 straight to the staff phase
// (4) of 0 ms. Without a recharger, the next update moves it to self recharge. The 20 and 480 ms
// updates add up to the 500 ms self phase.
TEST_F(LevelObjectsTest, SelfRefillWithoutRechargerRunsBothPhases) {
    GLocationNode* shelf = addLocation("Shelf1", "Shelf");
    shelf->startAction(vyk::NameId("Towel"));
    shelf->onServiceEnded(vyk::NameId("Towel"));
    // Ran out: state 3, then at once 4 with a staff phase of 0 ms.
    EXPECT_EQ(shelf->getState(), kLocationRechargeStaff);
    EXPECT_EQ(shelf->getStaffRechargeTime(), 0);
    EXPECT_EQ(shelf->getSelfRechargeTime(), 500);
    EXPECT_EQ(shelf->getRecharger(), nullptr);
    shelf->OnUpdate(20);  // no recharger to tell
    EXPECT_EQ(shelf->getState(), kLocationRechargeSelf);
    shelf->OnUpdate(480);
    EXPECT_EQ(shelf->getState(), kLocationReady);
    EXPECT_FLOAT_EQ(shelf->getProvidedResources()[0].currentAmount, 1.0f);
}

// A full but dirty location gets the configured times unscaled. The 3000 ms update is followed by
// a 0 ms one before the check, and the recharge also clears the dirt.
TEST_F(LevelObjectsTest, RechargeOfAFullDirtyLocationUsesTheConfiguredTimes) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge");
    fridge->setDirty(true);
    fridge->setState(kLocationWantsRecharge);
    ASSERT_TRUE(fridge->startRecharge(nullptr));
    EXPECT_EQ(fridge->getStaffRechargeTime(), 1000);
    EXPECT_EQ(fridge->getSelfRechargeTime(), 2000);
    fridge->OnUpdate(3000);
    fridge->OnUpdate(0);
    EXPECT_EQ(fridge->getState(), kLocationReady);
    EXPECT_FALSE(fridge->isDirty());
}

// ---- saved state ------------------------------------------------------------------------------

using test::readState;
using test::writeState;

// Three 2s make a colour streak of 3, saved as ColorMatchCounts. The OnUpdate(0) after the
// recharge starts lets the next 123 ms be saved exactly as the state time.
TEST_F(LevelObjectsTest, LocationStateRoundTripsThroughXml) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge");
    fridge->setColor(2);
    fridge->setColor(2);
    fridge->setColor(2);
    fridge->providedResources()[0].currentAmount = 2.5f;
    ASSERT_TRUE(fridge->startRecharge(nullptr));
    fridge->OnUpdate(0);
    const int32_t stateTime = 123;
    fridge->OnUpdate(stateTime);
    const std::string saved = writeState(fridge);
    EXPECT_NE(saved.find("<LocationType Value=\"Fridge\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<ColorMatchCounts Value=\"3\""), std::string::npos) << saved;

    GLocationNode* copy = addLocation("Fridge1", "Fridge");
    readState(copy, saved);
    EXPECT_EQ(copy->getState(), kLocationRechargeStaff);
    EXPECT_EQ(copy->getStateTime(), stateTime);
    EXPECT_EQ(copy->getColor(), 2);
    EXPECT_EQ(copy->getColorStreak(), 3);
    EXPECT_EQ(copy->getStaffRechargeTime(), fridge->getStaffRechargeTime());
    EXPECT_EQ(copy->getSelfRechargeTime(), fridge->getSelfRechargeTime());
    // The drink and its generated varieties.
    ASSERT_EQ(copy->getProvidedResources().size(), fridge->getProvidedResources().size());
    EXPECT_EQ(str(copy->getProvidedResources()[0].name), "Drink");
    EXPECT_EQ(copy->getProvidedResources()[0].maxAmount, 4);
    // The amount keeps its fraction, so saving the copy again gives the same document.
    EXPECT_FLOAT_EQ(copy->getProvidedResources()[0].currentAmount,
                    fridge->getProvidedResources()[0].currentAmount);
    EXPECT_EQ(writeState(copy), saved);
}

// Clients named in the list but missing from the level are skipped, and so is the blank entry
// between the separators. An unreadable Amount leaves the initial amount at 0.
TEST_F(LevelObjectsTest, LoadingSkipsClientsMissingFromTheLevel) {
    GLocationNode* pad = addLocation("Pad1", "Pad");
    readState(pad,
              "<Location Name=\"Pad1\"><LocationState Value=\"1\"/>"
              "<Clients Value=\"Nobody; ;Ghost\"/><ProvidedResources>"
              "<R Name=\"Dance\" MaxAmount=\"-1\" Amount=\"x\"/></ProvidedResources>"
              "</Location><After/>");
    EXPECT_TRUE(pad->getClients().empty());
    EXPECT_EQ(pad->getState(), kLocationReady);
    ASSERT_EQ(pad->getProvidedResources().size(), 1u);
    EXPECT_EQ(pad->getProvidedResources()[0].initialAmount, 0);
}

// Two slots with only the first filled are written as "Water;". Queue entries are written by
// location name and come back with a null location until the locations link them.
TEST_F(LevelObjectsTest, StaffStateRoundTripsThroughXmlAndRelinksItsQueue) {
    GLocationNode* tap = addLocation("TapA", "Tap", {100, 0, 0});
    GLocationNode* pad = addLocation("PadA", "Pad", {300, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 2, {0, 500, 0});
    staff->enqueueOrder(tap, vyk::NameId(), kOrderItems);
    staff->enqueueOrder(pad, vyk::NameId("A"), kOrderServeClient);
    staff->carriedItems()[0] = vyk::NameId("Water");
    staff->OnUpdate(40);
    const std::string saved = writeState(staff);
    EXPECT_NE(saved.find("<CarriedResources Value=\"Water;\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Location Value=\"TapA\""), std::string::npos) << saved;

    GStaffNode* copy = addStaff("Masseur", 0, {0, 500, 0});
    readState(copy, saved);
    EXPECT_EQ(copy->getStaffState(), kStaffWalking);
    EXPECT_EQ(copy->getStaffStateTime(), staff->getStaffStateTime());
    ASSERT_EQ(copy->getCarriedItems().size(), 2u);
    EXPECT_EQ(str(copy->getCarriedItems()[0]), "Water");
    EXPECT_TRUE(copy->getCarriedItems()[1].isEmpty());
    ASSERT_EQ(copy->getLocationsQueue().size(), 2u);
    EXPECT_EQ(copy->getLocationsQueue()[1].order, kOrderServeClient);
    EXPECT_EQ(str(copy->getLocationsQueue()[1].name), "A");
    EXPECT_EQ(copy->getLocationsQueue()[0].location, nullptr);
    // The written current location is not read back: the locations link the queue when they load.
    EXPECT_EQ(copy->getCurrentLocation(), nullptr);
}

// Spaces around carried names are trimmed. An empty LocationsQueue element reads back as an empty
// queue, and StaffState 1 reads as idle.
TEST_F(LevelObjectsTest, EmptyQueueAndCarriedPartsReadBackAsWritten) {
    GStaffNode* staff = addStaff("Masseur", 2);
    readState(staff,
              "<Staff Name=\"Masseur\"><StaffState Value=\"1\"/><LocationsQueue>"
              "</LocationsQueue><CarriedResources Value=\" Towel ; Water\"/></Staff>");
    EXPECT_TRUE(staff->getLocationsQueue().empty());
    ASSERT_EQ(staff->getCarriedItems().size(), 2u);
    EXPECT_EQ(str(staff->getCarriedItems()[0]), "Towel");
    EXPECT_EQ(str(staff->getCarriedItems()[1]), "Water");
    EXPECT_EQ(staff->getStaffState(), kStaffIdle);
}

// ---- the shop display ------------------------------------------------------------------------

TEST_F(LevelObjectsTest, ShopDisappearKeepsTheTemplateWithoutAPendingOne) {
    GLocationNode* pad = addLocation("Pad1", "Pad");
    pad->setTemplateName(vyk::NameId("DancePad1"));
    vyk::CEventStateFinished finished(nullptr, vyk::NameId("ShopDisappear"), false);
    EXPECT_TRUE(pad->onStateFinished(&finished));
    EXPECT_EQ(str(pad->getTemplateName()), "DancePad1");
    pad->setPendingTemplateName(vyk::NameId("DancePad2"));
    EXPECT_TRUE(pad->onStateFinished(&finished));
    EXPECT_EQ(str(pad->getTemplateName()), "DancePad2");
}

// A second hide must not undo the first: the pad ends enabled, hittable and tinted opaque white
// (0xFFFFFFFF).
TEST_F(LevelObjectsTest, LeavingTheShopTwiceLeavesTheObjectUsable) {
    GLocationNode* pad = addLocation("Pad1", "Pad");
    pad->showUpgradeUi(true, nullptr);
    EXPECT_FALSE(pad->isEnabled());
    EXPECT_FALSE(pad->canBeHit());
    pad->showUpgradeUi(false, nullptr);
    pad->showUpgradeUi(false, nullptr);
    EXPECT_TRUE(pad->isEnabled());
    EXPECT_TRUE(pad->canBeHit());
    EXPECT_EQ(pad->getTintColor().getArgb(), 0xFFFFFFFFu);
}

// ---- machines -------------------------------------------------------------------------------

TEST_F(LevelObjectsTest, ConverterTakesOnlyWhatItsProductIsMadeFrom) {
    auto* brewer = addLocation<GConverterNode>("Brewer1", "Brewer");
    EXPECT_FALSE(brewer->hasProduct());
    EXPECT_EQ(brewer->getState(), kLocationWantsRecharge);
    EXPECT_TRUE(brewer->needsRecharge());
    EXPECT_TRUE(brewer->acceptsItem(vyk::NameId("Beans")));
    EXPECT_FALSE(brewer->acceptsItem(vyk::NameId("Water")));
    EXPECT_FALSE(brewer->takeItem(nullptr, configs->findResource(vyk::NameId("Water"))));
    EXPECT_FALSE(brewer->hasProduct());
    ASSERT_TRUE(brewer->takeItem(nullptr, configs->findResource(vyk::NameId("Beans"))));
    ASSERT_TRUE(brewer->hasProduct());
    EXPECT_EQ(str(brewer->getProvidedResources()[0].name), "Coffee");
    EXPECT_FLOAT_EQ(brewer->getProvidedResources()[0].currentAmount, 0.0f);
    ASSERT_TRUE(brewer->startRecharge(nullptr));
    brewer->OnUpdate(100);
    brewer->OnUpdate(100);
    EXPECT_EQ(brewer->getState(), kLocationReady);
    // A full, ready product refuses more beans.
    EXPECT_FALSE(brewer->acceptsItem(vyk::NameId("Beans")));
}

// Selecting an empty name fails. Selecting the plain drink with no button choice blanks the
// provided resource until resetItem restores it. A chosen variety is taken, and the choice is then
// cleared.
TEST_F(LevelObjectsTest, DrinksMachineSelectsAndRestoresItsDrink) {
    auto* machine = addLocation<GDrinksMachineNode>("Fridge1", "Fridge");
    vyk::NameId offered;
    machine->getOfferedItem(offered);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_FALSE(machine->selectItem(nullptr, vyk::NameId()));
    EXPECT_TRUE(machine->selectItem(nullptr, vyk::NameId("Drink")));
    // "Drink" without a button press takes nothing.
    EXPECT_TRUE(machine->getProvidedResources()[0].name.isEmpty());
    machine->resetItem(nullptr, vyk::NameId("Drink"), false);
    EXPECT_EQ(str(machine->getProvidedResources()[0].name), "Drink");
    machine->setSelectedDrink(vyk::NameId("Drink2"));
    EXPECT_TRUE(machine->selectItem(nullptr, vyk::NameId("Drink2")));
    EXPECT_EQ(str(machine->getProvidedResources()[0].name), "Drink2");
    EXPECT_TRUE(machine->getSelectedDrink().isEmpty());
}

// onLoaded finds the child named Buttons. After a handled button press, the event's sender is the
// machine.
TEST_F(LevelObjectsTest, DrinkButtonChoosesAVarietyTheDrinkHas) {
    auto* machine = addLocation<GDrinksMachineNode>("Fridge1", "Fridge");
    auto* buttons = new BaseNode(NameKey(), machine, nullptr);
    buttons->drop();
    buttons->setName(vyk::NameId("Buttons"));
    auto* drink3 = new BaseNode(NameKey(), buttons, nullptr);
    drink3->drop();
    drink3->setName(vyk::NameId("Drink3"));
    machine->onLoaded();
    ASSERT_EQ(machine->getButtons(), buttons);

    // The drink has two varieties: the third button chooses the second.
    auto press =
        RefPtr<vyk::CEventNodeControlSignal>::adopt(new vyk::CEventNodeControlSignal(drink3));
    EXPECT_TRUE(machine->onControlPressed(press.get()));
    EXPECT_EQ(str(machine->getSelectedDrink()), "Drink2");
    EXPECT_EQ(press->getSender(), machine);

    // A press on the machine itself remembers the plain drink and is left to others.
    auto own =
        RefPtr<vyk::CEventNodeControlSignal>::adopt(new vyk::CEventNodeControlSignal(machine));
    EXPECT_FALSE(machine->onControlPressed(own.get()));
    EXPECT_EQ(str(machine->getSelectedDrink()), "Drink");
}

// ---- staff order queues -----------------------------------------------------------------------

TEST_F(LevelObjectsTest, TwoItemsAreFetchedBeforeTwoClientsAreServed) {
    GLocationNode* tapA = addLocation("TapA", "Tap", {100, 0, 0});
    GLocationNode* shelf = addLocation("Shelf1", "Shelf", {200, 0, 0});
    GLocationNode* padA = addLocation("PadA", "Pad", {300, 0, 0});
    GLocationNode* padB = addLocation("PadB", "Pad", {400, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 2, {0, 500, 0});
    staff->enqueueOrder(tapA, vyk::NameId(), kOrderItems);
    staff->enqueueOrder(padA, vyk::NameId("A"), kOrderServeClient);
    staff->enqueueOrder(shelf, vyk::NameId(), kOrderItems);
    staff->enqueueOrder(padB, vyk::NameId("B"), kOrderServeClient);
    const auto& queue = staff->getLocationsQueue();
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0].location, tapA);
    EXPECT_EQ(queue[1].location, shelf);
    EXPECT_EQ(queue[2].location, padA);
    EXPECT_EQ(queue[3].location, padB);
    EXPECT_EQ(staff->getStaffState(), kStaffWalking);
}

// In variant 0 one slot already holds a towel, and in variant 1 there is one serve order for two
// item orders. In both, the orders keep the order they were queued in.
TEST_F(LevelObjectsTest, OrdersStayAsQueuedWithAnItemInHandOrAnotherCount) {
    GLocationNode* tapA = addLocation("TapA", "Tap", {100, 0, 0});
    GLocationNode* tapB = addLocation("TapB", "Tap", {200, 0, 0});
    GLocationNode* pad = addLocation("PadA", "Pad", {300, 0, 0});
    for (int32_t variant = 0; variant < 2; ++variant) {
        GStaffNode* staff = addStaff("Masseur", 2, {0, 500, 0});
        if (variant == 0) staff->carriedItems()[1] = vyk::NameId("Towel");
        staff->enqueueOrder(tapA, vyk::NameId(), kOrderItems);
        staff->enqueueOrder(pad, vyk::NameId("A"), kOrderServeClient);
        staff->enqueueOrder(tapB, vyk::NameId(), kOrderItems);
        if (variant == 0) staff->enqueueOrder(pad, vyk::NameId("B"), kOrderServeClient);
        const auto& queue = staff->getLocationsQueue();
        EXPECT_EQ(queue[1].location, pad) << variant;
        EXPECT_EQ(queue[2].location, tapB) << variant;
    }
}

// Dropping the last order leaves a lone first order in place, but does remove a later one.
TEST_F(LevelObjectsTest, DropLastOrderNeverDropsTheFirst) {
    GLocationNode* tap = addLocation("TapA", "Tap", {100, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 2, {0, 500, 0});
    staff->enqueueOrder(tap, vyk::NameId(), kOrderItems);
    staff->dropLastOrder();
    EXPECT_EQ(staff->getLocationsQueue().size(), 1u);
    staff->enqueueOrder(tap, vyk::NameId(), kOrderRecharge);
    staff->dropLastOrder();
    ASSERT_EQ(staff->getLocationsQueue().size(), 1u);
    EXPECT_EQ(staff->getLocationsQueue()[0].order, kOrderItems);
}

// One Water is taken even with two free slots: the tap goes from 3 to 2, one staff action is
// posted, and the emptied queue leaves the staff idle.
TEST_F(LevelObjectsTest, StaffWalksToTheOrderTakesTheItemAndTellsTheLevel) {
    GLocationNode* tap = addLocation("TapA", "Tap", {100, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 2, {100, 200, 0});
    staff->enqueueOrder(tap, vyk::NameId(), kOrderItems);
    EXPECT_EQ(staff->getCurrentLocation(), tap);
    EXPECT_EQ(tap->getStaff(), staff);
    tick(staff, 400);  // 180 px at 1000 px/s
    EXPECT_EQ(str(staff->getCarriedItems()[0]), "Water");
    EXPECT_TRUE(staff->getCarriedItems()[1].isEmpty());
    EXPECT_FLOAT_EQ(tap->getProvidedResources()[0].currentAmount, 2.0f);
    EXPECT_EQ(recorder->staffActions, 1);
    EXPECT_TRUE(staff->getLocationsQueue().empty());
    EXPECT_EQ(staff->getStaffState(), kStaffIdle);
}

// With no carry slots the order is dropped and the tap keeps its stock.
TEST_F(LevelObjectsTest, StaffWithoutCarrySlotsTakesNothingAndDropsTheQueue) {
    GLocationNode* tap = addLocation("TapA", "Tap", {100, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 0, {100, 100, 0});
    staff->enqueueOrder(tap, vyk::NameId(), kOrderItems);
    tick(staff, 200);
    EXPECT_TRUE(staff->getCarriedItems().empty());
    EXPECT_FLOAT_EQ(tap->getProvidedResources()[0].currentAmount, 3.0f);
    EXPECT_TRUE(staff->getLocationsQueue().empty());
    EXPECT_EQ(recorder->staffActions, 0);
}

// Arriving at a location that wants a recharge turns the item order into a recharge. The staff
// works through the fridge's full 1000 ms staff phase, then is released as the self phase starts.
TEST_F(LevelObjectsTest, RechargeOrderKeepsTheStaffWorkingUntilItsPhaseEnds) {
    GLocationNode* fridge = addLocation("Fridge1", "Fridge", {100, 0, 0});
    fridge->providedResources()[0].currentAmount = 0.0f;
    fridge->setState(kLocationWantsRecharge);
    GStaffNode* staff = addStaff("Masseur", 2, {100, 50, 0});
    staff->enqueueOrder(fridge, vyk::NameId(), kOrderItems);  // becomes a recharge order
    tick(staff, 100);
    EXPECT_EQ(staff->getStaffState(), kStaffWorking);
    EXPECT_EQ(fridge->getState(), kLocationRechargeStaff);
    EXPECT_EQ(fridge->getRecharger(), staff);
    fridge->OnUpdate(1000);
    EXPECT_EQ(fridge->getState(), kLocationRechargeSelf);
    EXPECT_EQ(fridge->getRecharger(), nullptr);
    EXPECT_EQ(staff->getStaffState(), kStaffIdle);
    EXPECT_TRUE(staff->getLocationsQueue().empty());
}

// A recharge order on a converter first hands over the matching raw item, here the Beans in slot
// 1, and keeps the Towel.
TEST_F(LevelObjectsTest, RechargeOrderFeedsAConverterFirst) {
    auto* brewer = addLocation<GConverterNode>("Brewer1", "Brewer", {100, 0, 0});
    GStaffNode* staff = addStaff("Masseur", 2, {100, 50, 0});
    staff->carriedItems()[0] = vyk::NameId("Towel");
    staff->carriedItems()[1] = vyk::NameId("Beans");
    staff->enqueueOrder(brewer, vyk::NameId(), kOrderRecharge);
    tick(staff, 100);
    ASSERT_TRUE(brewer->hasProduct());
    EXPECT_EQ(brewer->getState(), kLocationRechargeStaff);
    EXPECT_EQ(str(staff->getCarriedItems()[0]), "Towel");
    EXPECT_TRUE(staff->getCarriedItems()[1].isEmpty());
    EXPECT_EQ(staff->getStaffState(), kStaffWorking);
}

// Fetching from a converter that is already full puts the Coffee in the slot the Beans were in.
// The beans refill the converter, which restarts its staff phase.
TEST_F(LevelObjectsTest, ConverterLeavesItsProductInTheSlotOfTheRawItem) {
    auto* brewer = addLocation<GConverterNode>("Brewer1", "Brewer", {100, 0, 0});
    ASSERT_TRUE(brewer->takeItem(nullptr, configs->findResource(vyk::NameId("Beans"))));
    brewer->rechargeFully();
    GStaffNode* staff = addStaff("Masseur", 2, {100, 50, 0});
    staff->carriedItems()[0] = vyk::NameId("Towel");
    staff->carriedItems()[1] = vyk::NameId("Beans");
    staff->enqueueOrder(brewer, vyk::NameId(), kOrderItems);
    tick(staff, 100);
    EXPECT_EQ(str(staff->getCarriedItems()[0]), "Towel");
    EXPECT_EQ(str(staff->getCarriedItems()[1]), "Coffee");
    EXPECT_EQ(staff->getStaffState(), kStaffWorking);
    EXPECT_EQ(brewer->getState(), kLocationRechargeStaff);
    EXPECT_GE(recorder->staffActions, 1);
}

}  // namespace
}  // namespace velmora
