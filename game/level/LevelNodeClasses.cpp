/*
 * Registers the level's node classes with a node factory, pairing each class name with a creator
 * for that type. A null factory falls back to the global node factory, and if that is also null
 * nothing is registered.
 */
#include "game/level/LevelNodeClasses.h"

#include <iterator>

#include "engine/scene/NodeFactory.h"
#include "game/level/CharacterNode.h"
#include "game/level/ClientNode.h"
#include "game/level/DeviceNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"
#include "game/level/LocationNode.h"
#include "game/level/RecycleNode.h"
#include "game/level/SandwichMachineNode.h"
#include "game/level/StaffNode.h"
#include "game/level/SuperPadNode.h"

namespace velmora {

void registerLevelNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    // The table is built once, on the first call, and each later call registers the same entries
    // again.
    static const vyk::NodeClassRegistration kLevelNodeClasses[] = {
        {u"GGameLevelScene", &vyk::createNodeOfClass<GGameLevelScene>},
        {u"GCharacterNode", &vyk::createNodeOfClass<GCharacterNode>},
        {u"GClientNode", &vyk::createNodeOfClass<GClientNode>},
        {u"GHeroNode", &vyk::createNodeOfClass<GHeroNode>},
        {u"GLocationNode", &vyk::createNodeOfClass<GLocationNode>},
        {u"GDeviceNode", &vyk::createNodeOfClass<GDeviceNode>},
        {u"GConverterNode", &vyk::createNodeOfClass<GConverterNode>},
        {u"GDrinksMachineNode", &vyk::createNodeOfClass<GDrinksMachineNode>},
        {u"GStaffNode", &vyk::createNodeOfClass<GStaffNode>},
        {u"GSuperPadNode", &vyk::createNodeOfClass<GSuperPadNode>},
        {u"GSandwichMachineNode", &vyk::createNodeOfClass<GSandwichMachineNode>},
        {u"GRecycleNode", &vyk::createNodeOfClass<GRecycleNode>},
    };
    factory->registerClasses(kLevelNodeClasses);
}

}  // namespace velmora
