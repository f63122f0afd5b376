/*
 * Tests the level scene's input and lookup rules on the queue fixture: provider search through
 * resource conversions, group leads, dragging a waiting client and dropping it, the shop input
 * mode, right-click cancel and pair placement. A client is brought in by queueing an entry,
 * creating the queue's clients, releasing them and advancing the queue countdown once. After that,
 * the first tracked record lists the clients in the game. Clicks and drops are built as event
 * objects and passed to handleLevelEvent, whose return says whether the level took them.
 */
#include <gtest/gtest.h>

#include "engine/core/InputEvents.h"
#include "tests/game/level/ClientQueueFixture.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::RefPtr;
using vyk::test::readerOver;

// Fruit is raw, Smoothie is made from Fruit, Milk and Shake are made from each other, and Self is
// made from itself. Bar provides all five, Blender only Smoothie.
const char* const kConvertingConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Fruit"/></Resource>
  <Resource><Name Value="Smoothie"/><ConvertsFrom Value="Fruit"/></Resource>
  <Resource><Name Value="Milk"/><ConvertsFrom Value="Shake"/></Resource>
  <Resource><Name Value="Shake"/><ConvertsFrom Value="Milk"/></Resource>
  <Resource><Name Value="Self"/><ConvertsFrom Value="Self"/></Resource>
  <Location><Name Value="Bar"/>
    <ProvidedResources><Resource Name="Fruit"/><Resource Name="Smoothie"/>
      <Resource Name="Milk"/><Resource Name="Shake"/><Resource Name="Self"/></ProvidedResources>
  </Location>
  <Location><Name Value="Blender"/>
    <ProvidedResources><Resource Name="Smoothie"/></ProvidedResources></Location>
</ObjectConfigurations>)";

class LevelInputTest : public QueueLevelTest {
protected:
    // One queued client brought in at the front appear location.
    GClientNode* bringInOne() {
        // Queues one client; the pair test queues a group with entry(3). It returns null when no
        // client reached the game, so callers assert on it.
        config->Queue.push_back(entry(1));
        level->createQueueClients(config->Queue, templates.get());
        level->releaseAllWaitingClients();
        level->updateQueueCountdown(1);
        const TrackedClient& record = level->getTrackedClients()[0];
        return record.inGame.empty() ? nullptr : record.inGame[0];
    }
    bool click(GClientNode* client) {
        auto message = RefPtr<vyk::CEvent>::adopt(new GClientClickMessage(client, client, 0));
        return level->handleLevelEvent(message.get());
    }
    // A null location stands for a drop off any place; cancel is passed through to the message.
    bool drop(GLocationNode* location, bool cancel = false) {
        auto message = RefPtr<vyk::CEvent>::adopt(new GLocationClickMessage(location, cancel));
        return level->handleLevelEvent(message.get());
    }
};

// Bar goes on the machine, Blender on pad1, and pad2 has no configuration so it never provides.
// Milk and Self are listed by Bar, yet their conversion loops end the search with no provider. A
// null resource also finds none.
TEST_F(LevelInputTest, AProviderSearchEndsOnALoopOfConversions) {
    auto converting = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
    // Read without the linking step, which would break the loops on its own.
    ASSERT_TRUE(converting->read(readerOver(kConvertingConfigs).get()));
    level->setObjectConfigurations(converting.get());
    machine->setLocationConfig(converting->findLocation(NameId("Bar")));
    pad1->setLocationConfig(converting->findLocation(NameId("Blender")));
    pad2->setLocationConfig(nullptr);
    EXPECT_EQ(level->findProviderLocation(converting->findResource(NameId("Smoothie"))), pad1);
    EXPECT_EQ(level->findProviderLocation(converting->findResource(NameId("Fruit"))), machine);
    EXPECT_EQ(level->findProviderLocation(converting->findResource(NameId("Milk"))), nullptr);
    EXPECT_EQ(level->findProviderLocation(converting->findResource(NameId("Self"))), nullptr);
    EXPECT_EQ(level->findProviderLocation(nullptr), nullptr);
    // Without the source's provider the converted resource has none either.
    machine->setLocationConfig(converting->findLocation(NameId("Blender")));
    EXPECT_EQ(level->findProviderLocation(converting->findResource(NameId("Smoothie"))), nullptr);
}

// setFollower chains "1_2" behind "1_1". leadOf walks to the client whose chain holds the given
// one, and a client that is not in anyone's chain is its own lead.
TEST_F(LevelInputTest, TheLeadOfAGroupIsTheClientWhoseChainHoldsIt) {
    auto* lead = addNode<GClientNode>(level->getCharactersNode(), "1_1");
    auto* second = addNode<GClientNode>(level->getCharactersNode(), "1_2");
    auto* alone = addNode<GClientNode>(level->getCharactersNode(), "2");
    lead->setFollower(second);
    EXPECT_EQ(level->leadOf(second), lead);
    EXPECT_EQ(level->leadOf(lead), lead);
    EXPECT_EQ(level->leadOf(alone), alone);
    EXPECT_EQ(level->findClientByName(NameId("2")), alone);
    EXPECT_EQ(level->findClientByName(NameId("9")), nullptr);
}

// While a client is dragged, the characters node is disabled. A drop on no place ends the drag,
// re-enables the node and sends the client back to the front place.
TEST_F(LevelInputTest, AClickOnAWaitingClientStartsADragAndADropOffAnyPlaceSendsItBack) {
    GClientNode* client = bringInOne();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->getClientState(), Waiting);
    EXPECT_TRUE(click(client));
    EXPECT_EQ(level->getDraggedClient(), client);
    EXPECT_FALSE(level->getCharactersNode()->isEnabled());
    EXPECT_TRUE(drop(nullptr));
    EXPECT_EQ(level->getDraggedClient(), nullptr);
    EXPECT_TRUE(level->getCharactersNode()->isEnabled());
    EXPECT_EQ(client->getLocation(), front);
}

// A place is accepted only if it serves the client's wish. The pad takes the client, takes on the
// client's colour and leaves the front place empty.
TEST_F(LevelInputTest, DropsOnAPlaceThatServesTheWishAreTaken) {
    GClientNode* client = bringInOne();
    ASSERT_NE(client, nullptr);
    // The drink machine serves no dance: the client walks back.
    ASSERT_TRUE(click(client));
    EXPECT_TRUE(drop(machine));
    EXPECT_EQ(client->getLocation(), front);
    // The pad does.
    ASSERT_TRUE(click(client));
    EXPECT_TRUE(drop(pad1));
    EXPECT_EQ(client->getLocation(), pad1);
    EXPECT_EQ(pad1->getColor(), client->getColor());
    EXPECT_TRUE(front->getClients().empty());
    EXPECT_EQ(level->getDraggedClient(), nullptr);
}

// Input mode 1 is the shop mode. A left press there is not taken and starts no drag.
TEST_F(LevelInputTest, InTheShopTheMouseReachesNoClient) {
    GClientNode* client = bringInOne();
    ASSERT_NE(client, nullptr);
    level->setInputMode(1);
    auto press = RefPtr<vyk::CEvent>::adopt(new vyk::CEventMouseLeftDown(900, 600));
    EXPECT_FALSE(level->filterMouseEvent(press.get()));
    EXPECT_EQ(level->getDraggedClient(), nullptr);
    level->setInputMode(0);
}

// In drag-via-click mode a right press is never consumed, yet it still ends the drag and returns
// the client to the front.
TEST_F(LevelInputTest, ARightClickCancelsADragViaClick) {
    GClientNode* client = bringInOne();
    ASSERT_NE(client, nullptr);
    level->setDragViaClick(true);
    ASSERT_TRUE(click(client));
    auto right = RefPtr<vyk::CEvent>::adopt(new vyk::CEventMouseRightDown(5, 5));
    EXPECT_FALSE(level->filterMouseEvent(right.get()));  // never taken
    EXPECT_EQ(level->getDraggedClient(), nullptr);
    EXPECT_EQ(client->getLocation(), front);
    level->setDragViaClick(false);
}

// rebuildLocationPairs must find exactly one pair. With the lead of three clicked, no pair
// placement near pad1 is found and no targets are filled. The final drop ends the drag.
TEST_F(LevelInputTest, AGroupOfThreeIsNeverPlacedOnAPair) {
    level->rebuildLocationPairs();
    ASSERT_EQ(level->getLocationPairs().size(), 1u);
    config->Queue.push_back(entry(3));
    level->createQueueClients(config->Queue, templates.get());
    level->releaseAllWaitingClients();
    level->updateQueueCountdown(1);
    const TrackedClient& record = level->getTrackedClients()[0];
    ASSERT_FALSE(record.inGame.empty());
    GClientNode* lead = record.inGame[0];
    ASSERT_NE(lead, nullptr);
    ASSERT_TRUE(click(lead));
    vyk::array<GClientNode*> members;
    vyk::array<GLocationNode*> targets;
    EXPECT_FALSE(level->findPairPlacement(pad1->getPosition(), members, targets));
    EXPECT_TRUE(targets.empty());
    drop(nullptr);
}

}  // namespace
}  // namespace velmora::test
