/*
 * Hooks the mini-games into the engine in two steps. First it hands the level scene three
 * configuration loaders. Then it registers each game's node class under its class name, so scene
 * files can create that game. The loaders are added even when no node factory is found, and the
 * drink game gets a node class but no loader.
 */
#include "game/minigames/MiniGameNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/level/GameLevelScene.h"
#include "game/minigames/BallScene.h"
#include "game/minigames/DanceScene.h"
#include "game/minigames/DrinkScene.h"
#include "game/minigames/RouletteScene.h"

namespace velmora {

void registerMiniGameNodeClasses(vyk::NodeFactory* factory) {
    // Every new level scene reloads the games' files, in the order roulette, dance, balls.
    static const GGameLevelScene::ConfigurationLoader kLoaders[] = {
        &GMiniGameRoulScene::loadConfiguration,
        &GMiniGameDanceScene::loadConfiguration,
        &GMiniGameBallScene::loadConfiguration,
    };
    for (GGameLevelScene::ConfigurationLoader loader : kLoaders)
        GGameLevelScene::addConfigurationLoader(loader);

    if (factory == nullptr) factory = vyk::getNodeFactory();
    // With no factory at all, the node classes stay unregistered.
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kMiniGameNodeClasses[] = {
        {u"GMiniGameBallScene", &vyk::createNodeOfClass<GMiniGameBallScene>},
        {u"GMiniGameDanceScene", &vyk::createNodeOfClass<GMiniGameDanceScene>},
        {u"GMiniGameDrinkScene", &vyk::createNodeOfClass<GMiniGameDrinkScene>},
        {u"GMiniGameRoulScene", &vyk::createNodeOfClass<GMiniGameRoulScene>},
    };
    factory->registerClasses(kMiniGameNodeClasses);
}

}  // namespace velmora
