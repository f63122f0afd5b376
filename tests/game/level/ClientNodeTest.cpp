/*
 * Tests the client node against a small inline configuration: hearts and their icons, hearts that
 * fly between nodes, service progress, the walk through service states, item requests, payment,
 * saved state and neighbour effects. ClientNodeTest reads kClientConfigs, links its resources and
 * locations, and builds a level scene with no scene manager. Every node is created under a
 * GameMessageRecorder, which collects the state changes, services and awards the tests check. The
 * derived fixtures add templates (heart icons, a flying "Heart", wish slots) or paired dance pads.
 * Every client is driven by hand through tick and direct calls, in the order each test lays out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/ControlNode.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/AchievementReporter.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "game/level/StaffNode.h"
#include "game/screens/Tutorial.h"
#include "game/widgets/HeartsEffectNodes.h"
#include "game/widgets/MagnetMovableNode.h"
#include "game/widgets/SectorSpriteNode.h"
#include "game/widgets/WidgetNodeClasses.h"
#include "tests/game/level/ClientTestSupport.h"
#include "tests/game/level/SavedStateText.h"
#include "tests/support/InlineDocument.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora {
namespace {

using vyk::BaseNode;
using vyk::NameId;
using vyk::NameKey;
using vyk::RefPtr;
using vyk::vector3d;
using vyk::test::readerOver;

// Every ClientNodeTest reads this configuration, and all the names the tests use come from it.
// Girl's timings set Dance to 2000 ms by staff plus 6000 ms by itself, and Stretch to 0 plus 1000
// ms. Dance's AdditionalItems list Water, Towel and Juice, each with a TimeRange. Espresso is the
// boost item with ServingSpeedBoost 2. Waver, Chatter and Stopper talk to Girl. StreetDancer and
// Urban carry the neighbour abilities. Masseur1 provides only Dance.
const char* const kClientConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Dance"/><ActionAnimationName Value="Dance"/><MoneyBoost Value="10"/>
    <HeartsBoost Value="1"/>
    <AdditionalItems><Item Name="Water" TimeRange="50,50"/><Item Name="Towel" TimeRange="-1,-1"/>
      <Item Name="Juice" TimeRange="50,50"/></AdditionalItems>
  </Resource>
  <Resource><Name Value="Stretch"/><MoneyBoost Value="4"/><HeartsBoost Value="2"/></Resource>
  <Resource><Name Value="Water"/><ItemType Value="1"/><ClientBoostType Value="1"/><HeartsBoost Value="1"/>
    <MoneyBoost Value="5"/></Resource>
  <Resource><Name Value="Towel"/><ItemType Value="1"/><ClientBoostType Value="1"/></Resource>
  <Resource><Name Value="Espresso"/><ItemType Value="1"/><ClientBoostType Value="3"/>
    <ServingSpeedBoost Value="2"/><MoneyBoost Value="7"/></Resource>
  <Resource><Name Value="CheckOut"/><ItemType Value="6"/></Resource>
  <Resource><Name Value="Juice"/><ItemType Value="1"/><MoneyBoost Value="6"/>
    <ModificationsCount Value="2"/></Resource>
  <Resource><Name Value="Stereo"/><ItemType Value="3"/><HeartsBoost Value="1"/></Resource>
  <Location><Name Value="Stereo"/>
    <ProvidedResources><Resource Name="Stereo" MaxAmount="-1"/></ProvidedResources></Location>
  <Location><Name Value="Juicer"/>
    <ProvidedResources><Resource Name="Juice" MaxAmount="3"/></ProvidedResources></Location>
  <Location><Name Value="DancePad1"/><MoneyMul Value="1"/>
    <ProvidedResources><Resource Name="Dance" MaxAmount="-1"/></ProvidedResources></Location>
  <Location><Name Value="Mat"/>
    <ProvidedResources><Resource Name="Stretch" MaxAmount="-1"/></ProvidedResources></Location>
  <Location><Name Value="Bar"/>
    <ProvidedResources><Resource Name="Water" MaxAmount="-1"/><Resource Name="Espresso" MaxAmount="-1"/>
    </ProvidedResources></Location>
  <Location><Name Value="Desk"/>
    <ProvidedResources><Resource Name="CheckOut" MaxAmount="-1"/></ProvidedResources></Location>
  <Client><Name Value="Girl"/><InitialHearts Value="5"/><SecondsPerHeartQueue Value="15"/>
    <SecondsPerHeartScene Value="10"/><IsMan Value="0"/>
    <ResourceTimings><Resource Name="Dance" ServedByStaffTime="2000" ServedBySelfTime="6000"/>
      <Resource Name="Stretch" ServedByStaffTime="0" ServedBySelfTime="1000"/>
      <Resource Name="CheckOut" ServedByStaffTime="1000" ServedBySelfTime="0"/>
      <Resource Name="Juice" ServedBySelfTime="1000"/></ResourceTimings></Client>
  <Client><Name Value="Waver"/><InitialHearts Value="5"/>
    <TalkActions TalksWaitTime="1000"><Client Client="Girl" SecondsPerHeart="10"/></TalkActions></Client>
  <Client><Name Value="Chatter"/><InitialHearts Value="5"/>
    <TalkActions TalksWaitTime="1000"><Client Client="Girl" SecondsPerHeart="20"/></TalkActions></Client>
  <Client><Name Value="Stopper"/><InitialHearts Value="5"/>
    <TalkActions TalksWaitTime="0"><Client Client="Girl" Stop="1"/></TalkActions></Client>
  <Client><Name Value="StreetDancer"/><InitialHearts Value="5"/><NeigbhoursServMul Value="1.5"/></Client>
  <Client><Name Value="Urban"/><InitialHearts Value="5"/><CanDiscardNeigbhoursAbilities Value="1"/></Client>
  <Client><Name Value="Tecktonik"/><InitialHearts Value="5"/></Client>
  <Staff><Name Value="Masseur1"/><ProvidedResources><Resource Name="Dance"/></ProvidedResources></Staff>
</ObjectConfigurations>)";

// Records every report; the listed awards unlock.
class RecordingReporter : public IAchievementReporter {
public:
    // Each call is stored as an (index, value) pair, and true comes back only for indices listed
    // in unlocking. The colour test relies on this: the recorder sees an award only for an
    // unlocking index.
    bool report(int32_t index, int32_t value) override {
        reports.push_back({index, value});
        return std::find(unlocking.begin(), unlocking.end(), index) != unlocking.end();
    }
    // Saving is a no-op; nothing here persists.
    void save(vyk::CProfileManager*) override {}
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::vector<int32_t> unlocking;
};

// The outer vector holds the wish groups in the order they are taken. The inner vector holds the
// orders of one group, any one of which a place can serve, as
// AGroupOfSeveralOrdersWaitsForAPlaceThatProvidesOne shows.
RefPtr<ClientWishListConfig> wishTree(const std::vector<std::vector<const char*>>& groups) {
    return test::wishTreeOf(groups);
}

// The base fixture has a real configuration and level config but no scene manager, so clients
// built here bind no templates and show no icons.
class ClientNodeTest : public testing::Test {
protected:
    // Resources and locations are linked right after reading, before any node looks up a config.
    // The recorder's event mask is limited to game messages, so it records only those.
    void SetUp() override {
        // adopt takes over the reference that new creates. The tutorial test's reference counts (2
        // while the level holds the script, 1 after) rely on this.
        configs = RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        ASSERT_TRUE(configs->read(readerOver(kClientConfigs).get()));
        configs->linkResources();
        configs->linkLocations();
        levelConfig = RefPtr<LevelConfig>::adopt(new LevelConfig());
        level = RefPtr<GGameLevelScene>::adopt(new GGameLevelScene(NameKey(), nullptr, nullptr));
        level->setObjectConfigurations(configs.get());
        level->setLevelConfig(levelConfig.get());
        recorder = RefPtr<test::GameMessageRecorder>::adopt(new test::GameMessageRecorder());
        recorder->setEventMask(vyk::kEventCategoryGameMessage);
    }

    // Removing the recorder's children detaches every node the test created while the level and
    // configs they point to are still alive.
    void TearDown() override { recorder->removeAllChildren(); }

    // The node is created under the recorder, and drop() gives up the creating reference, leaving
    // the recorder's child list as its holder. The config is looked up by config name, which may
    // differ from the node's own name ("Pad" uses DancePad1). The node is not added to the level's
    // location list; only the LocationsNode set-ups below fill that.
    GLocationNode* addLocation(const char* name, const char* config, vector3d position = {}) {
        auto* node = new GLocationNode(NameKey(), recorder.get(), nullptr);
        node->drop();
        node->setName(NameId(name));
        node->setPosition(position);
        node->setLocationConfig(configs->findLocation(NameId(config)));
        node->setLevelScene(level.get());
        return node;
    }

    // A client of a kind with a wish list; it takes its first wish as it joins the level.
    GClientNode* addClient(const char* kind, const std::vector<std::vector<const char*>>& wishes) {
        auto* client = new GClientNode(NameKey(), recorder.get(), nullptr);
        client->drop();
        client->setName(NameId(kind));
        // setClientData gets only a raw pointer, so each wish tree stays alive in trees for the
        // whole test.
        trees.push_back(wishTree(wishes));
        client->setClientData(configs->findClient(NameId(kind)), nullptr, trees.back().get());
        // A leaving client leaves its parent when its goodbye ends (at once without a look).
        kept.push_back(RefPtr<GClientNode>::share(client));
        // The level scene is set last, after the client data. Per the comment above, this is the
        // step where the client takes its first wish and sends its first state change.
        client->setLevelScene(level.get());
        return client;
    }

    // onLoaded runs before the staff config is set. The staff member provides only Dance, so it
    // can serve only dance orders.
    GStaffNode* addStaff() {
        auto* staff = new GStaffNode(NameKey(), recorder.get(), nullptr);
        staff->drop();
        staff->setName(NameId("Masseur"));
        staff->onLoaded();
        staff->setStaffConfig(configs->findStaff(NameId("Masseur1")));
        staff->setLevelScene(level.get());
        return staff;
    }

    // Time advances in 20 ms steps, with a shorter last step (50 ms runs as 20, 20, 10). The loop
    // stops early once OnUpdate returns false, which a leaving client does.
    static void tick(GClientNode* client, int32_t ms) {
        for (; ms > 0; ms -= 20)
            if (!client->OnUpdate(ms < 20 ? ms : 20)) return;
    }

    RefPtr<ObjectConfigurations> configs;
    RefPtr<LevelConfig> levelConfig;
    RefPtr<GGameLevelScene> level;
    RefPtr<test::GameMessageRecorder> recorder;
    // Holds the wish trees handed to clients by raw pointer.
    std::vector<RefPtr<ClientWishListConfig>> trees;
    // Shared references let a client that removes itself from its parent on leaving still be
    // checked afterwards.
    std::vector<RefPtr<GClientNode>> kept;
};

// ---- hearts -------------------------------------------------------------------------------------

TEST_F(ClientNodeTest, HeartsSnapToHalvesAndStayWithinTheMaximum) {
    GClientNode* client = addClient("Girl", {{"Dance"}});
    // Hearts that are not a whole or half number become the value just under the next half: 1.3
    // reads 1.499 and 1.6 reads 1.999. Whole values stay as they are, and 4.5 + 3 is capped at the
    // maximum of 5.
    const struct {
        float start;
        float delta;
        float expected;
    } cases[] = {{1.3f, 0.0f, 1.499f}, {1.6f, 0.0f, 1.999f}, {2.0f, 0.0f, 2.0f},
                 {4.5f, 3.0f, 5.0f},   {0.0f, 0.0f, 0.0f},   {1.0f, 0.25f, 1.499f}};
    for (const auto& c : cases) {
        client->setHearts(c.start);
        client->addHearts(c.delta);
        EXPECT_NEAR(client->getHearts(), c.expected, 1e-4f) << c.start << " + " << c.delta;
    }
    // 4.995 already counts as full, so no heart can be gained; 4.5 still can.
    client->setHearts(4.995f);
    EXPECT_FALSE(client->canGainHearts());
    client->setHearts(4.5f);
    EXPECT_TRUE(client->canGainHearts());
}

// The heart icons: five children with the three looks as states.
class ClientHeartIconsTest : public ClientNodeTest {
protected:
    // The "ClientHearts" template gets six icons, one more than Girl's five hearts, so a sixth
    // maximum heart has an icon to show. Each icon has Full, Medium and Empty states. The
    // collection is loaded only after the whole template is built, and then handed to the manager.
    void SetUp() override {
        ClientNodeTest::SetUp();
        manager =
            RefPtr<vyk::SceneManager>::adopt(new vyk::SceneManager(NameKey(), nullptr, nullptr));
        collection = RefPtr<vyk::TemplateCollectionNode>::adopt(
            new vyk::TemplateCollectionNode(NameKey(), nullptr, nullptr));
        auto* holder = new BaseNode(NameKey(), collection.get(), nullptr);
        holder->setName(NameId("ClientHearts"));
        for (int i = 0; i < 6; ++i) {
            auto* icon = new BaseNode(NameKey(), holder, nullptr);
            for (const char* look : {"Full", "Medium", "Empty"}) {
                auto* state = new vyk::NodeState(NameId(look));
                icon->addState(state);
                state->drop();
            }
            icon->drop();
        }
        holder->drop();
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());
    }
    // The base teardown runs first. The collection is then detached from the manager, which these
    // tests made and hold.
    void TearDown() override {
        ClientNodeTest::TearDown();
        manager->setTemplateCollection(nullptr);
    }

    // The client is made with the manager and bound to the collection before its data is set, so
    // it finds its hearts holder. Every bound client is a Girl with one dance wish.
    GClientNode* addBoundClient() {
        auto* client = new GClientNode(NameKey(), recorder.get(), manager.get());
        client->drop();
        client->OnPostSceneNodeInit(collection.get());
        trees.push_back(wishTree({{"Dance"}}));
        client->setClientData(configs->findClient(NameId("Girl")), nullptr, trees.back().get());
        client->setLevelScene(level.get());
        return client;
    }

    // Each visible icon gives the first letter of its current state ("?" for no state or an empty
    // name). Hidden icons are skipped, so the string's length is the number of icons shown.
    static std::string looks(const GClientNode* client) {
        std::string out;
        for (BaseNode* icon : client->getHeartsHolder()->getChildren()) {
            if (!icon->isVisible()) continue;
            const vyk::NodeState* state = icon->getCurrentState();
            const std::string name = state != nullptr ? state->getName().getString().c_str() : "?";
            out += name.empty() ? '?' : name[0];
        }
        return out;
    }

    RefPtr<vyk::SceneManager> manager;
    RefPtr<vyk::TemplateCollectionNode> collection;
};

TEST_F(ClientHeartIconsTest, IconsRoundHeartsToFullMediumAndEmpty) {
    GClientNode* client = addBoundClient();
    ASSERT_NE(client->getHeartsHolder(), nullptr);
    EXPECT_EQ(client->getMaxHearts(), 5.0f);
    // 2.3 reads 2.499: two full icons and a medium third. 2.6 reads 2.999, and its third icon
    // shows full. 0.2 shows a single medium icon. At exactly zero hearts, the whole holder is
    // hidden.
    const struct {
        float hearts;
        const char* looks;
    } cases[] = {
        {2.3f, "FFMEE"}, {2.6f, "FFFEE"}, {0.2f, "MEEEE"}, {5.0f, "FFFFF"}, {1.0f, "FEEEE"}};
    for (const auto& c : cases) {
        client->setHearts(c.hearts);
        client->updateHeartIcons();
        EXPECT_TRUE(client->getHeartsHolder()->isVisible());
        EXPECT_EQ(looks(client), c.looks) << c.hearts;
    }
    client->setHearts(0.0f);
    client->updateHeartIcons();
    EXPECT_FALSE(client->getHeartsHolder()->isVisible());
}

TEST_F(ClientHeartIconsTest, HiddenHeartsKeepTheirLookUntilTheHeartArrives) {
    GClientNode* client = addBoundClient();
    // With the hearts hidden, updateHeartIcons keeps the last look (two full icons for 2). Only
    // onHeartDelivered, after unhiding, shows the 4 hearts set meanwhile.
    client->setHearts(2.0f);
    client->updateHeartIcons();
    client->setHeartsHidden(true);
    client->setHearts(4.0f);
    client->updateHeartIcons();
    EXPECT_EQ(looks(client), "FFEEE");
    client->setHeartsHidden(false);
    client->onHeartDelivered();
    EXPECT_EQ(looks(client), "FFFFE");
}

TEST_F(ClientHeartIconsTest, SixMaximumHeartsShowTheSixthIcon) {
    GClientNode* client = addBoundClient();
    // With a maximum of six, all six icons show. heartIconAt past the maximum (9 hearts) gives the
    // last icon that the current maximum allows: index 5 for six, index 4 for five.
    client->setMaxHearts(6);
    client->setHearts(6.0f);
    client->updateHeartIcons();
    EXPECT_EQ(looks(client), "FFFFFF");
    EXPECT_EQ(client->heartIconAt(9.0f), client->getHeartsHolder()->getChildren()[5]);
    client->setMaxHearts(5);
    EXPECT_EQ(client->heartIconAt(9.0f), client->getHeartsHolder()->getChildren()[4]);
}

// A "Heart" template, the level's effects holder and one dance pad.
class ClientFlyingHeartsTest : public ClientHeartIconsTest {
protected:
    // The widget classes are registered before any hearts effect node is made. The collection is
    // loaded again so the added 20 by 20 "Heart" template is found. The level's EffectsHolder and
    // LocationsNode get their names before level->onLoaded, which collects the locations. Each
    // location is then given the level.
    void SetUp() override {
        ClientHeartIconsTest::SetUp();
        registerWidgetNodeClasses();
        auto* heartTemplate = new BaseNode(NameKey(), collection.get(), nullptr);
        heartTemplate->setName(NameId("Heart"));
        heartTemplate->setBounds(vector3d(20.0f, 20.0f, 0.0f));
        heartTemplate->drop();
        collection->onLoaded();
        effects = new BaseNode(NameKey(), level.get(), nullptr);
        effects->setName(NameId("EffectsHolder"));
        effects->drop();
        auto* locations = new vyk::ControlNode(NameKey(), level.get(), nullptr);
        locations->setName(NameId("LocationsNode"));
        locations->drop();
        auto* pad = new GLocationNode(NameKey(), locations, nullptr);
        pad->setName(NameId("DancePad1"));
        pad->setLocationConfig(configs->findLocation(NameId("DancePad1")));
        pad->drop();
        level->onLoaded();
        for (GLocationNode* location : level->getLocations())
            location->setLevelScene(level.get());
    }

    // An effect of two hearts under a new node of the given name.
    template <class Effect>
    Effect* heartsUnder(BaseNode* parent) {
        // The node is always named "Hearts" and goes under the given parent. A count range of 2 to
        // 2 makes every effect hold exactly two hearts.
        auto* effect = new Effect(NameKey(), parent, manager.get());
        effect->setName(NameId("Hearts"));
        effect->drop();
        effect->ObjectsCountRange = vyk::vector2d(2.0f, 2.0f);
        effect->setObjTemplateID(NameId("Heart"));
        return effect;
    }

    // Drawing builds the hearts.
    static int32_t draw(GHeartsEffectNodeBase* effect) {
        // The render list is thrown away; collecting renderables is only used to make the effect
        // build its hearts.
        vyk::RenderList list;
        effect->collectRenderables(list);
        return effect->getHeartCount();
    }

    // This gives null unless the effects holder has exactly one child and it is a magnet node.
    // Tests that use it therefore also check that exactly one heart is flying.
    GMagnetMovableNode* onlyMagnet() const {
        if (effects->getChildren().size() != 1u) return nullptr;
        BaseNode* node = effects->getChildren()[0];
        return node->isKindOf(kNodeTypeIdMagnetMovableNode) ? static_cast<GMagnetMovableNode*>(node)
                                                            : nullptr;
    }

    BaseNode* effects = nullptr;
};

TEST_F(ClientFlyingHeartsTest, AHeartFliesToTheNeighbourAndItsIconsShowItOnArrival) {
    // The sender's ability node with its hip-hop hearts, present before the client binds.
    auto* sender = new GClientNode(NameKey(), recorder.get(), manager.get());
    sender->drop();
    auto* ability = new BaseNode(NameKey(), sender, manager.get());
    ability->setName(NameId("Ability"));
    ability->drop();
    auto* hipHop = heartsUnder<GHipHopHeartsNode>(ability);
    sender->OnPostSceneNodeInit(collection.get());
    trees.push_back(wishTree({{"Dance"}}));
    sender->setClientData(configs->findClient(NameId("Girl")), nullptr, trees.back().get());
    sender->setLevelScene(level.get());
    ASSERT_EQ(draw(hipHop), 2);

    GClientNode* receiver = addBoundClient();
    receiver->setPosition(vector3d(300.0f, 0.0f, 0.0f));
    receiver->setHearts(2.0f);
    receiver->updateHeartIcons();
    // Absolute places are those of the last drawn frame.
    const auto place = [](auto&& self, BaseNode* node) -> void {
        // Positions are refreshed down the whole recorder tree, so the heart's start, and its
        // velocity toward the receiver 300 units to the right, come from current places.
        node->updateTransform();
        for (BaseNode* child : node->getChildren())
            self(self, child);
    };
    place(place, recorder.get());
    // The heart flies first, and the hearts are added right after. The icons still read two hearts
    // because the gift shows only when the magnet arrives. Its target is the icon for the third
    // heart (heartIconAt(3.0f)).
    sender->sendHeartTo(receiver, 1.0f);
    receiver->addHearts(1.0f);

    GMagnetMovableNode* magnet = onlyMagnet();
    ASSERT_NE(magnet, nullptr);
    ASSERT_EQ(magnet->getChildren().size(), 1u);
    EXPECT_EQ(magnet->getChildren()[0]->getName(), NameId("Heart"));
    EXPECT_EQ(magnet->getReceiver(), static_cast<IHeartsReceiver*>(receiver));
    EXPECT_EQ(magnet->getTarget(), receiver->heartIconAt(3.0f));
    EXPECT_EQ(magnet->getVelocity().x, 40.0f) << "the receiver stands to the right";
    EXPECT_EQ(looks(receiver), "FFEEE") << "the gift shows only when the heart lands";

    // At most 400 steps of 30 ms, 12 s in all, before the arrival check fails.
    for (int32_t step = 0; step < 400 && !magnet->hasArrived(); ++step)
        magnet->OnUpdate(30);
    EXPECT_TRUE(magnet->hasArrived());
    EXPECT_EQ(looks(receiver), "FFFEE");
}

TEST_F(ClientFlyingHeartsTest, TheBoomboxFliesAHeartToTheNeediestClient) {
    GClientNode* rich = addBoundClient();
    GClientNode* poor = addBoundClient();
    for (GClientNode* client : {rich, poor})
        client->arriveAtLocation(level->getLocations()[0]);
    ASSERT_EQ(level->getLocations()[0]->getClients().size(), 2u);
    rich->setHearts(4.0f);
    poor->setHearts(1.0f);
    poor->updateHeartIcons();
    // A plain node with a boombox hearts effect stands in as the heart's source; it is not a staff
    // node here.
    const auto staff = RefPtr<BaseNode>::adopt(new BaseNode(NameKey(), nullptr, manager.get()));
    ASSERT_EQ(draw(heartsUnder<GBoomboxHeartsEffectNode>(staff.get())), 2);

    // Of the two clients on the pad, the one with 1 heart is chosen over the one with 4. Its
    // hearts rise to 2 at once, while its icons keep one full heart until the magnet lands.
    ASSERT_TRUE(level->heartsToNeediestClient(nullptr, 1.0f, staff.get()));
    EXPECT_NEAR(poor->getHearts(), 2.0f, 1e-3f);
    EXPECT_EQ(looks(poor), "FEEEE") << "held until the heart lands";
    GMagnetMovableNode* magnet = onlyMagnet();
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(magnet->getReceiver(), static_cast<IHeartsReceiver*>(poor));
    EXPECT_EQ(magnet->attractionAcceleration, 800.0f);
    // The boombox heart starts moving left and strongly upward, at (-40, -400), and is pulled back
    // with an acceleration of 800.
    EXPECT_EQ(magnet->getVelocity(), vyk::vector2d(-40.0f, -400.0f));
    for (int32_t step = 0; step < 400 && !magnet->hasArrived(); ++step)
        magnet->OnUpdate(30);
    EXPECT_TRUE(magnet->hasArrived());
    EXPECT_EQ(looks(poor), "FFEEE");
}

// A stereo (kind 3) is the queue box and the boombox at once: the staff member who plays it
// sends the neediest client a heart from its own "Hearts" effect.
TEST_F(ClientFlyingHeartsTest, BothAreaActionsFlyTheHeartFromTheStaffMember) {
    // The stereo location provides "Stereo" with no amount limit (-1). It starts in
    // kLocationReady, so the staff member can take its item straight away.
    GClientNode* poor = addBoundClient();
    poor->arriveAtLocation(level->getLocations()[0]);
    poor->setHearts(1.0f);
    poor->updateHeartIcons();
    const auto staff = RefPtr<GStaffNode>::adopt(new GStaffNode(NameKey(), nullptr, manager.get()));
    ASSERT_EQ(draw(heartsUnder<GBoomboxHeartsEffectNode>(staff.get())), 2);
    staff->setLevelScene(level.get());
    GLocationNode* stereo = addLocation("Stereo", "Stereo");
    ASSERT_EQ(stereo->getState(), kLocationReady);

    // Taking the item from the stereo both adds a heart to the neediest client and flies one from
    // the staff member's own Hearts effect. The test checks both: the hearts value and exactly one
    // magnet.
    ASSERT_TRUE(staff->takeItemFrom(stereo, NameId("Stereo")));
    EXPECT_NEAR(poor->getHearts(), 2.0f, 1e-3f);
    GMagnetMovableNode* magnet = onlyMagnet();
    ASSERT_NE(magnet, nullptr) << "no heart flies";
    EXPECT_EQ(magnet->getReceiver(), static_cast<IHeartsReceiver*>(poor));
    for (int32_t step = 0; step < 400 && !magnet->hasArrived(); ++step)
        magnet->OnUpdate(30);
    EXPECT_TRUE(magnet->hasArrived());
    EXPECT_EQ(looks(poor), "FFEEE");
}

// Wish slots whose "Icon" holds the service progress sector.
class ClientServiceProgressTest : public ClientHeartIconsTest {
protected:
    // An "Icons" template is added to the heart icons: one "Icon" slot holding the ActionProgress2
    // sector. The collection is loaded again so bound clients find it.
    void SetUp() override {
        ClientHeartIconsTest::SetUp();
        auto* icons = new BaseNode(NameKey(), collection.get(), nullptr);
        icons->setName(NameId("Icons"));
        icons->drop();
        auto* slot = new BaseNode(NameKey(), icons, nullptr);
        slot->setName(NameId("Icon"));
        slot->drop();
        auto* sector = new GSectorSpriteNode(NameKey(), slot, nullptr);
        sector->setName(NameId("ActionProgress2"));
        sector->drop();
        collection->onLoaded();
    }

    static GSectorSpriteNode* sectorOf(GClientNode* client) {
        BaseNode* slot = client->getIconsHolder()->findChild(NameId("Icon"), 1);
        return static_cast<GSectorSpriteNode*>(slot->findChild(NameId("ActionProgress2"), 1));
    }
};

TEST_F(ClientServiceProgressTest, TheSectorShowsTheShareOfTheServiceDoneWhileHovered) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GStaffNode* staff = addStaff();
    GClientNode* client = addBoundClient();
    ASSERT_NE(client->getIconsHolder(), nullptr);
    client->arriveAtLocation(pad);
    client->setServer(staff);
    client->requestService(staff);
    // The server is set and the service requested before the staff service begins, which brings
    // the client to ServedByStaff.
    client->beginStaffService(staff);
    ASSERT_EQ(client->getClientState(), ServedByStaff);
    tick(client, 1000);
    GSectorSpriteNode* sector = sectorOf(client);
    // 1000 of 2000 + 6000 ms.
    client->setHovered(true);
    // After 1000 of the 2000 + 6000 ms, the sector spans 1/8 of 360, from 0 to 45 degrees. After
    // 3000 ms more, 4000 of 8000 gives 180.
    client->refreshWantIcons(true);
    EXPECT_TRUE(sector->isVisible());
    EXPECT_TRUE(sector->getParent()->isVisible());
    EXPECT_EQ(sector->getAngle1(), 0.0f);
    EXPECT_EQ(sector->getAngle2(), 45.0f);
    tick(client, 3000);
    client->refreshWantIcons(true);
    EXPECT_EQ(sector->getAngle2(), 180.0f);
    client->setHovered(false);
    client->refreshWantIcons(true);
    // Once not hovered, the slot holding the sector is hidden for a service already under way.
    EXPECT_FALSE(sector->getParent()->isVisible()) << "a started service shows only on hover";
}

// ---- states -------------------------------------------------------------------------------------

TEST_F(ClientNodeTest, SettingTheSameStateSendsNoMessageButResetsItsTime) {
    GClientNode* client = addClient("Girl", {{"Dance"}});
    ASSERT_EQ(client->getClientState(), Waiting);
    // Joining the level records exactly one change, into Waiting from ClientNone.
    ASSERT_EQ(recorder->changes, (std::vector<test::ClientStateChange>{{Waiting, ClientNone}}));
    tick(client, 100);
    EXPECT_EQ(client->getStateTime(), 100);
    // Setting the current state again sets the state time back to zero and sends no change
    // message.
    client->setState(Waiting);
    EXPECT_EQ(client->getStateTime(), 0);
    EXPECT_EQ(recorder->changes.size(), 1u);
}

TEST_F(ClientNodeTest, HeartsFallWhileWaitingAtTheQueueRate) {
    GClientNode* client = addClient("Girl", {{"Dance"}});
    // Girl loses one heart per 15 s in the queue. In 1500 ms that is 0.1, so 1.05 falls to 0.95.
    client->setHearts(1.05f);
    tick(client, 1500);
    EXPECT_NEAR(client->getHearts(), 0.95f, 1e-3f);

    // At a place the scene rate holds, scaled by the level.
    GLocationNode* mat = addLocation("Mat", "Mat");
    // Girl's first wish is Dance, which the mat does not serve, so she waits there. The 10 s per
    // heart of the scene rate then applies, doubled by ClientHappinessDecreaseMul: 1 s costs 0.2,
    // so 3.0 falls to 2.8.
    GClientNode* other = addClient("Girl", {{"Dance"}, {"Stretch"}});
    other->arriveAtLocation(mat);
    EXPECT_EQ(other->getVisitedLocationCount(), 1);
    other->setHearts(3.0f);
    levelConfig->ClientHappinessDecreaseMul = 2.0f;
    tick(other, 1000);
    EXPECT_NEAR(other->getHearts(), 2.8f, 1e-3f);

    // A tutorial held by the level and the pause stop the clock of hearts; tutorial mode alone
    // (a tutorial that lets the clients come as usual) does not.
    auto script = vyk::RefPtr<GTutorialScript>::adopt(new GTutorialScript());
    level->setTutorial(script.get());
    EXPECT_EQ(level->getTutorial(), script.get());
    // The level holds its own reference to the script while set and gives it up when cleared.
    EXPECT_EQ(script->getReferenceCount(), 2);
    tick(other, 1000);
    EXPECT_NEAR(other->getHearts(), 2.8f, 1e-3f);
    level->setTutorial(nullptr);
    EXPECT_EQ(script->getReferenceCount(), 1);
    // In tutorial mode alone, 500 ms still costs 0.5 / 10 × 2 = 0.1 heart.
    level->setTutorialMode(true);
    tick(other, 500);
    EXPECT_NEAR(other->getHearts(), 2.7f, 1e-3f);
    level->setTutorialMode(false);
    level->setPaused(true);
    // While paused, neither the client's age nor its hearts change.
    const int32_t age = other->getAge();
    tick(other, 1000);
    EXPECT_EQ(other->getAge(), age);
    EXPECT_NEAR(other->getHearts(), 2.7f, 1e-3f);
}

TEST_F(ClientNodeTest, AClientWhoseHeartsRunOutLeavesSad) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    ASSERT_EQ(client->getClientState(), ReadyForService);
    // 0.01 hearts run out within the 1000 ms ticked. The client then leaves sad, cannot be hit,
    // drops its wish tree, and its OnUpdate returns false, which ends tick early.
    client->setHearts(0.01f);
    tick(client, 1000);
    EXPECT_EQ(client->getClientState(), Leaving);
    EXPECT_EQ(client->getHearts(), 0.0f);
    EXPECT_EQ(client->getGoodbyeAnimation(), NameId("GoodByeSad"));
    EXPECT_FALSE(client->canBeHit());
    EXPECT_EQ(client->getWishTree(), nullptr);
    // Leaving: no more per-frame work.
    EXPECT_FALSE(client->OnUpdate(20));
}

TEST_F(ClientNodeTest, AServedClientGoesThroughStaffAndSelfServiceToItsNextWish) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GStaffNode* staff = addStaff();
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    EXPECT_EQ(client->getClientState(), Waiting);
    client->arriveAtLocation(pad);
    // The totals come from Girl's Dance timing: 2000 ms by staff and 6000 ms by herself.
    EXPECT_EQ(client->getTotalStaffServeTime(), 2000);
    EXPECT_EQ(client->getTotalSelfServeTime(), 6000);
    // Nothing in this level provides the towel or the water: no item is asked for.
    EXPECT_TRUE(client->getItemRequests().empty());
    GClientNode* plain = client;
    EXPECT_EQ(plain->getClientState(), ReadyForService);
    plain->setServer(staff);
    plain->requestService(staff);
    EXPECT_EQ(plain->getClientState(), WaitingForStaff);
    plain->beginStaffService(staff);
    EXPECT_EQ(plain->getClientState(), ServedByStaff);
    EXPECT_EQ(plain->getServer(), staff);
    // Once the 2000 staff ms pass, the client serves itself and its server is cleared.
    tick(plain, 2000);
    EXPECT_EQ(plain->getClientState(), SelfServing);
    EXPECT_EQ(plain->getServer(), nullptr);
    // At 5980 of the 6000 self-served ms the service goes on. The next 40 ms finish it, and the
    // client moves on to its check-out wish.
    tick(plain, 5980);
    EXPECT_EQ(plain->getClientState(), SelfServing);
    tick(plain, 40);
    EXPECT_EQ(plain->getClientState(), CheckingOut);
    // The money earned equals Dance's MoneyBoost of 10, and the recorder counts one finished
    // service.
    EXPECT_EQ(plain->getMoney(), 10.0f);
    EXPECT_EQ(recorder->served, 1);
}

// The staff member the client called starts its service on arrival.
TEST_F(ClientNodeTest, TheCalledStaffMemberStartsTheService) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GStaffNode* staff = addStaff();
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    // Asking a staff member for service without setServer leaves the client with no server while
    // it waits.
    client->requestService(staff);
    ASSERT_EQ(client->getClientState(), WaitingForStaff);
    EXPECT_EQ(client->getServer(), nullptr);
    bool handled = false;
    // serveClient sets the handled flag and makes the client's server the staff member, starting
    // its staff service.
    EXPECT_TRUE(staff->serveClient(client, &handled, false));
    EXPECT_TRUE(handled);
    EXPECT_EQ(client->getClientState(), ServedByStaff);
    EXPECT_EQ(client->getServer(), staff);
}

TEST_F(ClientNodeTest, AColourMatchPaysAndReportsTheThreeColourAwards) {
    // The bonus is set on the shared location config before the pad is made from it.
    configs->findLocation(NameId("DancePad1"))->ColorMatchBonus = 5.0f;
    RecordingReporter reporter;
    reporter.unlocking = {7};
    // The level keeps a plain pointer to this stack reporter, so it is cleared at the end of the
    // test.
    level->setAchievementReporter(&reporter);
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    // Two settings of the same colour give a streak of 2.
    pad->setColor(2);
    pad->setColor(2);
    ASSERT_EQ(pad->getColorStreak(), 2);
    GClientNode* client = addClient("Girl", {{"Dance"}});
    client->arriveAtLocation(pad);
    // The colour match reports indices 6, 7 and 8, each with the streak of 2. Only 7 unlocks, and
    // only 7 reaches the recorder's awards.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 2}, {7, 2}, {8, 2}};
    EXPECT_EQ(reporter.reports, expected);
    EXPECT_EQ(recorder->awards, std::vector<int32_t>{7});
    // No streak, no report.
    pad->setColor(3);
    // Changing the pad to colour 3 ends the streak, so the next client's arrival adds no report.
    addClient("Girl", {{"Dance"}})->arriveAtLocation(pad);
    EXPECT_EQ(reporter.reports.size(), 3u);
    level->setAchievementReporter(nullptr);
}

TEST_F(ClientNodeTest, WithoutStaffTimeTheServiceStartsAtOnce) {
    GLocationNode* mat = addLocation("Mat", "Mat");
    GClientNode* client = addClient("Girl", {{"Stretch"}, {"CheckOut"}});
    // Stretch has no staff time, so arrival starts self service at once. The resource's
    // HeartsBoost of 2 lifts the hearts from 2 to 4. Its 1000 self ms then bring the check-out.
    client->setHearts(2.0f);
    client->arriveAtLocation(mat);
    EXPECT_EQ(client->getClientState(), SelfServing);
    EXPECT_NEAR(client->getHearts(), 4.0f, 1e-4f) << "the resource's hearts boost";
    tick(client, 1000);
    EXPECT_EQ(client->getClientState(), CheckingOut);
}

TEST_F(ClientNodeTest, AGroupOfSeveralOrdersWaitsForAPlaceThatProvidesOne) {
    GLocationNode* desk = addLocation("Desk", "Desk");
    GLocationNode* mat = addLocation("Mat", "Mat");
    GClientNode* client = addClient("Girl", {{"Dance", "Stretch"}, {"CheckOut"}});
    EXPECT_EQ(client->getClientState(), Waiting);
    EXPECT_EQ(client->getCurrentOrderIndex(), -1);
    EXPECT_FALSE(client->canBeServedAt(desk));
    EXPECT_TRUE(client->canBeServedAt(mat));
    // The desk serves neither Dance nor Stretch, so no order is chosen (-1) and the client keeps
    // waiting.
    client->arriveAtLocation(desk);
    EXPECT_EQ(client->getCurrentOrderIndex(), -1);
    EXPECT_EQ(client->getClientState(), Waiting);
    // The mat serves Stretch, the group's second order (index 1). The other order stays listed for
    // later.
    client->arriveAtLocation(mat);
    EXPECT_EQ(client->getCurrentOrderIndex(), 1);
    EXPECT_EQ(client->getOtherOrderIndices().size(), 1u);
}

TEST_F(ClientNodeTest, ItemRequestsFallDueWithinTheSelfPart) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    client->itemRequests().clear();
    client->setCurrentItemIndex(-1);
    // The request for Water falls due 5000 ms into the service.
    client->itemRequests().push_back({NameId("Water"), 5000});
    client->setClientState(SelfServing);
    // 4999 ms is too early; 5000 ms raises the request and the client turns to WantsItem.
    EXPECT_FALSE(client->raiseDueItemRequest(4999, NameId("Dance")));
    EXPECT_TRUE(client->raiseDueItemRequest(5000, NameId("Dance")));
    EXPECT_EQ(client->getClientState(), WantsItem);
    // Asking with no server moves the wish into WaitingForItem.
    client->requestService(nullptr);
    EXPECT_EQ(client->getClientState(), WaitingForItem);
    client->setHearts(3.0f);
    // Water's HeartsBoost of 1 takes the hearts from 3 to 4. The request list empties, and self
    // service resumes.
    EXPECT_TRUE(client->receiveItem(nullptr, NameId("Water")));
    EXPECT_TRUE(client->getItemRequests().empty());
    EXPECT_EQ(client->getClientState(), SelfServing);
    EXPECT_NEAR(client->getHearts(), 4.0f, 1e-4f);
    // A delivery is signalled as the change 8 -> 0.
    EXPECT_NE(std::find(recorder->changes.begin(), recorder->changes.end(),
                        test::ClientStateChange{0, WaitingForItem}),
              recorder->changes.end());
}

// A staff member who hands over the requested item is the client's called server, not the
// server of its order: a self-served order goes on by itself.
TEST_F(ClientNodeTest, AnItemFromTheHeroineResumesASelfServedOrder) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    client->itemRequests().clear();
    client->setCurrentItemIndex(-1);
    // A request due at 0 ms is raised at once.
    client->itemRequests().push_back({NameId("Water"), 0});
    client->setClientState(SelfServing);
    ASSERT_TRUE(client->raiseDueItemRequest(0, NameId("Dance")));
    auto* hero = new GStaffNode(vyk::NameKey(), recorder.get(), nullptr);
    hero->drop();
    // Assigning a server to a client that wants an item makes that staff member the called server,
    // while the order keeps no server.
    client->assignServer(hero);
    EXPECT_EQ(client->getClientState(), WaitingForItem);
    EXPECT_EQ(client->getCalledServer(), hero);
    EXPECT_EQ(client->getServer(), nullptr);
    EXPECT_TRUE(client->receiveItem(hero, NameId("Water")));
    EXPECT_EQ(client->getClientState(), SelfServing);
}

// Items are asked for during a service, never where a client merely stands: a wish for a
// flavour the juicer makes finds no order at the dance pad and the client keeps waiting for a
// place; a dance whose order asks for that flavour gets it as a request half-way through its
// self part, and the brought item resumes the dance.
TEST_F(ClientNodeTest, ItemsAreAskedForDuringAServiceNotWhereTheClientStands) {
    // The level's location list is filled here through a LocationsNode, unlike addLocation, so
    // prepareWishList and the request choice see the pad and the juicer.
    auto* locations = new vyk::ControlNode(NameKey(), level.get(), nullptr);
    locations->setName(NameId("LocationsNode"));
    locations->drop();
    for (const char* config : {"DancePad1", "Juicer"}) {
        auto* node = new GLocationNode(NameKey(), locations, nullptr);
        node->setName(NameId(config));
        node->setLocationConfig(configs->findLocation(NameId(config)));
        node->drop();
    }
    level->onLoaded();
    for (GLocationNode* location : level->getLocations())
        location->setLevelScene(level.get());
    GLocationNode* pad = level->getLocations()[0];

    // "Juice2" is a wish that neither the pad nor any order there serves. The client waits with no
    // order and no item request, and is then taken off the pad.
    GClientNode* thirsty = addClient("Girl", {{"Juice2"}, {"CheckOut"}});
    ASSERT_TRUE(thirsty->prepareWishList(level.get()));
    thirsty->arriveAtLocation(pad);
    EXPECT_EQ(thirsty->getClientState(), Waiting);
    EXPECT_EQ(thirsty->getCurrentOrderIndex(), -1);
    EXPECT_TRUE(thirsty->getItemRequests().empty());
    EXPECT_EQ(thirsty->getCurrentItemIndex(), -1);
    thirsty->arriveAtLocation(nullptr);

    GClientNode* dancer = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    // A juice with modification 2, due at 50%, is appended to the first order of the first wish
    // group. That is the order the dancer takes at the pad.
    AdditionalItem juice;
    juice.name = NameId("Juice");
    juice.modifications.push_back(2);
    juice.timeRange = IntPair{50, 50};
    trees.back()->getChildren()[0]->getChildren()[0]->AdditionalItems.push_back(juice);
    dancer->arriveAtLocation(pad);
    ASSERT_EQ(dancer->getClientState(), ReadyForService);
    // The bar is not in this level: only the juice is asked for, at 2000 + 50% of 6000.
    ASSERT_EQ(dancer->getItemRequests().size(), 1u);
    EXPECT_EQ(dancer->getItemRequests()[0].name, NameId("Juice2"));
    EXPECT_EQ(dancer->getItemRequests()[0].time, 5000);
    GStaffNode* staff = addStaff();
    dancer->requestService(staff);
    dancer->beginStaffService(staff);
    // The first 2000 ms are the staff part. The request falls due at 5000 ms, 3000 into the self
    // part: 2980 ms more is too early, and the next 40 reach it.
    tick(dancer, 2000);
    ASSERT_EQ(dancer->getClientState(), SelfServing);
    tick(dancer, 2980);
    EXPECT_EQ(dancer->getClientState(), SelfServing);
    tick(dancer, 40);
    ASSERT_EQ(dancer->getClientState(), WantsItem);
    EXPECT_EQ(dancer->currentItemRequestResource()->Name, NameId("Juice2"));
    dancer->requestService(nullptr);
    ASSERT_EQ(dancer->getClientState(), WaitingForItem);
    EXPECT_TRUE(dancer->receiveItem(nullptr, NameId("Juice2")));
    EXPECT_EQ(dancer->getClientState(), SelfServing);
    EXPECT_EQ(dancer->getLocation(), pad);
    // With 3020 self ms done before the request, 3100 more pass the 6000 total, so the client
    // moves to check-out with Dance's 10 money.
    tick(dancer, 3100);
    EXPECT_EQ(dancer->getClientState(), CheckingOut);
    EXPECT_EQ(dancer->getMoney(), 10.0f);
}

// A client whose next wish its own place serves stays waiting there: the place is not free
// while the client stands on it, so the player takes it to another one.
TEST_F(ClientNodeTest, TheNextWishStartsOnlyAtAFreePlace) {
    GLocationNode* mat = addLocation("Mat", "Mat");
    GLocationNode* other = addLocation("Mat2", "Mat");
    GClientNode* client = addClient("Girl", {{"Stretch"}, {"Stretch"}, {"CheckOut"}});
    // The first Stretch finishes after 1000 ms, and the next Stretch wish waits on the same mat.
    // canBeServedAt still says the mat serves it, since the mat provides Stretch.
    client->arriveAtLocation(mat);
    ASSERT_EQ(client->getClientState(), SelfServing);
    tick(client, 1000);
    EXPECT_EQ(client->getClientState(), Waiting);
    EXPECT_EQ(client->getLocation(), mat);
    EXPECT_TRUE(client->canBeServedAt(mat));
    EXPECT_EQ(recorder->served, 1);
    // Moving to the second mat starts the second Stretch at once, and its 1000 ms finish it.
    client->arriveAtLocation(other);
    EXPECT_EQ(client->getClientState(), SelfServing);
    tick(client, 1000);
    EXPECT_EQ(client->getClientState(), CheckingOut);
    EXPECT_EQ(recorder->served, 2);
}

TEST_F(ClientNodeTest, ASpeedItemClearsTheRequestsAndResumesTheService) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    client->itemRequests().clear();
    // The first request, with time -1, is the one raised at time 0 below.
    client->itemRequests().push_back({NameId("Water"), -1});
    client->itemRequests().push_back({NameId("Towel"), 6000});
    client->setClientState(SelfServing);
    ASSERT_TRUE(client->raiseDueItemRequest(0, NameId()));
    client->requestService(nullptr);
    ASSERT_EQ(client->getClientState(), WaitingForItem);
    // Espresso is a speed item: every request is cleared, the serving speed factor becomes its
    // boost of 2, the client is marked sped up, and self service resumes.
    EXPECT_TRUE(client->receiveItem(nullptr, NameId("Espresso")));
    EXPECT_TRUE(client->getItemRequests().empty());
    EXPECT_EQ(client->getServingSpeedMul(), 2.0f);
    EXPECT_TRUE(client->isSpedUp());
    EXPECT_EQ(client->getClientState(), SelfServing);
    // Finishing the sped-up order sends the client straight on to check-out.
    client->finishSpedUpOrder();
    EXPECT_EQ(client->getClientState(), CheckingOut);
}

TEST_F(ClientNodeTest, AnItemNobodyAskedForIsRefusedUnlessItBoosts) {
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    // An item name missing from the configuration is refused.
    EXPECT_FALSE(client->receiveItem(nullptr, NameId("Nothing")));
    // A client not at a place has no current order, so even the boosting Espresso is refused.
    EXPECT_FALSE(client->receiveItem(nullptr, NameId("Espresso"))) << "no current order";
}

TEST(ClientPaymentTest, CheckOutPaysTheEarnedMoneyByWholeHearts) {
    // Every case fits money × (whole hearts + 1) / 5, cut to an integer. For example, 4.5 hearts
    // gives 100 × 5 / 5 = 100, 0.5 gives 100 × 1 / 5 = 20, and 7 money at 2.999 hearts gives 7 × 3
    // / 5 = 4.2, paid as 4.
    const struct {
        float money;
        float hearts;
        int32_t paid;
    } cases[] = {{100.0f, 4.5f, 100},
                 {100.0f, 5.0f, 120},
                 {100.0f, 0.5f, 20},
                 {0.0f, 5.0f, 0},
                 {7.0f, 2.999f, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GClientNode::checkOutAmount(c.money, c.hearts), c.paid)
            << c.money << " " << c.hearts;
}

TEST_F(ClientNodeTest, CheckingOutFinishesTheLastWishAndLeavesHappy) {
    GClientNode* client = addClient("Girl", {{"CheckOut"}});
    // With only a check-out wish, the client is in CheckingOut as soon as it joins the level.
    ASSERT_EQ(client->getClientState(), CheckingOut);
    client->checkOut(nullptr);
    EXPECT_EQ(client->getClientState(), Leaving);
    EXPECT_EQ(client->getGoodbyeAnimation(), NameId("GoodBye"));
    EXPECT_EQ(recorder->served, 1);
}

TEST_F(ClientNodeTest, NoWishLeftMeansLeavingAtOnce) {
    // An empty wish tree sends the client to Leaving as soon as it joins the level.
    GClientNode* client = addClient("Girl", {});
    EXPECT_EQ(client->getClientState(), Leaving);
}

TEST_F(ClientNodeTest, PreparingDropsWishesTheLevelCannotServe) {
    // This client gets neither a name nor the level scene; the level is passed to prepareWishList
    // only.
    auto* client = new GClientNode(NameKey(), recorder.get(), nullptr);
    client->drop();
    trees.push_back(wishTree({{"Dance"}, {"Stretch"}, {"CheckOut"}}));
    client->setClientData(configs->findClient(NameId("Girl")), nullptr, trees.back().get());
    // No location serves the dance or the stretch; the check-out alone is fewer than two
    // groups, so nothing is left.
    EXPECT_FALSE(client->prepareWishList(level.get()));
    EXPECT_TRUE(trees.back()->getChildren().empty());
}

TEST_F(ClientNodeTest, SavedStateRoundTripsAndBadIndicesAreDropped) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* client = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    client->arriveAtLocation(pad);
    client->setColor(3);
    client->setHearts(3.0f);
    client->setMoney(25.0f);
    client->itemRequests().clear();
    client->itemRequests().push_back({NameId("Water"), 4000});
    client->itemRequests().push_back({NameId("Towel"), 5000});
    client->setCurrentItemIndex(1);
    client->setClientState(SelfServing);
    client->currentOrder()->ServiceTime = 1234.0f;
    // The written text must hold the wish list as well as the client's own fields.
    const std::string text = test::writeState(client);
    EXPECT_NE(text.find("<ClientWishList"), std::string::npos) << text;

    // The copy starts from an empty wish tree and is Leaving before the read. The recorder's
    // changes are cleared so only the read's messages would be left.
    GClientNode* copy = addClient("Girl", {});
    recorder->changes.clear();
    test::readState(copy, text);
    EXPECT_EQ(copy->getName(), NameId("Girl"));
    EXPECT_EQ(copy->getColor(), 3);
    EXPECT_EQ(copy->getClientState(), SelfServing);
    EXPECT_EQ(copy->getHearts(), 3.0f);
    EXPECT_EQ(copy->getMoney(), 25.0f);
    EXPECT_EQ(copy->getVisitedLocationCount(), 1);
    EXPECT_EQ(copy->getTotalStaffServeTime(), 2000);
    ASSERT_EQ(copy->getItemRequests().size(), 2u);
    EXPECT_EQ(copy->getItemRequests()[1].time, 5000);
    EXPECT_EQ(copy->getCurrentItemIndex(), 1);
    ASSERT_NE(copy->currentOrder(), nullptr);
    EXPECT_EQ(copy->currentOrder()->ServiceTime, 1234.0f);

    // Indices from a file: an order, a request and a queue record out of range are none.
    GClientNode* bad = addClient("Girl", {});
    // Indices out of range are read as none: order 7 of one group, item request 3 of one, and the
    // queue record "9;9".
    test::readState(
        bad,
        "<Client Name=\"X\"><ClientState Value=\"42\"/>"
        "<ClientWishList><Resource><Resource Name=\"Dance\"/></Resource></ClientWishList>"
        "<CurrentOrderIndex Value=\"7\"/><CurrentOrderTime Value=\"5\"/>"
        "<SingleClient Value=\"9;9\"/>"
        "<AdditionalItemRequests CurrentAdditionalItemIndex=\"3\"><I Name=\"Water\" Time=\"1\"/>"
        "</AdditionalItemRequests></Client>");
    EXPECT_EQ(bad->getCurrentOrderIndex(), -1);
    EXPECT_EQ(bad->getCurrentItemIndex(), -1);
    EXPECT_EQ(bad->getQueueClient(), nullptr);
    // State 42 is not a known state, so the client stays Leaving, the state it had before the
    // read.
    EXPECT_EQ(bad->getClientState(), Leaving) << "an unknown saved state keeps the one it had";
}

TEST_F(ClientNodeTest, NegativeColourIsNeutral) {
    GClientNode* client = addClient("Girl", {{"Dance"}});
    // Any negative colour is stored as 0; non-negative colours are kept.
    client->setColor(-3);
    EXPECT_EQ(client->getColor(), 0);
    client->setColor(2);
    EXPECT_EQ(client->getColor(), 2);
}

TEST_F(ClientNodeTest, GroupLinksUnlinkDownTheChain) {
    GClientNode* a = addClient("Girl", {{"Dance"}});
    GClientNode* b = addClient("Girl", {{"Dance"}});
    GClientNode* c = addClient("Girl", {{"Dance"}});
    // The chain a → b → c is linked one follower at a time, and hasFollower finds c through b.
    a->setFollower(b);
    b->setFollower(c);
    EXPECT_TRUE(a->hasFollower(c));
    EXPECT_EQ(c->getLeader(), b);
    // Clearing a's follower unlinks the whole rest of the chain: b loses its leader and follower,
    // and c loses its leader.
    a->setFollower(nullptr);
    EXPECT_EQ(b->getLeader(), nullptr);
    EXPECT_EQ(b->getFollower(), nullptr);
    EXPECT_EQ(c->getLeader(), nullptr);
    EXPECT_FALSE(a->hasFollower(c));
}

// ---- neighbour effects --------------------------------------------------------------------------

TEST_F(ClientNodeTest, TheTalkRateIsTheHighestAndThenTheLastSourceLeft) {
    GClientNode* girl = addClient("Girl", {{"Dance"}});
    GClientNode* waver = addClient("Waver", {{"Dance"}});
    GClientNode* chatter = addClient("Chatter", {{"Dance"}});
    girl->addTalkRateSource(waver, 10.0f);
    girl->addTalkRateSource(chatter, 20.0f);
    // Adding a source that is already listed keeps its first rate (20, not 30). The rate in force
    // is the highest listed, 20, then 10 from the waver once the chatter goes, and 0 with no
    // sources.
    girl->addTalkRateSource(chatter, 30.0f);
    EXPECT_EQ(girl->getTalkRate(), 20.0f);
    girl->removeTalkRateSource(chatter);
    EXPECT_EQ(girl->getTalkRate(), 10.0f);
    girl->removeTalkRateSource(waver);
    EXPECT_EQ(girl->getTalkRate(), 0.0f);
}

TEST_F(ClientNodeTest, AStreetDancerSpeedsUpTheServiceOfItsNeighbour) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* girl = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    GClientNode* dancer = addClient("StreetDancer", {{"Dance"}});
    girl->arriveAtLocation(pad);
    girl->itemRequests().clear();
    girl->setCurrentItemIndex(-1);
    girl->setClientState(SelfServing);
    // With a factor of 1.5, each real millisecond adds 1.5 ms of service, so 1000 ms gives about
    // 1500.
    girl->addStreetDancerSource(dancer, 1.5f);
    EXPECT_EQ(girl->getStreetDancerMul(), 1.5f);
    tick(girl, 1000);
    EXPECT_NEAR(girl->currentOrder()->ServiceTime, 1500.0f, 1.0f);
    girl->removeStreetDancerSource(dancer);
    EXPECT_EQ(girl->getStreetDancerMul(), 1.0f);
}

TEST_F(ClientNodeTest, AStoppedClientResumesWhenItsLastStopperGoes) {
    GLocationNode* pad = addLocation("Pad", "DancePad1");
    GClientNode* girl = addClient("Girl", {{"Dance"}, {"CheckOut"}});
    GClientNode* stopper = addClient("Stopper", {{"Dance"}});
    girl->arriveAtLocation(pad);
    girl->itemRequests().clear();
    girl->setCurrentItemIndex(-1);
    girl->setClientState(SelfServing);
    // The stop takes effect on the next update, not at once.
    girl->addStopper(stopper);
    tick(girl, 20);
    EXPECT_EQ(girl->getClientState(), Stopped);
    // While stopped, the service time does not advance.
    const float served = girl->currentOrder()->ServiceTime;
    tick(girl, 200);
    EXPECT_EQ(girl->currentOrder()->ServiceTime, served);
    // Once the last stopper is removed, the next update resumes self service.
    girl->removeStopper(stopper);
    tick(girl, 20);
    EXPECT_EQ(girl->getClientState(), SelfServing);
}

TEST_F(ClientNodeTest, DiscardersWithdrawAbilitiesUntilTheLastLeaves) {
    GClientNode* girl = addClient("Girl", {{"Dance"}});
    GClientNode* urban = addClient("Urban", {{"Dance"}});
    GClientNode* urban2 = addClient("Urban", {{"Dance"}});
    // Only the first discarder returns true. A second one, or the same one again, returns false.
    EXPECT_TRUE(girl->addDiscarder(urban));
    EXPECT_FALSE(girl->addDiscarder(urban2));
    EXPECT_FALSE(girl->addDiscarder(urban));
    EXPECT_TRUE(girl->hasDiscarders());
    // Abilities stay withdrawn until every discarder has been removed.
    girl->removeDiscarder(urban);
    EXPECT_TRUE(girl->hasDiscarders());
    girl->removeDiscarder(urban2);
    EXPECT_FALSE(girl->hasDiscarders());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Two paired dance pads in a level whose locations are bound from its LocationsNode.
class ClientNeighboursTest : public ClientNodeTest {
protected:
    // Both pads use the DancePad1 config, and level->onLoaded collects them from the
    // LocationsNode. rebuildLocationPairs runs after the pads get the level, and the set-up
    // requires exactly one pair. The one boost gives a Girl one heart when a Waver arrives beside
    // her, with a probability the tests change.
    void SetUp() override {
        ClientNodeTest::SetUp();
        auto* locations = new vyk::ControlNode(NameKey(), level.get(), nullptr);
        locations->setName(NameId("LocationsNode"));
        locations->drop();
        for (const char* name : {"DancePad1", "DancePad2"}) {
            auto* pad = new GLocationNode(NameKey(), locations, nullptr);
            pad->setName(NameId(name));
            pad->setLocationConfig(configs->findLocation(NameId("DancePad1")));
            pad->drop();
        }
        level->onLoaded();
        for (GLocationNode* pad : level->getLocations())
            pad->setLevelScene(level.get());
        level->rebuildLocationPairs();
        ASSERT_EQ(level->getLocationPairs().size(), 1u);
        NextClientPlaceBoost boost;
        boost.Name1 = NameId("Waver");
        boost.Name2.push_back(NameId("Girl"));
        boost.Hearts2 = 1.0f;
        boost.Probability = 1.0f;
        boosts.push_back(boost);
        // The level config holds a pointer to the fixture's boosts, so changing boosts[0] in a
        // test changes what the level uses.
        levelConfig->nextClientPlaceBoosts = &boosts;
    }

    // Each client placed gets a dance and a check-out wish. Its item requests are cleared after
    // arrival so none interrupts a service.
    GClientNode* placeOn(const char* kind, uint32_t pad) {
        GClientNode* client = addClient(kind, {{"Dance"}, {"CheckOut"}});
        client->arriveAtLocation(level->getLocations()[pad]);
        client->itemRequests().clear();
        client->setCurrentItemIndex(-1);
        return client;
    }

    NextClientPlaceBoosts boosts;
};

TEST_F(ClientNeighboursTest, APairBoostAppliesByItsProbability) {
    // With probability 1 the girl gains the heart, 3 reading 3.999; with probability 0 she keeps
    // 3.
    const struct {
        float probability;
        float hearts;
    } cases[] = {{1.0f, 3.999f}, {0.0f, 3.0f}};
    for (const auto& c : cases) {
        boosts[0].Probability = c.probability;
        GClientNode* girl = placeOn("Girl", 0);
        girl->setHearts(3.0f);
        GClientNode* waver = placeOn("Waver", 1);
        // The boost is applied when onDancePadArrival is called, not by arriveAtLocation.
        waver->onDancePadArrival();
        EXPECT_NEAR(girl->getHearts(), c.hearts, 1e-3f) << c.probability;
        // Both clients are taken off the pads so the next case starts with free pads.
        girl->arriveAtLocation(nullptr);
        waver->arriveAtLocation(nullptr);
    }
}

TEST_F(ClientNeighboursTest, ATecktonikGivesItsNeighbourASixthHeartOnce) {
    GClientNode* girl = placeOn("Girl", 0);
    GClientNode* teck = placeOn("Tecktonik", 1);
    // The tecktonik's arrival raises its neighbour's maximum to six hearts.
    teck->onDancePadArrival();
    EXPECT_EQ(girl->getMaxHearts(), 6.0f);
    girl->setHearts(6.0f);
    // A second arrival does not raise the maximum past six or add hearts.
    teck->onDancePadArrival();
    EXPECT_EQ(girl->getMaxHearts(), 6.0f);
    EXPECT_EQ(girl->getHearts(), 6.0f);
}

TEST_F(ClientNeighboursTest, ATalkerSlowsItsNeighboursHeartsAndADiscarderStopsIt) {
    GClientNode* girl = placeOn("Girl", 0);
    GClientNode* waver = placeOn("Waver", 1);
    // Waver has no timing for Dance, so it does not start a service and stays waiting, which is
    // what lets it talk.
    ASSERT_EQ(waver->getClientState(), Waiting) << "no timing for its order: no service";
    // Waver's TalksWaitTime of 1000 ms passes, it starts talking, and Girl's talk rate becomes
    // Waver's 10 seconds per heart.
    tick(waver, 1000);
    EXPECT_TRUE(waver->isTalking());
    EXPECT_EQ(girl->getTalkRate(), 10.0f);
    // A state change ends the talk.
    waver->setState(WaitingForStaff);
    EXPECT_FALSE(waver->isTalking());
    EXPECT_EQ(girl->getTalkRate(), 0.0f);
    // A discarder beside the talker: no talk while it stays.
    GClientNode* urban = placeOn("Urban", 0);
    // The Urban's arrival on the paired pad adds it as a discarder of the waver.
    urban->onDancePadArrival();
    EXPECT_TRUE(waver->hasDiscarders());
    waver->setState(ReadyForService);
    // With a discarder present, 1100 ms of waiting, more than the 1000 ms wait time, still start
    // no talk.
    tick(waver, 1100);
    EXPECT_FALSE(waver->isTalking());
    // Taking the Urban off its pad removes it as a discarder.
    urban->arriveAtLocation(nullptr);
    EXPECT_FALSE(waver->hasDiscarders());
    (void)girl;
}

}  // namespace
}  // namespace velmora
