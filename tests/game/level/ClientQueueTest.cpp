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

// The waiting line along the client appear locations, as the queue moves it: where each client
// waiting at the start stands afterwards (her place in the list, and whether she is drawn there),
// and where the group that was due stands.
enum class QueueEvent { GroupDue, GroupThatCannotComeInDue, Update, DropOfFirstOnPad };

struct QueueRuleCase {
    const char* name;
    // The place index (0 front, 1 back) of each waiting client at the start, -1 for none.
    int32_t waiting[2];
    // The first waiting client is held in a drag when the event comes.
    bool firstDragged;
    QueueEvent event;
    // The place index each waiting client is at afterwards; -2 for the pad she was dropped on.
    int32_t after[2];
    // Where the due group came in: its place index, or -1 when it did not come in.
    int32_t newcomerAt;
};

class QueueRules : public ClientQueueTest, public testing::WithParamInterface<QueueRuleCase> {};

TEST_P(QueueRules, WaitingClientsStepAlongTheLine) {
    const QueueRuleCase& row = GetParam();
    GLocationNode* places[2] = {front, back};
    // Two entries for the clients waiting at the start, then the group that comes due.
    config->Queue.push_back(entry(1));
    config->Queue.push_back(entry(1));
    config->Queue.push_back(entry(1, 100));
    if (row.event == QueueEvent::GroupThatCannotComeInDue)
        config->Queue[2].clients[0].orders->orders[0].Resource = NameId("Unknown");
    level->createQueueClients(config->Queue, templates.get());
    GClientNode* waiting[2] = {nullptr, nullptr};
    for (uint32_t i = 0; i < 2; ++i) {
        if (row.waiting[i] < 0) {
            record(i).WasInGame = true;
            continue;
        }
        ASSERT_TRUE(level->bringInTrackedClient(places[row.waiting[i]], static_cast<int32_t>(i)));
        waiting[i] = record(i).inGame[0];
    }
    level->releaseAllWaitingClients();
    ASSERT_EQ(record(2).TimeBeforeInGame, 100);
    const vyk::vector3d heldAt(500, 500, 0);
    if (row.firstDragged) {
        auto press = RefPtr<vyk::CEvent>::adopt(new GClientClickMessage(waiting[0], waiting[0], 0));
        ASSERT_TRUE(level->handleLevelEvent(press.get()));
        ASSERT_EQ(level->getDraggedClient(), waiting[0]);
        waiting[0]->setPosition(heldAt);
    }

    switch (row.event) {
        case QueueEvent::GroupDue:
        case QueueEvent::GroupThatCannotComeInDue:
            level->updateQueueCountdown(150);
            break;
        case QueueEvent::Update:
            level->setInputMode(0);
            level->OnUpdate(20);
            break;
        case QueueEvent::DropOfFirstOnPad: {
            auto press =
                RefPtr<vyk::CEvent>::adopt(new GClientClickMessage(waiting[0], waiting[0], 0));
            ASSERT_TRUE(level->handleLevelEvent(press.get()));
            auto drop = RefPtr<vyk::CEvent>::adopt(new GLocationClickMessage(pad1, false));
            ASSERT_TRUE(level->handleLevelEvent(drop.get()));
            break;
        }
    }

    for (uint32_t i = 0; i < 2; ++i) {
        if (row.waiting[i] < 0) continue;
        SCOPED_TRACE(i == 0 ? "the first waiting client" : "the second waiting client");
        GLocationNode* expected = row.after[i] == -2 ? pad1 : places[row.after[i]];
        EXPECT_EQ(waiting[i]->getLocation(), expected);
        const vyk::vector3d& shown = waiting[i]->getPosition();
        if (row.firstDragged && i == 0) {
            EXPECT_EQ(shown, heldAt) << "the held client was put down";
        } else {
            EXPECT_FLOAT_EQ(shown.x, expected->getPosition().x);
            EXPECT_FLOAT_EQ(shown.y, expected->getPosition().y);
        }
    }
    const TrackedClient& due = record(2);
    if (row.newcomerAt >= 0) {
        ASSERT_TRUE(due.WasInGame);
        ASSERT_EQ(due.inGame.size(), 1u);
        ASSERT_NE(due.inGame[0], nullptr);
        EXPECT_EQ(due.inGame[0]->getLocation(), places[row.newcomerAt]);
    } else if (row.event == QueueEvent::GroupThatCannotComeInDue) {
        EXPECT_TRUE(due.WasInGame) << "a group that cannot come in counts as entered";
        EXPECT_EQ(due.inGame.size(), 1u);
        EXPECT_EQ(due.inGame[0], nullptr);
    } else if (row.event == QueueEvent::GroupDue) {
        EXPECT_FALSE(due.WasInGame);
        EXPECT_EQ(due.TimeBeforeInGame, 0) << "the group waits at 0 for a free place";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ClientQueueTest, QueueRules,
    testing::Values(
        // A newcomer comes in at the front; the client waiting there steps back.
        QueueRuleCase{"OneWaitingAndAGroupDue", {0, -1}, false, QueueEvent::GroupDue, {1, -1}, 0},
        // Every place taken: nobody moves and the group waits.
        QueueRuleCase{"AllPlacesTaken", {0, 1}, false, QueueEvent::GroupDue, {0, 1}, -1},
        // A gap before a waiting client closes in the level's update.
        QueueRuleCase{"CompactionInTheUpdate", {-1, 1}, false, QueueEvent::Update, {-1, 0}, -1},
        // A client seated from the front lets the next one step forward.
        QueueRuleCase{
            "CompactionAfterADrop", {0, 1}, false, QueueEvent::DropOfFirstOnPad, {-2, 0}, -1},
        // The client in the hand takes her new place in the line but stays in the hand.
        QueueRuleCase{"TheDraggedClient", {0, -1}, true, QueueEvent::GroupDue, {1, -1}, 0},
        // Nobody of the group keeps a wish: the line steps back and forward again.
        QueueRuleCase{"AGroupThatCannotComeIn",
                      {0, -1},
                      false,
                      QueueEvent::GroupThatCannotComeInDue,
                      {0, -1},
                      -1}),
    [](const testing::TestParamInfo<QueueRuleCase>& test) { return test.param.name; });

// The line fills again: the group that waited for a free place comes in at the front once the
// back place frees, and the client at the front steps back into it.
TEST_F(ClientQueueTest, AGroupWaitingForAFreePlaceComesInWhenTheBackFrees) {
    auto* first = addNode<GClientNode>(level->getCharactersNode(), "a");
    auto* second = addNode<GClientNode>(level->getCharactersNode(), "b");
    first->arriveAtLocation(front);
    second->arriveAtLocation(back);
    config->Queue.push_back(entry(1, 100));
    level->createQueueClients(config->Queue, templates.get());
    level->releaseAllWaitingClients();
    level->updateQueueCountdown(150);
    EXPECT_FALSE(record(0).WasInGame);
    second->arriveAtLocation(pad1);
    level->updateQueueCountdown(20);
    ASSERT_TRUE(record(0).WasInGame);
    ASSERT_NE(record(0).inGame[0], nullptr);
    EXPECT_EQ(record(0).inGame[0]->getLocation(), front);
    EXPECT_EQ(first->getLocation(), back);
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
