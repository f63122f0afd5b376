// The sixteen tutorial actions on the real act-1 level (null driver): which of the player's
// events each one lets through or swallows, when it is done, and what it does to the level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Random.h"
#include "engine/ui/ListNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LocationNode.h"
#include "game/screens/TutorialActions.h"
#include "tests/game/level/Level1Fixture.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using namespace vyk;

using MakeEvent = std::function<RefPtr<CEvent>()>;

struct Step {
    MakeEvent event;
    bool consumed;
    bool doneAfter;
};

struct Row {
    const char* action;
    std::vector<Step> steps;
    int32_t skipCount;
};

// Each test runs on the act-1 level that Level1Fixture loads; SetUp adds three places looked up by
// name, three clients and four loose UI nodes, and the tables below refer to them through these
// fields.
class TutorialActionsTest : public test::Level1Fixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because it fills setup.level, which every lookup below reads.
        Level1Fixture::SetUp();
        level = setup.level.get();
        pad1 = level->findLocation(NameId("DancePad1"));
        pad2 = level->findLocation(NameId("DancePad2"));
        machine = level->findLocation(NameId("DrinksMachine"));
        // The tables name these three places in their XML, so the test stops here if the level
        // lacks any of them.
        ASSERT_NE(pad1, nullptr);
        ASSERT_NE(pad2, nullptr);
        ASSERT_NE(machine, nullptr);
        // A and B stand on the two pads while C stands nowhere, which is what the rows on places
        // and GiveItem tell apart.
        a = client("A", pad1);
        b = client("B", pad2);
        c = client("C", nullptr);
        // These nodes have no parent and serve only as senders of UI events; their names are what
        // the Names filters compare.
        ok = node<BaseNode>("Ok");
        go = node<BaseNode>("Go");
        modes = node<ListNode>("Modes");
        other = node<ListNode>("Other");
    }

    // Builds a client through the fixture's factory and renames it so that the XML Names lists can
    // match it; a failed build returns null, which is why each test asserts on a first.
    GClientNode* client(const char* name, GLocationNode* at) {
        GClientNode* made = makeClient("Waver", {"Dance", "CheckOut"});
        if (made == nullptr) return nullptr;
        made->setName(NameId(name));
        // Placing the client is what lets Locations filters and per-place checks find it by where
        // it stands.
        if (at != nullptr) made->arriveAtLocation(at);
        return made;
    }

    // Each node is kept in held for the fixture's lifetime, so the raw pointer it returns stays
    // usable by the event makers.
    template <class Node>
    Node* node(const char* name) {
        auto made = RefPtr<Node>::adopt(new Node(NameKey(), nullptr, nullptr));
        made->setName(NameId(name));
        held.push_back(RefPtr<BaseNode>(made));
        return made.get();
    }

    // Parses one Action element, picks the action's class from its Type attribute, then lets the
    // action read its own attributes against the level's configs; an unknown Type gives a null
    // action, which the tests assert on.
    RefPtr<GTutorialAction> read(const std::string& xml) const {
        vyk::test::InlineDocument document(xml);
        auto action = RefPtr<GTutorialAction>::adopt(
            GTutorialAction::create(document.reader()->getAttributeValue(u"Type")));
        if (action) action->read(document.reader(), setup.configs.get());
        return action;
    }

    // The events of the table.
    static MakeEvent leftDown() {
        return [] { return RefPtr<CEvent>::adopt(new CEventMouseLeftDown(5, 5)); };
    }
    // A click notice carrying its sender; the row for ControlPress with names passes it for Ok but
    // swallows it for C.
    static MakeEvent accepted(BaseNode* sender) {
        return [=] { return RefPtr<CEvent>::adopt(new CEventNodeClickNotify(sender)); };
    }
    static MakeEvent pressed(BaseNode* sender) {
        return [=] { return RefPtr<CEvent>::adopt(new CEventNodeControlSignal(sender)); };
    }
    // A list press carrying both the list and the item index, so a filter can check both; for
    // Modes with Items "1;3", item 2 is swallowed and item 3 completes the action.
    static MakeEvent item(BaseListNode* list, int32_t index) {
        return [=] { return RefPtr<CEvent>::adopt(new CEventNodeListItemPressed(list, index)); };
    }
    // Carries only an index and no list; ListItemPress named ItemsList matches it, and an Items
    // list narrows it, so index 7 is swallowed and index 2 completes.
    static MakeEvent shopItem(int32_t index) {
        return [=] { return RefPtr<CEvent>::adopt(new GShopItemPressedMessage(index)); };
    }
    // The same client is given as both of the message's node arguments.
    static MakeEvent clientClick(GClientNode* client) {
        return [=] { return RefPtr<CEvent>::adopt(new GClientClickMessage(client, client, 0)); };
    }
    // The location may be null; for LocationClick on DrinksMachine a null click is swallowed
    // before the action is done and let through after it.
    static MakeEvent locationClick(GLocationNode* location) {
        return [=] { return RefPtr<CEvent>::adopt(new GLocationClickMessage(location, false)); };
    }
    static MakeEvent clientState(GClientNode* client, int32_t state) {
        return
            [=] { return RefPtr<CEvent>::adopt(new GClientStateChangedMessage(client, state, 1)); };
    }
    // Delivers a place's state change; the LocationStateChanged row completes only when DancePad1,
    // not DancePad2, reaches state 2.
    static MakeEvent locationState(GLocationNode* location, int32_t state) {
        return [=] {
            return RefPtr<CEvent>::adopt(new GLocationStateChangedMessage(location, state, 1));
        };
    }

    GGameLevelScene* level = nullptr;
    GLocationNode* pad1 = nullptr;
    GLocationNode* pad2 = nullptr;
    GLocationNode* machine = nullptr;
    GClientNode* a = nullptr;
    GClientNode* b = nullptr;
    GClientNode* c = nullptr;
    BaseNode* ok = nullptr;
    BaseNode* go = nullptr;
    ListNode* modes = nullptr;
    ListNode* other = nullptr;
    // Holds the loose UI nodes made by node().
    std::vector<RefPtr<BaseNode>> held;
};

// Each row gets a fresh action from its XML, started on the shared level, then fed its events in
// order.
TEST_F(TutorialActionsTest, FiltersLetThroughOnlyWhatTheHintAllows) {
    ASSERT_NE(a, nullptr);
    // For example, ControlPress with Names " Ok ;Go" passes accepted(ok) and pressed(go), so
    // spaces around each name are ignored, and only the press on Go completes it.
    const std::vector<Row> rows = {
        // Any press completes it and is swallowed; other events pass.
        {R"(<Action Type="MouseClick"/>)",
         {{accepted(ok), false, false}, {clientClick(a), false, false}, {leftDown(), true, true}},
         0},
        {R"(<Action Type="MouseClick" SkipCount="3"/>)", {{item(modes, 0), true, true}}, 3},
        {R"(<Action Type="MouseClick"/>)", {{pressed(go), true, true}}, 0},
        // Without names every press is swallowed for good.
        {R"(<Action Type="ControlPress"/>)",
         {{pressed(ok), true, false}, {accepted(ok), true, false}, {item(modes, 1), true, false}},
         0},
        {R"(<Action Type="ControlPress" Names=" Ok ;Go" SkipCount="1"/>)",
         {{accepted(ok), false, false},
          {accepted(c), true, false},
          {pressed(c), true, false},
          {item(modes, 0), true, false},
          {leftDown(), false, false},
          {pressed(go), false, true}},
         1},
        {R"(<Action Type="ListItemPress" Name="Modes" Items="1;3"/>)",
         {{accepted(ok), true, false},
          {pressed(ok), true, false},
          {item(modes, 2), true, false},
          {item(other, 1), true, false},
          {shopItem(1), true, false},
          {item(modes, 3), false, true}},
         0},
        {R"(<Action Type="ListItemPress" Name="ItemsList"/>)",
         {{item(modes, 0), true, false}, {shopItem(7), false, true}},
         0},
        {R"(<Action Type="ListItemPress" Name="ItemsList" Items="2"/>)",
         {{shopItem(7), true, false}, {shopItem(2), false, true}},
         0},
        // A client named with its own count, or found by its place with the hint's count.
        {R"(<Action Type="ClientClick" Names="A;B" NamesSkipCount="0;2" SkipCount="4"/>)",
         {{clientClick(c), true, false},
          {locationClick(pad1), true, false},
          {clientClick(b), false, true}},
         2},
        {R"(<Action Type="ClientClick" Names="A;B" NamesSkipCount="0;2" SkipCount="4"/>)",
         {{clientClick(a), false, true}},
         0},
        {R"(<Action Type="ClientClick" Names="C" NamesSkipCount="5" Locations="DancePad2" SkipCount="1"/>)",
         {{clientClick(a), true, false}, {clientClick(b), false, true}},
         1},
        // Presses on clients and places pass by the client's name or the place's.
        {R"(<Action Type="ClientClick" Names="A" Locations="DancePad2"/>)",
         {{pressed(a), false, false},
          {pressed(pad1), false, false},
          {pressed(pad2), false, false},
          {pressed(b), false, false},
          {pressed(machine), true, false},
          {pressed(c), true, false},
          {pressed(ok), true, false},
          {pressed(nullptr), true, false}},
         0},
        {R"(<Action Type="LocationClick" Names="DrinksMachine"/>)",
         {{clientClick(a), true, false},
          {locationClick(nullptr), true, false},
          {locationClick(pad1), true, false},
          {pressed(ok), true, false},
          {pressed(machine), false, false},
          {locationClick(machine), false, true},
          {locationClick(nullptr), false, true}},
         0},
        {R"(<Action Type="LocationClick"/>)",
         {{pressed(machine), true, false}, {locationClick(pad1), false, true}},
         0},
        // State watchers never swallow anything.
        {R"(<Action Type="ClientStateChanged" Names="A" State="2"/>)",
         {{clientState(b, 2), false, false},
          {clientState(a, 3), false, false},
          {clientState(a, 2), false, true},
          {clientState(a, 3), false, true}},
         0},
        {R"(<Action Type="ClientStateChanged" State="9"/>)",
         {{clientState(c, 1), false, false}, {clientState(c, 9), false, true}},
         0},
        {R"(<Action Type="LocationStateChanged" Names="DancePad1" State="2"/>)",
         {{locationState(pad2, 2), false, false}, {locationState(pad1, 2), false, true}},
         0},
        // A pick, then a drop on an allowed place; a wrong drop is swallowed and an unlisted
        // client clears the pick.
        {R"(<Action Type="TransferClient" ClientNames="A" DstLocations="DancePad2"/>)",
         {{locationClick(pad1), false, false},
          {clientClick(a), false, false},
          {locationClick(pad1), true, false},
          {clientClick(c), true, false},
          {locationClick(pad2), false, false},
          {clientClick(a), false, false},
          {locationClick(nullptr), false, false},
          {locationClick(pad2), false, false},
          {clientClick(a), false, false},
          {locationClick(pad2), false, true}},
         0},
        {R"(<Action Type="TransferClient"/>)",
         {{clientClick(c), false, false}, {locationClick(pad1), false, true}},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        RefPtr<GTutorialAction> action = read(row.action);
        ASSERT_TRUE(action);
        // start comes before any event, and no action in the table may be done straight after it.
        action->start(level);
        EXPECT_FALSE(action->isDone());
        for (size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            RefPtr<CEvent> event = row.steps[i].event();
            // onEvent returns true when it swallows the event, false when it lets it through.
            EXPECT_EQ(action->onEvent(event.get()), row.steps[i].consumed);
            EXPECT_EQ(action->isDone(), row.steps[i].doneAfter);
        }
        // Read after the last step because the count can depend on which target completed the
        // action: B's own count of 2 replaces the hint's 4, A's count gives 0, and B found by
        // standing on DancePad2 takes the hint's count of 1.
        EXPECT_EQ(action->getSkipCount(), row.skipCount);
    }
}

// With CheckCurrent="true", start can complete the action at once when the target already has the
// wanted state; here "True" with a capital, a missing Names, client C, or a missing CheckCurrent
// all leave it waiting.
TEST_F(TutorialActionsTest, StateWatchersCanFindTheStateAlreadyReached) {
    ASSERT_NE(a, nullptr);
    // States are read from the live level so the rows match whatever state it starts in.
    const int32_t state = a->getClientState();
    const std::string clientState = std::to_string(state);
    const std::string padState = std::to_string(pad1->getState());
    const struct {
        std::string action;
        bool done;
    } rows[] = {
        {"<Action Type=\"ClientStateChanged\" Names=\"A\" State=\"" + clientState +
             "\" CheckCurrent=\"true\"/>",
         true},
        {"<Action Type=\"ClientStateChanged\" Names=\"A\" State=\"" + clientState +
             "\" CheckCurrent=\"True\"/>",
         false},
        {"<Action Type=\"ClientStateChanged\" State=\"" + clientState +
             "\" CheckCurrent=\"true\"/>",
         false},
        {"<Action Type=\"ClientStateChanged\" Names=\"C\" State=\"" +
             std::to_string(c->getClientState()) + "\" CheckCurrent=\"true\"/>",
         false},
        {"<Action Type=\"LocationStateChanged\" Names=\"DancePad1\" State=\"" + padState +
             "\" CheckCurrent=\"true\"/>",
         true},
        {"<Action Type=\"LocationStateChanged\" Names=\"DancePad1\" State=\"" + padState + "\"/>",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        RefPtr<GTutorialAction> action = read(row.action);
        ASSERT_TRUE(action);
        action->start(level);
        EXPECT_EQ(action->isDone(), row.done);
        // Without a level the check has nothing to look at.
        RefPtr<GTutorialAction> alone = read(row.action);
        // Starting with no level must not crash and must leave the action waiting.
        alone->start(nullptr);
        EXPECT_FALSE(alone->isDone());
    }
}

TEST_F(TutorialActionsTest, ActionsOnTheLevelActWhenTheirHintIsShown) {
    ASSERT_NE(a, nullptr);
    // Timed counts down only while time is left; PauseGenerate and SetRandom are never done.
    RefPtr<GTutorialAction> timed = read(R"(<Action Type="Timed" Time="45"/>)");
    timed->start(level);
    // After two updates 40 of the 45 have passed, so the action still runs; the third brings the
    // total to 60 and completes it.
    timed->update(20);
    timed->update(20);
    EXPECT_FALSE(timed->isDone());
    timed->update(20);
    EXPECT_TRUE(timed->isDone());
    // A negative time is done without start or update.
    EXPECT_TRUE(read(R"(<Action Type="Timed" Time="-5"/>)")->isDone());

    RefPtr<GTutorialAction> pause = read(R"(<Action Type="PauseGenerate" SkipCount="3"/>)");
    // PauseGenerate reports 0 even though its XML asks for 3.
    EXPECT_EQ(pause->getSkipCount(), 0);
    pause->start(level);
    EXPECT_TRUE(level->isPaused());
    level->setPaused(false);
    // Each update pauses the level again after something else resumes it, and only finish resumes
    // it for good.
    pause->update(20);
    EXPECT_TRUE(level->isPaused());
    EXPECT_FALSE(pause->isDone());
    pause->finish();
    EXPECT_FALSE(level->isPaused());

    // Seeding the level with 7 first ensures that a matching next value proves the action reseeded
    // it with 42.
    RefPtr<GTutorialAction> seed = read(R"(<Action Type="SetRandom" Seed="42" SkipCount="2"/>)");
    level->getRandom()->seed(7);
    seed->start(level);
    CRandom expected;
    expected.seed(42);
    EXPECT_EQ(level->getRandom()->next(), expected.next());
    EXPECT_FALSE(seed->isDone());
    // SetRandom also ignores its SkipCount and never becomes done.
    EXPECT_EQ(seed->getSkipCount(), 0);
    RefPtr<GTutorialAction> byDefault = read(R"(<Action Type="SetRandom"/>)");
    byDefault->start(level);
    // Without a Seed attribute the action uses the class's kDefaultSeed.
    expected.seed(GSetRandomAction::kDefaultSeed);
    EXPECT_EQ(level->getRandom()->next(), expected.next());

    // A listed client at a place receives the item; one standing nowhere does not.
    // (An energy drink speeds up a client waiting for its service.)
    a->setClientState(WaitingForStaff);
    // Both clients wait for staff so that the drink could speed up either; only A, who stands at a
    // place, gets the 1.5 multiplier.
    c->setClientState(WaitingForStaff);
    RefPtr<GTutorialAction> give =
        read(R"(<Action Type="GiveItem" Names="A;C" Item="EnergyDrink"/>)");
    give->start(level);
    EXPECT_TRUE(give->isDone());
    EXPECT_FLOAT_EQ(a->getServingSpeedMul(), 1.5f);
    EXPECT_FLOAT_EQ(c->getServingSpeedMul(), 1.0f);

    // The named machine is refilled and ready; a name that matches nothing does nothing.
    machine->setState(kLocationWantsRecharge);
    // The action completes in start and sets the machine from wanting a recharge to ready.
    RefPtr<GTutorialAction> charge =
        read(R"(<Action Type="ChargeLocation" Location="DrinksMachine"/>)");
    charge->start(level);
    EXPECT_TRUE(charge->isDone());
    EXPECT_EQ(machine->getState(), kLocationReady);
    // A name that matches no place must be read and started without crashing.
    read(R"(<Action Type="ChargeLocation" Location="Nowhere"/>)")->start(level);

    // Enabled by Enable="1" only; without the attribute the place is disabled.
    for (const auto& [xml, enabled] :
         {std::pair{R"(<Action Type="EnableLocation" Name="DancePad2" Enable="1"/>)", true},
          std::pair{R"(<Action Type="EnableLocation" Name="DancePad2"/>)", false},
          std::pair{R"(<Action Type="EnableLocation" Name="DancePad2" Enable="2"/>)", false}}) {
        SCOPED_TRACE(xml);
        // The place starts in the opposite state so that an action that changed nothing would fail
        // the check.
        pad2->setEnabled(!enabled);
        RefPtr<GTutorialAction> enable = read(xml);
        enable->start(level);
        EXPECT_TRUE(enable->isDone());
        EXPECT_EQ(pad2->isEnabled(), enabled);
    }

    // Without a level nothing happens.
    for (const char* xml : {R"(<Action Type="PauseGenerate"/>)", R"(<Action Type="NextClient"/>)",
                            R"(<Action Type="GiveItem" Names="A" Item="Drink"/>)"}) {
        // Each of these must survive start, update and finish with no level.
        RefPtr<GTutorialAction> alone = read(xml);
        alone->start(nullptr);
        alone->update(20);
        alone->finish();
    }
}

// InsertClientsQueue replaces the level's client queue with the clients listed inside the action,
// and NextClient then lets them in one at a time.
TEST_F(TutorialActionsTest, ClientsComeFromTheQueueAndFromTheActionsOwnQueue) {
    // The tutorial's own clients replace the level's queue.
    RefPtr<GTutorialAction> insert = read(R"(<Action Type="InsertClientsQueue" SkipCount="1">
  <ClientsQueue>
    <Client Name="Waver" Time="0" WishLists="Dance" Colors="1"/>
    <Client Name="Waver" Time="9000" WishLists="Dance" Colors="2"/>
  </ClientsQueue>
</Action>)");
    ASSERT_TRUE(insert);
    // Unlike PauseGenerate and SetRandom, this action keeps its SkipCount of 1.
    EXPECT_EQ(insert->getSkipCount(), 1);
    insert->start(level);
    EXPECT_TRUE(insert->isDone());
    // Both listed clients are tracked, each with one created client and TimeBeforeInGame at -1
    // until NextClient lets the first one in.
    ASSERT_EQ(level->getTrackedClients().size(), 2u);
    for (const TrackedClient& record : level->getTrackedClients()) {
        EXPECT_EQ(record.created.size(), 1u);
        EXPECT_EQ(record.TimeBeforeInGame, -1);
    }

    // In tutorial mode the first client is let in at once, and the mode stays unless the
    // action allows the level to go on by itself.
    level->setTutorialMode(true);
    // Without AllowNext the first tracked client's wait drops to 0 and tutorial mode stays on.
    read(R"(<Action Type="NextClient"/>)")->start(level);
    EXPECT_TRUE(level->isTutorialMode());
    EXPECT_EQ(level->getTrackedClients()[0].TimeBeforeInGame, 0);
    // AllowNext="1" completes the action in start and also turns tutorial mode off, so the level
    // goes on by itself.
    RefPtr<GTutorialAction> next = read(R"(<Action Type="NextClient" AllowNext="1"/>)");
    next->start(level);
    EXPECT_TRUE(next->isDone());
    EXPECT_FALSE(level->isTutorialMode());
}

}  // namespace
}  // namespace velmora
