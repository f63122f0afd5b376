/*
 * The base of the scene tree: reference-counted parent and child links, placement folded lazily
 * into an absolute 2D transform, tint modulated down the tree, render collection with nested
 * clipped drawing, hit tests, event routing to parent, children or the scene manager's queue,
 * named node states and a packed layout word. Setters only mark dirty flags; collectRenderables
 * recomputes transform and colour before gathering items. addState keeps a reference to each
 * state, and setState stops the current state and starts the one found, or reports an immediate
 * start and finish to the parent when none is found. setTreeState sets every child's state and
 * counts their finish events, raising a tree-finished event when the count reaches zero.
 */
#include "engine/scene/BaseNode.h"

#include <algorithm>

#include "engine/content/ContentType.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// Node states, scenes and the scene manager are built on top of this class; every use BaseNode
// makes of them goes through the functions below.

void retainState(NodeState* state) {
    state->grab();
}
void releaseState(NodeState* state) {
    state->drop();
}
NameId stateNameOf(const NodeState* state) {
    return state->getName();
}
NameId nextStateOf(const NodeState* state) {
    return state->getNextState();
}
void setStateOwnerNode(NodeState* state, BaseNode* node) {
    state->setOwner(node);
}
void startNodeState(NodeState* state, CTimerManager* updater, NameId eventName) {
    state->start(updater, eventName);
}
void stopNodeState(NodeState* state, bool jumpToEnd) {
    state->stop(jumpToEnd);
}
NodeState* cloneNodeState(const NodeState* state) {
    return state->clone();
}
CTimerManager* timerManagerOfScene(SceneNode* scene) {
    // A node outside any scene passes null, so the states it starts have no timer manager to drive
    // them.
    return scene != nullptr ? scene->getTimerManager() : nullptr;
}
void queueEventInManager(SceneManager* manager, CEventListener* listener, int32_t mode,
                         CEvent* event) {
    manager->postEvent(listener, mode, event);
}
bool managerSortsByDepth(const SceneManager* manager) {
    // A node with no scene manager never sorts its clipped children by depth.
    return manager != nullptr && manager->getDepthSort();
}

// Bounds a fallback chain that maps names in a circle.
constexpr int32_t kMaxStateFallbacks = 16;

// A 2D affine composition parent ∘ local written into out: only the 2x2 linear part and the
// translation change (z adds up), the remaining elements keep what out held.
void composeAffine2D(Matrix4& out, const Matrix4& parent, const Matrix4& local) {
    // The identity shortcuts copy the whole matrix, so out then holds every element of local or
    // parent, not only the 2D ones.
    if (parent.isIdentity()) {
        out = local;
        return;
    }
    if (local.isIdentity()) {
        out = parent;
        return;
    }
    // Element (row, col) of the column-vector matrix sits at index col * 4 + row.
    const float p0 = parent[0], p1 = parent[1], p4 = parent[4], p5 = parent[5];
    const float l0 = local[0], l1 = local[1], l4 = local[4], l5 = local[5];
    const float lx = local[12], ly = local[13];
    // Example: a parent scaling by 2 (p0 = p5 = 2) and moving by (10, 0), with a local translation
    // of (3, 4), gives out[12] = 2*3 + 10 = 16 and out[13] = 2*4 = 8.
    out[0] = p0 * l0 + p4 * l1;
    out[1] = p1 * l0 + p5 * l1;
    out[4] = p0 * l4 + p4 * l5;
    out[5] = p1 * l4 + p5 * l5;
    out[12] = p0 * lx + p4 * ly + parent[12];
    out[13] = p1 * lx + p5 * ly + parent[13];
    // Depth takes no scale or rotation: the two z translations simply add.
    out[14] = parent[14] + local[14];
}

// Compares pointers in list order and answers -1 when the child is absent.
int32_t indexOfChild(const array<BaseNode*>& children, const BaseNode* child) {
    for (uint32_t i = 0; i < children.size(); ++i) {
        if (children[i] == child) return static_cast<int32_t>(i);
    }
    return -1;
}

// Layout word field positions.
constexpr uint32_t kAlignmentXShift = 28;
// Each field is four bits wide (see setLayoutBits): alignment X takes bits 28 to 31, alignment Y
// 24 to 27, anchors 20 to 23 and 16 to 19, size policies 12 to 15 and 8 to 11.
constexpr uint32_t kAlignmentYShift = 24;
constexpr uint32_t kAnchorXShift = 20;
constexpr uint32_t kAnchorYShift = 16;
constexpr uint32_t kSizePolicyXShift = 12;
constexpr uint32_t kSizePolicyYShift = 8;

}  // namespace

// ---- construction -----------------------------------------------------------------------------

BaseNode::BaseNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ContentObject(0, key, kEventMask), m_sceneManager(sceneManager) {
    // attachChild hands the child its parent's scene manager and scene, so for a node built with a
    // parent, the sceneManager argument is replaced by the parent's.
    if (parent != nullptr) parent->addChild(this);
}

BaseNode::~BaseNode() {
    // Children are detached before the states are released; each detachment drops the reference
    // this node held on that child.
    removeAllChildren();
    releaseStates();
    m_treeStateCounters.clear();
    m_states.clear();
}

const stringw& BaseNode::getStaticClassName() {
    static const stringw name(u"BaseNode");
    return name;
}

const stringw& BaseNode::getTypeName() const {
    return getStaticClassName();
}

const stringw& BaseNode::getClassName() const {
    return getStaticClassName();
}

int32_t BaseNode::getTypeId() const {
    return kTypeId;
}

bool BaseNode::isKindOf(int32_t id) const {
    return isInNodeKindSet<kTypeId>(id);
}

// ---- copying ----------------------------------------------------------------------------------

BaseNode* BaseNode::clone(BaseNode* parent, SceneManager* sceneManager) const {
    return finishClone(new BaseNode(getNameKey(), parent, cloneSceneManager(sceneManager)), parent,
                       sceneManager);
}

SceneManager* BaseNode::cloneSceneManager(SceneManager* sceneManager) const {
    // An explicit manager wins; otherwise the clone shares the source's manager.
    return sceneManager != nullptr ? sceneManager : m_sceneManager;
}

BaseNode* BaseNode::finishClone(BaseNode* copy, BaseNode* parent,
                                SceneManager* sceneManager) const {
    // Fields, children and states are copied before onLoaded runs.
    copy->copyFrom(this, cloneSceneManager(sceneManager));
    copy->onLoaded();
    // The constructor's addChild gave the parent its own reference, so dropping the one from new
    // leaves the parent as the only holder; with no parent, the caller owns the clone.
    if (parent != nullptr) copy->drop();
    return copy;
}

ContentObject* BaseNode::cloneContent() {
    return clone(nullptr, nullptr);
}

uint32_t BaseNode::getContentType() const {
    return kContentTypeSceneNode;
}

bool BaseNode::onLoaded() {
    return true;
}

void BaseNode::copyFrom(const BaseNode* source, SceneManager*) {
    // A null source or a copy onto itself changes nothing.
    if (source == nullptr || source == this) return;
    m_name = source->m_name;
    m_visible = source->m_visible;
    m_absoluteTransform = source->m_absoluteTransform;
    m_position = source->m_position;
    m_rotation = source->m_rotation;
    m_scale = source->m_scale;
    m_bounds = source->m_bounds;
    m_pivot = source->m_pivot;
    // The local matrix is rebuilt on next use from the copied placement, and the change counter
    // moves even when the values match.
    m_localTransformDirty = true;
    ++m_placementChanges;
    m_tintColor = source->m_tintColor;
    m_layout = source->m_layout;
    m_canBeHit = source->m_canBeHit;
    m_childrenClipped = source->m_childrenClipped;
    m_defaultState = source->m_defaultState;
    copyChildrenAndStates(source, this);
}

void BaseNode::copyChildrenAndStates(const BaseNode* source, BaseNode* target) {
    if (source == nullptr || target == nullptr) return;
    // A copy of the list, so that cloning into the source itself cannot run on forever.
    const array<BaseNode*> children(source->m_children);
    for (BaseNode* child : children) {
        // Unlisted and ghost children are not copied; each clone attaches itself to target through
        // its constructor's parent argument.
        if (!child->m_unlisted && !child->m_ghost) child->clone(target, target->m_sceneManager);
    }
    for (auto it = source->m_states.begin(); !it.atEnd(); ++it) {
        // A state that cannot be cloned is skipped and the rest are still copied.
        NodeState* copy = cloneNodeState(it.getValue());
        if (copy == nullptr) continue;
        target->addState(copy);
        // addState took its own reference, so giving up the clone's creation reference leaves
        // target as the holder; a clone refused for a duplicate name is not kept.
        releaseState(copy);
    }
    // Once every state is present, the copied default state is started.
    target->startDefaultState();
}

// ---- children ---------------------------------------------------------------------------------

void BaseNode::addChild(BaseNode* child) {
    attachChild(child, nullptr, true);
}

void BaseNode::insertChildAfter(BaseNode* child, BaseNode* sibling) {
    attachChild(child, sibling, false);
}

void BaseNode::attachChild(BaseNode* child, BaseNode* sibling, bool append) {
    // Adopting an ancestor would close a loop that every walk of the tree follows forever.
    if (child == nullptr || child == this || child->isAncestorOf(this)) return;
    // The grab keeps the child alive while its old parent removes and drops it, and it becomes
    // this node's reference afterwards.
    child->grab();
    // Re-adding a child to its own parent removes it first, so addChild moves it to the end.
    if (child->m_parent != nullptr) child->m_parent->removeChild(child);
    ++m_placementChanges;
    // An unlisted child is kept apart, so that its reference is given back with the others.
    if (child->m_unlisted) m_unlistedChildren.push_back(child);
    if (append) {
        // Append adds to the list before setOwner runs; the insert path below hands ownership
        // first and computes the position afterwards.
        if (!child->m_unlisted) m_children.push_back(child);
        child->m_parent = this;
        child->setOwner(m_sceneManager, m_scene);
        return;
    }
    child->m_parent = this;
    child->setOwner(m_sceneManager, m_scene);
    // An unlisted child gets a parent and an owner but no place in the list.
    if (child->m_unlisted) return;
    uint32_t index = m_children.size();
    // A null sibling puts the child first and an unknown one leaves it last. With children A, B, C
    // and sibling B, the index is 2, giving A, B, child, C.
    if (sibling == nullptr) {
        index = 0;
    } else {
        const int32_t siblingIndex = indexOfChild(m_children, sibling);
        if (siblingIndex >= 0) index = static_cast<uint32_t>(siblingIndex) + 1;
    }
    // setOwner may have run states whose handlers changed the list.
    if (index > m_children.size()) index = m_children.size();
    m_children.insert(child, index);
}

bool BaseNode::removeChild(BaseNode* child) {
    // Answers true only for a listed child; an unknown child changes nothing.
    const int32_t index = indexOfChild(m_children, child);
    if (index < 0) {
        // An unlisted child leaves too, though it was never in the list.
        const int32_t unlisted = indexOfChild(m_unlistedChildren, child);
        if (unlisted >= 0) {
            m_unlistedChildren.erase(static_cast<uint32_t>(unlisted));
            detachRemovedChild(child);
        }
        // Answers false even after an unlisted child has been detached.
        return false;
    }
    m_children.erase(static_cast<uint32_t>(index));
    detachRemovedChild(child);
    return true;
}

void BaseNode::detachRemovedChild(BaseNode* child) {
    ++m_placementChanges;
    // The whole subtree leaves its scene manager and scene, so that a child that outlives this
    // detachment keeps no pointer to either.
    child->m_parent = nullptr;
    child->setOwner(nullptr, nullptr);
    // Gives back the reference taken in attachChild, which may free the child.
    child->drop();
}

void BaseNode::removeAllChildren() {
    // Both lists are emptied before any child is detached, so calls that reach back into this node
    // during detachment find no children.
    array<BaseNode*> children(std::move(m_children));
    m_children.clear();
    array<BaseNode*> unlisted(std::move(m_unlistedChildren));
    m_unlistedChildren.clear();
    for (BaseNode* child : children)
        detachRemovedChild(child);
    for (BaseNode* child : unlisted)
        detachRemovedChild(child);
}

void BaseNode::setParent(BaseNode* newParent) {
    // The same cycle guard as attachChild; a null parent passes and only detaches.
    if (newParent == this || isAncestorOf(newParent)) return;
    // Keeps this node alive between its removal from the old parent, which drops a reference, and
    // its adoption by the new one.
    grab();
    if (m_parent != nullptr) m_parent->removeChild(this);
    m_parent = newParent;
    if (newParent != nullptr) newParent->addChild(this);
    drop();
}

bool BaseNode::isAncestorOf(const BaseNode* other) const {
    if (other == nullptr) return false;
    // Starts at other's parent, so a node is never its own ancestor.
    for (const BaseNode* node = other->m_parent; node != nullptr; node = node->m_parent) {
        if (node == this) return true;
    }
    return false;
}

BaseNode* BaseNode::findChild(NameId name, int32_t depth) const {
    // Direct children are all checked before any subtree, so a nearer match wins over a deeper
    // one; unlisted children are never searched.
    for (BaseNode* child : m_children) {
        if (child->m_name == name) return child;
    }
    int32_t childDepth = -1;
    if (depth != -1) {
        childDepth = depth - 1;
        // depth counts the levels searched and -1 means no limit: depth 1 checks direct children
        // only, and depth 2 also checks grandchildren before stopping.
        if (childDepth != -1 && childDepth <= 0) return nullptr;
    }
    for (BaseNode* child : m_children) {
        if (BaseNode* found = child->findChild(name, childDepth)) return found;
    }
    return nullptr;
}

void BaseNode::setOwner(SceneManager* sceneManager, SceneNode* scene) {
    m_sceneManager = sceneManager;
    m_scene = scene;
    // The default state restarts each time the node is given a scene, stopping whatever state ran
    // before.
    if (scene != nullptr) startDefaultState();
    for (uint32_t i = 0; i < m_children.size(); ++i)
        m_children[i]->setOwner(sceneManager, scene);
    // A control's template root belongs to the same scene: without it, the states of a template
    // built before its control entered a scene (a message box's buttons) have no clock and
    // never finish.
    for (uint32_t i = 0; i < m_unlistedChildren.size(); ++i)
        m_unlistedChildren[i]->setOwner(sceneManager, scene);
}

// ---- placement and colour ---------------------------------------------------------------------

void BaseNode::setPosition(const vector3d& position) {
    // Only a real change moves the counter, but the dirty flags are set either way.
    if (!(m_position == position)) ++m_placementChanges;
    m_position = position;
    m_transformDirty = true;
    m_localTransformDirty = true;
}

void BaseNode::setRotation(const vector3d& degrees) {
    if (!(m_rotation == degrees)) ++m_placementChanges;
    m_rotation = degrees;
    m_transformDirty = true;
    m_localTransformDirty = true;
}

void BaseNode::setScale(const vector3d& scale) {
    if (!(m_scale == scale)) ++m_placementChanges;
    m_scale = scale;
    m_transformDirty = true;
    m_localTransformDirty = true;
}

void BaseNode::setBounds(const vector3d& bounds) {
    // Bounds are not part of the local matrix, so only the absolute transform is marked dirty.
    if (!(m_bounds == bounds)) ++m_placementChanges;
    m_bounds = bounds;
    m_transformDirty = true;
}

void BaseNode::setPivot(const vector2d& pivot) {
    if (!(m_pivot == pivot)) ++m_placementChanges;
    m_pivot = pivot;
    m_transformDirty = true;
    m_localTransformDirty = true;
}

void BaseNode::setTintColor(const color& tint) {
    // Colour changes do not move the placement counter.
    m_tintColor = tint;
    m_colorDirty = true;
}

vector3d BaseNode::getBounds() const {
    return m_bounds;
}

const Matrix4& BaseNode::localTransform() const {
    // A const method filling the cached matrix: the cache is rebuilt only after a placement setter
    // has run.
    if (m_localTransformDirty) {
        m_localTransform = computeLocalTransform();
        m_localTransformDirty = false;
    }
    return m_localTransform;
}

Matrix4 BaseNode::computeLocalTransform() const {
    Matrix4 local;
    // Most nodes never turn: with no rotation the product below reduces to a scaled diagonal and
    // a translation, written directly (the same numbers, without the sines and cosines).
    if (m_rotation.x == 0.0f && m_rotation.y == 0.0f && m_rotation.z == 0.0f) {
        const bool scaled = !m_scale.equals(vector3d(1.0f, 1.0f, 1.0f));
        const vector3d scale = scaled ? m_scale : vector3d(1.0f, 1.0f, 1.0f);
        if (scaled) local.setScale(scale);
        if (m_position.x != 0.0f || m_position.y != 0.0f || m_position.z != 0.0f ||
            m_pivot.x != 0.0f || m_pivot.y != 0.0f) {
            vector3d translation = m_position;
            if (m_pivot.x != 0.0f || m_pivot.y != 0.0f) {
                // Example: position (100, 0), pivot (5, 5) and scale 2 give the translation (90,
                // -10), the same as the rotated path below.
                translation.x += scale.x * -m_pivot.x;
                translation.y += scale.y * -m_pivot.y;
            }
            local.setTranslation(translation);
        }
        return local;
    }
    // Each product multiplies on the right, so a point is shifted by the pivot first, then scaled,
    // rotated and translated.
    local.setRotationDegrees(m_rotation);
    local.setTranslation(m_position);
    if (!m_scale.equals(vector3d(1.0f, 1.0f, 1.0f))) {
        Matrix4 scale;
        scale.setScale(m_scale);
        local.setProduct(local, scale);
    }
    if (m_pivot.x != 0.0f || m_pivot.y != 0.0f) {
        Matrix4 pivot;
        pivot.setTranslation(vector3d(-m_pivot.x, -m_pivot.y, 0.0f));
        local.setProduct(local, pivot);
    }
    return local;
}

void BaseNode::updateTransform() {
    // The parent's absolute matrix must already be current; walking from the top down keeps that
    // true for each child.
    if (m_parent != nullptr)
        composeAffine2D(m_absoluteTransform, m_parent->m_absoluteTransform, localTransform());
    else
        m_absoluteTransform = localTransform();
    // Only listed children are updated here; unlisted children keep the matrices they had.
    for (uint32_t i = 0; i < m_children.size(); ++i)
        m_children[i]->updateTransform();
    m_transformDirty = false;
}

void BaseNode::updateColor() {
    m_absoluteTint =
        m_parent != nullptr ? m_parent->m_absoluteTint.modulate(m_tintColor) : m_tintColor;
    for (uint32_t i = 0; i < m_children.size(); ++i)
        m_children[i]->updateColor();
    m_colorDirty = false;
}

// ---- drawing and hit tests --------------------------------------------------------------------

void BaseNode::collectRenderables(RenderList& list) {
    // An invisible node hides its whole subtree, and its dirty transform and colour wait until it
    // is shown again.
    if (!m_visible) return;
    if (m_transformDirty) updateTransform();
    if (m_colorDirty) updateColor();
    if (m_childrenClipped) {
        // A clipped node enters the list as one item, ordered by its absolute z, and its children
        // are drawn later in render under the scissor; with no children it adds nothing.
        if (!m_children.empty()) list.push_back({this, 0, m_absoluteTransform[14]});
        return;
    }
    collectChildRenderables(list);
}

void BaseNode::collectChildRenderables(RenderList& list) {
    for (uint32_t i = 0; i < m_children.size(); ++i)
        m_children[i]->collectRenderables(list);
}

void BaseNode::render(IVideoDriver* driver, const recti*) {
    // Only clipped nodes draw anything here; other nodes are drawn through their own items in the
    // render list.
    if (!m_childrenClipped || driver == nullptr) return;
    renderClippedChildren(driver, false);
}

namespace {

// Clipped drawing nests (a scroll list inside a clipped panel). Each level borrows a render list
// kept from frame to frame, so drawing allocates nothing once warm, and notes its rectangle, so
// that an inner level ends by putting the outer one's rectangle back instead of switching
// clipping off. Drawing happens on the main thread only.
struct ClipLevel {
    RenderList* list = nullptr;
    recti clip;
};

struct ClipStack {
    array<ClipLevel> levels;
    uint32_t depth = 0;

    ~ClipStack() {
        for (const ClipLevel& level : levels)
            delete level.list;
    }
};

ClipStack& clipStack() {
    static ClipStack stack;
    return stack;
}

}  // namespace

recti BaseNode::getClipRect() const {
    return toClipRect(vector3d(0.0f, 0.0f, 0.0f), getBounds());
}

recti BaseNode::toClipRect(const vector3d& topLeftCorner, const vector3d& bottomRightCorner) const {
    vector3d topLeft = topLeftCorner;
    vector3d bottomRight = bottomRightCorner;
    m_absoluteTransform.transformVector(topLeft);
    m_absoluteTransform.transformVector(bottomRight);
    // The casts truncate toward zero, so fractional corners lose their fractions.
    const auto x0 = static_cast<int32_t>(topLeft.x);
    const auto y0 = static_cast<int32_t>(topLeft.y);
    const auto x1 = static_cast<int32_t>(bottomRight.x);
    const auto y1 = static_cast<int32_t>(bottomRight.y);
    // A mirrored node (negative scale) swaps the corners; the driver needs a positive size.
    return recti(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

void BaseNode::renderClippedChildren(IVideoDriver* driver, bool drawEmpty) {
    ClipStack& stack = clipStack();
    // A level is added on the first visit to a new depth and kept for later frames.
    if (stack.depth == stack.levels.size()) stack.levels.push_back({new RenderList(), recti()});
    const uint32_t level = stack.depth;
    // The entry's list pointer stays valid even if deeper levels grow the array.
    RenderList& list = *stack.levels[level].list;
    list.clearKeepingCapacity();
    collectChildRenderables(list);
    if (managerSortsByDepth(m_sceneManager) && list.size() > 1 && !list.isSorted()) list.sort();
    // Returns before the depth is raised, so the stack stays balanced; drawEmpty sets the clip
    // even with nothing to draw.
    if (list.empty() && !drawEmpty) return;

    // The node's bounds in screen space, from its absolute transform.
    const recti clip = getClipRect();
    stack.levels[level].clip = clip;
    ++stack.depth;
    // Quads queued before this point belong outside the clip and must be drawn before the scissor
    // changes.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    driver->setScissorRect(clip);
    driver->enableScissor(true);
    for (const RenderItem& item : list)
        item.node->render(driver, nullptr);
    // The children's quads wait in the batch: draw them while the clip is still on.
    if (CQuadBatch2D* batch = driver->getQuadBatch2D()) batch->flush();
    --stack.depth;
    list.clearKeepingCapacity();
    // An inner level puts back its outer level's rectangle; only the outermost switches the
    // scissor off.
    if (level > 0) {
        driver->setScissorRect(stack.levels[level - 1].clip);
    } else {
        driver->enableScissor(false);
    }
}

bool BaseNode::isPointInside(const vector3d& point) const {
    Matrix4 inverse;
    m_absoluteTransform.getInverse(inverse);
    vector3d local = point;
    inverse.transformVector(local);
    // The tests are strict, so edges miss: with bounds (100, 50), local (0, 10) misses and (1, 10)
    // hits.
    return local.x > 0.0f && local.x < m_bounds.x && local.y > 0.0f && local.y < m_bounds.y;
}

bool BaseNode::hitTest(const vector3d&) {
    // The base is never hit itself; only its descendants can be.
    return false;
}

BaseNode* BaseNode::hitTestTree(const vector3d& point) {
    // A hidden or unhittable node shields its entire subtree.
    if (!m_visible || !m_canBeHit) return nullptr;
    // The node is tested before its children, and children are tried from the first in the list.
    if (hitTest(point)) return this;
    for (uint32_t i = 0; i < m_children.size(); ++i) {
        BaseNode* child = m_children[i];
        if (!child->m_visible || !child->m_canBeHit) continue;
        if (BaseNode* found = child->hitTestTree(point)) return found;
    }
    return nullptr;
}

BaseNode* BaseNode::childAt(const vector3d& point) {
    // Tries children from last to first and answers the direct child whose subtree was hit, not
    // the deepest node.
    for (uint32_t i = m_children.size(); i-- > 0;) {
        if (m_children[i]->hitTestTree(point) != nullptr) return m_children[i];
    }
    return nullptr;
}

// ---- events -----------------------------------------------------------------------------------

const EventHandlerMap& BaseNode::getEventHandlerMap() {
    // Built once on first use; the rows extend the ContentObject table.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(ContentObject::getEventHandlerMap(),
                              {
                                  eventHandlerRow<&BaseNode::onSceneChanged>(),
                                  eventHandlerRow<&BaseNode::onTemplateCollectionChanged>(),
                                  eventHandlerRow<&BaseNode::onReservedEvent43>(kEventIdReserved43),
                                  eventHandlerRow<&BaseNode::onReservedEvent73>(kEventIdReserved73),
                                  eventHandlerRow<&BaseNode::onAnimatorFinished>(),
                                  eventHandlerRow<&BaseNode::onStateStarted>(),
                                  eventHandlerRow<&BaseNode::onStateFinished>(),
                                  eventHandlerRow<&BaseNode::onChildTreeStateFinished>(),
                                  eventHandlerRow<&BaseNode::onTemplateStateFinished>(),
                              });
    return handlers;
}

bool BaseNode::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

bool BaseNode::passToParent(int32_t mode, CEvent* event) {
    // Nothing is passed when the parent does not take the event's category.
    if (m_parent == nullptr || !m_parent->acceptsCategoryOf(event)) return false;
    return m_parent->dispatch(mode, event);
}

bool BaseNode::passToChildren(int32_t mode, CEvent* event) {
    // Walks from the last child to the first and stops at the first child that handles the event.
    for (uint32_t i = m_children.size(); i-- > 0;) {
        // A handler may have removed children meanwhile.
        if (i >= m_children.size()) continue;
        BaseNode* child = m_children[i];
        if (!child->acceptsCategoryOf(event)) continue;
        // The handler may detach the child; keep it alive until its dispatch returns.
        child->grab();
        const bool handled = child->dispatch(mode, event);
        child->drop();
        if (handled) return true;
    }
    return false;
}

void BaseNode::postEvent(CEventListener* listener, int32_t mode, CEvent* event) {
    // Without a scene manager, a null listener or a refused category, nothing is queued.
    if (m_sceneManager == nullptr || listener == nullptr || !listener->acceptsCategoryOf(event))
        return;
    queueEventInManager(m_sceneManager, listener, mode, event);
}

void BaseNode::postEventToParent(int32_t mode, CEvent* event) {
    if (m_sceneManager == nullptr || m_parent == nullptr || !m_parent->acceptsCategoryOf(event))
        return;
    queueEventInManager(m_sceneManager, m_parent, mode, event);
}

bool BaseNode::onSceneChanged(CEventNodeSceneChanged*) {
    return false;
}

bool BaseNode::onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged*) {
    return false;
}

bool BaseNode::onReservedEvent43(CEvent*) {
    return false;
}

bool BaseNode::onReservedEvent73(CEvent*) {
    return false;
}

bool BaseNode::onAnimatorFinished(CEventAnimatorFinished*) {
    return false;
}

bool BaseNode::onStateStarted(CEventStateStarted*) {
    return false;
}

bool BaseNode::onStateFinished(CEventStateFinished* event) {
    // Only the finish of the current state counts; a finish from any other state is ignored.
    if (m_currentState == nullptr || event->getState() != m_currentState) return false;
    const NameId nextState = nextStateOf(m_currentState);
    grab();
    const RefPtr<CEventNodeStateFinished> finished = RefPtr<CEventNodeStateFinished>::adopt(
        new CEventNodeStateFinished(this, event->getStateName()));
    const bool handledByParent = passToParent(kDispatchOwn, finished.get());
    // The follow-up state runs only when someone beyond this grab still holds the node, the parent
    // did not handle the event, the state was not stopped and a next state is named.
    if (getReferenceCount() > 1 && !handledByParent && !event->isStopped() && !nextState.isEmpty())
        setState(nextState, nullptr, NameId());
    drop();
    // Always answers false, so the event goes on to others after this.
    return false;
}

bool BaseNode::onChildTreeStateFinished(CEventNodeStateFinished* event) {
    // Only reports from listed children count.
    if (indexOfChild(m_children, event->getNode()) < 0) return false;
    const NameId state = event->getStateName();
    auto counter = m_treeStateCounters.find(state);
    // A missing or zero counter means no tree state is pending for that name.
    if (counter.atEnd() || counter.getValue() == 0) return false;
    // Counts down to zero: with three children, the third finish raises the tree-finished event.
    if (--counter.getValue() != 0) return false;
    const RefPtr<CEventNodeTreeStateFinished> finished =
        RefPtr<CEventNodeTreeStateFinished>::adopt(new CEventNodeTreeStateFinished(this, state));
    // This node's own handlers come first; the parent sees the event only when they leave it
    // unhandled.
    if (!onEvent(finished.get())) passToParent(kDispatchOwn, finished.get());
    return false;
}

bool BaseNode::onTemplateStateFinished(CEventNodeTreeStateFinished*) {
    return false;
}

// ---- states -----------------------------------------------------------------------------------

bool BaseNode::addState(NodeState* state) {
    if (state == nullptr) return false;
    // A refused state is left untouched: taking a reference to it would leak.
    const NameId name = stateNameOf(state);
    if (!m_states.find(name).atEnd()) return false;
    retainState(state);
    setStateOwnerNode(state, this);
    // Stored under the state's own name, which is why a second state with the same name is
    // refused.
    m_states.insert(name, state);
    return true;
}

NodeState* BaseNode::findState(NameId name) const {
    const auto found = m_states.find(name);
    return found.atEnd() ? nullptr : found.getValue();
}

void BaseNode::stopState(NameId name, bool jumpToEnd) {
    if (NodeState* state = findState(name)) stopNodeState(state, jumpToEnd);
}

void BaseNode::stopAllStates(bool jumpToEnd) {
    for (auto it = m_states.begin(); !it.atEnd(); ++it)
        stopNodeState(it.getValue(), jumpToEnd);
}

void BaseNode::stopChildrenStates(bool jumpToEnd) {
    for (uint32_t i = 0; i < m_children.size(); ++i) {
        BaseNode* child = m_children[i];
        // The child's current state is cleared, so its next setState does not stop the same state
        // again.
        if (child->m_currentState == nullptr) continue;
        stopNodeState(child->m_currentState, jumpToEnd);
        child->m_currentState = nullptr;
    }
}

void BaseNode::releaseStates() {
    // The map is moved out first, so a release that reaches back into this node finds no states.
    map<NameId, NodeState*> states(std::move(m_states));
    m_states.clear();
    m_currentState = nullptr;
    for (auto it = states.begin(); !it.atEnd(); ++it)
        releaseState(it.getValue());
}

void BaseNode::startDefaultState() {
    // With no default state, the current state is left running.
    if (m_defaultState.isEmpty()) return;
    if (m_currentState != nullptr) stopNodeState(m_currentState, false);
    m_currentState = nullptr;
    setState(m_defaultState, nullptr, NameId());
}

int32_t BaseNode::getTreeStateCounter(NameId state) const {
    const auto found = m_treeStateCounters.find(state);
    return found.atEnd() ? 0 : found.getValue();
}

void BaseNode::setState(NameId state, StateFallback fallback, NameId eventName) {
    if (state.isEmpty()) return;
    // The finish events carry the requested name, even when a fallback name is the one started.
    if (eventName.isEmpty()) eventName = state;

    NameId name = state;
    for (int32_t fallbacks = 0;; ++fallbacks) {
        // Example: "Pressed" is missing and the fallback maps it to "Normal"; "Normal" starts
        // under the event name "Pressed".
        if (NodeState* found = findState(name)) {
            if (m_currentState != nullptr) stopNodeState(m_currentState, false);
            m_currentState = found;
            startNodeState(found, timerManagerOfScene(m_scene), eventName);
            return;
        }
        // At most 16 fallback calls, so a fallback that maps names in a circle still ends.
        if (fallback == nullptr || fallbacks >= kMaxStateFallbacks) break;
        name = fallback(name);
        if (name.isEmpty()) break;
    }
    // When nothing is found, the current state keeps running, and the parent still gets a start
    // and a finish so its tree counters advance.
    reportStateStartAndEnd(eventName);
}

void BaseNode::reportStateStartAndEnd(NameId eventName) {
    // The parent's handlers may detach this node between the two events.
    grab();
    const RefPtr<CEventNodeStateStarted> started =
        RefPtr<CEventNodeStateStarted>::adopt(new CEventNodeStateStarted(this, eventName));
    passToParent(kDispatchOwn, started.get());
    const RefPtr<CEventNodeStateFinished> finished =
        RefPtr<CEventNodeStateFinished>::adopt(new CEventNodeStateFinished(this, eventName));
    passToParent(kDispatchOwn, finished.get());
    drop();
}

void BaseNode::setTreeState(NameId state, StateFallback fallback) {
    // A leaf answers its own start and finish at once, to its own handlers only.
    if (m_children.empty()) {
        const RefPtr<CEventNodeTreeStateStarted> started =
            RefPtr<CEventNodeTreeStateStarted>::adopt(new CEventNodeTreeStateStarted(this, state));
        onEvent(started.get());
        const RefPtr<CEventNodeTreeStateFinished> finished =
            RefPtr<CEventNodeTreeStateFinished>::adopt(
                new CEventNodeTreeStateFinished(this, state));
        onEvent(finished.get());
        return;
    }
    const RefPtr<CEventNodeTreeStateStarted> started =
        RefPtr<CEventNodeTreeStateStarted>::adopt(new CEventNodeTreeStateStarted(this, state));
    onEvent(started.get());
    // Set before any child starts, so children that finish at once count down from the full
    // number; it replaces any count still pending for that name.
    m_treeStateCounters[state] = static_cast<int32_t>(m_children.size());

    // Children that finish at once report back while this loop runs, and their handlers may
    // change the list: walk a held copy.
    const array<BaseNode*> children(m_children);
    for (BaseNode* child : children)
        child->grab();
    for (BaseNode* child : children) {
        // A child moved to another parent during the walk is skipped.
        if (child->m_parent == this) child->setState(state, fallback, NameId());
    }
    for (BaseNode* child : children)
        child->drop();
}

// ---- layout word ------------------------------------------------------------------------------

void BaseNode::setLayoutBits(uint32_t shift, int32_t value) {
    // Only the low four bits are kept: -1 is stored as 0xF, and a value of 16 as 0.
    m_layout = (m_layout & ~(0xFu << shift)) | ((static_cast<uint32_t>(value) & 0xFu) << shift);
}

int32_t BaseNode::getAlignmentX() const {
    // The top field reads back as a signed 4-bit value.
    return static_cast<int32_t>(m_layout) >> kAlignmentXShift;
}

int32_t BaseNode::getAlignmentY() const {
    return static_cast<int32_t>(getLayoutBits(kAlignmentYShift));
}

int32_t BaseNode::getAnchorX() const {
    return static_cast<int32_t>(getLayoutBits(kAnchorXShift));
}

int32_t BaseNode::getAnchorY() const {
    return static_cast<int32_t>(getLayoutBits(kAnchorYShift));
}

int32_t BaseNode::getSizePolicyX() const {
    return static_cast<int32_t>(getLayoutBits(kSizePolicyXShift));
}

int32_t BaseNode::getSizePolicyY() const {
    return static_cast<int32_t>(getLayoutBits(kSizePolicyYShift));
}

void BaseNode::setAlignmentX(int32_t value) {
    setLayoutBits(kAlignmentXShift, value);
}

void BaseNode::setAlignmentY(int32_t value) {
    setLayoutBits(kAlignmentYShift, value);
}

void BaseNode::setAnchorX(int32_t value) {
    setLayoutBits(kAnchorXShift, value);
}

void BaseNode::setAnchorY(int32_t value) {
    setLayoutBits(kAnchorYShift, value);
}

void BaseNode::setSizePolicyX(int32_t value) {
    setLayoutBits(kSizePolicyXShift, value);
}

void BaseNode::setSizePolicyY(int32_t value) {
    setLayoutBits(kSizePolicyYShift, value);
}

}  // namespace vyk
