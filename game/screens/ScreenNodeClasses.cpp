#include "game/screens/ScreenNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/screens/ShopScene.h"

namespace velmora {

void registerScreenNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    if (factory == nullptr) return;
    static const vyk::NodeClassRegistration kScreenNodeClasses[] = {
        {u"GGameShopScene", &vyk::createNodeOfClass<GGameShopScene>},
    };
    factory->registerClasses(kScreenNodeClasses);
}

}  // namespace velmora
