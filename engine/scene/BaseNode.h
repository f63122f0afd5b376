#pragma once

#include <cstdint>

#include "engine/content/ContentObject.h"
#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/Matrix4.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"
#include "engine/scene/NodeTypes.h"

namespace vyk {

class BaseNode;
class CXMLReader;
class CXMLWriter;
class IVideoDriver;
class NodeFactory;
class NodeState;
class PropertyCollection;
class PropertyTable;
class SceneManager;
class SceneNode;

// The two operations through which an object writes its values into a property collection and
// reads them back (nodes, node states, animators, fonts).
class IPropertyHolder {
public:
    virtual ~IPropertyHolder() = default;
    // Writes the values that differ from their defaults.
    virtual void saveProperties(PropertyCollection* collection) const = 0;
    // Reads the keys present in the collection; missing keys leave their fields unchanged.
    virtual void loadProperties(PropertyCollection* collection) = 0;
};

// One entry of a render list: a node that draws itself at depth z. Sorted lists order by z, then
// by the sort key (sprites put their texture there so that equal textures follow each other).
struct RenderItem {
    BaseNode* node = nullptr;
    uintptr_t sortKey = 0;
    float z = 0.0f;

    bool operator<(const RenderItem& other) const {
        return z < other.z || (z == other.z && sortKey < other.sortKey);
    }
};

using RenderList = array<RenderItem>;

// Maps a state name the node lacks to another one to try (the empty name: none).
using StateFallback = NameId (*)(NameId state);

// The root of every scene-graph node: placement relative to the parent, size, tint, children,
// named states, hit tests and the node's share of event dispatch.
//
// Reference rules: a parent holds one reference to each listed child; a child does not hold its
// parent; the scene manager and scene pointers are not held.
class BaseNode : public ContentObject, public IPropertyHolder {
public:
    // Every node hears device, system, node and game-message events.
    static constexpr uint32_t kEventMask = kEventCategoryDevice | kEventCategorySystem |
                                           kEventCategoryNode | kEventCategoryGameMessage;
    static constexpr int32_t kTypeId = kNodeTypeIdBaseNode;

    // With a parent the node attaches itself to it (the parent then holds a reference besides
    // the creator's).
    BaseNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~BaseNode() override;

    BaseNode(const BaseNode&) = delete;
    BaseNode& operator=(const BaseNode&) = delete;

    // ---- virtual operations, in table order --------------------------------------------------

    // Defined beside the property tables.
    virtual const PropertyTable& getPropertyTable() const;

    // A copy of this node and its listed subtree, attached to parent (which then holds it; the
    // returned pointer carries no reference of the caller's) or, without parent, owned by the
    // caller. A null scene manager means this node's.
    virtual BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) const;

    static const stringw& getStaticClassName();
    virtual const stringw& getTypeName() const;
    virtual const stringw& getClassName() const;
    virtual int32_t getTypeId() const;
    virtual bool isKindOf(int32_t id) const;

    // Refreshes dirty absolute values; a clipping node adds itself, any other visible node
    // collects its children. Drawing subclasses add themselves.
    virtual void collectRenderables(RenderList& list);
    // clipRect is in scene coordinates or null. A plain node draws only its clipped children.
    virtual void render(IVideoDriver* driver, const recti* clipRect);

    // Strictly inside the node's bounds (points on the edges are outside), using the absolute
    // transform as last computed.
    virtual bool isPointInside(const vector3d& point) const;
    // Whether the node itself is a hit target: never for a plain node.
    virtual bool hitTest(const vector3d& point);

    // Plays the state on every child and reports 81 now and 83 when all of them have finished.
    virtual void setTreeState(NameId state, StateFallback fallback = nullptr);
    // eventName: the name the start and end events carry (empty: the state's name).
    virtual void setState(NameId state, StateFallback fallback = nullptr,
                          NameId eventName = NameId());
    virtual void stopChildrenStates(bool jumpToEnd);

    virtual vector3d getBounds() const;
    virtual void updateTransform();
    virtual void updateColor();

    // Called after the node was read from a scene file and after a clone was filled; derived
    // classes bind their sub-nodes here.
    virtual bool onLoaded();
    virtual void copyFrom(const BaseNode* source, SceneManager* sceneManager);

    // Hooks reached through the event table only.
    virtual bool onSceneChanged(CEventNodeSceneChanged* event);
    virtual bool onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged* event);
    virtual bool onReservedEvent43(CEvent* event);
    virtual bool onReservedEvent73(CEvent* event);
    virtual bool onAnimatorFinished(CEventAnimatorFinished* event);
    virtual bool onStateStarted(CEventStateStarted* event);
    virtual bool onStateFinished(CEventStateFinished* event);
    virtual bool onChildTreeStateFinished(CEventNodeStateFinished* event);
    virtual bool onTemplateStateFinished(CEventNodeTreeStateFinished* event);

    // ---- listener and content interface ------------------------------------------------------

    bool onEvent(CEvent* event) override;
    bool passToParent(int32_t mode, CEvent* event) override;
    // Children from the last to the first.
    bool passToChildren(int32_t mode, CEvent* event) override;
    ContentObject* cloneContent() override;
    uint32_t getContentType() const override;

    // Defined beside the property tables.
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    static const EventHandlerMap& getEventHandlerMap();

    // ---- scene files (BaseNodeXml.cpp) -------------------------------------------------------

    // Reads the content of the node's "SceneNode" element: the reader stands on its start tag
    // and is left on its end tag. Properties, states and child elements (each created through
    // factory, or loaded from the file its "File" names) come in document order; an element that
    // cannot be read is skipped whole. Returns onLoaded's result, false when the read passed one
    // of its bounds.
    bool loadXml(CXMLReader* reader, NodeFactory* factory);
    // Writes the node's element with its non-default properties, its states and its listed
    // subtree. Nothing for a null writer or an unlisted node.
    void saveXml(CXMLWriter* writer) const;

    // ---- children ----------------------------------------------------------------------------

    // Moves the child here from any other parent and appends it (an unlisted child gets the
    // parent link but no place in the list). Ignores null, this node and its ancestors.
    void addChild(BaseNode* child);
    // As addChild, inserted right after sibling: first for a null sibling, last for a sibling
    // that is not a child.
    void insertChildAfter(BaseNode* child, BaseNode* sibling);
    // The removed subtree leaves its scene manager and scene; false when child is not listed
    // (an unlisted child is detached and let go all the same).
    bool removeChild(BaseNode* child);
    // Listed and unlisted children alike.
    void removeAllChildren();
    // Keeps the node alive across the move; with null the node may be destroyed when its
    // parent held its last reference.
    void setParent(BaseNode* newParent);
    bool isAncestorOf(const BaseNode* other) const;
    // depth 1: children only, 2: grandchildren too, 0 or -1: the whole subtree. A match among
    // the children wins over deeper ones.
    BaseNode* findChild(NameId name, int32_t depth) const;
    // Sets both pointers on the whole subtree; joining a scene restarts the default states.
    void setOwner(SceneManager* sceneManager, SceneNode* scene);

    BaseNode* getParent() const { return m_parent; }
    const array<BaseNode*>& getChildren() const { return m_children; }
    SceneManager* getSceneManager() const { return m_sceneManager; }
    SceneNode* getScene() const { return m_scene; }

    // ---- placement and colour ----------------------------------------------------------------

    void setPosition(const vector3d& position);
    void setRotation(const vector3d& degrees);
    void setScale(const vector3d& scale);
    void setBounds(const vector3d& bounds);
    void setPivot(const vector2d& pivot);
    void setTintColor(const color& tint);

    const vector3d& getPosition() const { return m_position; }
    const vector3d& getRotation() const { return m_rotation; }
    const vector3d& getScale() const { return m_scale; }
    const vector2d& getPivot() const { return m_pivot; }
    const color& getTintColor() const { return m_tintColor; }

    // T(Position) R(Rotation) S(Scale) T(-PivotPoint), the pivot applied first.
    Matrix4 getLocalTransform() const { return localTransform(); }
    const Matrix4& getAbsoluteTransform() const { return m_absoluteTransform; }
    const color& getAbsoluteTint() const { return m_absoluteTint; }
    bool isTransformDirty() const { return m_transformDirty; }
    // Counts the changes of what places the node and its drawn box: position, rotation, scale,
    // pivot, bounds and the list of children (listed or not). Equal counts mean nothing of these
    // changed, so a box worked out from them still holds without reading them again.
    uint32_t getPlacementChanges() const { return m_placementChanges; }
    bool isColorDirty() const { return m_colorDirty; }

    // ---- hit tests ---------------------------------------------------------------------------

    // The first hit target in this subtree (the node, then its children in order), or null.
    BaseNode* hitTestTree(const vector3d& point);
    // The topmost child (last first) whose subtree holds a hit target.
    BaseNode* childAt(const vector3d& point);

    // ---- posting through the scene manager ---------------------------------------------------

    // Queued for later delivery when the node has a scene manager and the listener accepts the
    // event's category; otherwise nothing.
    void postEvent(CEventListener* listener, int32_t mode, CEvent* event);
    void postEventToParent(int32_t mode, CEvent* event);

    // ---- states ------------------------------------------------------------------------------

    // Takes a reference and becomes the state's owner; false (nothing taken) for null or when a
    // state of that name is present already.
    bool addState(NodeState* state);
    NodeState* findState(NameId name) const;
    NodeState* getCurrentState() const { return m_currentState; }
    const map<NameId, NodeState*>& getStates() const { return m_states; }
    void stopState(NameId name, bool jumpToEnd);
    void stopAllStates(bool jumpToEnd);
    void releaseStates();
    void startDefaultState();
    // Children still playing the named tree state; 0 when none is counted.
    int32_t getTreeStateCounter(NameId state) const;

    // The listed children and states of source are cloned onto target, whose default state is
    // then started.
    static void copyChildrenAndStates(const BaseNode* source, BaseNode* target);

    // ---- plain fields ------------------------------------------------------------------------

    NameId getName() const { return m_name; }
    void setName(NameId name) { m_name = name; }
    NameId getDefaultState() const { return m_defaultState; }
    // Does not start the state.
    void setDefaultState(NameId state) { m_defaultState = state; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool canBeHit() const { return m_canBeHit; }
    void setCanBeHit(bool canBeHit) { m_canBeHit = canBeHit; }
    bool isChildrenClipped() const { return m_childrenClipped; }
    void setChildrenClipped(bool clipped) { m_childrenClipped = clipped; }
    // An unlisted node has a parent without being among its children (a control's template
    // root): it is not drawn, saved, copied or found through the parent.
    bool isUnlisted() const { return m_unlisted; }
    void setUnlisted(bool unlisted) { m_unlisted = unlisted; }
    // A ghost node (made at run time, such as a spawner's objects) is drawn with its parent's
    // children but neither cloned with them nor written out.
    bool isGhost() const { return m_ghost; }
    void setGhost(bool ghost) { m_ghost = ghost; }

    // Layout word: six 4-bit fields that the scene graph stores and copies but never reads for
    // placement. AlignmentX reads back signed (-8 to 7), the others 0 to 15; setters keep only
    // the low four bits of the value.
    uint32_t getLayoutWord() const { return m_layout; }
    // Bits 0 to 7 hold no field and stay 0.
    void setLayoutWord(uint32_t word) { m_layout = word & ~0xFFu; }
    int32_t getAlignmentX() const;
    int32_t getAlignmentY() const;
    int32_t getAnchorX() const;
    int32_t getAnchorY() const;
    int32_t getSizePolicyX() const;
    int32_t getSizePolicyY() const;
    void setAlignmentX(int32_t value);
    void setAlignmentY(int32_t value);
    void setAnchorX(int32_t value);
    void setAnchorY(int32_t value);
    void setSizePolicyX(int32_t value);
    void setSizePolicyY(int32_t value);

protected:
    // What a node adds to a render list besides itself: its children's entries in order. A
    // class with drawn parts outside the child list (a control's template root) adds them too.
    virtual void collectChildRenderables(RenderList& list);
    // The clipped drawing every class with ChildrenClipped shares: the collectChildRenderables
    // entries, sorted as the scene manager sorts, drawn inside getClipRect; when clipped nodes
    // nest, the enclosing node's rectangle is set again at the end (clipping goes off after the
    // outermost). drawEmpty: clip and flush even when there is nothing to draw.
    void renderClippedChildren(IVideoDriver* driver, bool drawEmpty);
    // The corners (0, 0) and (Bounds.x, Bounds.y) through the absolute transform, truncated to
    // integers and ordered so that the size is never negative. A class that clips to a part of
    // itself answers that part.
    virtual recti getClipRect() const;
    // Two corners in this node's own space through its absolute transform, as getClipRect.
    recti toClipRect(const vector3d& topLeft, const vector3d& bottomRight) const;

    // The end of every class's clone: fills copy from this node, lets it bind its parts and
    // hands its creation reference to parent when there is one.
    BaseNode* finishClone(BaseNode* copy, BaseNode* parent, SceneManager* sceneManager) const;
    // A null scene manager means this node's.
    SceneManager* cloneSceneManager(SceneManager* sceneManager) const;

private:
    void detachRemovedChild(BaseNode* child);
    void attachChild(BaseNode* child, BaseNode* sibling, bool append);
    void reportStateStartAndEnd(NameId eventName);
    uint32_t getLayoutBits(uint32_t shift) const { return (m_layout >> shift) & 0xFu; }
    void setLayoutBits(uint32_t shift, int32_t value);
    // The local matrix, rebuilt only after a setter changed position, rotation, scale or pivot:
    // a moving node recomputes its subtree each frame, and most of that subtree stands still.
    const Matrix4& localTransform() const;
    Matrix4 computeLocalTransform() const;

    NameId m_name;
    Matrix4 m_absoluteTransform;
    mutable Matrix4 m_localTransform;
    vector3d m_position;
    vector3d m_rotation;
    vector3d m_scale{1.0f, 1.0f, 1.0f};
    vector3d m_bounds{100.0f, 100.0f, 0.0f};
    vector2d m_pivot;
    color m_absoluteTint{0xFFFFFFFFu};
    color m_tintColor{0xFFFFFFFFu};
    uint32_t m_layout = 0;
    uint32_t m_placementChanges = 0;
    bool m_transformDirty = true;
    mutable bool m_localTransformDirty = true;
    bool m_colorDirty = true;
    BaseNode* m_parent = nullptr;
    array<BaseNode*> m_children;
    // Unlisted children: held like the listed ones, but not drawn, saved, copied or found.
    array<BaseNode*> m_unlistedChildren;
    map<NameId, NodeState*> m_states;
    NameId m_defaultState;
    NodeState* m_currentState = nullptr;
    map<NameId, int32_t> m_treeStateCounters;
    SceneManager* m_sceneManager = nullptr;
    SceneNode* m_scene = nullptr;
    bool m_visible = true;
    bool m_canBeHit = true;
    bool m_unlisted = false;
    bool m_ghost = false;
    bool m_childrenClipped = false;
};

}  // namespace vyk
