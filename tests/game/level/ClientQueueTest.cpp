#include <gtest/gtest.h>

#include "game/level/ClientQueue.h"
#include "tests/game/level/ClientQueueFixture.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::RefPtr;

class ClientQueueTest : public QueueLevelTest {
protected:
    // Tracked records for the configured queue, without client nodes (the release rules only
    // look at the records).
    void track(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            level->trackedClients().push_back(TrackedClient());
    }
    TrackedClient& record(uint32_t i) { return level->trackedClients()[i]; }
};

TEST(ClientQueueNames, OneClientTakesTheEntryNumberAGroupAddsItsPlace) {
    EXPECT_EQ(queueClientName(4, 0, 1), vyk::string("5"));
    EXPECT_EQ(queueClientName(4, 0, 2), vyk::string("5_1"));
    EXPECT_EQ(queueClientName(4, 1, 2), vyk::string("5_2"));
    EXPECT_EQ(queueClientName(0, 2, 3), vyk::string("1_3"));
}

TEST_F(ClientQueueTest, WishListsGroupOrdersByWaveAndEndWithCheckOut) {
    auto orders = RefPtr<QueueOrderList>::adopt(new QueueOrderList());
    for (const char* name : {"Sauna", "Unknown", "Dance", "Stretch"}) {
        QueueOrder order;
        order.Resource = NameId(name);
        orders->orders.push_back(order);
    }
    RefPtr<ClientWishListConfig> root = buildWishList(orders.get(), *configs);
    const auto& groups = root->getChildren();
    ASSERT_EQ(groups.size(), 4u);
    const char* expected[] = {"Dance", "Stretch", "Sauna"};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(groups[i]->getChildren().size(), 1u);
        EXPECT_EQ(groups[i]->getChildren()[0]->Name, NameId(expected[i]));
    }
    EXPECT_EQ(groups[3]->Name, NameId("CheckOut"));
    // Nothing known: no groups and no check-out.
    auto unknown = RefPtr<QueueOrderList>::adopt(new QueueOrderList());
    unknown->orders.push_back(QueueOrder{NameId("Unknown"), {}});
    EXPECT_TRUE(buildWishList(unknown.get(), *configs)->getChildren().empty());
    EXPECT_TRUE(buildWishList(nullptr, *configs)->getChildren().empty());
}

TEST_F(ClientQueueTest, EntriesWithoutReferencesFollowThePreviousOne) {
    config->Queue.push_back(entry(1, 500));
    config->Queue.push_back(entry(1, 700));
    track(2);
    level->releaseAllWaitingClients();
    EXPECT_EQ(record(0).TimeBeforeInGame, 500);
    EXPECT_EQ(record(1).TimeBeforeInGame, -1);
    record(0).WasInGame = true;
    level->releaseWaitingClients(nullptr, false, false, false);
    EXPECT_EQ(record(1).TimeBeforeInGame, -1);  // only a followPrevious check releases it
    level->releaseAllWaitingClients();
    EXPECT_EQ(record(1).TimeBeforeInGame, 700);
}

TEST_F(ClientQueueTest, ReferencesOutsideTheQueueAreSkippedAndADepartedClientReleases) {
    ClientsQueueEntry first = entry(2);
    ClientsQueueEntry waiting = entry(1, 250);
    // 0, -3 and 9 name no entry; 1 is the first.
    for (int32_t r : {0, -3, 9, 1})
        waiting.RefClient.push_back(r);
    waiting.RefClientInPair = 2;
    config->Queue.push_back(first);
    config->Queue.push_back(waiting);
    track(2);
    level->releaseAllWaitingClients();
    EXPECT_EQ(record(1).TimeBeforeInGame, -1);  // the first has not entered
    record(0).WasInGame = true;
    auto* stays = addNode<GClientNode>(level->getCharactersNode(), "1_1");
    record(0).inGame.push_back(stays);
    record(0).inGame.push_back(nullptr);  // the second client (pair slot 1) has left
    level->releaseWaitingClients(nullptr, false, false, false);
    EXPECT_EQ(record(1).TimeBeforeInGame, 250);
}

TEST_F(ClientQueueTest, TutorialReleasesCountNoTime) {
    config->Queue.push_back(entry(1, 900));
    track(1);
    level->setTutorialMode(true);
    level->releaseAllWaitingClients();
    EXPECT_EQ(record(0).TimeBeforeInGame, 0);
    level->setTutorialMode(false);
}

TEST_F(ClientQueueTest, BringingInChecksItsRowAndAnEmptyRecordReleasesTheNext) {
    config->Queue.push_back(entry(1));
    config->Queue.push_back(entry(1, 300));
    track(2);
    EXPECT_FALSE(level->bringInTrackedClient(front, -1));
    EXPECT_FALSE(level->bringInTrackedClient(front, 2));
    EXPECT_FALSE(level->bringInTrackedClient(nullptr, 0));
    EXPECT_FALSE(record(0).WasInGame);
    // A record without created clients counts as entered and lets the next one go.
    EXPECT_FALSE(level->bringInTrackedClient(front, 0));
    EXPECT_TRUE(record(0).WasInGame);
    EXPECT_EQ(record(1).TimeBeforeInGame, 300);
    EXPECT_FALSE(level->bringInTrackedClient(front, 0));  // entered already
}

TEST_F(ClientQueueTest, CreatingTheQueueNamesTheClientsAndSkipsUnusableEntries) {
    ClientsQueueEntry noTemplate = entry(1);
    noTemplate.Client = NameId("NoTemplate");
    ClientsQueueEntry unknown = entry(1);
    unknown.Client = NameId("Nobody");
    ClientsQueueEntry pair = entry(2);
    pair.clients[1].SD = true;
    pair.clients[1].ClD = true;
    config->Queue.push_back(entry(1));
    config->Queue.push_back(noTemplate);
    config->Queue.push_back(unknown);
    config->Queue.push_back(pair);
    level->createQueueClients(config->Queue, templates.get());
    const auto& tracked = level->getTrackedClients();
    ASSERT_EQ(tracked.size(), 4u);
    ASSERT_EQ(tracked[0].created.size(), 1u);
    EXPECT_EQ(tracked[0].created[0]->getName(), NameId("1"));
    EXPECT_TRUE(tracked[1].created.empty());
    EXPECT_TRUE(tracked[2].created.empty());
    ASSERT_EQ(tracked[3].created.size(), 2u);
    EXPECT_EQ(tracked[3].created[1]->getName(), NameId("4_2"));
    EXPECT_EQ(tracked[3].names[0], NameId("4_1"));
    // The super-pad values of the client type replace the queued ones.
    const ClientConfig* girl = configs->findClient(NameId("Girl"));
    EXPECT_EQ(config->Queue[3].clients[1].S, girl->SuperPadMinHearts);
    EXPECT_EQ(config->Queue[3].clients[1].Cl, girl->SuperPadClicks);
    EXPECT_EQ(tracked[0].created[0]->getParent(), nullptr);  // not in the club yet
    EXPECT_TRUE(level->hasQueuedClients());
}

TEST_F(ClientQueueTest, AReleasedGroupComesInAtTheFrontAfterItsTime) {
    config->Queue.push_back(entry(1, 100));
    level->createQueueClients(config->Queue, templates.get());
    level->releaseAllWaitingClients();
    level->updateQueueCountdown(60);
    EXPECT_FALSE(level->getTrackedClients()[0].WasInGame);
    level->updateQueueCountdown(60);
    const TrackedClient& record = level->getTrackedClients()[0];
    EXPECT_TRUE(record.WasInGame);
    if (!record.inGame.empty() && record.inGame[0] != nullptr) {
        GClientNode* client = record.inGame[0];
        EXPECT_EQ(client->getParent(), level->getCharactersNode());
        EXPECT_EQ(client->getLocation(), front);
        EXPECT_NE(client->getColor(), 0);
    }
    EXPECT_FALSE(level->hasQueuedClients());
}

TEST_F(ClientQueueTest, ANewcomerTakesAFreeDoorAndNobodyWaitingMoves) {
    auto* waiting = addNode<GClientNode>(level->getCharactersNode(), "w");
    waiting->arriveAtLocation(back);
    waiting->placeAtLocationOf(back);
    const vyk::vector3d stands = waiting->getPosition();
    config->Queue.push_back(entry(1, 100));
    config->Queue.push_back(entry(1, 100));
    level->createQueueClients(config->Queue, templates.get());
    level->releaseAllWaitingClients();
    level->updateQueueCountdown(150);
    ASSERT_TRUE(record(0).WasInGame);
    ASSERT_EQ(record(0).inGame.size(), 1u);
    ASSERT_NE(record(0).inGame[0], nullptr);
    EXPECT_EQ(record(0).inGame[0]->getLocation(), front);
    EXPECT_EQ(waiting->getLocation(), back);
    EXPECT_EQ(waiting->getPosition(), stands);

    // Both doors taken: the next group waits, and comes in at the door that frees.
    level->updateQueueCountdown(150);
    EXPECT_FALSE(record(1).WasInGame);
    EXPECT_EQ(record(1).TimeBeforeInGame, 0);
    waiting->arriveAtLocation(pad1);
    level->updateQueueCountdown(20);
    ASSERT_TRUE(record(1).WasInGame);
    ASSERT_NE(record(1).inGame[0], nullptr);
    EXPECT_EQ(record(1).inGame[0]->getLocation(), back);
    EXPECT_EQ(record(0).inGame[0]->getLocation(), front);
}

TEST_F(ClientQueueTest, IntroductionsKeepOneMassageEntry) {
    level->pushPendingHint(NameId("MassageTable1"));
    level->pushPendingHint(NameId("Bar"));
    level->pushPendingHint(NameId("Bar"));
    level->pushPendingHint(NameId("Masseur1"));       // replaces the table in place
    level->pushPendingHint(NameId("MassageTable1"));  // the masseur covers it
    ASSERT_EQ(level->getPendingHints().size(), 2u);
    EXPECT_EQ(level->popPendingHint(), NameId("Masseur1"));
    EXPECT_EQ(level->popPendingHint(), NameId("Bar"));
    EXPECT_TRUE(level->popPendingHint().isEmpty());
}

}  // namespace
}  // namespace velmora::test
