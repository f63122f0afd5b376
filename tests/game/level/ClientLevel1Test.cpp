// An act-1 client built from its template on the real setting-1 level, headless on the null
// driver: its hearts and wish icons are bound, its looks come from its figure, and its goodbye
// (a look that ends) takes it off its place and out of the level.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/device/TimerManager.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientColors.h"
#include "game/level/ClientNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/game/level/Level1Fixture.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using namespace vyk;

class ClientLevel1Test : public test::Level1Fixture {};

TEST_F(ClientLevel1Test, EveryActOneClientIsBuiltFromItsTemplate) {
    for (const char* kind : {"Waver", "Cwalk", "StreetDancer", "HipHop"}) {
        GClientNode* client = makeClient(kind, {"Dance", "CheckOut"});
        ASSERT_NE(client, nullptr) << kind;
        EXPECT_NE(client->getHeartsHolder(), nullptr) << kind;
        EXPECT_NE(client->getIconsHolder(), nullptr) << kind;
        EXPECT_EQ(client->getClientState(), Waiting) << kind;
        EXPECT_EQ(client->getCurrentAnimation(), NameId("Stand")) << kind;
        EXPECT_TRUE(client->getHeartsHolder()->isVisible()) << kind;
        client->setColor(-1);
        EXPECT_EQ(client->getColor(), 0);
        // The first wish shows in the bubble (the null device loads no images to check).
        BaseNode* slot = client->getIconsHolder()->findChild(NameId("Icon"), 0);
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->isVisible()) << kind;
    }
}

TEST_F(ClientLevel1Test, AClientLeavesItsPlaceWhenItsGoodbyeEnds) {
    GGameLevelScene* level = setup.level.get();
    GLocationNode* desk = level->findLocation(NameId("CheckOutDesk"));
    ASSERT_NE(desk, nullptr);
    GClientNode* client = makeClient("Waver", {"CheckOut"});
    ASSERT_NE(client, nullptr);
    const RefPtr<GClientNode> held = RefPtr<GClientNode>::share(client);
    ASSERT_EQ(client->getClientState(), CheckingOut);
    client->arriveAtLocation(desk);
    ASSERT_EQ(client->getLocation(), desk);
    client->checkOut(nullptr);
    EXPECT_EQ(client->getClientState(), Leaving);
    EXPECT_EQ(client->getCurrentAnimation(), NameId("GoodBye"));
    EXPECT_NE(client->getParent(), nullptr) << "the goodbye takes its time";
    run(3000);
    EXPECT_EQ(client->getParent(), nullptr);
    EXPECT_EQ(client->getLocation(), nullptr);
    EXPECT_FALSE(desk->hasClients());
}

// The key-frame animator of the look a client's body plays, or null.
KeyFrame* bodyLook(GClientNode* client, const char* look) {
    BaseNode* body = client->findChild(NameId("Body"), 1);
    NodeState* state = body != nullptr ? body->findState(NameId(look)) : nullptr;
    if (state == nullptr || body->getCurrentState() != state) return nullptr;
    return kindCast<KeyFrame>(state->getAnimator(0));
}

// A service played at double speed shows its look's pictures twice as fast, so it reaches the
// last one in half the time; the service after it sets the pace again. The waver's "Fitness"
// look shows its four pictures 260 ms apart (the last from 780 ms).
TEST_F(ClientLevel1Test, AServiceAtDoubleSpeedReachesItsLastPictureInHalfTheTime) {
    // Level 4 brings the fitness place.
    ASSERT_TRUE(setup.switchLevel(4)) << setup.failure;
    GLocationNode* place = setup.level->findLocation(NameId("FitnessPlace1"));
    ASSERT_NE(place, nullptr);
    GClientNode* client = makeClient("Waver", {"Fitness", "CheckOut"});
    ASSERT_NE(client, nullptr);
    client->arriveAtLocation(place);
    ASSERT_EQ(client->getClientState(), SelfServing);
    // No towel or sandwich asked for halfway: the look stays the service's.
    client->itemRequests().clear();
    client->setCurrentItemIndex(-1);
    const struct {
        float speed;
        int32_t ms;
        int32_t picture;
    } services[] = {
        {2.0f, 400, 3}, {1.0f, 400, 1}, {1.0f, 800, 3}, {2.0f, 200, 1}, {0.5f, 800, 1},
    };
    for (const auto& s : services) {
        SCOPED_TRACE(testing::Message() << s.speed << " for " << s.ms << " ms");
        client->startService(true, s.speed);
        KeyFrame* look = bodyLook(client, "Fitness");
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->getIndex(), 0);
        run(s.ms);
        EXPECT_EQ(look->getIndex(), s.picture);
    }
}

// No shipped item speeds a service up; this one does (kind 3), beside a kind-2 item that only
// changes the serving speed factor.
const char* const kSpeedItems = R"(<ObjectConfigurations>
  <Resource><Name Value="TestEspresso"/><ItemType Value="1"/><ClientBoostType Value="3"/>
    <ServingSpeedBoost Value="2"/></Resource>
  <Resource><Name Value="TestTonic"/><ItemType Value="1"/><ClientBoostType Value="2"/>
    <ServingSpeedBoost Value="2"/></Resource>
</ObjectConfigurations>)";

// A speed-up item handed to a client in the middle of its service makes the service's look run
// at double pace from then on: the waver's fitness look reaches its last picture in 400 ms.
TEST_F(ClientLevel1Test, ASpeedUpItemDuringAServiceDoublesThePaceOfItsLook) {
    ASSERT_TRUE(setup.switchLevel(4)) << setup.failure;
    ASSERT_TRUE(setup.configs->read(vyk::test::readerOver(kSpeedItems).get()));
    GLocationNode* place = setup.level->findLocation(NameId("FitnessPlace1"));
    ASSERT_NE(place, nullptr);
    const struct {
        const char* item;
        bool spedUp;
        int32_t picture;
    } rows[] = {{"TestEspresso", true, 3}, {"TestTonic", false, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        GClientNode* client = makeClient("Waver", {"Fitness", "CheckOut"});
        ASSERT_NE(client, nullptr);
        client->arriveAtLocation(place);
        ASSERT_EQ(client->getClientState(), SelfServing);
        client->itemRequests().clear();
        client->setCurrentItemIndex(-1);
        KeyFrame* look = bodyLook(client, "Fitness");
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->getIndex(), 0);
        EXPECT_TRUE(client->receiveItem(nullptr, NameId(row.item)));
        EXPECT_EQ(client->isSpedUp(), row.spedUp);
        EXPECT_EQ(client->getClientState(), SelfServing) << "the service goes on";
        EXPECT_EQ(bodyLook(client, "Fitness"), look) << "the look is not started again";
        run(400);
        EXPECT_EQ(look->getIndex(), row.picture);
        client->arriveAtLocation(nullptr);
        if (BaseNode* parent = client->getParent()) parent->removeChild(client);
    }
}

// A chatting client's talk cloud flies from it to its neighbour on the paired pad, stays by the
// neighbour's head while the talk lasts, and fades out and goes when the talk ends. The cwalk
// chats with wavers after 4 s of waiting at a place.
TEST_F(ClientLevel1Test, ATalkCloudFliesFromTheTalkerToItsNeighbour) {
    // Level 2 brings the second pad.
    ASSERT_TRUE(setup.switchLevel(2)) << setup.failure;
    GLocationNode* left = setup.level->findLocation(NameId("DancePad1"));
    GLocationNode* right = setup.level->findLocation(NameId("DancePad2"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    GClientNode* waver = makeClient("Waver", {"Dance", "CheckOut"});
    ASSERT_NE(waver, nullptr);
    waver->arriveAtLocation(left);
    waver->itemRequests().clear();
    waver->setCurrentItemIndex(-1);
    ASSERT_EQ(waver->getClientState(), SelfServing);
    // No fitness on a pad: the cwalk waits there beside the dancing waver.
    GClientNode* cwalk = makeClient("Cwalk", {"Fitness", "CheckOut"});
    ASSERT_NE(cwalk, nullptr);
    cwalk->arriveAtLocation(right);
    ASSERT_EQ(cwalk->getClientState(), Waiting);

    const NameId cloudName("CloudEffect");
    run(3900);
    EXPECT_FALSE(cwalk->isTalking());
    EXPECT_EQ(waver->findChild(cloudName, 1), nullptr);
    for (int32_t ms = 0; ms < 400 && !cwalk->isTalking(); ms += 20)
        run(20);
    ASSERT_TRUE(cwalk->isTalking());
    BaseNode* cloud = waver->findChild(cloudName, 1);
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(cloud->isVisible());
    // It sets off at the talker: under the waver, its place is the way back to the cwalk.
    const vector3d back = cwalk->getPosition() - waver->getPosition();
    ASSERT_GT(std::abs(back.x), 100.0f);
    EXPECT_NEAR(cloud->getPosition().x, back.x, 0.5f);
    EXPECT_NEAR(cloud->getPosition().y, back.y, 0.5f);
    EXPECT_NEAR(cloud->getPosition().z, 10.0f, 0.01f);
    run(300);
    const float halfway = cloud->getPosition().x / back.x;
    EXPECT_GT(halfway, 0.05f);
    EXPECT_LT(halfway, 0.95f);
    // A look the waver plays meanwhile (a happy one, as when a heart reaches it) does not stop
    // the cloud half-way.
    waver->playMoodAnimation(true, false);
    EXPECT_EQ(waver->getCurrentAnimation(), NameId("Happy"));
    EXPECT_NEAR(cloud->getPosition().x / back.x, halfway, 0.02f);
    run(400);
    EXPECT_NEAR(cloud->getPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(cloud->getPosition().y, 0.0f, 0.01f);
    EXPECT_NEAR(cloud->getPosition().z, 0.0f, 0.01f);
    run(1000);
    EXPECT_EQ(waver->findChild(cloudName, 1), cloud);
    EXPECT_TRUE(cloud->isVisible());

    // Taken off its pad, the cwalk stops chatting: the cloud fades and leaves the waver.
    cwalk->arriveAtLocation(nullptr);
    EXPECT_FALSE(cwalk->isTalking());
    run(500);
    EXPECT_EQ(waver->findChild(cloudName, 1), nullptr);
}

// When a client of another colour takes a place, the place's colour flickers from the old
// colour to the new one and keeps the new one: pictures 160 ms apart, red (2) to blue (1). Every
// club's pads do it.
TEST_F(ClientLevel1Test, APlaceBlinksFromItsOldColourToItsNewOneInEveryClub) {
    const color red = clientColorArgb(2);
    const color blue = clientColorArgb(1);
    for (int32_t club = 1; club <= 4; ++club) {
        SCOPED_TRACE(testing::Message() << "club " << club);
        ASSERT_TRUE(setup.open({.club = club})) << setup.failure;
        GLocationNode* pad = setup.level->findLocation(NameId("DancePad1"));
        ASSERT_NE(pad, nullptr);
        BaseNode* root = pad->getTemplateRoot();
        BaseNode* part = root != nullptr ? root->findChild(NameId("Color"), 1) : nullptr;
        ASSERT_NE(part, nullptr);
        pad->setColor(2);
        run(1000);
        ASSERT_EQ(part->getTintColor(), red);
        pad->setColor(1);
        EXPECT_EQ(pad->getColorStreak(), 1);
        // The pad's action while the new client dances does not cut the flicker short.
        pad->startAction(NameId("Dance"));
        EXPECT_EQ(pad->getState(), 2);
        const struct {
            int32_t at;
            color tint;
        } looks[] = {{80, red},  {240, blue}, {400, red},  {560, blue},
                     {720, red}, {900, blue}, {1500, blue}};
        int32_t now = 0;
        for (const auto& look : looks) {
            run(look.at - now);
            now = look.at;
            EXPECT_EQ(part->getTintColor(), look.tint) << look.at << " ms";
        }
        // The same colour again builds a streak and does not blink.
        pad->setColor(1);
        EXPECT_EQ(pad->getColorStreak(), 2);
        run(80);
        EXPECT_EQ(part->getTintColor(), blue);
    }
}

}  // namespace
}  // namespace velmora
