/*
 * Registers the six gameplay screen classes with a node factory under their class names, so scene
 * files that name them create the matching node type.
 */
#include "game/screens/ScreenNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/screens/AwardUnlockedScene.h"
#include "game/screens/BriefingScene.h"
#include "game/screens/GamePlayScene.h"
#include "game/screens/LevelCompletedScene.h"
#include "game/screens/NewClientScene.h"
#include "game/screens/ShopScene.h"

namespace velmora {

void registerScreenNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    // If the engine has no factory either, registration is silently skipped.
    if (factory == nullptr) return;
    // The static table is built once and handed whole to registerClasses. Its strings must match
    // the class names used in scene files.
    static const vyk::NodeClassRegistration kScreenNodeClasses[] = {
        {u"GGamePlayScene", &vyk::createNodeOfClass<GGamePlayScene>},
        {u"GGameBriefingScene", &vyk::createNodeOfClass<GGameBriefingScene>},
        {u"GGameNewClientScene", &vyk::createNodeOfClass<GGameNewClientScene>},
        {u"GLevelCompletedScene", &vyk::createNodeOfClass<GLevelCompletedScene>},
        {u"GAwardUnlockedScene", &vyk::createNodeOfClass<GAwardUnlockedScene>},
        {u"GGameShopScene", &vyk::createNodeOfClass<GGameShopScene>},
    };
    factory->registerClasses(kScreenNodeClasses);
}

}  // namespace velmora
