#include "game/minigames/MiniGameNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/level/GameLevelScene.h"
#include "game/minigames/BallScene.h"
#include "game/minigames/DanceScene.h"

namespace velmora {

void registerMiniGameNodeClasses(vyk::NodeFactory* factory) {
    // Every new level scene reloads the games' files, in the order roulette, dance, balls.
    static const GGameLevelScene::ConfigurationLoader kLoaders[] = {
        &GMiniGameDanceScene::loadConfiguration,
        &GMiniGameBallScene::loadConfiguration,
    };
    for (GGameLevelScene::ConfigurationLoader loader : kLoaders)
        GGameLevelScene::addConfigurationLoader(loader);

    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kMiniGameNodeClasses[] = {
        {u"GMiniGameBallScene", &vyk::createNodeOfClass<GMiniGameBallScene>},
        {u"GMiniGameDanceScene", &vyk::createNodeOfClass<GMiniGameDanceScene>},
    };
    factory->registerClasses(kMiniGameNodeClasses);
}

}  // namespace velmora
