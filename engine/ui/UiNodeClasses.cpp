/*
 * Lists the control node classes under the names scene files use and hands the whole table to a
 * node factory in one call.
 */
#include "engine/ui/UiNodeClasses.h"

#include "engine/scene/NodeFactory.h"
#include "engine/ui/ButtonNode.h"
#include "engine/ui/CheckBoxNode.h"
#include "engine/ui/EditNode.h"
#include "engine/ui/ListNode.h"
#include "engine/ui/NineGridSpriteNode.h"
#include "engine/ui/ProgressBarNode.h"
#include "engine/ui/SliderNode.h"
#include "engine/ui/TabSceneNode.h"

namespace vyk {

namespace {

// Message boxes come only from the scene manager and the progress-bar base is abstract: neither
// is named in files.
constexpr NodeClassRegistration kUiNodeClasses[] = {
    {u"NineGridSpriteNode", &createNodeOfClass<NineGridSpriteNode>},
    {u"TabSceneNode", &createNodeOfClass<TabSceneNode>},
    {u"ButtonNode", &createNodeOfClass<ButtonNode>},
    {u"BackButtonNode", &createNodeOfClass<BackButtonNode>},
    {u"CheckBoxNode", &createNodeOfClass<CheckBoxNode>},
    {u"EditNode", &createNodeOfClass<EditNode>},
    {u"BaseListNode", &createNodeOfClass<BaseListNode>},
    {u"ListNode", &createNodeOfClass<ListNode>},
    {u"ProgressBarNode", &createNodeOfClass<ProgressBarNode>},
    {u"SliderNode", &createNodeOfClass<SliderNode>},
};

}  // namespace

// Any result of registerClasses is not looked at, so true only means the factory was not null.
bool registerUiNodeClasses(NodeFactory* factory) {
    if (factory == nullptr) return false;
    factory->registerClasses(kUiNodeClasses);
    return true;
}

}  // namespace vyk
