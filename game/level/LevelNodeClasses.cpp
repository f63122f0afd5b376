#include "game/level/LevelNodeClasses.h"

#include <iterator>

#include "engine/scene/NodeFactory.h"
#include "game/level/CharacterNode.h"
#include "game/level/ClientNode.h"
#include "game/level/GameLevelScene.h"
#include "game/level/HeroNode.h"

namespace velmora {

void registerLevelNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kLevelNodeClasses[] = {
        {u"GGameLevelScene", &vyk::createNodeOfClass<GGameLevelScene>},
        {u"GCharacterNode", &vyk::createNodeOfClass<GCharacterNode>},
        {u"GClientNode", &vyk::createNodeOfClass<GClientNode>},
        {u"GHeroNode", &vyk::createNodeOfClass<GHeroNode>},
    };
    factory->registerClasses(kLevelNodeClasses);
}

}  // namespace velmora
