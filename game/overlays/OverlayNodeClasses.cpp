/*
 * Registers the pause menu and help scene classes under their class names, using the engine's node
 * factory when none is given and doing nothing when neither factory exists.
 */
#include "game/overlays/OverlayNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/overlays/InGameMenuScene.h"

namespace velmora {

void registerOverlayNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kOverlayNodeClasses[] = {
        {u"GInGameMenuScene", &vyk::createNodeOfClass<GInGameMenuScene>},
        {u"GHelpScene", &vyk::createNodeOfClass<GHelpScene>},
    };
    factory->registerClasses(kOverlayNodeClasses);
}

}  // namespace velmora
