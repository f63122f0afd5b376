#include "engine/scene/NodeFactory.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrameAnimator.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetPropsAnimator.h"
#include "engine/scene/SetStatesAnimator.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace vyk {

namespace {

// The scene graph's node classes that scene files may name, in registration order. A class that
// must not be named in a file (message boxes, scene managers, abstract bases) stays out. The
// control, particle, sound and spawner classes live in the libraries above and register their
// own table through registerClasses.
constexpr NodeClassRegistration kSceneNodeClasses[] = {
    {u"BaseNode", &createNodeOfClass<BaseNode>},
    {u"TemplateCollectionNode", &createNodeOfClass<TemplateCollectionNode>},
    {u"ControlNode", &createNodeOfClass<ControlNode>},
    {u"SceneNode", &createNodeOfClass<SceneNode>},
    {u"TextNode", &createNodeOfClass<TextNode>},
    {u"SpriteNode", &createNodeOfClass<SpriteNode>},
};

// The animator classes, registered after the nodes.
constexpr AnimatorClassRegistration kSceneAnimatorClasses[] = {
    {u"KeyFrame", &createAnimatorOfClass<KeyFrame>},
    {u"SetProps", &createAnimatorOfClass<SetProps>},
    {u"SetStates", &createAnimatorOfClass<SetStates>},
};

// A second creator for a name is refused, but never silently: two classes would otherwise fight
// over one name in the scene files.
void warnDuplicate(const char* kind, const stringw& className) {
    stringw line = stringw::fromChars(kind);
    line.appendWide(u" class \"");
    line.append(className);
    line.appendWide(u"\" is already registered; the first creator is kept.");
    getLogger()->write(line, kLogWarning);
}

}  // namespace

NodeFactory::NodeFactory() {
    registerClasses(kSceneNodeClasses);
    registerAnimators(kSceneAnimatorClasses);
}

NodeFactory::~NodeFactory() {
    m_nodeCreators.clear();
    m_animatorCreators.clear();
}

void NodeFactory::registerClass(const stringw& className, NodeCreator creator) {
    // A null creator would be called by create.
    if (creator == nullptr) return;
    const auto result = m_nodeCreators.insert(className, creator);
    if (!result.inserted && result.iterator.getValue() != creator) warnDuplicate("Node", className);
}

void NodeFactory::registerAnimator(const stringw& className, AnimatorCreator creator) {
    if (creator == nullptr) return;
    const auto result = m_animatorCreators.insert(className, creator);
    if (!result.inserted && result.iterator.getValue() != creator)
        warnDuplicate("Animator", className);
}

void NodeFactory::registerClasses(std::span<const NodeClassRegistration> classes) {
    for (const NodeClassRegistration& entry : classes)
        registerClass(stringw::fromWide(entry.className), entry.creator);
}

void NodeFactory::registerAnimators(std::span<const AnimatorClassRegistration> animators) {
    for (const AnimatorClassRegistration& entry : animators)
        registerAnimator(stringw::fromWide(entry.className), entry.creator);
}

BaseNode* NodeFactory::create(const stringw& className, const NameKey& key) const {
    const auto found = m_nodeCreators.find(className);
    return found.atEnd() ? nullptr : found.getValue()(key);
}

CAnimator* NodeFactory::createAnimator(const stringw& className) const {
    const auto found = m_animatorCreators.find(className);
    return found.atEnd() ? nullptr : found.getValue()();
}

bool NodeFactory::isClassRegistered(const stringw& className) const {
    return !m_nodeCreators.find(className).atEnd();
}

bool NodeFactory::isAnimatorRegistered(const stringw& className) const {
    return !m_animatorCreators.find(className).atEnd();
}

NodeFactory* getNodeFactory() {
    CEngineServices* services = getEngineServices();
    NodeFactory* factory = services->getNodeFactory();
    if (factory == nullptr) {
        factory = new (std::nothrow) NodeFactory();
        if (factory != nullptr) services->setNodeFactory(factory);
    }
    return factory;
}

}  // namespace vyk
