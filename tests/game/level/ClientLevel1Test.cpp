// An act-1 client built from its template on the real setting-1 level, headless on the null
// driver: its hearts and wish icons are bound, its looks come from its figure, and its goodbye
// (a look that ends) takes it off its place and out of the level.
#include <gtest/gtest.h>

#include "engine/device/TimerManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigs.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/game/level/Level1Fixture.h"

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

}  // namespace
}  // namespace velmora
