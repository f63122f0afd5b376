/*
 * Tests BaseNode, the scene-graph node, covering its defaults, local and absolute transforms,
 * tints, hit tests, child ownership through reference counts, event dispatch, state reports,
 * render-list collection, scissor clipping, cloning and the packed layout word. makeNode gives a
 * node held only by the test's RefPtr, and addChildNode gives one held only by its parent, so the
 * expected reference counts follow from which helper made a node. Recorder objects are installed
 * with addHandlerBefore and append a Delivery to a shared log for every event a node sees. The
 * DispatchTree fixture builds a five-node tree in which every node has such a recorder, so tests
 * compare the log against the expected visiting order. Drawing tests use QuadNode, which lists
 * itself and adds one quad, with a recording video driver that keeps scissor calls and draws in
 * sequence.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentType.h"
#include "engine/core/EventListener.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/Material.h"
#include "engine/video/QuadBatch.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

using NodeRef = RefPtr<BaseNode>;

// RefPtr::adopt takes over the constructor's reference without adding one, so the test's pointer
// is the only holder (count 1, as the defaults test checks).
NodeRef makeNode(const char* name = "") {
    NodeRef node = NodeRef::adopt(new BaseNode(NameKey(), nullptr, nullptr));
    node->setName(NameId(name));
    return node;
}

// A child that only its parent holds.
BaseNode* addChildNode(BaseNode* parent, const char* name) {
    // A constructor given a parent attaches the child, and the parent takes its own reference
    // (count 2 in the constructor test). Dropping the creator's reference leaves the parent as the
    // only holder, so the returned raw pointer is valid only while the child stays attached.
    BaseNode* child = new BaseNode(NameKey(), parent, nullptr);
    child->setName(NameId(name));
    child->drop();
    return child;
}

// The tolerance absorbs the float residue that turns by 90 or 180 degrees leave in otherwise exact
// results.
void expectNear(const vector3d& actual, const vector3d& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The point is taken by value because transformVector rewrites its argument in place.
vector3d transformed(const Matrix4& matrix, vector3d point) {
    matrix.transformVector(point);
    return point;
}

// What a node's own handler saw: which node, which event, and the node and state name that node
// events carry.
struct Delivery {
    // Name of the node whose recorder logged the event, not the node the event is about.
    std::string at;
    int32_t eventId = 0;
    // Filled only for the four ids that handle() casts, and otherwise left null with an empty
    // state.
    const BaseNode* node = nullptr;
    NameId state;

    // The defaulted comparison includes the node pointer, so expected deliveries must name the
    // exact node the event carries.
    bool operator==(const Delivery& other) const = default;
};

// Lets gtest print a readable delivery when a vector comparison fails; the node pointer is left
// out.
std::ostream& operator<<(std::ostream& out, const Delivery& delivery) {
    return out << delivery.at << ":" << delivery.eventId << "("
               << delivery.state.getString().c_str() << ")";
}

// Asked before a node's event table, so it sees every event that reaches the own handler.
class Recorder : public IEventHandler {
public:
    Recorder(std::vector<Delivery>& log, std::string at) : m_log(log), m_at(std::move(at)) {}

    // Logs every event first, then reads the node and state name for ids 77, 79, 81 and 83 through
    // a static cast that assumes only CEventNodeStateChange kinds carry those ids. The return
    // value tells the node whether the event was handled, and the dispatch tests show that true
    // stops the walk.
    bool handle(CEvent* event) override {
        Delivery delivery{m_at, event->getTypeId(), nullptr, NameId()};
        const int32_t id = event->getTypeId();
        if (id == 77 || id == 79 || id == 81 || id == 83) {
            const auto* change = static_cast<const CEventNodeStateChange*>(event);
            delivery.node = change->getNode();
            delivery.state = change->getStateName();
        }
        m_log.push_back(delivery);
        // True if set to handle everything or if the id equals the single handled id.
        return m_handlesAll || id == m_handledId;
    }

    void setHandles(bool handles) { m_handlesAll = handles; }
    // 0: none.
    void setHandledId(int32_t id) { m_handledId = id; }

private:
    // Held by reference, so the log vector must outlive the recorder.
    std::vector<Delivery>& m_log;
    std::string m_at;
    bool m_handlesAll = false;
    int32_t m_handledId = 0;
};

// ---- construction -------------------------------------------------------------------------------

TEST(BaseNodeTest, NewNodeHasTheDocumentedDefaults) {
    // A key built from an id, so the equality check below shows the constructor keeps the key it
    // was given.
    const NameKey key = NameKey::fromId(nullptr, 42);
    const NodeRef node = NodeRef::adopt(new BaseNode(key, nullptr, nullptr));

    EXPECT_EQ(node->getNameKey(), key);
    EXPECT_TRUE(node->getName().isEmpty());
    // The hit tests rely on this default 100 by 100 box when they do not set bounds.
    EXPECT_EQ(node->getBounds(), vector3d(100.0f, 100.0f, 0.0f));
    EXPECT_EQ(node->getScale(), vector3d(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node->getPosition(), vector3d());
    EXPECT_EQ(node->getRotation(), vector3d());
    EXPECT_EQ(node->getPivot(), vector2d());
    EXPECT_EQ(node->getTintColor().getArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(node->getAbsoluteTint().getArgb(), 0xFFFFFFFFu);
    EXPECT_TRUE(node->getAbsoluteTransform().hasIdentityFlag());
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(node->canBeHit());
    EXPECT_FALSE(node->isChildrenClipped());
    EXPECT_FALSE(node->isUnlisted());
    EXPECT_TRUE(node->isTransformDirty());
    EXPECT_TRUE(node->isColorDirty());
    EXPECT_EQ(node->getLayoutWord(), 0u);
    EXPECT_TRUE(node->getDefaultState().isEmpty());
    EXPECT_EQ(node->getEventMask(), 0x1023u);
    EXPECT_EQ(node->getContentFlags(), 0u);
    EXPECT_EQ(node->getContentType(), makeContentType("snod"));
    EXPECT_EQ(node->getParent(), nullptr);
    // One reference only: adopt took the creator's and nothing else holds the node.
    EXPECT_EQ(node->getReferenceCount(), 1);
}

// Unlike addChildNode, the creator's reference is kept here by the RefPtr, so the child has two
// holders.
TEST(BaseNodeTest, ConstructorWithParentAttachesAndLeavesTheCreatorsReference) {
    const NodeRef parent = makeNode("parent");
    const NodeRef child = NodeRef::adopt(new BaseNode(NameKey(), parent.get(), nullptr));

    EXPECT_EQ(child->getParent(), parent.get());
    ASSERT_EQ(parent->getChildren().size(), 1u);
    EXPECT_EQ(parent->getChildren()[0], child.get());
    EXPECT_EQ(child->getReferenceCount(), 2);
}

// ---- transforms ---------------------------------------------------------------------------------

struct LocalTransformCase {
    const char* label;
    vector3d position;
    vector3d rotation;
    vector3d scale;
    vector2d pivot;
    vector3d point;
    vector3d expected;
};

// Worked case "scale about the pivot, then turn": (11, 0) minus pivot (10, 0) gives (1, 0), scaled
// by 2 to (2, 0), turned by 90 to (0, 2), plus position (100, 0) gives (100, 2).
TEST(BaseNodeTest, LocalTransformAppliesPivotScaleRotationThenPosition) {
    const vector3d one(1.0f, 1.0f, 1.0f);
    // Rotations are in degrees. In "z by 90", (51, 50) minus pivot (50, 50) is (1, 0), which turns
    // into (0, 1) and lands at (10, 21) after adding the position.
    const LocalTransformCase cases[] = {
        {"pivot lands on position", {10, 20, 0}, {}, one, {50, 50}, {50, 50, 0}, {10, 20, 0}},
        {"z by 90 turns x into y",
         {10, 20, 0},
         {0, 0, 90},
         one,
         {50, 50},
         {51, 50, 0},
         {10, 21, 0}},
        {"z by -90 turns y into x", {}, {0, 0, -90}, one, {}, {0, 1, 0}, {1, 0, 0}},
        {"scale before position", {5, 5, 0}, {}, {2, 3, 1}, {}, {1, 1, 0}, {7, 8, 0}},
        {"scale about the pivot, then turn",
         {100, 0, 0},
         {0, 0, 90},
         {2, 1, 1},
         {10, 0},
         {11, 0, 0},
         {100, 2, 0}},
        {"x by 180 flips y", {}, {180, 0, 0}, one, {}, {1, 1, 0}, {1, -1, 0}},
        {"depth is the z translation", {0, 0, 7}, {}, one, {}, {0, 0, 0}, {0, 0, 7}},
    };
    // A fresh node for each case, so no cached matrix or dirty flag carries over from the previous
    // case.
    for (const LocalTransformCase& c : cases) {
        SCOPED_TRACE(c.label);
        const NodeRef node = makeNode();
        node->setPosition(c.position);
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        node->setPivot(c.pivot);
        expectNear(transformed(node->getLocalTransform(), c.point), c.expected);
    }
}

// The local matrix is kept between frames: every setter and a copy must replace it.
TEST(BaseNodeTest, LocalTransformFollowsEveryChangeAfterItWasRead) {
    // node is changed step by step while its matrix stays cached, and fresh is used for the copy
    // check at the end.
    const NodeRef node = makeNode();
    const NodeRef fresh = makeNode();
    // Builds a new node with node's current placement, whose matrix is computed for the first
    // time, and compares both at the origin (translation) and at (3, -2) (rotation, scale and
    // pivot). A stale cached matrix on node would differ at one of them.
    const auto expectSame = [&] {
        const NodeRef rebuilt = makeNode();
        rebuilt->setPosition(node->getPosition());
        rebuilt->setRotation(node->getRotation());
        rebuilt->setScale(node->getScale());
        rebuilt->setPivot(node->getPivot());
        for (const vector3d& point : {vector3d(0, 0, 0), vector3d(3, -2, 0)}) {
            expectNear(transformed(node->getLocalTransform(), point),
                       transformed(rebuilt->getLocalTransform(), point));
        }
    };
    expectSame();
    // The last two changes go back to zero values, so a cache that is refreshed only for
    // non-default values would also show up.
    const std::function<void(BaseNode&)> changes[] = {
        [](BaseNode& n) { n.setPosition({10, 20, 1}); },
        [](BaseNode& n) { n.setRotation({0, 0, 30}); },
        [](BaseNode& n) { n.setScale({2, 3, 1}); },
        [](BaseNode& n) { n.setPivot({4, 5}); },
        [](BaseNode& n) { n.setRotation({0, 0, 0}); },
        [](BaseNode& n) { n.setPosition({0, 0, 0}); },
    };
    for (const auto& change : changes) {
        change(*node);
        expectSame();
    }
    // A copy takes the source's placement, whatever the target showed before.
    fresh->setPosition({-7, 8, 0});
    (void)fresh->getLocalTransform();
    // fresh's matrix was computed from (-7, 8, 0) just before, so copyFrom must replace the cached
    // matrix, not only the stored values.
    fresh->copyFrom(node.get(), nullptr);
    expectNear(transformed(fresh->getLocalTransform(), {1, 1, 0}),
               transformed(node->getLocalTransform(), {1, 1, 0}));
    // The absolute transform of a child follows a change of its own after the parent moved.
    BaseNode* child = addChildNode(node.get(), "child");
    // The first collection makes both absolute transforms clean; the child then changes while its
    // parent stays clean, and the second collection must still refresh the child.
    RenderList list;
    node->collectRenderables(list);
    child->setPosition({1, 0, 0});
    node->collectRenderables(list);
    // The child has no rotation, scale or pivot, so its origin must land where the parent maps the
    // child's position (1, 0, 0).
    expectNear(transformed(child->getAbsoluteTransform(), {0, 0, 0}),
               transformed(node->getAbsoluteTransform(), {1, 0, 0}));
}

// The count that lets a box worked out from a subtree be kept: every change of what places a
// node or sizes it, and of its children, moves it; storing the value it has, a tint, a name or
// visibility does not.
TEST(BaseNodeTest, PlacementChangesCountWhatMovesTheNodeOrItsChildren) {
    // counts tells whether the placement-change count must move for this change.
    struct Case {
        const char* what;
        std::function<void(BaseNode&)> change;
        bool counts;
    };
    // Placed away from node's values so that copying it from node is a real change.
    const NodeRef other = makeNode("other");
    other->setPosition({5, 6, 0});
    const NodeRef loose = makeNode("loose");
    // The cases run in order on one node, so each "the same" case repeats the value the previous
    // case has just set, and the child cases act on the children the earlier cases left.
    const Case cases[] = {
        {"position",
         [](BaseNode& n) {
             n.setPosition({1, 2, 0});
         },
         true},
        {"the same position",
         [](BaseNode& n) {
             n.setPosition({1, 2, 0});
         },
         false},
        {"depth only",
         [](BaseNode& n) {
             n.setPosition({1, 2, 3});
         },
         true},
        {"rotation",
         [](BaseNode& n) {
             n.setRotation({0, 0, 15});
         },
         true},
        {"the same rotation",
         [](BaseNode& n) {
             n.setRotation({0, 0, 15});
         },
         false},
        {"scale",
         [](BaseNode& n) {
             n.setScale({-1, 1, 1});
         },
         true},
        {"the same scale",
         [](BaseNode& n) {
             n.setScale({-1, 1, 1});
         },
         false},
        {"bounds",
         [](BaseNode& n) {
             n.setBounds({40, 30, 0});
         },
         true},
        {"the same bounds",
         [](BaseNode& n) {
             n.setBounds({40, 30, 0});
         },
         false},
        {"pivot",
         [](BaseNode& n) {
             n.setPivot({2, 3});
         },
         true},
        {"the same pivot",
         [](BaseNode& n) {
             n.setPivot({2, 3});
         },
         false},
        {"tint", [](BaseNode& n) { n.setTintColor(color(0x80FFFFFFu)); }, false},
        {"visibility", [](BaseNode& n) { n.setVisible(false); }, false},
        {"name", [](BaseNode& n) { n.setName(NameId("renamed")); }, false},
        {"a child added", [](BaseNode& n) { addChildNode(&n, "child"); }, true},
        {"a child inserted",
         [](BaseNode& n) { n.insertChildAfter(makeNode("second").get(), nullptr); }, true},
        {"an unlisted child added",
         [&](BaseNode& n) {
             // Marked unlisted before it is added, so the count must move even though the child
             // never enters the listed children; the next case removes it again.
             loose->setUnlisted(true);
             n.addChild(loose.get());
         },
         true},
        {"an unlisted child removed", [&](BaseNode& n) { n.removeChild(loose.get()); }, true},
        {"a child removed", [](BaseNode& n) { n.removeChild(n.getChildren()[0]); }, true},
        {"a child moved away", [&](BaseNode& n) { n.getChildren()[0]->setParent(other.get()); },
         true},
        {"a stranger not removed", [&](BaseNode& n) { n.removeChild(other.get()); }, false},
        {"all children removed",
         [](BaseNode& n) {
             addChildNode(&n, "child");
             // Read after adding the child, so the check shows removeAllChildren moves the count
             // itself, not only the addChildNode before it.
             const uint32_t before = n.getPlacementChanges();
             n.removeAllChildren();
             EXPECT_NE(n.getPlacementChanges(), before);
         },
         true},
        {"a copy of another", [&](BaseNode& n) { n.copyFrom(other.get(), nullptr); }, true},
    };
    const NodeRef node = makeNode("node");
    // One node for every case, so each before value is whatever the previous case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = node->getPlacementChanges();
        c.change(*node);
        // Only whether the count moved is checked, not by how much.
        EXPECT_EQ(node->getPlacementChanges() != before, c.counts);
    }
    // A child added elsewhere counts for its old parent too.
    const NodeRef from = makeNode("from");
    BaseNode* moving = addChildNode(from.get(), "moving");
    const uint32_t fromBefore = from->getPlacementChanges();
    other->addChild(moving);
    EXPECT_NE(from->getPlacementChanges(), fromBefore);
}

TEST(BaseNodeTest, DefaultPlacementGivesTheIdentity) {
    const NodeRef node = makeNode();
    // Zero position, rotation and pivot with unit scale must give an exact identity, not a near
    // one.
    EXPECT_TRUE(node->getLocalTransform().isIdentity());
}

// Root: position (100, 50, 2), a 90-degree turn, scale 2; child at (10, 0, 3); grandchild with
// pivot (5, 5). One collection pass refreshes all three.
TEST(BaseNodeTest, AbsoluteTransformComposesParentsAndAddsDepth) {
    const NodeRef root = makeNode("root");
    root->setPosition({100, 50, 2});
    root->setRotation({0, 0, 90});
    root->setScale({2, 2, 2});
    // addChildNode leaves the child and grandchild held only by their parents, which the root
    // RefPtr keeps alive.
    BaseNode* child = addChildNode(root.get(), "child");
    child->setPosition({10, 0, 3});
    BaseNode* grandchild = addChildNode(child, "grandchild");
    grandchild->setPivot({5, 5});

    RenderList list;
    root->collectRenderables(list);

    // The child's origin is the parent's (10, 0): scaled to (20, 0), turned to (0, 20).
    expectNear(transformed(child->getAbsoluteTransform(), {0, 0, 0}), {100, 70, 5});
    // One unit along the child's x is the parent's (11, 0), scaled to (22, 0) and turned to (0,
    // 22), giving (100, 72) with the same depth 5.
    expectNear(transformed(child->getAbsoluteTransform(), {1, 0, 0}), {100, 72, 5});
    // Depth adds up along the chain whatever the parent's scale (a full product would give 8).
    EXPECT_FLOAT_EQ(child->getAbsoluteTransform()[14], 5.0f);
    // The pivot (5, 5) maps the grandchild's own point (5, 5) to its origin, which is the child's
    // origin, so it lands on (100, 70, 5).
    expectNear(transformed(grandchild->getAbsoluteTransform(), {5, 5, 0}), {100, 70, 5});
    EXPECT_FALSE(child->isTransformDirty());
    EXPECT_FALSE(grandchild->isTransformDirty());

    // Moving the root alone refreshes the clean children below it.
    root->setPosition({0, 0, 0});
    // Only the root is dirty here, yet the pass must update the children whose own flags are
    // clear.
    root->collectRenderables(list);
    // With the root at the origin, the child's (0, 20) remains from scale and turn, and the depth
    // is the child's own 3 plus the root's 0.
    expectNear(transformed(child->getAbsoluteTransform(), {0, 0, 0}), {0, 20, 3});
}

// After one pass both flags are clear, so each setter's effect on each flag can be seen on its
// own.
TEST(BaseNodeTest, SettersMarkDirtyAndInvisibleNodesAreNotRefreshed) {
    const NodeRef node = makeNode();
    RenderList list;
    node->collectRenderables(list);
    ASSERT_FALSE(node->isTransformDirty());
    ASSERT_FALSE(node->isColorDirty());

    // Bounds and pivot count as transform changes along with position, rotation and scale.
    const std::function<void(BaseNode&)> transformSetters[] = {
        [](BaseNode& n) { n.setPosition({1, 0, 0}); },
        [](BaseNode& n) { n.setRotation({0, 0, 1}); },
        [](BaseNode& n) { n.setScale({2, 1, 1}); },
        [](BaseNode& n) { n.setBounds({5, 5, 0}); },
        [](BaseNode& n) { n.setPivot({1, 1}); },
    };
    for (const auto& set : transformSetters) {
        set(*node);
        EXPECT_TRUE(node->isTransformDirty());
        EXPECT_FALSE(node->isColorDirty());
        // Cleans the flags again so that the next setter starts from a clean node.
        node->collectRenderables(list);
    }
    // A tint change marks only the colour, not the transform.
    node->setTintColor(color(0xFF000000u));
    EXPECT_TRUE(node->isColorDirty());
    EXPECT_FALSE(node->isTransformDirty());

    node->setVisible(false);
    // An invisible node is skipped by the pass, so its colour stays dirty until it is shown again.
    node->collectRenderables(list);
    EXPECT_TRUE(node->isColorDirty());
}

TEST(BaseNodeTest, TintsMultiplyDownTheTree) {
    const NodeRef root = makeNode();
    // Alpha 0x80 on the root carries down unchanged, since the child's alpha is 0xFF and 0x80 *
    // 0xFF / 255 is 0x80.
    root->setTintColor(color(0x80FF8040u));
    BaseNode* child = addChildNode(root.get(), "child");
    child->setTintColor(color(0xFF808080u));
    BaseNode* grandchild = addChildNode(child, "grandchild");

    RenderList list;
    root->collectRenderables(list);
    EXPECT_EQ(root->getAbsoluteTint().getArgb(), 0x80FF8040u);
    // Per channel floor(a * b / 255): 0x80*0xFF -> 0x80, 0xFF*0x80 -> 0x80, 0x80*0x80 -> 0x40,
    // 0x40*0x80 -> 0x20.
    EXPECT_EQ(child->getAbsoluteTint().getArgb(), 0x80804020u);
    // The grandchild's own tint is the default white, and multiplying by 0xFF keeps every channel,
    // so it inherits the child's result.
    EXPECT_EQ(grandchild->getAbsoluteTint().getArgb(), 0x80804020u);

    // With a white root the child's absolute tint is its own tint again, which shows the products
    // are worked out again on each pass and not accumulated.
    root->setTintColor(color(0xFFFFFFFFu));
    root->collectRenderables(list);
    EXPECT_EQ(child->getAbsoluteTint().getArgb(), 0xFF808080u);
    EXPECT_EQ(grandchild->getAbsoluteTint().getArgb(), 0xFF808080u);
}

// ---- hit tests ----------------------------------------------------------------------------------

// A node that is a hit target wherever its bounds are.
class HitNode : public BaseNode {
public:
    using BaseNode::BaseNode;
    // The base hitTest is not a target (the plain root answers false below), so this override
    // makes the node's whole bounds a target.
    bool hitTest(const vector3d& point) override { return isPointInside(point); }
};

struct InsideCase {
    const char* label;
    vector3d position;
    vector3d rotation;
    vector3d scale;
    vector3d point;
    bool inside;
};

TEST(BaseNodeTest, PointInsideIsStrictAndFollowsTheAbsoluteTransform) {
    const vector3d one(1, 1, 1);
    // Bounds are 100 by 50, so at position (10, 10) the open interior is x in (10, 110) and y in
    // (10, 60); points on any edge are outside. In "turned, below its height", (40, 10) is own y
    // 100 - 40 = 60, beyond 50. In "collapsed", x scale 0 leaves no inverse, and (5, 5) is tested
    // directly against 100 by 50, whatever the position.
    const InsideCase cases[] = {
        {"top-left corner", {10, 10, 0}, {}, one, {10, 10, 0}, false},
        {"just inside the corner", {10, 10, 0}, {}, one, {11, 11, 0}, true},
        {"right edge", {10, 10, 0}, {}, one, {110, 30, 0}, false},
        {"just left of the right edge", {10, 10, 0}, {}, one, {109.9f, 30, 0}, true},
        {"bottom edge", {10, 10, 0}, {}, one, {60, 60, 0}, false},
        {"just above the bottom edge", {10, 10, 0}, {}, one, {60, 59.9f, 0}, true},
        {"left of the node", {10, 10, 0}, {}, one, {9, 30, 0}, false},
        // Turned by 90: the own point (x, y) lies at (100 - y, x).
        {"turned, inside", {100, 0, 0}, {0, 0, 90}, one, {90, 10, 0}, true},
        {"turned, below its height", {100, 0, 0}, {0, 0, 90}, one, {40, 10, 0}, false},
        {"turned, on its top edge", {100, 0, 0}, {0, 0, 90}, one, {100, 10, 0}, false},
        {"doubled, inside", {0, 0, 0}, {}, {2, 2, 1}, {199, 99, 0}, true},
        {"doubled, outside", {0, 0, 0}, {}, {2, 2, 1}, {201, 50, 0}, false},
        // A collapsed transform has no inverse: the point is tested as it is.
        {"collapsed, untransformed point", {500, 500, 0}, {}, {0, 0, 1}, {5, 5, 0}, true},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(c.label);
        const NodeRef node = makeNode();
        node->setBounds({100, 50, 0});
        node->setPosition(c.position);
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        // No collection pass runs here, so the absolute transform must be refreshed explicitly
        // before isPointInside reads it.
        node->updateTransform();
        EXPECT_EQ(node->isPointInside(c.point), c.inside);
    }
}

// With default 100 by 100 bounds, inner covers (0, 0) to (100, 100) and front covers (50, 50) to
// (150, 150); (60, 60) lies in both, (10, 10) only in inner and (140, 140) only in front.
TEST(BaseNodeTest, HitTestTreeFindsTheFirstTargetAndChildAtTheTopmostChild) {
    const NodeRef root = makeNode("root");
    BaseNode* plain = addChildNode(root.get(), "plain");  // not a target itself
    // The creator's reference is dropped at once, so each HitNode is held only by its parent, like
    // addChildNode's children.
    HitNode* inner = new HitNode(NameKey(), plain, nullptr);
    inner->drop();
    inner->setPosition({0, 0, 0});
    HitNode* front = new HitNode(NameKey(), root.get(), nullptr);
    front->drop();
    front->setPosition({50, 50, 0});
    // The test relies on this one call bringing the absolute transforms of the whole subtree up to
    // date.
    root->updateTransform();

    const vector3d overlap(60, 60, 0);
    const vector3d innerOnly(10, 10, 0);
    const vector3d frontOnly(140, 140, 0);
    const vector3d nowhere(500, 500, 0);

    // Plain nodes are never targets themselves.
    EXPECT_FALSE(root->hitTest(overlap));
    // Children in order: the earlier subtree wins where both cover the point.
    EXPECT_EQ(root->hitTestTree(overlap), inner);
    EXPECT_EQ(root->hitTestTree(frontOnly), front);
    EXPECT_EQ(root->hitTestTree(nowhere), nullptr);
    // childAt walks from the last child and answers with the child, not the node inside it.
    EXPECT_EQ(root->childAt(overlap), front);
    // front does not cover (10, 10), so the walk reaches plain, whose subtree holds inner.
    EXPECT_EQ(root->childAt(innerOnly), plain);
    EXPECT_EQ(root->childAt(nowhere), nullptr);

    // Turning off hits on plain excludes its whole subtree, inner included, so front answers for
    // the overlap.
    plain->setCanBeHit(false);
    EXPECT_EQ(root->hitTestTree(overlap), front);
    plain->setCanBeHit(true);
    inner->setVisible(false);
    EXPECT_EQ(root->hitTestTree(innerOnly), nullptr);
    // plain's own bounds still cover (10, 10), yet childAt gives null once inner is hidden, so it
    // goes by hits inside a child's subtree rather than the child's own box.
    EXPECT_EQ(root->childAt(innerOnly), nullptr);
    // An invisible root stops the search before any child is tried.
    root->setVisible(false);
    EXPECT_EQ(root->hitTestTree(frontOnly), nullptr);
}

// ---- children -----------------------------------------------------------------------------------

std::vector<std::string> childNames(const BaseNode* node) {
    // Names in list order; unlisted children never appear since they are not in getChildren.
    std::vector<std::string> names;
    for (const BaseNode* child : node->getChildren())
        names.emplace_back(child->getName().getString().c_str());
    return names;
}

TEST(BaseNodeTest, AddAndRemoveKeepOneReferencePerParent) {
    const NodeRef first = makeNode("first");
    const NodeRef second = makeNode("second");
    const NodeRef child = makeNode("child");

    // Attaching adds the parent's reference to the test's own, giving 2.
    first->addChild(child.get());
    EXPECT_EQ(child->getReferenceCount(), 2);
    EXPECT_EQ(child->getParent(), first.get());

    // Adding again moves it to the end without a second reference.
    addChildNode(first.get(), "other");
    // child is already first's child, so this only moves it behind other and takes no second
    // reference.
    first->addChild(child.get());
    EXPECT_EQ(child->getReferenceCount(), 2);
    EXPECT_EQ(childNames(first.get()), (std::vector<std::string>{"other", "child"}));

    // Another parent takes it from the first.
    second->addChild(child.get());
    // The second parent's reference replaces the first's, so the count stays 2.
    EXPECT_EQ(child->getReferenceCount(), 2);
    EXPECT_EQ(child->getParent(), second.get());
    EXPECT_EQ(childNames(first.get()), (std::vector<std::string>{"other"}));
    EXPECT_EQ(childNames(second.get()), (std::vector<std::string>{"child"}));

    // false: first no longer lists child. The true removal then drops the parent's reference,
    // leaving only the test's.
    EXPECT_FALSE(first->removeChild(child.get()));
    EXPECT_TRUE(second->removeChild(child.get()));
    EXPECT_EQ(child->getReferenceCount(), 1);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(second->removeChild(child.get()));
    EXPECT_FALSE(second->removeChild(nullptr));

    // A null child and the node itself are both refused; the counts and the single child other
    // show that nothing changed.
    first->addChild(nullptr);
    first->addChild(first.get());
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getChildren().size(), 1u);
}

// b is held only by the parent, so removing it also destroys it; the names show the gap is closed.
TEST(BaseNodeTest, RemovingAChildClosesTheGap) {
    const NodeRef parent = makeNode();
    addChildNode(parent.get(), "a");
    BaseNode* b = addChildNode(parent.get(), "b");
    addChildNode(parent.get(), "c");
    EXPECT_TRUE(parent->removeChild(b));  // b is destroyed: only the parent held it
    EXPECT_EQ(childNames(parent.get()), (std::vector<std::string>{"a", "c"}));
}

// Each call below would make root a descendant of its own subtree. Every one is refused, so the
// tree stays root, child, grandchild.
TEST(BaseNodeTest, AncestorsCannotBecomeChildren) {
    const NodeRef root = makeNode("root");
    BaseNode* child = addChildNode(root.get(), "child");
    BaseNode* grandchild = addChildNode(child, "grandchild");

    child->addChild(root.get());
    grandchild->addChild(root.get());
    // Moving child under its own descendant is refused as well, so child stays under root.
    grandchild->insertChildAfter(child, nullptr);
    root->setParent(grandchild);

    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getReferenceCount(), 1);
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_TRUE(grandchild->getChildren().empty());
    // isAncestorOf is strict: true for a descendant at any depth, false for the node itself and
    // for null.
    EXPECT_TRUE(root->isAncestorOf(grandchild));
    EXPECT_FALSE(grandchild->isAncestorOf(root.get()));
    EXPECT_FALSE(root->isAncestorOf(root.get()));
    EXPECT_FALSE(root->isAncestorOf(nullptr));
}

TEST(BaseNodeTest, InsertChildAfterPlacesBySibling) {
    struct Case {
        const char* label;
        const char* sibling;  // null: no sibling; "stranger": a node that is not a child
        std::vector<std::string> expected;
    };
    // A sibling that is not a child is treated like an unknown position: the new node goes last.
    const Case cases[] = {
        {"null sibling inserts first", nullptr, {"new", "a", "b", "c"}},
        {"after the first", "a", {"a", "new", "b", "c"}},
        {"after the last", "c", {"a", "b", "c", "new"}},
        {"a stranger appends", "stranger", {"a", "b", "c", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const NodeRef parent = makeNode();
        const NodeRef stranger = makeNode("stranger");
        for (const char* name : {"a", "b", "c"})
            addChildNode(parent.get(), name);
        const NodeRef added = makeNode("new");
        BaseNode* sibling = nullptr;
        if (c.sibling != nullptr) {
            // findChild with depth 1 looks only among the direct children, which is where the
            // named siblings are.
            sibling = std::string(c.sibling) == "stranger"
                          ? stranger.get()
                          : parent->findChild(NameId(c.sibling), 1);
        }
        parent->insertChildAfter(added.get(), sibling);
        EXPECT_EQ(childNames(parent.get()), c.expected);
        EXPECT_EQ(added->getParent(), parent.get());
        // The parent's reference plus the test's own; the temporary nodes die at the end of each
        // case.
        EXPECT_EQ(added->getReferenceCount(), 2);
    }
}

// An unlisted node gets its parent pointer but no place in the child list, so lookups and
// removeChild do not see it.
TEST(BaseNodeTest, UnlistedChildGetsAParentButNoPlace) {
    const NodeRef parent = makeNode("parent");
    const NodeRef templateRoot = makeNode("template");
    templateRoot->setUnlisted(true);

    parent->addChild(templateRoot.get());
    EXPECT_EQ(templateRoot->getParent(), parent.get());
    EXPECT_TRUE(parent->getChildren().empty());
    // findChild with unlimited depth still does not find it, since it is not in the list.
    EXPECT_EQ(parent->findChild(NameId("template"), -1), nullptr);
    EXPECT_FALSE(parent->removeChild(templateRoot.get()));

    const NodeRef other = makeNode("other");
    // Moving it by insertChildAfter works although the old parent never listed it.
    other->insertChildAfter(templateRoot.get(), nullptr);
    EXPECT_EQ(templateRoot->getParent(), other.get());
    EXPECT_TRUE(other->getChildren().empty());

    // Like a listed child, it is held by one parent at a time.
    EXPECT_EQ(templateRoot->getReferenceCount(), 2);
    // The child holds no reference to a parent it has been attached to.
    EXPECT_EQ(parent->getReferenceCount(), 1);
}

// An unlisted child is let go with the others when its parent empties or goes.
TEST(BaseNodeTest, UnlistedChildIsReleasedByItsParent) {
    // Both ways a parent lets go of its children: removeAllChildren on a live parent, and the
    // parent's destruction.
    for (const bool destroyParent : {false, true}) {
        const NodeRef child = makeNode("unlisted");
        child->setUnlisted(true);
        NodeRef parent = makeNode("parent");
        parent->addChild(child.get());
        ASSERT_EQ(child->getReferenceCount(), 2);
        // release drops the test's only reference to the parent, which the expected counts show
        // destroys it.
        if (destroyParent)
            parent.release();
        else
            parent->removeAllChildren();
        // Back to the test's single reference, so the parent's reference was returned in both
        // paths.
        EXPECT_EQ(child->getReferenceCount(), 1) << destroyParent;
        EXPECT_EQ(child->getParent(), nullptr) << destroyParent;
    }
}

// The node is also held by the test, so each move must end with exactly one parent reference on
// top of it.
TEST(BaseNodeTest, SetParentMovesAndKeepsTheNodeAliveUntilDone) {
    const NodeRef first = makeNode("first");
    const NodeRef second = makeNode("second");
    const NodeRef node = makeNode("node");

    // setParent from no parent to first adds first's reference.
    node->setParent(first.get());
    EXPECT_EQ(node->getParent(), first.get());
    EXPECT_EQ(node->getReferenceCount(), 2);

    // A direct move: first loses the node and its reference, second gains both, and the count
    // stays 2.
    node->setParent(second.get());
    EXPECT_EQ(node->getParent(), second.get());
    EXPECT_TRUE(first->getChildren().empty());
    EXPECT_EQ(childNames(second.get()), (std::vector<std::string>{"node"}));
    EXPECT_EQ(node->getReferenceCount(), 2);

    // A null parent detaches, and the count falls back to the test's own reference.
    node->setParent(nullptr);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_TRUE(second->getChildren().empty());
    EXPECT_EQ(node->getReferenceCount(), 1);
}

// Tells whether it still exists.
class TrackedNode : public BaseNode {
public:
    // Sets the flag in the constructor and clears it in the destructor, so the test can see
    // exactly when the node dies.
    TrackedNode(BaseNode* parent, bool& alive)
        : BaseNode(NameKey(), parent, nullptr), m_alive(alive) {
        m_alive = true;
    }
    ~TrackedNode() override { m_alive = false; }

private:
    // A reference to a test local, which must outlive the node; in the test the flags are declared
    // before any node.
    bool& m_alive;
};

TEST(BaseNodeTest, NodesLiveExactlyAsLongAsTheirHolders) {
    bool childAlive = false;
    bool heldAlive = false;
    const NodeRef parent = makeNode("parent");
    // Held only by parent once the creator's reference is dropped.
    BaseNode* child = new TrackedNode(parent.get(), childAlive);
    child->drop();
    // Held by parent and by the test.
    NodeRef held = NodeRef::adopt(new TrackedNode(parent.get(), heldAlive));

    // Detached from a parent that was its only holder, the node goes.
    child->setParent(nullptr);
    // The parent was its only holder, so detaching destroys it.
    EXPECT_FALSE(childAlive);

    // A child someone else holds survives its parent.
    parent->removeAllChildren();
    EXPECT_TRUE(heldAlive);
    // Only the test's reference remains after the parent let go.
    EXPECT_EQ(held->getReferenceCount(), 1);
    // release drops that last reference, so the destructor runs at once.
    held.release();
    EXPECT_FALSE(heldAlive);
}

// The scene manager and scene classes build on BaseNode; these tests only store and compare
// their pointers, so any distinct addresses serve.
alignas(std::max_align_t) unsigned char fakeManagerStorage[16];
alignas(std::max_align_t) unsigned char fakeSceneStorage[16];
SceneManager* const kFakeManager = reinterpret_cast<SceneManager*>(fakeManagerStorage);
SceneNode* const kFakeScene = reinterpret_cast<SceneNode*>(fakeSceneStorage);

TEST(BaseNodeTest, AddedSubtreeTakesTheParentsOwners) {
    const NodeRef root = makeNode("root");
    root->setOwner(kFakeManager, kFakeScene);
    const NodeRef branch = makeNode("branch");
    // leaf is two levels below the node that joins root, so the test checks that owners reach the
    // whole added subtree.
    BaseNode* leaf = addChildNode(branch.get(), "leaf");

    // branch joins a parent whose owners are set, and both branch and leaf take them.
    root->addChild(branch.get());
    EXPECT_EQ(branch->getSceneManager(), kFakeManager);
    EXPECT_EQ(leaf->getScene(), kFakeScene);
}

// Every way a subtree leaves its parent takes it out of the scene manager and the scene, down
// to the leaves; removeAllChildren (also run by the destructor) used to clear only the direct
// children's parent and manager links and leave the scene pointer dangling.
TEST(BaseNodeTest, DetachedSubtreesKeepNoSceneOrManagerLinks) {
    // Each case detaches the same shaped subtree: child with grandchild and great-grandchild below
    // it.
    struct Case {
        const char* label;
        std::function<void(NodeRef& parent, BaseNode* child)> detach;
    };
    const Case cases[] = {
        {"removeChild", [](NodeRef& parent, BaseNode* child) { parent->removeChild(child); }},
        {"removeAllChildren", [](NodeRef& parent, BaseNode*) { parent->removeAllChildren(); }},
        {"parent destroyed", [](NodeRef& parent, BaseNode*) { parent.release(); }},
        {"setParent(null)", [](NodeRef&, BaseNode* child) { child->setParent(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NodeRef parent = makeNode("parent");
        parent->setOwner(kFakeManager, kFakeScene);
        // The child's own RefPtr keeps it alive through every detach, so its links can be read
        // afterwards.
        const NodeRef child = NodeRef::adopt(new BaseNode(NameKey(), parent.get(), nullptr));
        // A second listed child, kept alive by its own reference, so the bulk cases and the
        // destructor clear more than one child.
        const NodeRef sibling = NodeRef::adopt(new BaseNode(NameKey(), parent.get(), nullptr));
        // The deeper levels are held only by their parents, so they live as long as child does.
        BaseNode* grandchild = addChildNode(child.get(), "grandchild");
        BaseNode* greatGrandchild = addChildNode(grandchild, "greatGrandchild");
        ASSERT_EQ(greatGrandchild->getScene(), kFakeScene);

        // For "parent destroyed" the lambda releases the only reference to the parent, destroying
        // it.
        c.detach(parent, child.get());

        EXPECT_EQ(child->getParent(), nullptr);
        // Only the test's reference remains, so the parent's reference was returned in every case.
        EXPECT_EQ(child->getReferenceCount(), 1);
        for (const BaseNode* node : {child.get(), grandchild, greatGrandchild}) {
            EXPECT_EQ(node->getSceneManager(), nullptr);
            EXPECT_EQ(node->getScene(), nullptr);
        }
        // Leaving the scene clears only the owner links: the links inside the detached subtree
        // stay as they were.
        EXPECT_EQ(grandchild->getParent(), child.get());
        EXPECT_EQ(childNames(child.get()), (std::vector<std::string>{"grandchild"}));
    }
}

// The names are looked up from root; the cases show depth 1 covers only direct children and depth
// 2 reaches grandchildren, while 0 and -1 reach the third level.
TEST(BaseNodeTest, FindChildHonoursDepth) {
    // root: [early: [deep "target": [deeper "bottom"]], late "target"] - with "middle" on
    // level two and "bottom" on level three.
    const NodeRef root = makeNode("root");
    BaseNode* early = addChildNode(root.get(), "early");
    BaseNode* middle = addChildNode(early, "middle");
    BaseNode* bottom = addChildNode(middle, "bottom");
    BaseNode* deepTarget = addChildNode(early, "target");
    BaseNode* lateTarget = addChildNode(root.get(), "target");

    struct Case {
        const char* name;
        int32_t depth;
        BaseNode* expected;
    };
    // With -1, the direct child lateTarget is found although deepTarget, under the earlier child
    // early, was added first; "middle" at -2 finds nothing.
    const Case cases[] = {
        {"target", -1, lateTarget},  // a direct child wins over an earlier child's child
        {"target", 1, lateTarget},  {"middle", 1, nullptr}, {"middle", 2, middle},
        {"middle", 0, middle},      {"middle", -1, middle}, {"middle", -2, nullptr},
        {"bottom", 2, nullptr},     {"bottom", 3, bottom},  {"bottom", 0, bottom},
        {"nobody", -1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->findChild(NameId(c.name), c.depth), c.expected)
            << c.name << " at depth " << c.depth;
    }
    // Searched from early, the nearer "target" is found.
    EXPECT_EQ(early->findChild(NameId("target"), 1), deepTarget);
}

// ---- events -------------------------------------------------------------------------------------

TEST(BaseNodeTest, EventTableRoutesExactlyTheNineNodeEvents) {
    // Walks the class-wide event table in its own iteration order; the expected list is ascending.
    std::vector<int32_t> ids;
    for (auto it = BaseNode::getEventHandlerMap().begin(); !it.atEnd(); ++it)
        ids.push_back(it.getKey());
    EXPECT_EQ(ids, (std::vector<int32_t>{41, 42, 43, 73, 74, 75, 76, 79, 83}));
}

// Minimal events carrying the reserved ids 43 and 73, so those table rows can be reached.
class TestEvent43 final : public EventType<CEventNodeBase, kEventIdReserved43> {};
class TestEvent73 final : public EventType<CEventNodeBase, kEventIdReserved73> {};

// Records which hook each event reached.
class HookNode : public BaseNode {
public:
    // A parentless node; each test creates one through RefPtr::adopt.
    HookNode() : BaseNode(NameKey(), nullptr, nullptr) {}

    bool onSceneChanged(CEventNodeSceneChanged*) override { return hook("sceneChanged"); }
    bool onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged*) override {
        return hook("templateCollectionChanged");
    }
    bool onReservedEvent43(CEvent*) override { return hook("reserved43"); }
    bool onReservedEvent73(CEvent*) override { return hook("reserved73"); }
    bool onAnimatorFinished(CEventAnimatorFinished*) override { return hook("animatorFinished"); }
    bool onStateStarted(CEventStateStarted*) override { return hook("stateStarted"); }
    bool onStateFinished(CEventStateFinished*) override { return hook("stateFinished"); }
    bool onChildTreeStateFinished(CEventNodeStateFinished*) override {
        return hook("childTreeStateFinished");
    }
    bool onTemplateStateFinished(CEventNodeTreeStateFinished*) override {
        return hook("templateStateFinished");
    }

    // Name of the last hook reached; stays empty when no hook ran.
    std::string reached;
    bool answer = false;

private:
    // Returns answer, so the test can see that onEvent passes the hook's result back.
    bool hook(const char* name) {
        reached = name;
        return answer;
    }
};

// Each event goes to a new node twice, once with the hook answering false and once true.
TEST(BaseNodeTest, EachTableRowReachesItsHook) {
    struct Case {
        std::function<CEvent*()> create;
        const char* hook;  // empty: no hook
    };
    // The last three have ids outside the table, so they reach no hook and must come back
    // unhandled.
    const Case cases[] = {
        {[] { return new CEventNodeSceneChanged(nullptr); }, "sceneChanged"},
        {[] { return new CEventNodeTemplateCollectionChanged(nullptr); },
         "templateCollectionChanged"},
        {[] { return new TestEvent43(); }, "reserved43"},
        {[] { return new TestEvent73(); }, "reserved73"},
        {[] { return new CEventAnimatorFinished(nullptr, 0, false); }, "animatorFinished"},
        {[] { return new CEventStateStarted(nullptr, NameId()); }, "stateStarted"},
        {[] { return new CEventStateFinished(nullptr, NameId(), false); }, "stateFinished"},
        {[] { return new CEventNodeStateFinished(nullptr, NameId()); }, "childTreeStateFinished"},
        {[] { return new CEventNodeTreeStateFinished(nullptr, NameId()); },
         "templateStateFinished"},
        // Only exact ids are routed: neither the queued partners nor kinds of routed events.
        {[] { return new CEventNodeStateStarted(nullptr, NameId()); }, ""},
        {[] { return new CEventNodeTreeStateStarted(nullptr, NameId()); }, ""},
        {[] { return new CEventSceneTransitionIn(nullptr, nullptr, false); }, ""},
    };
    for (const Case& c : cases) {
        // The event is made once per case and shared by both runs.
        const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(c.create());
        SCOPED_TRACE(event->getTypeId());
        for (bool answer : {false, true}) {
            const RefPtr<HookNode> node = RefPtr<HookNode>::adopt(new HookNode());
            node->answer = answer;
            const bool handled = node->onEvent(event.get());
            EXPECT_EQ(node->reached, c.hook);
            // A routed event is handled exactly when its hook says so; an unrouted one is never
            // handled.
            EXPECT_EQ(handled, answer && *c.hook != '\0');
        }
    }
}

// grandparent -> parent -> [first, second -> [leaf]]
class DispatchTree : public ::testing::Test {
protected:
    // Only grandparent is held by the fixture; every other node is held by its parent alone. Each
    // node gets its recorder before any test runs.
    DispatchTree() {
        grandparent = makeNode("grandparent");
        parent = addChildNode(grandparent.get(), "parent");
        first = addChildNode(parent, "first");
        second = addChildNode(parent, "second");
        leaf = addChildNode(second, "leaf");
        watch(grandparent.get());
        watch(parent);
        watch(first);
        watch(second);
        watch(leaf);
    }

    // Listeners do not own their handlers: the recorders outlive the nodes.
    void watch(BaseNode* node) {
        // The map owns the recorders, keyed by node, so recorderOf can find the one to
        // reconfigure.
        auto& recorder = recorders[node];
        recorder = std::make_unique<Recorder>(log, node->getName().getString().c_str());
        // Installed before the node's event table, so the recorder sees events the table would
        // consume.
        node->addHandlerBefore(recorder.get());
    }

    Recorder& recorderOf(const BaseNode* node) { return *recorders.at(node); }

    std::vector<std::string> visited() const {
        std::vector<std::string> names;
        for (const Delivery& delivery : log)
            names.push_back(delivery.at);
        return names;
    }

    // Members are destroyed in reverse order, so the tree under grandparent goes first, then the
    // recorders, then the log they write to.
    std::vector<Delivery> log;
    std::map<const BaseNode*, std::unique_ptr<Recorder>> recorders;
    NodeRef grandparent;
    BaseNode* parent = nullptr;
    BaseNode* first = nullptr;
    BaseNode* second = nullptr;
    BaseNode* leaf = nullptr;
};

// Dispatched from parent. Mode 0 visits only the node; 1 goes own first, then children from the
// last to the first, each in the same mode; 2 mirrors that with children first; 3 climbs from the
// node through its parents; 4 goes parents from the top down, then the node; 5 and -1 visit
// nothing.
TEST_F(DispatchTree, ModesOrderOwnHandlersChildrenAndParents) {
    using Names = std::vector<std::string>;
    struct Case {
        int32_t mode;
        Names expected;
    };
    // Mode 2: second's subtree first (leaf, then second), then first, then parent itself.
    const Case cases[] = {
        {0, {"parent"}},
        // Children from the last to the first, each with the same mode.
        {1, {"parent", "second", "leaf", "first"}},
        {2, {"leaf", "second", "first", "parent"}},
        {3, {"parent", "grandparent"}},
        {4, {"grandparent", "parent"}},
        {5, {}},
        {-1, {}},
    };
    // An event no recorder handles, so every walk runs to its end.
    const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventNodeValueChanged(nullptr));
    for (const Case& c : cases) {
        log.clear();
        // No handler returns true, so every mode reports the event as unhandled.
        EXPECT_FALSE(parent->dispatch(c.mode, event.get())) << "mode " << c.mode;
        EXPECT_EQ(visited(), c.expected) << "mode " << c.mode;
    }
}

TEST_F(DispatchTree, HandledEventStopsTheWalk) {
    const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventNodeValueChanged(nullptr));
    // second now answers true for every event, which ends any walk at second.
    recorderOf(second).setHandles(true);
    // parent, then second, which handles it; neither second's child leaf nor the earlier child
    // first is reached.
    EXPECT_TRUE(parent->dispatch(kDispatchOwnThenChildren, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"parent", "second"}));

    log.clear();
    // Children first from the last: leaf, then second, which handles it before first and parent
    // are reached.
    EXPECT_TRUE(parent->dispatch(kDispatchChildrenThenOwn, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"leaf", "second"}));

    log.clear();
    recorderOf(second).setHandles(false);
    recorderOf(parent).setHandles(true);
    // Climbing from leaf: second, then parent handles it, so grandparent is never asked.
    EXPECT_TRUE(leaf->dispatch(kDispatchOwnThenParent, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"leaf", "second", "parent"}));

    log.clear();
    // From the top: grandparent, then parent handles it, so second and leaf are never asked.
    EXPECT_TRUE(leaf->dispatch(kDispatchParentThenOwn, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"grandparent", "parent"}));
}

TEST_F(DispatchTree, NodesWhoseMaskLacksTheCategoryArePassedOver) {
    const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventNodeValueChanged(nullptr));
    // A mask without the event's category: second and its whole subtree are passed over, leaf
    // included.
    second->setEventMask(kEventCategoryDevice);
    EXPECT_FALSE(parent->dispatch(kDispatchOwnThenChildren, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"parent", "first"}));

    log.clear();
    // A passed-over parent also ends the upward walk: grandparent is not visited either.
    parent->setEventMask(kEventCategoryDevice);
    EXPECT_FALSE(first->dispatch(kDispatchOwnThenParent, event.get()));
    EXPECT_EQ(visited(), (std::vector<std::string>{"first"}));
}

TEST_F(DispatchTree, HandlerMayDetachTheChildBeingVisited) {
    // second's handler removes second itself from the tree while it is being visited.
    class Detacher : public IEventHandler {
    public:
        explicit Detacher(BaseNode* node) : m_node(node) {}
        bool handle(CEvent*) override {
            // Removing second drops the parent's reference, which was the only one.
            m_node->getParent()->removeChild(m_node);
            return false;
        }

    private:
        BaseNode* m_node;
    };
    Detacher detacher(second);
    // Added after the recorder, and the log shows second's recorder still ran before the walk went
    // on.
    second->addHandlerBefore(&detacher);
    const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventNodeValueChanged(nullptr));
    // Kept alive until its dispatch returns, then gone.
    EXPECT_FALSE(parent->dispatch(kDispatchOwnThenChildren, event.get()));
    // Although detached and only held by the walk, second is still visited down to leaf, and the
    // walk then goes on to first.
    EXPECT_EQ(visited(), (std::vector<std::string>{"parent", "second", "leaf", "first"}));
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"first"}));
}

// ---- states without state objects ---------------------------------------------------------------

TEST_F(DispatchTree, MissingStateReportsStartAndEndToTheParentAtOnce) {
    // leaf has no state object named Idle, so the start and end reports go to its parent at once.
    const NameId idle("Idle");
    // Only second's recorder logs: the reports go to the parent, not to the leaf's own handlers.
    leaf->setState(idle);
    EXPECT_EQ(log, (std::vector<Delivery>{{"second", 77, leaf, idle}, {"second", 79, leaf, idle}}));

    log.clear();
    // With a third name the reports carry that name instead of the state that was set.
    leaf->setState(NameId("Press"), nullptr, NameId("Clicked"));
    EXPECT_EQ(log, (std::vector<Delivery>{{"second", 77, leaf, NameId("Clicked")},
                                          {"second", 79, leaf, NameId("Clicked")}}));

    log.clear();
    // An empty state name starts nothing and reports nothing.
    leaf->setState(NameId());
    EXPECT_TRUE(log.empty());
}

// Counts fallback calls across one setState; each test resets it first.
int gFallbackCalls = 0;

// Maps FocusHover to Focus and anything else to an empty name, which ends the chain.
NameId hoverFallback(NameId state) {
    ++gFallbackCalls;
    return state == NameId("FocusHover") ? NameId("Focus") : NameId();
}

// Never returns an empty name, so only setState's own limit can end the chain.
NameId circularFallback(NameId state) {
    ++gFallbackCalls;
    return state == NameId("A") ? NameId("B") : NameId("A");
}

TEST_F(DispatchTree, FallbacksAreFollowedAndACircleEnds) {
    gFallbackCalls = 0;
    // The fallback is asked for FocusHover, then for Focus, whose empty answer stops the search.
    leaf->setState(NameId("FocusHover"), &hoverFallback);
    EXPECT_EQ(gFallbackCalls, 2);  // FocusHover -> Focus -> none
    // The report carries the name that was asked for.
    EXPECT_EQ(log, (std::vector<Delivery>{{"second", 77, leaf, NameId("FocusHover")},
                                          {"second", 79, leaf, NameId("FocusHover")}}));

    log.clear();
    gFallbackCalls = 0;
    leaf->setState(NameId("A"), &circularFallback);
    // The circle must be left after a bounded number of calls, and it still yields exactly one
    // start and one end.
    EXPECT_GT(gFallbackCalls, 1);
    EXPECT_LE(gFallbackCalls, 32);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DispatchTree, TreeStateEndsAfterTheLastChildReports) {
    const NameId navTo("NavTo");
    // A third child makes the count start at 3.
    addChildNode(parent, "third");
    // Cleared so that only setTreeState's deliveries are compared.
    log.clear();

    // parent reports 81 to itself; each child, having no state object, reports 77 and 79 to parent
    // in list order; each 79 lowers parent's count, and after the third parent raises 83.
    parent->setTreeState(navTo);

    // third has no fixture pointer, so it is read from the list as the last child.
    const BaseNode* third = parent->getChildren()[2];
    const std::vector<Delivery> expected = {
        {"parent", 81, parent, navTo},
        {"parent", 77, first, navTo},
        {"parent", 79, first, navTo},
        {"parent", 77, second, navTo},
        {"parent", 79, second, navTo},
        {"parent", 77, third, navTo},
        {"parent", 79, third, navTo},
        {"parent", 83, parent, navTo},
        // Nobody handled 83 at the parent, so it climbed one level.
        {"grandparent", 83, parent, navTo},
    };
    EXPECT_EQ(log, expected);
    // Every child has reported, so the count is back to 0.
    EXPECT_EQ(parent->getTreeStateCounter(navTo), 0);
}

TEST_F(DispatchTree, TreeStateOnALeafReportsToItselfOnly) {
    const NameId navTo("NavTo");
    // leaf has no children, so both of its reports stay at leaf and nothing reaches second.
    leaf->setTreeState(navTo);
    EXPECT_EQ(log, (std::vector<Delivery>{{"leaf", 81, leaf, navTo}, {"leaf", 83, leaf, navTo}}));
}

TEST_F(DispatchTree, HandledTreeStateEndStaysWithTheNode) {
    const NameId navTo("NavTo");
    // parent's recorder consumes 83, so it never climbs to grandparent.
    recorderOf(parent).setHandledId(83);
    parent->setTreeState(navTo);
    // The last delivery is parent's own, so no grandparent entry follows.
    EXPECT_EQ(log.back(), (Delivery{"parent", 83, parent, navTo}));
    EXPECT_EQ(parent->getTreeStateCounter(navTo), 0);
}

TEST_F(DispatchTree, ChildStateEndsCountOnlyFromChildrenUnderCountedNames) {
    const NameId navTo("NavTo");
    // Held back, the children's immediate ends leave the count open.
    recorderOf(parent).setHandledId(79);
    // With 79 consumed by the recorder, parent's table never counts the children's ends, leaving
    // the count at 2.
    parent->setTreeState(navTo);
    // Reset so the 79 events sent below reach parent's own table.
    recorderOf(parent).setHandledId(0);
    ASSERT_EQ(parent->getTreeStateCounter(navTo), 2);
    log.clear();

    const NodeRef stranger = makeNode("stranger");
    // Builds the state-end event a child sends to its parent, here sent directly through onEvent.
    auto finished = [](BaseNode* node, NameId state) {
        return RefPtr<CEvent>::adopt(new CEventNodeStateFinished(node, state));
    };
    // A grandchild, a stranger and a name nobody counts change nothing.
    for (const RefPtr<CEvent>& event : {finished(leaf, navTo), finished(stranger.get(), navTo),
                                        finished(first, NameId("Other"))}) {
        // Each passes the recorder (one log entry each) but moves no count: leaf is a grandchild,
        // the stranger not a child, and "Other" has no count.
        EXPECT_FALSE(parent->onEvent(event.get()));
        EXPECT_EQ(parent->getTreeStateCounter(navTo), 2);
    }
    // A child of parent with the counted name: 2 becomes 1.
    EXPECT_FALSE(parent->onEvent(finished(first, navTo).get()));
    EXPECT_EQ(parent->getTreeStateCounter(navTo), 1);
    EXPECT_FALSE(parent->onEvent(finished(second, navTo).get()));
    EXPECT_EQ(parent->getTreeStateCounter(navTo), 0);
    // Five recorder entries for the finished events, then parent's 83 and the copy that climbed to
    // grandparent.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[5], (Delivery{"parent", 83, parent, navTo}));
    EXPECT_EQ(log[6], (Delivery{"grandparent", 83, parent, navTo}));

    // A count that reached 0 reports no second end.
    EXPECT_FALSE(parent->onEvent(finished(first, navTo).get()));
    // The recorder logs the extra end, but no further 83 follows.
    EXPECT_EQ(log.size(), 8u);
}

TEST_F(DispatchTree, StateEndWithoutACurrentStateIsIgnored) {
    const RefPtr<CEventStateFinished> finished =
        RefPtr<CEventStateFinished>::adopt(new CEventStateFinished(nullptr, NameId("Idle"), false));
    // leaf has no current state, so the end is dropped and nothing goes on to second.
    EXPECT_FALSE(leaf->onEvent(finished.get()));
    // Only the leaf's own recorder saw it: nothing went to the parent.
    EXPECT_EQ(visited(), (std::vector<std::string>{"leaf"}));
}

// ---- drawing ------------------------------------------------------------------------------------

// A node that draws: it puts itself on the render list and adds one quad when drawn.
class QuadNode : public BaseNode {
public:
    using BaseNode::BaseNode;

    // Lists only itself, with sort key 0 and the depth read from element 14 of its absolute
    // matrix, refreshing the matrix first when dirty; it does not visit children.
    void collectRenderables(RenderList& list) override {
        if (!isVisible()) return;
        if (isTransformDirty()) updateTransform();
        list.push_back({this, 0, getAbsoluteTransform()[14]});
    }

    // Counts calls, keeps the clip pointer it was given, and adds one unit quad with a white tint
    // to the driver's 2D batch.
    void render(IVideoDriver* driver, const recti* clipRect) override {
        ++renders;
        lastClip = clipRect;
        const Material material;
        driver->getQuadBatch2D()->addQuad(&material, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0},
                                          {1, 1}, {0, 1}, 0.0f, color(0xFFFFFFFFu));
    }

    int renders = 0;
    // Starts non-null and is never dereferenced, so a null value afterwards shows render was given
    // a null clip.
    const recti* lastClip = reinterpret_cast<const recti*>(1);
};

// Depths add up: root 2 plus group 3 gives drawn a depth of 5, and clipper has root's 2.
TEST(BaseNodeTest, RenderListHoldsDrawingAndClippingNodesWithTheirDepth) {
    const NodeRef root = makeNode("root");
    root->setPosition({0, 0, 2});
    BaseNode* group = addChildNode(root.get(), "group");
    group->setPosition({0, 0, 3});
    QuadNode* drawn = new QuadNode(NameKey(), group, nullptr);
    drawn->drop();
    BaseNode* clipper = addChildNode(root.get(), "clipper");
    clipper->setChildrenClipped(true);
    QuadNode* clipped = new QuadNode(NameKey(), clipper, nullptr);
    clipped->drop();
    // A clipping node whose children draw nothing must not be listed.
    BaseNode* emptyClipper = addChildNode(root.get(), "emptyClipper");
    emptyClipper->setChildrenClipped(true);
    BaseNode* hidden = addChildNode(root.get(), "hidden");
    hidden->setVisible(false);
    // Under a hidden parent, so its subtree is skipped and it is never listed.
    QuadNode* hiddenDrawn = new QuadNode(NameKey(), hidden, nullptr);
    hiddenDrawn->drop();

    RenderList list;
    root->collectRenderables(list);

    // Plain nodes never list themselves; a clipping node stands for its children.
    ASSERT_EQ(list.size(), 2u);
    // Order follows the child order: group's subtree comes before clipper.
    EXPECT_EQ(list[0].node, drawn);
    EXPECT_FLOAT_EQ(list[0].z, 5.0f);
    EXPECT_EQ(list[1].node, clipper);
    // clipper is listed in place of its QuadNode child, with its own depth.
    EXPECT_FLOAT_EQ(list[1].z, 2.0f);
    EXPECT_EQ(list[1].sortKey, 0u);
}

TEST(BaseNodeTest, ClippedChildrenAreDrawnInsideTheBoundsWithTheirQuadsFlushed) {
    test::CRecordingVideoDriver driver;
    const NodeRef root = makeNode("root");
    BaseNode* clipper = addChildNode(root.get(), "clipper");
    clipper->setChildrenClipped(true);
    // Fractional position, so the clip corners show how they are rounded.
    clipper->setPosition({10.7f, 20.2f, 0});
    clipper->setBounds({100, 50, 0});
    QuadNode* first = new QuadNode(NameKey(), clipper, nullptr);
    first->drop();
    QuadNode* second = new QuadNode(NameKey(), clipper, nullptr);
    second->drop();

    RenderList list;
    root->collectRenderables(list);
    ASSERT_EQ(list.size(), 1u);

    CQuadBatch2D* batch = driver.getQuadBatch2D();
    // A quad is queued before the clipping node draws, to check that it is flushed unclipped
    // first.
    batch->begin();
    // A quad waiting from before the clipped group is drawn before the clip goes on.
    const Material material;
    batch->addQuad(&material, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, 0.0f,
                   color(0xFFFFFFFFu));
    // Clears the records, so the checks below see only what render and end do.
    driver.clearRecords();
    // The list entry is clipper itself; rendering it draws its clipped children.
    list[0].node->render(&driver, nullptr);
    batch->end();

    EXPECT_EQ(first->renders, 1);
    EXPECT_EQ(second->renders, 1);
    // Children are drawn with a null clip: the scissor is set on the driver instead of passed
    // down.
    EXPECT_EQ(first->lastClip, nullptr);

    const auto& scissor = driver.getScissorCalls();
    // Set the rectangle, enable the scissor, then disable it after the children.
    ASSERT_EQ(scissor.size(), 3u);
    EXPECT_TRUE(scissor[0].rectSet);
    EXPECT_EQ(scissor[0].area, recti(10, 20, 110, 70));  // corners truncated
    EXPECT_FALSE(scissor[1].rectSet);
    EXPECT_TRUE(scissor[1].enabled);
    EXPECT_FALSE(scissor[2].rectSet);
    EXPECT_FALSE(scissor[2].enabled);

    const auto& draws = driver.getDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FALSE(draws[0].scissorEnabled);
    EXPECT_LT(draws[0].sequence, scissor[0].sequence);
    // Both children's quads, drawn while the clip is on.
    EXPECT_TRUE(draws[1].scissorEnabled);
    // One draw holds both children's quads, flushed before the scissor is turned off.
    EXPECT_EQ(draws[1].primitiveCount, 4u);
    EXPECT_EQ(draws[1].scissorRect, recti(10, 20, 110, 70));
    EXPECT_LT(draws[1].sequence, scissor[2].sequence);
}

// A clipped node inside another: the outer node's later children are still clipped to its
// bounds once the inner node has drawn.
TEST(BaseNodeTest, NestedClippingPutsTheOuterRectangleBack) {
    // Outer clips to (0, 0)-(200, 100); inner at (10, 10) with 50 by 20 clips to (10, 10)-(60,
    // 30). Inner's QuadNode child draws first, then outer's own.
    test::CRecordingVideoDriver driver;
    const NodeRef outer = makeNode("outer");
    outer->setChildrenClipped(true);
    outer->setBounds({200, 100, 0});
    BaseNode* inner = addChildNode(outer.get(), "inner");
    inner->setChildrenClipped(true);
    inner->setPosition({10, 10, 0});
    inner->setBounds({50, 20, 0});
    (new QuadNode(NameKey(), inner, nullptr))->drop();
    (new QuadNode(NameKey(), outer.get(), nullptr))->drop();
    // No collection pass runs, so this refreshes the subtree's transforms before rendering.
    outer->updateTransform();

    CQuadBatch2D* batch = driver.getQuadBatch2D();
    batch->begin();
    // Called directly, not through a render list.
    outer->render(&driver, nullptr);
    batch->end();

    const auto& draws = driver.getDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].scissorEnabled);
    // inner's child is clipped to inner's rectangle.
    EXPECT_EQ(draws[0].scissorRect, recti(10, 10, 60, 30));
    EXPECT_TRUE(draws[1].scissorEnabled);
    // After inner has drawn, outer's rectangle is set again for its later child.
    EXPECT_EQ(draws[1].scissorRect, recti(0, 0, 200, 100));
    EXPECT_FALSE(driver.isScissorEnabled());
}

// A mirrored clipping node still hands the driver a rectangle of positive size.
TEST(BaseNodeTest, ClipRectangleOfAMirroredNodeIsNormalised) {
    struct Case {
        vector3d scale;
        recti expected;
    };
    // Position (200, 150) with 100 by 50 bounds: x scale -1 puts the far corner at x 100, so the
    // rectangle runs 100 to 200; x scale -2 reaches x 0. Corners are sorted into minimum and
    // maximum.
    const Case cases[] = {
        {{-1, 1, 1}, recti(100, 150, 200, 200)},
        {{1, -1, 1}, recti(200, 100, 300, 150)},
        {{-1, -1, 1}, recti(100, 100, 200, 150)},
        {{-2, 1, 1}, recti(0, 150, 200, 200)},
    };
    for (const Case& testCase : cases) {
        test::CRecordingVideoDriver driver;
        const NodeRef clipper = makeNode("clipper");
        clipper->setChildrenClipped(true);
        clipper->setPosition({200, 150, 0});
        clipper->setScale(testCase.scale);
        clipper->setBounds({100, 50, 0});
        (new QuadNode(NameKey(), clipper.get(), nullptr))->drop();
        // Refreshes the absolute transform the clip rectangle is worked out from.
        clipper->updateTransform();
        driver.getQuadBatch2D()->begin();
        clipper->render(&driver, nullptr);
        driver.getQuadBatch2D()->end();
        const auto& scissor = driver.getScissorCalls();
        ASSERT_FALSE(scissor.empty());
        EXPECT_TRUE(scissor[0].rectSet);
        EXPECT_EQ(scissor[0].area, testCase.expected)
            << testCase.scale.x << ", " << testCase.scale.y;
    }
}

TEST(BaseNodeTest, ClippingNodeWithNothingToDrawTouchesNoDriverState) {
    test::CRecordingVideoDriver driver;
    const NodeRef clipper = makeNode("clipper");
    clipper->setChildrenClipped(true);
    // A plain child draws nothing, so clipper has nothing to clip.
    addChildNode(clipper.get(), "plain");
    clipper->updateTransform();
    // Nothing to draw means no scissor calls at all.
    clipper->render(&driver, nullptr);
    EXPECT_TRUE(driver.getScissorCalls().empty());

    // Without clipping, render does not draw the children.
    clipper->setChildrenClipped(false);
    QuadNode* child = new QuadNode(NameKey(), clipper.get(), nullptr);
    child->drop();
    clipper->render(&driver, nullptr);
    // The QuadNode child is never rendered through its non-clipping parent.
    EXPECT_EQ(child->renders, 0);
}

// ---- copying ------------------------------------------------------------------------------------

TEST(BaseNodeTest, CloneCopiesTheNodeAndItsListedSubtree) {
    // The source sets every copied property to a non-default value and gets a clean absolute
    // transform and tint, so the copy's values show which are copied.
    const NameKey key = NameKey::fromId(nullptr, 7);
    const NodeRef source = NodeRef::adopt(new BaseNode(key, nullptr, nullptr));
    source->setName(NameId("panel"));
    source->setVisible(false);
    source->setPosition({1, 2, 3});
    source->setRotation({0, 0, 30});
    source->setScale({2, 3, 1});
    source->setBounds({40, 50, 0});
    source->setPivot({4, 5});
    source->setTintColor(color(0x80402010u));
    // The low byte is zero because setLayoutWord drops it, as the layout test shows, so the value
    // reads back unchanged.
    source->setLayoutWord(0x9ABCDE00u);
    source->setCanBeHit(false);
    source->setChildrenClipped(true);
    // Both update calls make the source clean and give it a non-white absolute tint, so the copy's
    // white tint and dirty flags show they start afresh.
    source->updateTransform();
    source->updateColor();
    BaseNode* a = addChildNode(source.get(), "a");
    a->setPosition({7, 8, 9});
    addChildNode(a, "a1");
    addChildNode(source.get(), "b");
    const NodeRef templateRoot = makeNode("template");
    templateRoot->setUnlisted(true);
    source->addChild(templateRoot.get());

    // The clone is returned with one reference, which adopt takes over.
    const NodeRef copy = NodeRef::adopt(source->clone(nullptr, nullptr));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), source.get());
    // Held only by the test: no parent was given.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getNameKey(), key);
    EXPECT_EQ(copy->getName(), NameId("panel"));
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(copy->getPosition(), source->getPosition());
    EXPECT_EQ(copy->getRotation(), source->getRotation());
    EXPECT_EQ(copy->getScale(), source->getScale());
    EXPECT_EQ(copy->getBounds(), source->getBounds());
    EXPECT_EQ(copy->getPivot(), source->getPivot());
    EXPECT_EQ(copy->getTintColor(), source->getTintColor());
    EXPECT_EQ(copy->getLayoutWord(), 0x9ABCDE00u);
    EXPECT_FALSE(copy->canBeHit());
    EXPECT_TRUE(copy->isChildrenClipped());
    // The absolute matrix is copied element by element, along with its identity flag.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(copy->getAbsoluteTransform()[i], source->getAbsoluteTransform()[i]) << i;
    EXPECT_EQ(copy->getAbsoluteTransform().hasIdentityFlag(),
              source->getAbsoluteTransform().hasIdentityFlag());
    // Not copied: the absolute tint and the dirty flags start afresh.
    EXPECT_EQ(copy->getAbsoluteTint().getArgb(), 0xFFFFFFFFu);
    // Dirty again although the source is clean, so the copy is refreshed on its first pass.
    EXPECT_TRUE(copy->isTransformDirty());
    EXPECT_TRUE(copy->isColorDirty());

    // The template root is not copied.
    ASSERT_EQ(childNames(copy.get()), (std::vector<std::string>{"a", "b"}));
    // The first copied child must be a new node with a deep copy of its own subtree.
    const BaseNode* copiedA = copy->getChildren()[0];
    EXPECT_NE(copiedA, a);
    EXPECT_EQ(copiedA->getParent(), copy.get());
    EXPECT_EQ(copiedA->getReferenceCount(), 1);
    EXPECT_EQ(copiedA->getPosition(), vector3d(7, 8, 9));
    EXPECT_EQ(childNames(copiedA), (std::vector<std::string>{"a1"}));

    // The copy is independent.
    a->setName(NameId("renamed"));
    EXPECT_EQ(copiedA->getName(), NameId("a"));
}

TEST(BaseNodeTest, CloneIntoAParentIsHeldByTheParent) {
    const NodeRef source = makeNode("source");
    source->setOwner(kFakeManager, nullptr);
    const NodeRef target = makeNode("target");
    addChildNode(target.get(), "existing");

    // Cloned straight into target, so the parent's reference is the only one.
    BaseNode* copy = source->clone(target.get(), nullptr);
    // The parent holds the only reference; the caller gets a raw pointer with nothing to drop.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getParent(), target.get());
    EXPECT_EQ(childNames(target.get()), (std::vector<std::string>{"existing", "source"}));
    // Joining the parent gave it the parent's owners.
    EXPECT_EQ(copy->getSceneManager(), nullptr);

    // cloneContent returns a pointer of another type that is cast back to BaseNode; adopt takes
    // its only reference.
    const NodeRef content = NodeRef::adopt(static_cast<BaseNode*>(source->cloneContent()));
    // Without a parent, a null scene manager means the source's.
    EXPECT_EQ(content->getSceneManager(), kFakeManager);
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(content->getReferenceCount(), 1);
    EXPECT_EQ(content->getName(), NameId("source"));
}

TEST(BaseNodeTest, CopyStartsTheDefaultState) {
    std::vector<Delivery> log;
    Recorder recorder(log, "target");
    const NodeRef target = makeNode("target");
    target->addHandlerBefore(&recorder);
    const NodeRef source = makeNode("source");
    source->setDefaultState(NameId("Idle"));

    // Cloning into target starts the copy's default state, whose reports reach target's recorder.
    BaseNode* copy = source->clone(target.get(), nullptr);
    EXPECT_EQ(copy->getDefaultState(), NameId("Idle"));
    // Without a state of that name the start is reported as over at once.
    EXPECT_EQ(log, (std::vector<Delivery>{{"target", 77, copy, NameId("Idle")},
                                          {"target", 79, copy, NameId("Idle")}}));
    // The recorder is a local, so it is removed before target can send it anything else.
    target->removeHandlerBefore(&recorder);
}

// ---- layout word --------------------------------------------------------------------------------

TEST(BaseNodeTest, LayoutFieldsOwnTheirFourBits) {
    // Each field takes four bits of the 32-bit word, with the low byte left zero.
    const NodeRef node = makeNode();
    // anchorY is bits 16 to 19 and alignmentX bits 28 to 31, giving 0x20030000.
    node->setAnchorY(3);
    node->setAlignmentX(2);
    EXPECT_EQ(node->getAnchorY(), 3);
    EXPECT_EQ(node->getAlignmentX(), 2);
    EXPECT_EQ(node->getLayoutWord(), 0x20030000u);

    // alignmentX reads as signed four bits: 9 is 0b1001, which reads back as -7.
    node->setAlignmentX(9);
    EXPECT_EQ(node->getAlignmentX(), -7);
    node->setAlignmentX(-1);
    EXPECT_EQ(node->getAlignmentX(), -1);
    // alignmentY reads unsigned, so the kept 0xF reads back as 15, not -1.
    node->setAlignmentY(0x1F);  // only the low four bits are kept
    EXPECT_EQ(node->getAlignmentY(), 15);
    node->setAnchorX(4);
    node->setSizePolicyX(5);
    node->setSizePolicyY(6);
    // Nibbles from the top: alignmentX 0xF (-1), alignmentY 0xF, anchorX 4, anchorY 3, sizePolicyX
    // 5, sizePolicyY 6, then the empty low byte.
    EXPECT_EQ(node->getLayoutWord(), 0xFF435600u);
    EXPECT_EQ(node->getAnchorX(), 4);
    EXPECT_EQ(node->getSizePolicyX(), 5);
    EXPECT_EQ(node->getSizePolicyY(), 6);

    // The whole word is stored except its low byte, which reads back as zero.
    node->setLayoutWord(0x123456FFu);
    EXPECT_EQ(node->getLayoutWord(), 0x12345600u);
}

}  // namespace
}  // namespace vyk
