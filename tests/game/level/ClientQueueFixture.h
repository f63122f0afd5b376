/*
 * Builds a test fixture around a small level scene: SetUp parses an inline object configuration,
 * creates a scene manager, a recording HUD and a level with fixed money targets, then builds the
 * node tree and loads it. Only after `level->onLoaded()` does it give the pads and machine their
 * location configurations and attach them to the level. Tests then build queue entries with
 * `entry()` and inspect the scene through the raw node pointers.
 */
#pragma once

// A small level for the queue, money and input tests: two client appear locations, two pads
// side by side, a drink machine, CharactersNode and LocationsNode, under a recording HUD.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/GameMessages.h"
#include "game/level/LevelsConfiguration.h"
#include "game/level/LocationNode.h"
#include "game/level/ObjectConfigurations.h"
#include "tests/support/InlineDocument.h"
#include "tools/headless/GameMessageRecorder.h"

namespace velmora::test {

// The Drink resource alone carries an ItemType. The NoTemplate client has no TemplateName, unlike
// Girl, whose template node SetUp adds.
inline const char* const kQueueConfigs = R"(<ObjectConfigurations>
  <Resource><Name Value="Dance"/><WaveIndex Value="1"/></Resource>
  <Resource><Name Value="Stretch"/><WaveIndex Value="2"/></Resource>
  <Resource><Name Value="Sauna"/><WaveIndex Value="3"/></Resource>
  <Resource><Name Value="Drink"/><ItemType Value="1"/><WaveIndex Value="1"/></Resource>
  <Resource><Name Value="CheckOut"/><WaveIndex Value="9"/></Resource>
  <Location><Name Value="Pad"/>
    <ProvidedResources><Resource Name="Dance" MaxAmount="-1"/></ProvidedResources></Location>
  <Location><Name Value="DrinkMachine"/>
    <ProvidedResources><Resource Name="Drink" MaxAmount="-1"/></ProvidedResources></Location>
  <Client><Name Value="Girl"/><TemplateName Value="GirlTemplate"/></Client>
  <Client><Name Value="NoTemplate"/></Client>
</ObjectConfigurations>)";

// Creates a node under `parent` in the parent's scene manager, names it and places it. After
// `drop()` the returned pointer is not a reference the caller owns; it stays valid only while the
// parent holds the node.
template <class Node>
Node* addNode(vyk::BaseNode* parent, const char* name, vyk::vector3d position = {}) {
    auto* node = new Node(vyk::NameKey(), parent, parent->getSceneManager());
    node->drop();
    node->setName(vyk::NameId(name));
    node->setPosition(position);
    return node;
}

class QueueLevelTest : public testing::Test {
protected:
    void SetUp() override {
        configs = vyk::RefPtr<ObjectConfigurations>::adopt(new ObjectConfigurations());
        // `ASSERT_TRUE` in SetUp ends SetUp at once if the configuration does not parse, so none
        // of the later fields are set.
        ASSERT_TRUE(configs->read(vyk::test::readerOver(kQueueConfigs).get()));
        // Resources are linked before locations, and both before any `findLocation` lookup below.
        configs->linkResources();
        configs->linkLocations();
        manager = vyk::RefPtr<vyk::SceneManager>::adopt(
            new vyk::SceneManager(vyk::NameKey(), nullptr, nullptr));
        hud = vyk::RefPtr<GameMessageRecorder>::adopt(new GameMessageRecorder(manager.get()));
        // The level is parented to the HUD recorder, and `level` itself keeps no reference of its
        // own.
        level = new GGameLevelScene(vyk::NameKey(), hud.get(), manager.get());
        level->drop();
        config = vyk::RefPtr<LevelConfig>::adopt(new LevelConfig());
        // The money targets rise in order: 100, then 200 for expert, then 300 for master.
        config->LevelTime = 300;
        config->TargetMoney = 100.0f;
        config->TargetExpertMoney = 200.0f;
        config->TargetMasterMoney = 300.0f;
        level->setLevelConfig(config.get());
        level->setObjectConfigurations(configs.get());
        templates = vyk::RefPtr<vyk::TemplateCollectionNode>::adopt(
            new vyk::TemplateCollectionNode(vyk::NameKey(), nullptr, nullptr));
        // This node name matches Girl's TemplateName, and `onLoaded` runs after the template is
        // added.
        addNode<GClientNode>(templates.get(), "GirlTemplate");
        templates->onLoaded();

        auto* appear = addNode<vyk::BaseNode>(level, "AppearLocations");
        // The two appear locations sit 60 units apart on the same y, with `front` at x 900 and
        // `back` at x 960.
        front = addNode<GLocationNode>(appear, "Client1", {900, 600, 0});
        back = addNode<GLocationNode>(appear, "Client2", {960, 600, 0});
        addNode<vyk::ControlNode>(level, "CharactersNode");
        auto* locations = addNode<vyk::ControlNode>(level, "LocationsNode");
        pad1 = addNode<GLocationNode>(locations, "DancePad1", {300, 400, 0});
        pad2 = addNode<GLocationNode>(locations, "DancePad2", {420, 400, 0});
        machine = addNode<GLocationNode>(locations, "DrinkMachine", {100, 200, 0});
        // `onLoaded` runs only once the whole tree below the level exists.
        level->onLoaded();
        // Location configurations are assigned after `onLoaded`.
        pad1->setLocationConfig(configs->findLocation(vyk::NameId("Pad")));
        pad2->setLocationConfig(configs->findLocation(vyk::NameId("Pad")));
        machine->setLocationConfig(configs->findLocation(vyk::NameId("DrinkMachine")));
        // As the upgrades step does: the configuration's resources become the location's own.
        for (GLocationNode* location : {pad1, pad2, machine})
            location->setLevelScene(level);
    }

    // An entry of n "Girl" clients wanting to dance.
    ClientsQueueEntry entry(int32_t clients = 1, int32_t time = 0) const {
        // Each client gets its own freshly adopted order list holding one Dance order, so no two
        // clients share a list. `time` is copied into the entry unchanged, and `clients` of 0
        // leaves the list empty.
        ClientsQueueEntry e;
        e.Client = vyk::NameId("Girl");
        e.Time = time;
        for (int32_t i = 0; i < clients; ++i) {
            QueueClient client;
            client.orders = vyk::RefPtr<QueueOrderList>::adopt(new QueueOrderList());
            QueueOrder order;
            order.Resource = vyk::NameId("Dance");
            client.orders->orders.push_back(order);
            e.clients.push_back(client);
        }
        return e;
    }

    // The RefPtr members keep their objects alive for the test.
    vyk::RefPtr<ObjectConfigurations> configs;
    vyk::RefPtr<vyk::SceneManager> manager;
    vyk::RefPtr<GameMessageRecorder> hud;
    vyk::RefPtr<LevelConfig> config;
    vyk::RefPtr<vyk::TemplateCollectionNode> templates;
    // These raw pointers own nothing; the scene tree owns the nodes they point to.
    GGameLevelScene* level = nullptr;
    GLocationNode* front = nullptr;
    GLocationNode* back = nullptr;
    GLocationNode* pad1 = nullptr;
    GLocationNode* pad2 = nullptr;
    GLocationNode* machine = nullptr;
};

}  // namespace velmora::test
