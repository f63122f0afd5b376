/*
 * Tests the heroine node outside a loaded level: an inline configuration gives one location kind,
 * Pad, with hero and staff mount points, and one staff entry, Hero1. The fixture builds a bare
 * level scene, a scene manager with a one-look template collection, and a holder node that is the
 * parent of the heroine and of every location or client a test adds. The Heroine subclass records
 * each tree state set on her, so tests can compare the state she reports with the state actually
 * applied. Tests then drive her move and stand states, location links, queue numbers and walks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "tests/support/InlineDocument.h"

namespace velmora {
namespace {

using vyk::BaseNode;
using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::vector2d;
using vyk::vector3d;
using vyk::test::readerOver;

// Pad's HeroMountPoint (-40,10) is where the expected path points below come from: location A at
// (200,200) gives (160,210), and B at (400,100) gives (360,110). StandAnimationsCount 3 bounds the
// stand variant numbers.
const char* const kHeroConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Dance"/></Resource>
  <Location><Name Value="Pad"/><HeroMountPoint Value="-40,10"/><StaffMountPoint Value="40,10"/>
    <ProvidedResources><Resource Name="Dance" MaxAmount="-1"/></ProvidedResources></Location>
  <Staff><Name Value="Hero1"/><Velocity Value="1000"/><StandAnimationsCount Value="3"/></Staff>
</ObjectConfigurations>)";

// The heroine recording her tree states.
class Heroine : public GHeroNode {
public:
    explicit Heroine(BaseNode* parent) : GHeroNode(NameKey(), parent, nullptr) {}
    // Stores the state's name as a plain string before letting the base class apply it, so a test
    // can compare states.back() with an expected name.
    void setTreeState(NameId state, vyk::StateFallback fallback) override {
        states.push_back(state.getString().c_str());
        GHeroNode::setTreeState(state, fallback);
    }
    std::vector<std::string> states;
};

class HeroNodeTest : public testing::Test {
protected:
    // Order matters here: the configurations are read and linked before the level takes them, and
    // the heroine gets her staff config and level scene before any test touches her.
    void SetUp() override {
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        ASSERT_TRUE(configs->read(readerOver(kHeroConfigs).get()));
        configs->linkResources();
        configs->linkLocations();
        level = RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
        level->setObjectConfigurations(configs.get());
        manager =
            RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
        // Every node a test adds hangs under this holder, and TearDown empties it.
        holder = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, manager.get()));
        hero = new Heroine(holder.get());
        // From here the test keeps only a raw pointer, which the holder's child list keeps valid
        // until TearDown removes the children.
        hero->drop();
        hero->setName(NameId("Hero"));
        hero->onLoaded();
        hero->setStaffConfig(configs->findStaff(NameId("Hero1")));
        hero->setLevelScene(level.get());
        // Pads the hands to two empty slots so that carry() can write index 0 (right hand) and
        // index 1 (left hand).
        while (hero->carriedItems().size() < 2)
            hero->carriedItems().push_back(NameId());

        // A location look with the queue-number display.
        collection = RefPtr<vyk::TemplateCollectionNode>::adopt(
            new vyk::TemplateCollectionNode(NameKey(), nullptr, nullptr));
        // Builds PadLook, then QueueIndex, then Img, the look that addLocation's nodes name as
        // their template; each node drops its creation reference once its parent holds it.
        auto* look = new BaseNode(NameKey(), collection.get(), nullptr);
        look->setName(NameId("PadLook"));
        auto* queueIndex = new BaseNode(NameKey(), look, nullptr);
        queueIndex->setName(NameId("QueueIndex"));
        auto* img = new BaseNode(NameKey(), queueIndex, nullptr);
        img->setName(NameId("Img"));
        img->drop();
        queueIndex->drop();
        look->drop();
        collection->onLoaded();
        // Locations are created with this manager, so this is where their PadLook look is found.
        manager->setTemplateCollection(collection.get());
    }

    void TearDown() override {
        // Children go first, while the template collection is still attached; the collection is
        // detached afterwards.
        holder->removeAllChildren();
        manager->setTemplateCollection(nullptr);
    }

    // Each location is added to the holder before its template name, position, Pad config and
    // level scene are set.
    GLocationNode* addLocation(const char* name, vector3d position) {
        auto* node = new GLocationNode(NameKey(), nullptr, manager.get());
        holder->addChild(node);
        node->drop();
        node->setTemplateName(NameId("PadLook"));
        node->setName(NameId(name));
        node->setPosition(position);
        node->setLocationConfig(configs->findLocation(NameId("Pad")));
        node->setLevelScene(level.get());
        return node;
    }

    void carry(const char* right, const char* left) {
        // A null name leaves that hand empty.
        hero->carriedItems()[0] = right != nullptr ? NameId(right) : NameId();
        hero->carriedItems()[1] = left != nullptr ? NameId(left) : NameId();
    }

    RefPtr<ObjectConfigurations> configs;
    RefPtr<GGameLevelScene> level;
    RefPtr<BaseNode> holder;
    Heroine* hero = nullptr;
    RefPtr<vyk::SceneManager> manager;
    RefPtr<vyk::TemplateCollectionNode> collection;
};

TEST_F(HeroNodeTest, MoveStatesShowWhichHandsCarrySomething) {
    const struct {
        const char* right;
        const char* left;
        const char* state;
    } cases[] = {{nullptr, nullptr, "MoveRight"},
                 {"Towel", nullptr, "MoveRightR"},
                 {nullptr, "Towel", "MoveRightL"},
                 {"Towel", "Water", "MoveRightLR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        carry(c.right, c.left);
        // (1, 0.05) points right with a slight tilt; the state's suffix then names the busy hands:
        // R, L or LR.
        hero->setDirection(vector2d(1, 0.05f));
        EXPECT_EQ(hero->getMoveState(), NameId(c.state));
        // Checks that the state was also applied to her, not only computed.
        EXPECT_EQ(hero->states.back(), c.state);
    }
    // The same sector and hands switch nothing more.
    const size_t before = hero->states.size();
    // (1, -0.1) still points right, and the hands are unchanged, so no new state is recorded.
    hero->setDirection(vector2d(1, -0.1f));
    EXPECT_EQ(hero->states.size(), before);
    carry(nullptr, nullptr);
    hero->setDirection(vector2d(0, -1));
    EXPECT_EQ(hero->getMoveState(), NameId("MoveUp"));
}

TEST_F(HeroNodeTest, StandAnimationsCarryTheHandsAndANumber) {
    carry("Towel", nullptr);
    std::vector<bool> seen(4, false);
    // Sixty random draws make it very likely that each of the three variants shows up.
    for (int32_t i = 0; i < 60; ++i) {
        hero->playIdleAnimation();
        const std::string& state = hero->states.back();
        ASSERT_EQ(state.substr(0, 6), "StandR");
        // The number after "StandR", e.g. "StandR2" gives 2.
        const int32_t n = std::stoi(state.substr(6));
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 3);
        // Index 0 of seen is never set; only slots 1 to 3 are used.
        seen[static_cast<size_t>(n)] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
}

TEST_F(HeroNodeTest, SheTakesTheHeroLinkNotTheStaffLink) {
    GLocationNode* a = addLocation("A", {100, 100, 0});
    GLocationNode* b = addLocation("B", {300, 100, 0});
    // Setting her location fills its hero link only; moving her on to B clears A's link.
    hero->setCurrentLocation(a);
    EXPECT_EQ(a->getHero(), hero);
    EXPECT_EQ(a->getStaff(), nullptr);
    hero->setCurrentLocation(b);
    EXPECT_EQ(a->getHero(), nullptr);
    EXPECT_EQ(b->getHero(), hero);
    EXPECT_EQ(hero->getCurrentLocation(), b);
}

TEST_F(HeroNodeTest, QueueNumbersFollowTheQueue) {
    GLocationNode* a = addLocation("A", {100, 100, 0});
    GLocationNode* b = addLocation("B", {300, 100, 0});
    GLocationNode* c = addLocation("C", {500, 100, 0});
    for (GLocationNode* location : {a, b, c}) {
        QueueEntry entry;
        entry.location = location;
        hero->locationsQueue().push_back(entry);
    }
    // Numbers the queue from 1 in order, so B, the second entry, shows 2.
    hero->onOrdersChanged(nullptr);
    ASSERT_EQ(b->getQueuePositions().size(), 1u);
    EXPECT_EQ(b->getQueuePositions()[0], 2);
    // The last entry (C) is removed and its number is cleared.
    hero->dropLastOrder();
    EXPECT_EQ(hero->getLocationsQueue().size(), 2u);
    EXPECT_TRUE(c->getQueuePositions().empty());
    hero->dropLastOrder();
    // The third drop leaves the first entry in place.
    hero->dropLastOrder();  // the entry she walks to stays
    EXPECT_EQ(hero->getLocationsQueue().size(), 1u);
    ASSERT_EQ(a->getQueuePositions().size(), 1u);
    // Clearing empties the queue and the number on A as well.
    hero->clearOrders();
    EXPECT_TRUE(hero->getLocationsQueue().empty());
    EXPECT_TRUE(a->getQueuePositions().empty());
}

TEST_F(HeroNodeTest, AClientCallingPutsItsLocationFirstAndSendsHerThere) {
    GLocationNode* a = addLocation("A", {100, 100, 0});
    GLocationNode* b = addLocation("B", {400, 100, 0});
    QueueEntry entry;
    entry.location = a;
    hero->locationsQueue().push_back(entry);
    auto* client = new GClientNode(NameKey(), holder.get(), nullptr);
    client->drop();
    client->setLocation(b);
    hero->setStaffState(kStaffIdle);
    // An idle heroine puts the calling client's location B in front with kOrderReturnToClient, and
    // A moves back to position 2.
    hero->continueServing(client);
    ASSERT_EQ(hero->getLocationsQueue().size(), 2u);
    EXPECT_EQ(hero->getLocationsQueue()[0].location, b);
    EXPECT_EQ(hero->getLocationsQueue()[0].order, kOrderReturnToClient);
    ASSERT_EQ(b->getQueuePositions().size(), 1u);
    EXPECT_EQ(b->getQueuePositions()[0], 1);
    ASSERT_EQ(a->getQueuePositions().size(), 1u);
    EXPECT_EQ(a->getQueuePositions()[0], 2);
    // She walks to B's hero spot.
    EXPECT_EQ(hero->getCurrentLocation(), b);
    ASSERT_TRUE(hero->isWalking());
    EXPECT_EQ(hero->getPath()[0], vector2d(360, 110));
}

TEST_F(HeroNodeTest, WithNothingQueuedSheWalksBackToHerSpot) {
    GLocationNode* a = addLocation("A", {200, 200, 0});
    hero->setCurrentLocation(a);
    // She is away from A's spot, so finishing work with an empty queue sends her back there.
    hero->placeAt(vector2d(500, 500));
    hero->onWorkFinished(nullptr);
    EXPECT_TRUE(hero->isReturning());
    ASSERT_TRUE(hero->isWalking());
    EXPECT_EQ(hero->getPath()[0], vector2d(160, 210));
    for (int32_t i = 0; i < 100 && hero->isWalking(); ++i)
        hero->OnUpdate(20);
    EXPECT_FALSE(hero->isReturning());
    // She stops exactly on A's hero spot: 200 - 40 = 160.
    EXPECT_EQ(hero->getPosition().x, 160.0f);
    EXPECT_TRUE(hero->OnUpdate(20));
}

}  // namespace
}  // namespace velmora
