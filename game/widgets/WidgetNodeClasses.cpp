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

using vyk::createNodeOfClass;

namespace {

constexpr vyk::NodeClassRegistration kWidgetNodeClasses[] = {
    {u"GSplineMovableNode", &createNodeOfClass<GSplineMovableNode>},
    {u"GClientMoneyEffectNode", &createNodeOfClass<GClientMoneyEffectNode>},
    {u"GP2PMovableNode", &createNodeOfClass<GP2PMovableNode>},
    {u"GMagnetMovableNode", &createNodeOfClass<GMagnetMovableNode>},
    {u"GBoomboxHeartsEffectNode", &createNodeOfClass<GBoomboxHeartsEffectNode>},
    {u"GHipHopHeartsNode", &createNodeOfClass<GHipHopHeartsNode>},
    {u"GQueueBoxEffectNode", &createNodeOfClass<GQueueBoxEffectNode>},
    {u"GSpeedUpNode", &createNodeOfClass<GSpeedUpNode>},
    {u"GSelfDestructNode", &createNodeOfClass<GSelfDestructNode>},
    {u"GEllipseSectorNode", &createNodeOfClass<GEllipseSectorNode>},
    {u"EllipseProgressBarNode", &createNodeOfClass<EllipseProgressBarNode>},
    {u"GSectorSpriteNode", &createNodeOfClass<GSectorSpriteNode>},
    {u"GTwoSpritesProgressBarNode", &createNodeOfClass<GTwoSpritesProgressBarNode>},
    {u"GCounterTextNode", &createNodeOfClass<GCounterTextNode>},
    {u"GHintNode", &createNodeOfClass<GHintNode>},
    {u"GRectangleNode", &createNodeOfClass<GRectangleNode>},
    {u"GShopListNode", &createNodeOfClass<GShopListNode>},
};

}  // namespace

void registerWidgetNodeClasses() {
    vyk::getNodeFactory()->registerClasses(kWidgetNodeClasses);
}

}  // namespace velmora
