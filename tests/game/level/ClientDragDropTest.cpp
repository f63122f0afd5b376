// The drag and drop of clients on the small queue level (no window): how a drag follows the
// pointer, when a press becomes a drag, and the four ways a drop ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/ClientDragDrop.h"
#include "tests/game/level/ClientQueueFixture.h"

namespace velmora::test {
namespace {

using vyk::NameId;
using vyk::vector2di;
using vyk::vector3d;
using Drop = ClientDragDrop::Drop;

// Where a place is hit in this level: its whole area, as a pad's picture would be.
class HitPatch : public vyk::BaseNode {
public:
    HitPatch(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* manager)
        : BaseNode(key, parent, manager) {}
    bool hitTest(const vector3d&) override { return true; }
};

class ClientDragDropTest : public QueueLevelTest {
protected:
    ClientDragDrop& drag() { return level->getClientDragDrop(); }

    // Groups of the given sizes brought in, the first at the front place, the second behind.
    void bringIn(std::vector<int32_t> sizes) {
        for (int32_t size : sizes)
            config->Queue.push_back(entry(size));
        level->createQueueClients(config->Queue, templates.get());
        GLocationNode* places[] = {front, back};
        for (uint32_t row = 0; row < sizes.size(); ++row)
            ASSERT_TRUE(level->bringInTrackedClient(places[row], static_cast<int32_t>(row)));
    }
    GClientNode* client(uint32_t row, uint32_t member = 0) const {
        const TrackedClient& record = level->getTrackedClients()[row];
        return member < record.inGame.size() ? record.inGame[member] : nullptr;
    }
    // A waiting client carried from her place and set down on another.
    void carry(GClientNode* who, GLocationNode* place) {
        drag().begin(who, who, vector2di(0, 0), true);
        ASSERT_EQ(drag().drop(place, false), Drop::Placed);
    }
};

// ---- a single client --------------------------------------------------------------------------

struct SingleDropCase {
    const char* name;
    const char* place;  // null: dropped off any place
    bool cancel;
    Drop result;
    const char* endsAt;
};

class SingleDropTest : public ClientDragDropTest,
                       public testing::WithParamInterface<SingleDropCase> {
protected:
    GLocationNode* named(const char* name) const {
        if (name == nullptr) return nullptr;
        for (GLocationNode* location : {front, back, pad1, pad2, machine}) {
            if (location->getName() == NameId(name)) return location;
        }
        return nullptr;
    }
};

TEST_P(SingleDropTest, TheDropEndsTheDragWithTheClientPlacedOrBack) {
    const SingleDropCase& c = GetParam();
    bringIn({1});
    GClientNode* girl = client(0);
    ASSERT_NE(girl, nullptr);
    ASSERT_EQ(girl->getClientState(), Waiting);

    drag().begin(girl, girl, vector2di(700, 500), true);
    EXPECT_TRUE(drag().isDragging());
    EXPECT_FALSE(level->getCharactersNode()->isEnabled());
    EXPECT_FALSE(girl->canBeHit());

    EXPECT_EQ(drag().drop(named(c.place), c.cancel), c.result);
    EXPECT_EQ(girl->getLocation(), named(c.endsAt));
    EXPECT_FALSE(drag().isDragging());
    EXPECT_EQ(level->getDraggedClient(), nullptr);
    EXPECT_EQ(level->getPressedClient(), girl);
    EXPECT_FALSE(drag().isPressHeld());
    EXPECT_TRUE(level->getCharactersNode()->isEnabled());
    EXPECT_TRUE(girl->canBeHit());
    EXPECT_TRUE(girl->isEnabled());
    if (c.result == Drop::Placed) {
        EXPECT_EQ(pad1->getColor(), girl->getColor());
        EXPECT_TRUE(front->getClients().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, SingleDropTest,
                         testing::Values(SingleDropCase{"OnAFreePadThatServesHer", "DancePad1",
                                                        false, Drop::Placed, "DancePad1"},
                                         // The drink machine serves no dance.
                                         SingleDropCase{"OnAPlaceThatServesNoWish", "DrinkMachine",
                                                        false, Drop::Returned, "Client1"},
                                         SingleDropCase{"OffAnyPlace", nullptr, false,
                                                        Drop::Returned, "Client1"},
                                         SingleDropCase{"CancelledByARightClick", nullptr, true,
                                                        Drop::Returned, "Client1"}),
                         [](const testing::TestParamInfo<SingleDropCase>& test) {
                             return std::string(test.param.name);
                         });

// ---- a pair -------------------------------------------------------------------------------------

struct PairDropCase {
    const char* name;
    bool pressSecond;  // the player took the second of the pair, not the lead
    float x;           // where the pair was last moved (y is the pads' row)
    bool cancel;
    Drop result;
    int32_t leadPad;  // 1, 2, or 0: back at the front place
    int32_t secondPad;
    int32_t takenPad = 0;  // 1 or 2: another client is seated there while the pair is shown
};

class PairDropTest : public ClientDragDropTest, public testing::WithParamInterface<PairDropCase> {};

TEST_P(PairDropTest, APairLandsOnTheTwoPadsItWasShownOn) {
    const PairDropCase& c = GetParam();
    level->rebuildLocationPairs();
    ASSERT_EQ(level->getLocationPairs().size(), 1u);
    bringIn({2, 1});
    GClientNode* lead = client(0, 0);
    GClientNode* second = client(0, 1);
    GClientNode* other = client(1);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(lead->getFollower(), second);

    drag().begin(c.pressSecond ? second : lead, lead, vector2di(0, 0), true);
    drag().moveTo(vector3d(c.x, 400.0f, 0.0f), nullptr);
    EXPECT_TRUE(drag().isThresholdPassed());

    const auto pad = [this](int32_t n) -> GLocationNode* {
        return n == 1 ? pad1 : (n == 2 ? pad2 : nullptr);
    };
    // While shown on the pads each knows the pad it would land on.
    if (c.leadPad != 0) {
        EXPECT_EQ(lead->getDropTarget(), pad(c.leadPad));
        EXPECT_EQ(second->getDropTarget(), pad(c.secondPad));
    }

    // A place shown to the pair can be taken before the drop (by a level event, not the hand).
    if (c.takenPad != 0) {
        other->placeAtLocationOf(pad(c.takenPad));
        other->arriveAtLocation(pad(c.takenPad));
        ASSERT_FALSE(pad(c.takenPad)->isFree());
    }

    EXPECT_EQ(drag().drop(nullptr, c.cancel), c.result);
    EXPECT_FALSE(drag().isDragging());
    // Whatever ended the drag, nothing it showed is left armed.
    EXPECT_EQ(lead->getDropTarget(), nullptr);
    EXPECT_EQ(second->getDropTarget(), nullptr);
    for (GLocationNode* place : {pad1, pad2})
        EXPECT_LE(place->getClients().size(), 1u) << "a pad holds two clients";
    if (c.result == Drop::PairPlaced) {
        EXPECT_EQ(lead->getLocation(), pad(c.leadPad));
        EXPECT_EQ(second->getLocation(), pad(c.secondPad));
        EXPECT_EQ(lead->getFollower(), nullptr);  // each on her own pad now
        return;
    }
    EXPECT_EQ(lead->getLocation(), front);
    EXPECT_EQ(lead->getFollower(), second);  // the group stays together
    EXPECT_EQ(lead->getClientState(), Waiting);
    EXPECT_EQ(second->getClientState(), Waiting);
    // The next press and release on the lead without a move is a click: it seats nobody.
    drag().begin(lead, lead, vector2di(0, 0), true);
    EXPECT_EQ(drag().drop(nullptr, false), Drop::Returned);
    EXPECT_EQ(lead->getLocation(), front);
    EXPECT_EQ(lead->getFollower(), second);
    EXPECT_EQ(lead->getClientState(), Waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairDropTest,
    testing::Values(
        // The pads stand at x 300 and 420: the lead takes the nearer.
        PairDropCase{"LeadTakenNearTheFirstPad", false, 320.0f, false, Drop::PairPlaced, 1, 2},
        PairDropCase{"LeadTakenNearTheSecondPad", false, 400.0f, false, Drop::PairPlaced, 2, 1},
        // The client the player holds gets the pad under the pointer.
        PairDropCase{"SecondTakenNearTheFirstPad", true, 320.0f, false, Drop::PairPlaced, 2, 1},
        PairDropCase{"CancelledWhileShownOnThePads", false, 320.0f, true, Drop::Returned, 1, 2},
        PairDropCase{"DroppedOutsideThePads", false, 600.0f, false, Drop::Returned, 0, 0},
        // A pad taken since the pair was shown on it: the group goes back together.
        PairDropCase{"LeadsPadTakenMeanwhile", false, 320.0f, false, Drop::Returned, 1, 2, 1},
        PairDropCase{"SecondsPadTakenMeanwhile", false, 320.0f, false, Drop::Returned, 1, 2, 2}),
    [](const testing::TestParamInfo<PairDropCase>& test) { return std::string(test.param.name); });

TEST_F(ClientDragDropTest, AGroupOfThreeIsNeverShownOnAPair) {
    level->rebuildLocationPairs();
    bringIn({3});
    GClientNode* lead = client(0);
    ASSERT_NE(lead, nullptr);
    drag().begin(lead, lead, vector2di(0, 0), true);
    vyk::array<GClientNode*> members;
    vyk::array<GLocationNode*> targets;
    EXPECT_FALSE(drag().findPairPlacement(vector3d(320.0f, 400.0f, 0.0f), members, targets));
    EXPECT_EQ(members.size(), 3u);
    EXPECT_TRUE(targets.empty());
    // It follows the pointer instead, held below it.
    drag().moveTo(vector3d(320.0f, 400.0f, 0.0f), nullptr);
    EXPECT_EQ(lead->getPosition(), vector3d(320.0f, 460.0f, 1000.0f));
    EXPECT_EQ(drag().drop(nullptr, false), Drop::Returned);
}

// ---- a swap -------------------------------------------------------------------------------------

struct SwapCase {
    const char* name;
    bool fromPad;  // the dragged client stands on the other pad, else at the front of the queue
    Drop result;
};

class SwapTest : public ClientDragDropTest, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwapTest, ADropOnAnotherClientsPadSwapsThemWhenEachCanTakeTheOthersPlace) {
    const SwapCase& c = GetParam();
    bringIn({1, 1});
    GClientNode* first = client(0);
    GClientNode* second = client(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GLocationNode* from = front;
    if (c.fromPad) {
        carry(first, pad2);
        // Waiting again on her pad: her next wish is elsewhere, so she may be taken.
        first->setState(Waiting);
        from = pad2;
    }
    carry(second, pad1);
    ASSERT_EQ(first->getLocation(), from);
    ASSERT_EQ(second->getLocation(), pad1);
    addNode<HitPatch>(pad1, "HitPatch");
    hud->labels.clear();

    drag().begin(first, first, vector2di(0, 0), true);
    EXPECT_EQ(drag().drop(pad1, false), c.result);
    EXPECT_FALSE(drag().isDragging());
    EXPECT_FALSE(pad1->isSwapping());
    EXPECT_FALSE(from->isSwapping());
    manager->OnUpdate(0);  // delivers what the level posted
    if (c.result == Drop::Swapped) {
        EXPECT_EQ(first->getLocation(), pad1);
        EXPECT_EQ(second->getLocation(), from);
        EXPECT_EQ(pad1->getColor(), first->getColor());
        EXPECT_EQ(from->getColor(), second->getColor());
        ASSERT_EQ(hud->labels.size(), 1u);
        EXPECT_TRUE(hud->labels[0] == vyk::stringw(u"%Swap%"));
        EXPECT_EQ(hud->amounts[0], config->SwapBonus);
    } else {
        EXPECT_EQ(first->getLocation(), from);
        EXPECT_EQ(second->getLocation(), pad1);
        EXPECT_TRUE(hud->labels.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwapTest,
    testing::Values(SwapCase{"FromTheOtherPad", true, Drop::Swapped},
                    // The one on the pad cannot be served at the queue's place.
                    SwapCase{"FromTheQueue", false, Drop::Returned}),
    [](const testing::TestParamInfo<SwapCase>& test) { return std::string(test.param.name); });

// ---- following the pointer ----------------------------------------------------------------------

struct ThresholdCase {
    bool viaClick;
    int32_t dx;
    int32_t dy;
    bool moves;
};

class ThresholdTest : public ClientDragDropTest,
                      public testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, APressBecomesADragOncePastTheThreshold) {
    const ThresholdCase& c = GetParam();
    bringIn({1});
    GClientNode* girl = client(0);
    ASSERT_NE(girl, nullptr);
    drag().begin(girl, girl, vector2di(500, 300), true);
    EXPECT_EQ(drag().movesAt(vector2di(500 + c.dx, 300 + c.dy), c.viaClick), c.moves)
        << "via click " << c.viaClick << " moved " << c.dx << "," << c.dy;
    // Once the drag has moved, every move counts.
    drag().moveTo(vector3d(600.0f, 300.0f, 0.0f), nullptr);
    EXPECT_TRUE(drag().movesAt(vector2di(500, 300), false));
    drag().drop(nullptr, true);
}

INSTANTIATE_TEST_SUITE_P(Moves, ThresholdTest,
                         testing::Values(ThresholdCase{false, 4, 4, false},
                                         ThresholdCase{false, -4, 0, false},
                                         ThresholdCase{false, 5, 0, true},
                                         ThresholdCase{false, 0, -5, true},
                                         ThresholdCase{true, 0, 0, true}));

struct ReleaseCase {
    bool viaClick;
    bool held;
    int32_t travelled;  // pixels the pointer moved right while held
    bool drops;
};

class ReleaseTest : public ClientDragDropTest, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, AReleaseDropsAPlainDragButNotAClickCarry) {
    const ReleaseCase& c = GetParam();
    bringIn({1});
    GClientNode* girl = client(0);
    ASSERT_NE(girl, nullptr);
    drag().begin(girl, girl, vector2di(500, 300), c.held);
    drag().notePointer(vector2di(500 + c.travelled, 300));
    EXPECT_EQ(drag().release(c.viaClick), c.drops)
        << "via click " << c.viaClick << " held " << c.held << " travelled " << c.travelled;
    EXPECT_FALSE(drag().isPressHeld());
    EXPECT_TRUE(drag().isDragging());  // the drop, if any, is the level's to make
    drag().drop(nullptr, true);
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest,
                         testing::Values(ReleaseCase{false, true, 0, true},
                                         ReleaseCase{false, false, 0, true},
                                         ReleaseCase{true, false, 20, false},
                                         ReleaseCase{true, true, 4, false},
                                         ReleaseCase{true, true, 5, true}));

TEST_F(ClientDragDropTest, TheGroupHangsBelowThePointerSoTheClientTakenIsUnderIt) {
    bringIn({2});
    GClientNode* lead = client(0, 0);
    GClientNode* second = client(0, 1);
    ASSERT_NE(second, nullptr);
    // Taken by the second, the lead hangs up and to the left so the second is under the pointer.
    drag().begin(second, lead, vector2di(0, 0), true);
    drag().moveTo(vector3d(700.0f, 300.0f, 0.0f), nullptr);
    EXPECT_EQ(lead->getPosition(), vector3d(675.0f, 346.0f, 1000.0f));
    EXPECT_EQ(second->getPosition().x, 700.0f);
    EXPECT_EQ(second->getPosition().y, 360.0f);
    EXPECT_EQ(lead->getDropTarget(), nullptr);
    drag().drop(nullptr, true);
}

TEST_F(ClientDragDropTest, AClientAloneStandsOnAFreePadUnderThePointerThatServesHer) {
    bringIn({1});
    GClientNode* girl = client(0);
    ASSERT_NE(girl, nullptr);
    drag().begin(girl, girl, vector2di(0, 0), true);
    drag().moveTo(vector3d(10.0f, 10.0f, 0.0f), pad1);
    EXPECT_EQ(girl->getDropTarget(), pad1);
    EXPECT_EQ(girl->getPosition().x, pad1->getPosition().x + pad1->getClientMountPoint(girl).x);
    // Over the drink machine she follows the pointer.
    drag().moveTo(vector3d(10.0f, 10.0f, 0.0f), machine);
    EXPECT_EQ(girl->getDropTarget(), nullptr);
    EXPECT_EQ(girl->getPosition(), vector3d(10.0f, 70.0f, 1000.0f));
    drag().drop(nullptr, true);
}

}  // namespace
}  // namespace velmora::test
