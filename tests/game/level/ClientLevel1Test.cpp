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
#include "tests/game/level/Level1Setup.h"
#include "tests/game/level/NullLevelDevice.h"

namespace velmora {
namespace {

using namespace vyk;

class ClientLevel1Test : public testing::Test {
protected:
    void SetUp() override {
        device = test::makeNullDevice();
        ASSERT_TRUE(device);
        ASSERT_TRUE(setup.open(device.get())) << setup.failure;
    }
    void TearDown() override {
        setup.close();
        device.release();
    }

    // A client of the kind from the level's templates, with a wish tree of single orders.
    GClientNode* makeClient(const char* kind, std::initializer_list<const char*> orders) {
        std::vector<std::vector<const char*>> groups;
        for (const char* order : orders) groups.push_back({order});
        tree = test::wishTreeOf(groups);
        GClientNode* client = test::clientFromTemplate(setup.level.get(), setup.layer.get(),
                                                       setup.templates.get(), *setup.configs, kind,
                                                       tree.get());
        EXPECT_NE(client, nullptr) << kind;
        return client;
    }

    // The level's timer manager drives the looks' animators and the objects' hooks.
    void run(int32_t ms) {
        CTimerManager* timers = setup.level->getTimerManager();
        ASSERT_NE(timers, nullptr);
        for (; ms > 0; ms -= 20) {
            timers->update(20);
            setup.layer->OnUpdate(20);
        }
    }

    RefPtr<CVYKDevice> device;
    test::Level1Setup setup;
    RefPtr<ClientWishListConfig> tree;
};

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
