#include "game/screens/ScreenNodeClasses.h"

#include "engine/scene/NodeFactory.h"

namespace velmora {

void registerScreenNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
}

}  // namespace velmora
