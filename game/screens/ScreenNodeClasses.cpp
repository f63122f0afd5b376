#include "game/screens/ScreenNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/screens/GamePlayScene.h"

namespace velmora {

void registerScreenNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kScreenNodeClasses[] = {
        {u"GGamePlayScene", &vyk::createNodeOfClass<GGamePlayScene>},
    };
    factory->registerClasses(kScreenNodeClasses);
}

}  // namespace velmora
