/*
 * Registers each widget node class with a node factory under its class name, falling back to the
 * engine's global factory when given null.
 */
#include "game/widgets/WidgetNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "game/widgets/CounterTextNode.h"
#include "game/widgets/EllipseSectorNode.h"
#include "game/widgets/HeartsEffectNodes.h"
#include "game/widgets/HintNode.h"
#include "game/widgets/MagnetMovableNode.h"
#include "game/widgets/P2PMovableNode.h"
#include "game/widgets/QueueBoxEffectNode.h"
#include "game/widgets/RectangleNode.h"
#include "game/widgets/SectorSpriteNode.h"
#include "game/widgets/ShopListNode.h"
#include "game/widgets/SpeedUpNode.h"
#include "game/widgets/SplineMovableNode.h"
#include "game/widgets/TwoSpritesProgressBarNode.h"

namespace velmora {

void registerWidgetNodeClasses(vyk::NodeFactory* factory) {
    if (factory == nullptr) factory = vyk::getNodeFactory();
    // With no factory at all, nothing is registered.
    if (factory == nullptr) return;
    // The static table is built once. Each entry pairs the name used to create a node with the
    // factory function for that class.
    static const vyk::NodeClassRegistration kWidgetNodeClasses[] = {
        {u"GSplineMovableNode", &vyk::createNodeOfClass<GSplineMovableNode>},
        {u"GClientMoneyEffectNode", &vyk::createNodeOfClass<GClientMoneyEffectNode>},
        {u"GP2PMovableNode", &vyk::createNodeOfClass<GP2PMovableNode>},
        {u"GMagnetMovableNode", &vyk::createNodeOfClass<GMagnetMovableNode>},
        {u"GBoomboxHeartsEffectNode", &vyk::createNodeOfClass<GBoomboxHeartsEffectNode>},
        {u"GHipHopHeartsNode", &vyk::createNodeOfClass<GHipHopHeartsNode>},
        {u"GQueueBoxEffectNode", &vyk::createNodeOfClass<GQueueBoxEffectNode>},
        {u"GSpeedUpNode", &vyk::createNodeOfClass<GSpeedUpNode>},
        {u"GSelfDestructNode", &vyk::createNodeOfClass<GSelfDestructNode>},
        {u"GEllipseSectorNode", &vyk::createNodeOfClass<GEllipseSectorNode>},
        {u"EllipseProgressBarNode", &vyk::createNodeOfClass<EllipseProgressBarNode>},
        {u"GSectorSpriteNode", &vyk::createNodeOfClass<GSectorSpriteNode>},
        {u"GTwoSpritesProgressBarNode", &vyk::createNodeOfClass<GTwoSpritesProgressBarNode>},
        {u"GCounterTextNode", &vyk::createNodeOfClass<GCounterTextNode>},
        {u"GHintNode", &vyk::createNodeOfClass<GHintNode>},
        {u"GRectangleNode", &vyk::createNodeOfClass<GRectangleNode>},
        {u"GShopListNode", &vyk::createNodeOfClass<GShopListNode>},
    };
    // The whole table is registered in a single call.
    factory->registerClasses(kWidgetNodeClasses);
}

}  // namespace velmora
