/*
 * Registers the front end's scene and map-mover node classes with a node factory. Each class-name
 * string is paired with the creator template for its type, so scene files that name these classes
 * can be built. The table is a function-local static: it is built once, reused on every call and
 * handed to the factory whole.
 */
#include "game/frontend/FrontendNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/frontend/AwardsScene.h"
#include "game/frontend/CarNode.h"
#include "game/frontend/CircularMovers.h"
#include "game/frontend/ComicsScene.h"
#include "game/frontend/CreditsScene.h"
#include "game/frontend/JumpingRowNode.h"
#include "game/frontend/LoadingLevelScene.h"
#include "game/frontend/MainMenuScene.h"
#include "game/frontend/MapEffectNodes.h"
#include "game/frontend/MapLocationButton.h"
#include "game/frontend/MapPathMovers.h"
#include "game/frontend/MapScene.h"
#include "game/frontend/OptionsScene.h"
#include "game/frontend/PathMovableNode.h"
#include "game/frontend/SelectPlayerScene.h"

namespace velmora {

void registerFrontendNodeClasses(vyk::NodeFactory* factory) {
    // A null argument falls back to the engine's factory. If that is null too, nothing is
    // registered.
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    // Each row's string is the class name that scene content must use, and the template argument
    // decides which type gets constructed.
    static const vyk::NodeClassRegistration kFrontendNodeClasses[] = {
        {u"GMainMenuScene", &vyk::createNodeOfClass<GMainMenuScene>},
        {u"GSelectPlayerScene", &vyk::createNodeOfClass<GSelectPlayerScene>},
        {u"GSelectPlayerInputNameScene", &vyk::createNodeOfClass<GSelectPlayerInputNameScene>},
        {u"GOptionsScene", &vyk::createNodeOfClass<GOptionsScene>},
        {u"GCreditsScene", &vyk::createNodeOfClass<GCreditsScene>},
        {u"GLoadingLevelScene", &vyk::createNodeOfClass<GLoadingLevelScene>},
        {u"GAwardsScene", &vyk::createNodeOfClass<GAwardsScene>},
        {u"GMapScene", &vyk::createNodeOfClass<GMapScene>},
        {u"GMapLocationButton", &vyk::createNodeOfClass<GMapLocationButton>},
        // The city map's movers.
        {u"GPathMovableNode", &vyk::createNodeOfClass<GPathMovableNode>},
        {u"GCarNode", &vyk::createNodeOfClass<GCarNode>},
        {u"GPedestrianNode", &vyk::createNodeOfClass<GPedestrianNode>},
        {u"GPlaneNode", &vyk::createNodeOfClass<GPlaneNode>},
        {u"GScooterNode", &vyk::createNodeOfClass<GScooterNode>},
        {u"GCircularBirdNode", &vyk::createNodeOfClass<GCircularBirdNode>},
        {u"GCircularMovableNode", &vyk::createNodeOfClass<GCircularMovableNode>},
        {u"GBaloonNode", &vyk::createNodeOfClass<GBaloonNode>},
        {u"GBurstGravityNode", &vyk::createNodeOfClass<GBurstGravityNode>},
        {u"GWaveNode", &vyk::createNodeOfClass<GWaveNode>},
        {u"GJumpingRowNode", &vyk::createNodeOfClass<GJumpingRowNode>},
        {u"GComicsScene", &vyk::createNodeOfClass<GComicsScene>},
    };
    // The table is passed as an array, so the factory gets the row count from its type. What
    // happens to a name that is already registered is decided inside the factory.
    factory->registerClasses(kFrontendNodeClasses);
}

}  // namespace velmora
