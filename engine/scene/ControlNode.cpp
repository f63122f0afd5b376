/*
 * Implements an interactive scene node. Mouse, keyboard and window events reach handlers through
 * an extended handler map, where they update the hovered, focused and pressed flags, post notify
 * events, and pick a visual state name. setTreeState plays that state on the children and on a
 * hidden template root. Each member that finishes counts down a per-state counter; at zero a
 * tree-state-finished event goes out, and a finished Press state becomes activation and a control
 * signal. The template root is an unlisted child filled by name from the scene manager's template
 * collection, guarded against self-nesting by a static stack of names in progress.
 */
#include "engine/scene/ControlNode.h"

#include "engine/content/PropertyCollection.h"
#include "engine/content/PropertyValues.h"
#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/platform/VirtualKeys.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// Visual state names, interned once.
struct VisualStates {
    NameId focus{"Focus"};
    NameId normalDisable{"NormalDisable"};
    NameId focusDisable{"FocusDisable"};
    NameId pressed{"Pressed"};
    NameId killPressed{"KillPressed"};
    NameId press{"Press"};
    NameId normalHover{"NormalHover"};
    NameId normalKillHover{"NormalKillHover"};
    NameId focusHover{"FocusHover"};
    NameId focusKillHover{"FocusKillHover"};
    NameId normal{"Normal"};
    NameId killFocus{"KillFocus"};
};

// A function-local static, built on the first call, so each name is interned once and every later
// comparison is a NameId equality.
const VisualStates& visualStates() {
    static const VisualStates states;
    return states;
}

// The name every template root gets, so tree searches can tell it apart from ordinary children.
const NameId& templateRootName() {
    static const NameId name("TemplateRoot");
    return name;
}

// An empty name is left out, so loading keeps whatever the control already holds for that key.
void saveName(PropertyCollection* collection, const char* key, NameId name) {
    if (!name.isEmpty()) collection->setString(key, name.getString());
}

// Holds a freshly made event (its one reference) until the sender is done with it.
template <class Event>
RefPtr<Event> makeEvent(Event* event) {
    // adopt takes over the creation reference without adding one, so the event is released when
    // the returned holder goes out of scope.
    return RefPtr<Event>::adopt(event);
}

// The templates being instantiated on the current call path, outermost first. A template whose
// copy holds a control naming it (directly or through other templates) would otherwise copy
// itself without end.
array<NameId>& templatesInProgress() {
    // One stack shared by all controls, not kept per instance, so nesting is seen across different
    // controls that instantiate one another's templates.
    static array<NameId> names;
    return names;
}

// A linear scan; the stack is only as deep as the templates nested on the current call path.
bool isTemplateInProgress(NameId name) {
    for (const NameId& active : templatesInProgress()) {
        if (active == name) return true;
    }
    return false;
}

// Pushes on construction and pops the last entry on destruction, so scopes must nest strictly;
// copying is deleted so that one push can never be popped twice.
class TemplateInProgressScope {
public:
    explicit TemplateInProgressScope(NameId name) { templatesInProgress().push_back(name); }
    ~TemplateInProgressScope() { templatesInProgress().erase(templatesInProgress().size() - 1); }
    TemplateInProgressScope(const TemplateInProgressScope&) = delete;
    TemplateInProgressScope& operator=(const TemplateInProgressScope&) = delete;
};

}  // namespace

VYK_DEFINE_NODE_CLASS(ControlNode)

// ---- construction -----------------------------------------------------------------------------

ControlNode::ControlNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    // Starts from the class mask; the keyboard category is added only while the control holds
    // focus and removed when it loses it.
    setEventMask(kEventMask);
}

ControlNode::~ControlNode() {
    releaseTemplateRoot();
}

void ControlNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    if (source == nullptr || source == this) return;
    BaseNode::copyFrom(source, sceneManager);
    // A plain BaseNode source copies only the base part; the control's own fields keep their
    // current values.
    const ControlNode* control = kindCast<const ControlNode>(source);
    if (control == nullptr) return;
    m_enabled = control->m_enabled;
    m_pressMode = control->m_pressMode;
    m_wantFocus = control->m_wantFocus;
    m_hoverTrack = control->m_hoverTrack;
    m_focusOnHover = control->m_focusOnHover;
    m_defaultFocusObjectName = control->m_defaultFocusObjectName;
    m_navLeftObjectName = control->m_navLeftObjectName;
    m_navRightObjectName = control->m_navRightObjectName;
    m_navDownObjectName = control->m_navDownObjectName;
    m_navUpObjectName = control->m_navUpObjectName;
    m_templateName = control->m_templateName;
    // The old root goes first, and the source's root is rebuilt as a fresh root filled with copies
    // of its children and states, so the two controls never share one.
    releaseTemplateRoot();
    if (control->m_templateRoot == nullptr) return;
    createTemplateRoot();
    if (m_templateRoot != nullptr) copyChildrenAndStates(control->m_templateRoot, m_templateRoot);
}

// ---- template root ----------------------------------------------------------------------------

void ControlNode::createTemplateRoot() {
    // The root gets no parent at construction; addChild below makes it a child, so it takes part
    // in the tree as an ordinary child would.
    auto* root = new ControlNode(NameKey(getNameKey().getOwner(), stringw(u"TemplateRoot")),
                                 nullptr, getSceneManager());
    root->setName(templateRootName());
    // Unlisted, so saveXml skips it and the template's copied content is never written into the
    // scene file.
    root->setUnlisted(true);
    // Marks the root so that instantiateTemplate returns at once when the collection event reaches
    // it.
    root->m_isTemplateRoot = true;
    addChild(root);
    // The reference addChild took is the control's; the creation reference goes.
    root->drop();
    // A non-owning pointer: the reference held is the one in the child list.
    m_templateRoot = root;
}

void ControlNode::releaseTemplateRoot() {
    ControlNode* root = m_templateRoot;
    if (root == nullptr) return;
    // Cleared before detaching, so a repeated call reached during detachment returns at the null
    // check.
    m_templateRoot = nullptr;
    // Whoever else still holds the old root keeps no pointers into this control's tree; the
    // control's reference goes with the detachment.
    const RefPtr<ControlNode> keep = RefPtr<ControlNode>::share(root);
    root->setParent(nullptr);
    root->setOwner(nullptr, nullptr);
}

// A root with no children plays no part in tree states and is left out of the pending count.
bool ControlNode::templateRootHasChildren() const {
    return m_templateRoot != nullptr && !m_templateRoot->getChildren().empty();
}

// Instantiates at once with the new name; with no scene manager or template collection yet, the
// scene and collection change handlers retry later.
void ControlNode::setTemplateName(NameId name) {
    m_templateName = name;
    instantiateTemplate();
}

void ControlNode::instantiateTemplate() {
    // A template root holds a template and has none of its own: instantiating one there would
    // send the collection event into a new root again, without end.
    if (m_isTemplateRoot) return;
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* collection =
        manager != nullptr ? manager->getTemplateCollection() : nullptr;
    if (collection == nullptr) return;
    // Example: template A holds a control naming A. The outer call pushes A; the copied control
    // receives the collection event, finds A in progress here, logs the error and ends the chain.
    if (!m_templateName.isEmpty() && isTemplateInProgress(m_templateName)) {
        stringw line(u"ControlNode: template \"");
        line.append(fromUtf8(m_templateName.getString()));
        const stringw& file = collection->getNameKey().getName();
        if (!file.empty()) {
            line.appendWide(u"\" of \"");
            line.append(file);
        }
        line.appendWide(u"\" holds a control that names it again; that copy is left empty");
        getLogger()->write(line, kLogError);
        // Applying the empty name to an existing root is what leaves this copy empty, as the log
        // line says.
        if (m_templateRoot != nullptr) {
            const RefPtr<ControlNode> root = RefPtr<ControlNode>::share(m_templateRoot);
            collection->applyTemplate(NameId(), root.get());
        }
        return;
    }
    // Pushed even for an empty name; an empty name never trips the check above because of its
    // isEmpty test.
    const TemplateInProgressScope inProgress(m_templateName);
    if (m_templateRoot == nullptr) createTemplateRoot();
    if (m_templateRoot == nullptr) return;
    // Held: the template's own instantiation below runs handlers that may release the root.
    const RefPtr<ControlNode> root = RefPtr<ControlNode>::share(m_templateRoot);
    collection->applyTemplate(m_templateName, root.get());
    // The copied content gets its transform and color from the current state of the control before
    // anything draws it.
    root->updateTransform();
    root->updateColor();
    // Controls inside the template instantiate their own templates.
    const auto changed = makeEvent(new CEventNodeTemplateCollectionChanged(collection));
    // Dispatched to the root first and then down its subtree, so nested controls build their
    // templates within this call while this name is still on the stack.
    root->dispatch(kDispatchOwnThenChildren, changed.get());
    // Picks the visual state that matches the current flags, so the new content shows it at once.
    updateState();
}

// Returns false, so the event is not treated as handled and keeps going.
bool ControlNode::onSceneChanged(CEventNodeSceneChanged*) {
    instantiateTemplate();
    return false;
}

bool ControlNode::onTemplateCollectionChanged(CEventNodeTemplateCollectionChanged*) {
    instantiateTemplate();
    return false;
}

// Forwards the event into the template root: the root's own handler first, then its children if
// the root did not handle it. Always returns false.
bool ControlNode::onReservedEvent43(CEvent* event) {
    if (m_templateRoot == nullptr) return false;
    const RefPtr<ControlNode> root = RefPtr<ControlNode>::share(m_templateRoot);
    if (!root->onEvent(event)) root->passToChildren(kDispatchOwnThenChildren, event);
    return false;
}

// ---- drawing, hit tests, transform --------------------------------------------------------------

void ControlNode::updateTransform() {
    // The root follows the control's transform right after the base update.
    BaseNode::updateTransform();
    if (m_templateRoot != nullptr) m_templateRoot->updateTransform();
}

void ControlNode::updateColor() {
    BaseNode::updateColor();
    if (m_templateRoot != nullptr) m_templateRoot->updateColor();
}

// A clipped control goes into the list as one entry, with element 14 of its absolute transform as
// its sort value, and draws its content itself in render. An unclipped control adds its members
// one by one.
void ControlNode::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    if (isChildrenClipped()) {
        if (m_templateRoot != nullptr || !getChildren().empty())
            list.push_back({this, 0, getAbsoluteTransform()[14]});
        return;
    }
    collectChildRenderables(list);
}

void ControlNode::collectChildRenderables(RenderList& list) {
    // The template root's entries go in before those of the ordinary children.
    if (m_templateRoot != nullptr) m_templateRoot->collectRenderables(list);
    BaseNode::collectChildRenderables(list);
}

void ControlNode::render(IVideoDriver* driver, const recti*) {
    // Only clipped controls draw; they draw their content through renderClippedChildren.
    if (!isChildrenClipped() || driver == nullptr) return;
    renderClippedChildren(driver, true);
}

// The control counts as hit only through content under its template root; without a root it is
// never hit.
bool ControlNode::hitTest(const vector3d& point) {
    return isVisible() && canBeHit() && m_templateRoot != nullptr &&
           m_templateRoot->hitTestTree(point) != nullptr;
}

// ---- visual states ----------------------------------------------------------------------------

NameId ControlNode::visualStateCallback(NameId state) {
    const VisualStates& s = visualStates();
    if (state == s.focus || state == s.killFocus || state == s.normalDisable ||
        state == s.normalKillHover)
        return s.normal;
    if (state == s.focusDisable) return s.normalDisable;
    if (state == s.pressed || state == s.killPressed || state == s.press ||
        state == s.focusKillHover)
        return s.focus;
    if (state == s.focusHover) return s.normalHover;
    return NameId();
}

void ControlNode::setVisualState(NameId state) {
    setTreeState(state, &ControlNode::visualStateCallback);
}

// With no members, started and finished fire here at once. Otherwise the counter is set to the
// member count: for example, two children and a root with children give 3, and each finish
// reported to onChildTreeStateFinished takes one away.
void ControlNode::setTreeState(NameId state, StateFallback fallback) {
    const bool rootPlays = templateRootHasChildren();
    if (getChildren().empty() && !rootPlays) {
        const auto started = makeEvent(new CEventNodeTreeStateStarted(this, state));
        onEvent(started.get());
        const auto finished = makeEvent(new CEventNodeTreeStateFinished(this, state));
        onEvent(finished.get());
        return;
    }
    const auto started = makeEvent(new CEventNodeTreeStateStarted(this, state));
    onEvent(started.get());
    // A second call for a state still pending resets its count.
    m_pendingTreeStates[state] = static_cast<int32_t>(getChildren().size()) + (rootPlays ? 1 : 0);

    // Members that finish at once report back while this runs, and their handlers may change
    // the tree: work on held copies.
    const RefPtr<ControlNode> root =
        rootPlays ? RefPtr<ControlNode>::share(m_templateRoot) : RefPtr<ControlNode>();
    const array<BaseNode*> children(getChildren());
    for (BaseNode* child : children)
        child->grab();
    // The root plays the whole tree state recursively, while children get setState with the
    // fallback.
    if (root) root->setTreeState(state, fallback);
    for (BaseNode* child : children) {
        // A child that left during the calls above is skipped.
        if (child->getParent() == this) child->setState(state, fallback, NameId());
    }
    for (BaseNode* child : children)
        child->drop();
}

// Only the template root and direct children count. An absent or already-zero counter ignores the
// report, so an extra finish cannot push the count below zero.
bool ControlNode::onChildTreeStateFinished(CEventNodeStateFinished* event) {
    const BaseNode* node = event->getNode();
    const bool member = node != nullptr && node->getParent() == this &&
                        (node == m_templateRoot || isDirectChild(node));
    if (!member) return false;
    const NameId state = event->getStateName();
    auto counter = m_pendingTreeStates.find(state);
    if (counter.atEnd() || counter.getValue() == 0) return false;
    if (--counter.getValue() != 0) return false;
    const auto finished = makeEvent(new CEventNodeTreeStateFinished(this, state));
    // Raised on this control first and passed to the parent only if no handler here took it.
    if (!onEvent(finished.get())) passToParent(kDispatchOwn, finished.get());
    return false;
}

// The root's current state is known only by pointer while stopState takes a name, so the name is
// found by scanning the root's map.
void ControlNode::stopChildrenStates(bool jumpToEnd) {
    if (templateRootHasChildren()) {
        // The root's playing state, found by its name in the root's state map.
        if (NodeState* current = m_templateRoot->getCurrentState()) {
            for (auto it = m_templateRoot->getStates().begin(); !it.atEnd(); ++it) {
                if (it.getValue() == current) {
                    m_templateRoot->stopState(it.getKey(), jumpToEnd);
                    break;
                }
            }
        }
    }
    BaseNode::stopChildrenStates(jumpToEnd);
}

// Consumes the event, so it goes no further.
bool ControlNode::onStateStarted(CEventStateStarted*) {
    return true;
}

// The template root's tree-state finish becomes a state-finished event for this control, which
// onChildTreeStateFinished counts as one member.
bool ControlNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    BaseNode* node = event->getNode();
    const NameId state = event->getStateName();
    if (node != nullptr && node == m_templateRoot) {
        const auto finished = makeEvent(new CEventNodeStateFinished(node, state));
        onEvent(finished.get());
        return true;
    }
    // Only the control's own "Press" completes its press: a pressed descendant's tree state
    // that bubbles up here must not.
    if (node != this || state != visualStates().press || !m_pressPending) return false;
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // Cleared before the new visual state is set, so the update below is not blocked by a pending
    // press.
    m_pressPending = false;
    updateStateAfterPress();
    const auto activated = makeEvent(new CEventNodeActivated(this));
    // Raised here first; if no handler takes it, it goes to this control and then up through its
    // parents.
    if (!onEvent(activated.get())) passToParent(kDispatchOwnThenParent, activated.get());
    return true;
}

// A disabled control always shows a disable state, even mid-press; an enabled one that is pressed
// or has a press pending keeps its current visuals.
void ControlNode::updateFocusState() {
    const VisualStates& s = visualStates();
    const bool busy = m_pressed || m_pressPending;
    if (m_focused) {
        if (!m_enabled)
            setVisualState(s.focusDisable);
        else if (!busy)
            setVisualState(m_hovered ? s.focusHover : s.focus);
    } else {
        if (!m_enabled)
            setVisualState(s.normalDisable);
        else if (!busy)
            setVisualState(m_hovered ? s.normalHover : s.killFocus);
    }
}

// Picks a state from hover, pressed and focus; does nothing while disabled or while the Press
// state is still playing.
void ControlNode::updateIdleState() {
    if (!m_enabled || m_pressPending) return;
    const VisualStates& s = visualStates();
    if (m_hovered)
        setVisualState(m_pressed ? s.pressed : m_focused ? s.focusHover : s.normalHover);
    else
        setVisualState(m_pressed   ? s.killPressed
                       : m_focused ? s.focusKillHover
                                   : s.normalKillHover);
}

void ControlNode::updatePressedState() {
    if (m_pressed && !m_pressPending) setVisualState(visualStates().pressed);
}

void ControlNode::enterPressState() {
    setVisualState(visualStates().press);
}

// Runs once the Press state has finished and restores the state for the current flags, with
// pressed first, then hover, then focus.
void ControlNode::updateStateAfterPress() {
    const VisualStates& s = visualStates();
    if (m_pressed)
        setVisualState(s.pressed);
    else if (m_hovered)
        setVisualState(m_focused ? s.focusHover : s.normalHover);
    else
        setVisualState(m_focused ? s.focusKillHover : s.normalKillHover);
}

void ControlNode::updateState() {
    updateFocusState();
}

// ---- interaction state ------------------------------------------------------------------------

void ControlNode::postNotify(CEvent* event) {
    // Goes to this control and then up through its parents.
    postEvent(this, kDispatchOwnThenParent, event);
}

void ControlNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    updateState();
}

void ControlNode::setHoverTrack(bool hoverTrack) {
    m_hoverTrack = hoverTrack;
}

// The unsigned compare also rejects negative modes: -1 becomes 0xFFFFFFFF, which is above
// kPressModeDownAndUp, so the old mode stays.
void ControlNode::setPressMode(int32_t mode) {
    if (static_cast<uint32_t>(mode) <= static_cast<uint32_t>(kPressModeDownAndUp))
        m_pressMode = mode;
}

// Hover enter is passed up directly and its notify is posted; leaving only posts a notify.
void ControlNode::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    // Handlers up the chain may detach this control.
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (hovered) {
        const auto enter = makeEvent(new CEventNodeHoverEnter(nullptr, this));
        passToParent(kDispatchOwnThenParent, enter.get());
        const auto notify = makeEvent(new CEventNodeHoverEnterNotify(nullptr, this));
        postNotify(notify.get());
        if (m_focusOnHover) setFocused(true);
    } else {
        const auto notify = makeEvent(new CEventNodeHoverLeaveNotify(this, nullptr));
        postNotify(notify.get());
    }
    updateIdleState();
}

// Gaining focus needs m_wantFocus; losing it is always allowed.
void ControlNode::setFocused(bool focused) {
    if (focused == m_focused || (focused && !m_wantFocus)) return;
    m_focused = focused;
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (focused) {
        setEventMask(getEventMask() | kEventCategoryKeyboard);
        const auto gained = makeEvent(new CEventNodeFocusGained(nullptr, this));
        passToParent(kDispatchOwnThenParent, gained.get());
        const auto notify = makeEvent(new CEventNodeFocusGainedNotify(nullptr, this));
        postNotify(notify.get());
        // With no focused direct child, focus moves to the default object.
        if (getFocusedChild() == nullptr) focusDefaultObject();
    } else {
        setEventMask(getEventMask() & ~kEventCategoryKeyboard);
        const auto notify = makeEvent(new CEventNodeFocusLostNotify(this, nullptr));
        postNotify(notify.get());
    }
    updateFocusState();
}

void ControlNode::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    if (pressed) {
        const auto notify = makeEvent(new CEventNodePressDownNotify(nullptr, this));
        postNotify(notify.get());
    } else {
        const auto notify = makeEvent(new CEventNodePressUpNotify(this, nullptr));
        postNotify(notify.get());
    }
    updatePressedState();
}

// Returns false while a press is pending. The press stays pending until the Press tree state
// finishes in onTemplateStateFinished, and m_pressed is cleared so the press visuals take over.
bool ControlNode::press() {
    if (m_pressPending) return false;
    // The "Press" state may finish at once and its activation handlers may release the control.
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    m_pressPending = true;
    m_pressed = false;
    const auto click = makeEvent(new CEventNodeClickNotify(this));
    postNotify(click.get());
    enterPressState();
    return true;
}

// The named child is asked first, within depth 1; if it does not take the event, children are
// asked from last to first and the first that takes it stops the search. A null target makes a
// receiving control focus itself.
void ControlNode::focusDefaultObject() {
    const auto gained = makeEvent(new CEventNodeFocusGained(nullptr, nullptr));
    if (!m_defaultFocusObjectName.isEmpty()) {
        if (BaseNode* child = findChild(m_defaultFocusObjectName, 1)) {
            const RefPtr<BaseNode> held = RefPtr<BaseNode>::share(child);
            if (child->onEvent(gained.get())) return;
        }
    }
    const array<BaseNode*> children(getChildren());
    for (BaseNode* child : children)
        child->grab();
    for (uint32_t i = children.size(); i-- > 0;) {
        if (children[i]->getParent() == this && children[i]->onEvent(gained.get())) break;
    }
    for (BaseNode* child : children)
        child->drop();
}

BaseNode* ControlNode::getFocusedChild() const {
    // m_focusedChild is kept as a raw pointer and may be stale; it is returned only while it is
    // still a direct child.
    return isDirectChild(m_focusedChild) ? m_focusedChild : nullptr;
}

bool ControlNode::isDirectChild(const BaseNode* node) const {
    // Compares pointers only: a child that left may be gone already.
    if (node == nullptr) return false;
    for (const BaseNode* child : getChildren()) {
        if (child == node) return true;
    }
    return false;
}

// ---- event handlers ---------------------------------------------------------------------------

const EventHandlerMap& ControlNode::getEventHandlerMap() {
    // Built once on top of the base map; the press rows are registered with explicit event ids.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(BaseNode::getEventHandlerMap(),
                              {
                                  eventHandlerRow<&ControlNode::onHoverEnter>(),
                                  eventHandlerRow<&ControlNode::onHoverLeave>(),
                                  eventHandlerRow<&ControlNode::onFocusGained>(),
                                  eventHandlerRow<&ControlNode::onFocusLost>(),
                                  eventHandlerRow<&ControlNode::onPressDown>(kEventIdPressed),
                                  eventHandlerRow<&ControlNode::onPressUp>(kEventIdReleased),
                                  eventHandlerRow<&ControlNode::onActivated>(),
                                  eventHandlerRow<&ControlNode::onMouseMove>(),
                                  eventHandlerRow<&ControlNode::onMouseDown>(),
                                  eventHandlerRow<&ControlNode::onMouseUp>(),
                                  eventHandlerRow<&ControlNode::onKeyDown>(),
                                  eventHandlerRow<&ControlNode::onKeyUp>(),
                                  eventHandlerRow<&ControlNode::onWindowActivated>(),
                              });
    return handlers;
}

bool ControlNode::passToChildren(int32_t mode, CEvent* event) {
    // Input events do not reach children while the control is disabled or hidden; all other events
    // pass.
    if ((!m_enabled || !isVisible()) && event->isKindOf(kEventIdInput)) return false;
    return BaseNode::passToChildren(mode, event);
}

// A target deep in this subtree hovers this control too, then sends HoverLeave addressed to the
// target into the children so that other members drop their hover. Always consumes.
bool ControlNode::onHoverEnter(CEventNodeHoverEnter* event) {
    BaseNode* target = event->getTo();
    if (target == this) {
        setHovered(true);
    } else if (isAncestorOf(target)) {
        const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
        setHovered(true);
        const auto leave = makeEvent(new CEventNodeHoverLeave(nullptr, target));
        BaseNode::passToChildren(kDispatchOwn, leave.get());
    }
    return true;
}

bool ControlNode::onHoverLeave(CEventNodeHoverLeave* event) {
    const BaseNode* from = event->getFrom();
    // Drops hover unless the event is addressed to this control; a null from reaches every
    // receiver.
    if (event->getTo() != this && (from == this || from == nullptr)) setHovered(false);
    return false;
}

bool ControlNode::onFocusGained(CEventNodeFocusGained* event) {
    BaseNode* target = event->getTo();
    if (target == nullptr || target == this) {
        setFocused(true);
    } else if (isAncestorOf(target)) {
        const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
        // Set before setFocused, so when the target is a direct child, getFocusedChild finds it
        // and focusDefaultObject is skipped.
        m_focusedChild = target;
        setFocused(true);
        const auto lost = makeEvent(new CEventNodeFocusLost(nullptr, target));
        BaseNode::passToChildren(kDispatchOwn, lost.get());
    }
    return true;
}

bool ControlNode::onFocusLost(CEventNodeFocusLost* event) {
    const BaseNode* from = event->getFrom();
    if (event->getTo() != this && (from == this || from == nullptr)) setFocused(false);
    return false;
}

bool ControlNode::onPressDown(CEventNode* event) {
    if (event->getTo() != this) return false;
    setPressed(true);
    return true;
}

bool ControlNode::onPressUp(CEventNode* event) {
    const BaseNode* from = event->getFrom();
    if (event->getTo() != this && (from == this || from == nullptr)) setPressed(false);
    return false;
}

// Turns activation into a posted control signal and consumes the event.
bool ControlNode::onActivated(CEventNodeActivated*) {
    const auto signal = makeEvent(new CEventNodeControlSignal(this));
    postNotify(signal.get());
    return true;
}

bool ControlNode::isHitAt(const CEventMouse* event) {
    // Mouse coordinates are tested at z 0 against the whole subtree, not only this node.
    const vector3d point(static_cast<float>(event->getX()), static_cast<float>(event->getY()),
                         0.0f);
    return hitTestTree(point) != nullptr;
}

// Ignored unless hover tracking is on; returns whether the point hit.
bool ControlNode::onMouseMove(CEventMouseMove* event) {
    if (!m_hoverTrack) return false;
    const bool hit = isHitAt(event);
    setHovered(hit);
    return hit;
}

bool ControlNode::onMouseDown(CEventMouseLeftDown* event) {
    if (!m_enabled || !isHitAt(event)) return false;
    // UpOnly consumes the down without pressing; the press happens on the up.
    if (m_pressMode == kPressModeUpOnly) return true;
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (!m_pressPending) setPressed(true);
    setFocused(true);
    // OnDown and DownAndUp press on the down; OnRelease only marks the control pressed here.
    if (m_pressMode == kPressModeOnDown || m_pressMode == kPressModeDownAndUp) press();
    return true;
}

bool ControlNode::onMouseUp(CEventMouseLeftUp* event) {
    // OnDown controls ignore ups entirely.
    if (m_pressMode == kPressModeOnDown) return false;
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // A release outside the control, or while disabled, clears pressed without a press.
    if (!m_enabled || !isHitAt(event)) {
        setPressed(false);
        return false;
    }
    if (m_pressMode == kPressModeOnRelease) {
        // OnRelease presses only if the down landed here and the control is still pressed.
        if (m_pressed) press();
        return false;
    }
    setPressed(true);
    setFocused(true);
    // UpOnly and DownAndUp press here; for DownAndUp, press() returns false if the Press state
    // from the down is still pending.
    press();
    return true;
}

bool ControlNode::onWindowActivated(CEventWindowActivated* event) {
    // Losing window activation releases a held press; activation itself is ignored.
    if (event->isActive() || !m_pressed) return false;
    const RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    setPressed(false);
    updateIdleState();
    return false;
}

// Arrow keys move focus among this control's children by the nav names of the focused child; any
// other key, an empty name, or a neighbour that does not want focus leaves the event unhandled.
bool ControlNode::onKeyDown(CEventKeyDown* event) {
    const auto* focused = kindCast<const ControlNode>(getFocusedChild());
    if (focused == nullptr) return false;
    NameId name;
    switch (event->getVirtualKey()) {
        case kVkLeft:
            name = focused->m_navLeftObjectName;
            break;
        case kVkUp:
            name = focused->m_navUpObjectName;
            break;
        case kVkRight:
            name = focused->m_navRightObjectName;
            break;
        case kVkDown:
            name = focused->m_navDownObjectName;
            break;
        default:
            return false;
    }
    if (name.isEmpty()) return false;
    ControlNode* neighbour = kindCast<ControlNode>(findChild(name, 1));
    if (neighbour == nullptr || !neighbour->m_wantFocus) return false;
    neighbour->setFocused(true);
    return true;
}

bool ControlNode::onKeyUp(CEventKeyUp*) {
    return false;
}

// ---- properties -------------------------------------------------------------------------------

const PropertyTable& ControlNode::getPropertyTable() const {
    // Extends BaseNode's table with the control's own keys.
    static const PropertyTable table(
        BaseNode::getPropertyTable(),
        {
            makeNamePropertyAccessor<&ControlNode::getDefaultFocusObjectName,
                                     &ControlNode::setDefaultFocusObjectName>("DefaultFocusObject"),
            makeNamePropertyAccessor<&ControlNode::getNavLeftObjectName,
                                     &ControlNode::setNavLeftObjectName>("NavLeftObjectName"),
            makeNamePropertyAccessor<&ControlNode::getNavRightObjectName,
                                     &ControlNode::setNavRightObjectName>("NavRightObjectName"),
            makeNamePropertyAccessor<&ControlNode::getNavDownObjectName,
                                     &ControlNode::setNavDownObjectName>("NavDownObjectName"),
            makeNamePropertyAccessor<&ControlNode::getNavUpObjectName,
                                     &ControlNode::setNavUpObjectName>("NavUpObjectName"),
            makeNamePropertyAccessor<&ControlNode::getTemplateName, &ControlNode::setTemplateName>(
                "TemplateName"),
            makePropertyAccessor<CPropertyDataBool, &ControlNode::isEnabled,
                                 &ControlNode::setEnabled>("Enabled"),
            makePropertyAccessor<CPropertyDataInt, &ControlNode::getPressMode,
                                 &ControlNode::setPressMode>("PressMode"),
            makePropertyAccessor<CPropertyDataBool, &ControlNode::getWantFocus,
                                 &ControlNode::setWantFocus>("WantFocus"),
            makePropertyAccessor<CPropertyDataBool, &ControlNode::isFocusOnHover,
                                 &ControlNode::setFocusOnHover>("IsFocusOnHover"),
            makePropertyAccessor<CPropertyDataBool, &ControlNode::getHoverTrack,
                                 &ControlNode::setHoverTrack>("HoverTrack"),
        });
    return table;
}

// Defaults omitted: enabled, OnRelease press mode, wanting focus, no focus on hover, hover
// tracking on.
void ControlNode::saveProperties(PropertyCollection* collection) const {
    if (collection == nullptr) return;
    BaseNode::saveProperties(collection);
    saveName(collection, "DefaultFocusObjectName", m_defaultFocusObjectName);
    saveName(collection, "NavLeftObjectName", m_navLeftObjectName);
    saveName(collection, "NavRightObjectName", m_navRightObjectName);
    saveName(collection, "NavDownObjectName", m_navDownObjectName);
    saveName(collection, "NavUpObjectName", m_navUpObjectName);
    saveName(collection, "TemplateName", m_templateName);
    if (!m_enabled) collection->setBool("Enabled", false);
    if (m_pressMode != kPressModeOnRelease) collection->setInt("PressMode", m_pressMode);
    if (!m_wantFocus) collection->setBool("WantFocus", false);
    if (m_focusOnHover) collection->setBool("IsFocusOnHover", true);
    if (!m_hoverTrack) collection->setBool("HoverTrack", false);
}

void ControlNode::loadProperties(PropertyCollection* collection) {
    if (collection == nullptr) return;
    BaseNode::loadProperties(collection);
    RefPtr<IPropertyData> value;
    if (findPropertyKey(*collection, "DefaultFocusObjectName", value))
        m_defaultFocusObjectName = readNamePropertyValue(value);
    if (findPropertyKey(*collection, "NavLeftObjectName", value))
        m_navLeftObjectName = readNamePropertyValue(value);
    if (findPropertyKey(*collection, "NavRightObjectName", value))
        m_navRightObjectName = readNamePropertyValue(value);
    if (findPropertyKey(*collection, "NavDownObjectName", value))
        m_navDownObjectName = readNamePropertyValue(value);
    if (findPropertyKey(*collection, "NavUpObjectName", value))
        m_navUpObjectName = readNamePropertyValue(value);
    // These flags are assigned straight into the fields with no state update; Enabled and
    // PressMode go through setters, so the visuals refresh and out-of-range modes are rejected.
    if (findPropertyKey(*collection, "WantFocus", value))
        m_wantFocus = getPropertyValue<CPropertyDataBool>(value);
    if (findPropertyKey(*collection, "IsFocusOnHover", value))
        m_focusOnHover = getPropertyValue<CPropertyDataBool>(value);
    if (findPropertyKey(*collection, "HoverTrack", value))
        m_hoverTrack = getPropertyValue<CPropertyDataBool>(value);
    if (findPropertyKey(*collection, "Enabled", value))
        setEnabled(getPropertyValue<CPropertyDataBool>(value));
    if (findPropertyKey(*collection, "PressMode", value))
        setPressMode(getPropertyValue<CPropertyDataInt>(value));
    // Last, so that the template is instantiated with the loaded flags.
    if (findPropertyKey(*collection, "TemplateName", value))
        setTemplateName(readNamePropertyValue(value));
}

}  // namespace vyk
