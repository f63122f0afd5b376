/*
 * Checks how NodeFactory turns a class name into a new node and an animator name into an animator.
 * Most tests build a fresh factory with makeFactory, register probe classes or counting creators,
 * and then read back which creator ran from the type id of the node it made (1100, 1101) or from
 * call counters. Names must match exactly, the first creator registered for a name keeps it, and a
 * null creator never takes a name. Refused creators are reported through the log. The last test
 * checks the one shared factory that the engine services hold.
 */
#include "engine/scene/NodeFactory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteNode.h"
#include "tests/support/LogFileCapture.h"

namespace vyk {
namespace {

// The new factory starts with one reference, and adopt takes it, so the factory is released when
// the test ends. Since each test builds its own factory, classes registered in one test never
// reach another.
RefPtr<NodeFactory> makeFactory() {
    return RefPtr<NodeFactory>::adopt(new NodeFactory());
}

// A game-side node class, registered by the game under its own name.
class GameProbeNode : public BaseNode {
public:
    // Each probe has its own type id, so getTypeId on a created node shows which creator made it:
    // 1100 for this class and 1101 for OtherProbeNode.
    VYK_NODE_IDENTITY(1100);

    using BaseNode::BaseNode;
};

VYK_DEFINE_NODE_IDENTITY(GameProbeNode)

class OtherProbeNode : public BaseNode {
public:
    VYK_NODE_IDENTITY(1101);

    using BaseNode::BaseNode;
};

VYK_DEFINE_NODE_IDENTITY(OtherProbeNode)

TEST(NodeFactory, CreatesABaseNodeWithTheKey) {
    // A fresh factory already knows BaseNode, so this test registers nothing before calling
    // create.
    auto factory = makeFactory();
    const NameKey key(nullptr, stringw(u"scenes/Menu.vscn"));
    auto node = RefPtr<BaseNode>::adopt(factory->create(stringw(u"BaseNode"), key));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getTypeId(), kNodeTypeIdBaseNode);
    EXPECT_EQ(node->getNameKey(), key);
    // A count of 1 means adopt holds the only reference and the factory keeps none.
    EXPECT_EQ(node->getReferenceCount(), 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getSceneManager(), nullptr);
    EXPECT_TRUE(node->getChildren().empty());
    EXPECT_EQ(node->getBounds(), vector3d(100, 100, 0));

    // Every call makes a node of its own.
    auto second = RefPtr<BaseNode>::adopt(factory->create(stringw(u"BaseNode"), key));
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), node.get());
}

TEST(NodeFactory, NamesThatAreNotRegisteredGiveNull) {
    auto factory = makeFactory();
    // Each name differs from a registered one by case, emptiness, a trailing space, a prefix or a
    // plural, so only an exact match may create a node.
    const char16_t* const names[] = {u"basenode", u"BASENODE", u"", u"BaseNode ", u"Base",
                                     u"BaseNodes",
                                     // Classes that must not be named in a scene file.
                                     u"MessageBoxNode", u"SceneManager", u"BaseProgressBarNode",
                                     // Animator names live in the other map.
                                     u"KeyFrame", u"SetProps", u"SetStates"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(string(name).c_str());
        EXPECT_EQ(factory->create(stringw(name), NameKey()), nullptr);
        // isClassRegistered has to agree with create: a name that gives no node is not reported as
        // registered either.
        EXPECT_FALSE(factory->isClassRegistered(stringw(name)));
    }
}

TEST(NodeFactory, RegisteredClassIsCreatedByName) {
    auto factory = makeFactory();
    const uint32_t before = factory->getClassCount();
    // createNodeOfClass<T> is the creator the factory calls. Registering one new name adds exactly
    // one class to the count.
    factory->registerClass(stringw(u"GameProbeNode"), &createNodeOfClass<GameProbeNode>);
    EXPECT_EQ(factory->getClassCount(), before + 1);

    const NameKey key(nullptr, stringw(u"probe"));
    auto node = RefPtr<BaseNode>::adopt(factory->create(stringw(u"GameProbeNode"), key));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getTypeId(), 1100);
    EXPECT_TRUE(node->isKindOf(0));
    EXPECT_EQ(node->getClassName(), stringw(u"GameProbeNode"));
    EXPECT_EQ(node->getNameKey(), key);
    EXPECT_EQ(node->getReferenceCount(), 1);
    // Still exact about the name.
    EXPECT_EQ(factory->create(stringw(u"gameProbeNode"), key), nullptr);
}

TEST(NodeFactory, FirstRegistrationOfANameStays) {
    test::LogFileCapture log;
    auto factory = makeFactory();
    // BaseNode is already built in, so this different creator is refused; the check at 365
    // confirms that the built-in type id is still what create gives.
    factory->registerClass(stringw(u"BaseNode"), &createNodeOfClass<GameProbeNode>);
    // Both Probe rows go in one call. Only the first row (GameProbeNode, 1100) is kept, and the
    // registerClass on 361 with OtherProbeNode is refused as well.
    const NodeClassRegistration table[] = {
        {u"Probe", &createNodeOfClass<GameProbeNode>},
        {u"Probe", &createNodeOfClass<OtherProbeNode>},
        {u"NoCreator", nullptr},
    };
    factory->registerClasses(table);
    factory->registerClass(stringw(u"Probe"), &createNodeOfClass<OtherProbeNode>);

    auto base = RefPtr<BaseNode>::adopt(factory->create(stringw(u"BaseNode"), NameKey()));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->getTypeId(), kNodeTypeIdBaseNode);
    auto probe = RefPtr<BaseNode>::adopt(factory->create(stringw(u"Probe"), NameKey()));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->getTypeId(), 1100);
    // A null creator is never registered, so the name stays free.
    EXPECT_FALSE(factory->isClassRegistered(stringw(u"NoCreator")));
    EXPECT_EQ(factory->create(stringw(u"NoCreator"), NameKey()), nullptr);
    // The null row left NoCreator free, so this later creator takes the name and create now gives
    // type id 1101.
    factory->registerClass(stringw(u"NoCreator"), &createNodeOfClass<OtherProbeNode>);
    auto late = RefPtr<BaseNode>::adopt(factory->create(stringw(u"NoCreator"), NameKey()));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->getTypeId(), 1101);

    // Every refused second creator is reported; the same creator again is not.
    EXPECT_TRUE(log.contains("Node class \"BaseNode\" is already registered"));
    EXPECT_TRUE(log.contains("Node class \"Probe\" is already registered"));
    // The log text is kept so that two quiet calls can be compared with it. Registering
    // GameProbeNode again for Probe repeats the creator already held, and a null animator creator
    // is not a conflict, so neither call adds anything.
    const std::string before = log.text();
    factory->registerClass(stringw(u"Probe"), &createNodeOfClass<GameProbeNode>);
    EXPECT_EQ(log.text(), before);
    factory->registerAnimator(stringw(u"KeyFrame"), nullptr);
    EXPECT_EQ(log.text(), before);
}

// A game class declared the short way: identity, clone and its own event table in one line,
// with no onEvent written by hand.
class TableProbeNode : public SpriteNode {
public:
    // The parent type id is given in VYK_DEFINE_NODE_CLASS on 407, which is why
    // isKindOf(kNodeTypeIdSpriteNode) holds for this class.
    VYK_NODE_CLASS(kNodeTypeIdFirstGameClass + 7);
    using SpriteNode::SpriteNode;

    // The map is a function-local static, so it is built once on the first call: it starts from
    // SpriteNode's rows and adds one row that sends CEventUpdate to onUpdate.
    static const EventHandlerMap& getEventHandlerMap() {
        static const EventHandlerMap handlers = extendEventHandlerMap(
            SpriteNode::getEventHandlerMap(), {eventHandlerRow<&TableProbeNode::onUpdate>()});
        return handlers;
    }
    // Returning true marks the event as handled, which is what dispatch passes back on 415.
    bool onUpdate(CEventUpdate*) {
        ++updates;
        return true;
    }

    int updates = 0;
};

VYK_DEFINE_NODE_CLASS(TableProbeNode, kNodeTypeIdSpriteNode)

TEST(NodeFactory, NodeClassDeclarationGivesIdentityCloneAndItsOwnTable) {
    // The node is built directly and never registered with a factory; clone alone has to produce
    // the right class.
    const auto node = RefPtr<TableProbeNode>::adopt(
        new TableProbeNode(NameKey(nullptr, stringw(u"probe.vscn")), nullptr, nullptr));
    EXPECT_EQ(node->getClassName(), stringw(u"TableProbeNode"));
    EXPECT_TRUE(node->isKindOf(kNodeTypeIdSpriteNode));
    const auto update = RefPtr<CEventUpdate>::adopt(new CEventUpdate(10));
    EXPECT_TRUE(node->dispatch(kDispatchOwn, update.get()));
    EXPECT_EQ(node->updates, 1);

    // The position is set before cloning, so the copy's position and name key show that clone
    // carries the node's state, not just its class.
    node->setPosition(vector3d(3, 4, 0));
    const auto copy = RefPtr<BaseNode>::adopt(node->clone(nullptr, nullptr));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getTypeId(), kNodeTypeIdFirstGameClass + 7);
    EXPECT_NE(dynamic_cast<TableProbeNode*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getPosition(), vector3d(3, 4, 0));
    EXPECT_EQ(copy->getNameKey(), node->getNameKey());
}

// Animator creators that only count their calls: the factory does not look at what they make.
int32_t g_firstAnimatorCalls = 0;
int32_t g_secondAnimatorCalls = 0;

// Returning null is enough here: createAnimator passes back whatever the creator returns, and only
// the counter matters.
CAnimator* countFirstAnimator() {
    ++g_firstAnimatorCalls;
    return nullptr;
}

CAnimator* countSecondAnimator() {
    ++g_secondAnimatorCalls;
    return nullptr;
}

TEST(NodeFactory, AnimatorsAndNodesAreSeparateNameSpaces) {
    g_firstAnimatorCalls = 0;
    g_secondAnimatorCalls = 0;
    auto factory = makeFactory();
    const AnimatorClassRegistration table[] = {
        {u"Probe", &countFirstAnimator},
        {u"Probe", &countSecondAnimator},
    };
    // As with node classes, the first Probe row wins. The second row, the registerAnimator on 450
    // and the null creator for Null are all refused.
    factory->registerAnimators(table);
    factory->registerAnimator(stringw(u"Probe"), &countSecondAnimator);
    factory->registerAnimator(stringw(u"Null"), nullptr);
    EXPECT_TRUE(factory->isAnimatorRegistered(stringw(u"Probe")));
    EXPECT_FALSE(factory->isAnimatorRegistered(stringw(u"Null")));

    // A null result together with the first counter at 1 and the second at 0 shows that the first
    // creator ran.
    EXPECT_EQ(factory->createAnimator(stringw(u"Probe")), nullptr);
    EXPECT_EQ(g_firstAnimatorCalls, 1);
    EXPECT_EQ(g_secondAnimatorCalls, 0);

    // The animator name is not a node class, and a node class is not an animator.
    EXPECT_EQ(factory->create(stringw(u"Probe"), NameKey()), nullptr);
    EXPECT_FALSE(factory->isClassRegistered(stringw(u"Probe")));
    EXPECT_FALSE(factory->isAnimatorRegistered(stringw(u"BaseNode")));
    EXPECT_EQ(factory->createAnimator(stringw(u"BaseNode")), nullptr);
    // The first counter is still 1 after the wrong-case lookup, so no creator runs for a name that
    // does not match exactly.
    EXPECT_EQ(factory->createAnimator(stringw(u"probe")), nullptr);
    EXPECT_EQ(g_firstAnimatorCalls, 1);
}

TEST(NodeFactory, EngineServicesHoldOneFactory) {
    // This same shared factory is the one DemoContentTest hands to its content processors, so
    // scene files create nodes through it.
    NodeFactory* factory = getNodeFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(getEngineServices()->getNodeFactory(), factory);
    EXPECT_EQ(getNodeFactory(), factory);
    EXPECT_TRUE(factory->isClassRegistered(stringw(u"BaseNode")));
}

}  // namespace
}  // namespace vyk
