#include "game/frontend/FrontendNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/frontend/CreditsScene.h"
#include "game/frontend/LogosScene.h"
#include "game/frontend/MainMenuScene.h"
#include "game/frontend/OptionsScene.h"
#include "game/frontend/SelectPlayerScene.h"

namespace velmora {

using namespace vyk;

void registerStartupNodeClasses(NodeFactory* factory) {
    if (factory == nullptr) return;
    factory->registerClass(GDebugStatsScene::getStaticClassName(),
                           &createNodeOfClass<GDebugStatsScene>);
    factory->registerClass(GLogosScene::getStaticClassName(), &createNodeOfClass<GLogosScene>);
}

void registerFrontendNodeClasses(NodeFactory* factory) {
    if (factory == nullptr) return;
    factory->registerClass(GMainMenuScene::getStaticClassName(),
                           &createNodeOfClass<GMainMenuScene>);
    factory->registerClass(GSelectPlayerScene::getStaticClassName(),
                           &createNodeOfClass<GSelectPlayerScene>);
    factory->registerClass(GSelectPlayerInputNameScene::getStaticClassName(),
                           &createNodeOfClass<GSelectPlayerInputNameScene>);
    factory->registerClass(GOptionsScene::getStaticClassName(), &createNodeOfClass<GOptionsScene>);
    factory->registerClass(GCreditsScene::getStaticClassName(), &createNodeOfClass<GCreditsScene>);
}

}  // namespace velmora
