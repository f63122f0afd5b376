/*
 * Adds the application's early scene and widget classes to a node factory, each entry pairing a
 * class name with the creator that makes a node of that class.
 */
#include "game/application/ApplicationNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/application/IntroScene.h"
#include "game/frontend/CreditsScene.h"
#include "game/frontend/LogosScene.h"
#include "game/widgets/RectangleNode.h"

namespace velmora {

void registerApplicationNodeClasses(vyk::NodeFactory* factory) {
    // A null argument falls back to the engine's factory; if that is null too, nothing is
    // registered.
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kApplicationNodeClasses[] = {
        {u"GRectangleNode", &vyk::createNodeOfClass<GRectangleNode>},
        {u"GDebugStatsScene", &vyk::createNodeOfClass<GDebugStatsScene>},
        {u"GLogosScene", &vyk::createNodeOfClass<GLogosScene>},
        {u"GIntroScene", &vyk::createNodeOfClass<GIntroScene>},
    };
    factory->registerClasses(kApplicationNodeClasses);
}

}  // namespace velmora
