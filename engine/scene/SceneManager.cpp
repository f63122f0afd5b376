/*
 * Runs one layer of scenes: it swaps, stacks and unwinds scenes, records each running transition
 * as one or two Transition rows, and finishes a side when that scene reports its tree state as
 * finished. Nodes leaving the layer go to a pending-removal list and are detached only after
 * OnUpdate has drained the event queue, so queued deliveries never reach a detached scene. Each
 * scene gets its own timer manager, made by the device when one is linked; a scene's timer is
 * released whenever it is shown again, detached, or the manager is destroyed. Input goes to the
 * current scene only, and render draws a copied list of collected items through the 2D quad batch.
 */
#include "engine/scene/SceneManager.h"

#include <utility>

#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/device/CursorControl.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VideoDriver.h"

namespace vyk {

namespace {

// render uses these values for m_renderState: Drawing while items are drawn, Idle afterwards, so a
// nested render can tell it was reached from inside another.
constexpr int32_t kRenderStateIdle = 4;
constexpr int32_t kRenderStateDrawing = 2;

bool isMessageBox(const BaseNode* node) {
    return node != nullptr && node->isKindOf(kNodeTypeIdMessageBoxNode);
}

// An empty state stands for the default one; for example, openSceneOver's empty fromState becomes
// "NavFrom".
NameId orDefault(NameId state, NameId fallback) {
    return state.isEmpty() ? fallback : state;
}

// Linear search by pointer identity; -1 when absent, which also keeps duplicates out of
// m_pendingRemovals.
int32_t indexOfNode(const array<BaseNode*>& nodes, const BaseNode* node) {
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == node) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(SceneManager)

NameId SceneManager::getNavToState() {
    // Each state name is interned once, on the first call, and the same NameId is returned
    // afterwards.
    static const NameId name("NavTo");
    return name;
}

NameId SceneManager::getNavFromState() {
    static const NameId name("NavFrom");
    return name;
}

NameId SceneManager::getNavBackFromState() {
    static const NameId name("NavBackFrom");
    return name;
}

NameId SceneManager::getNavBackToState() {
    static const NameId name("NavBackTo");
    return name;
}

// ---- construction -----------------------------------------------------------------------------

SceneManager::SceneManager(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    // Adds keyboard, mouse and node categories to the base mask, so device input and node events
    // reach passToChildren.
    setEventMask(kEventMask);
    // The queue is drained on every update of the timer manager.
    setUpdateInterval(0);
}

SceneManager::~SceneManager() {
    // The queue is moved out first, so that any code a drop runs sees an empty member queue and
    // cannot add to the list being walked.
    std::list<QueuedEvent> queue(std::move(m_eventQueue));
    m_eventQueue.clear();
    for (const QueuedEvent& queued : queue)
        releaseQueuedEvent(queued);

    // Collect first: releasing rebuilds the map.
    array<SceneNode*> scenes;
    for (auto it = m_sceneTimers.begin(); !it.atEnd(); ++it)
        scenes.push_back(it.getKey());
    for (SceneNode* scene : scenes)
        releaseSceneTimer(scene);

    // These nodes were grabbed by addPendingRemoval; this drop balances that grab without
    // detaching them.
    array<BaseNode*> removals(std::move(m_pendingRemovals));
    m_pendingRemovals.clear();
    for (BaseNode* node : removals)
        node->drop();
    m_transitions.clear();
    m_renderList.clear();
    m_drawList.clear();
    m_currentScene = nullptr;

    // The collection was grabbed by setTemplateCollection.
    if (m_templateCollection != nullptr) m_templateCollection->drop();
    m_templateCollection = nullptr;
    setUpdater(nullptr);
}

void SceneManager::saveProperties(PropertyCollection*) const {}

void SceneManager::loadProperties(PropertyCollection*) {}

// ---- setup ------------------------------------------------------------------------------------

void SceneManager::setTimerManager(CTimerManager* timerManager) {
    m_timerManager = timerManager;
    // setUpdater is called only when the updater actually changes.
    if (getUpdater() != timerManager) setUpdater(timerManager);
}

void SceneManager::setTemplateCollection(TemplateCollectionNode* collection) {
    // Grab before drop: setting the collection already held would otherwise drop its last
    // reference before it is grabbed again.
    if (collection != nullptr) collection->grab();
    if (m_templateCollection != nullptr) m_templateCollection->drop();
    m_templateCollection = collection;
    // Clearing the collection sends no event; a new one is announced to the children before the
    // manager's own handler.
    if (collection == nullptr) return;
    const RefPtr<CEventNodeTemplateCollectionChanged> changed =
        RefPtr<CEventNodeTemplateCollectionChanged>::adopt(
            new CEventNodeTemplateCollectionChanged(collection));
    passToChildren(kDispatchChildrenThenOwn, changed.get());
}

// ---- scene timers -----------------------------------------------------------------------------

CTimerManager* SceneManager::getSceneTimer(const SceneNode* scene) const {
    // The map is keyed by non-const pointers, hence the cast; the lookup itself changes nothing.
    const auto found = m_sceneTimers.find(const_cast<SceneNode*>(scene));
    return found.atEnd() ? nullptr : found.getValue();
}

void SceneManager::createSceneTimer(SceneNode* scene) {
    // A scene shown again gets a fresh timer: the old one must not stay among the listeners.
    releaseSceneTimer(scene);
    CVYKDevice* device = m_device.get();
    // Without a device the timer is made here and nobody lists it, so it only runs if the caller
    // drives it. Either way the map holds the one reference that releaseSceneTimer drops.
    CTimerManager* timer = device != nullptr ? device->createTimerManager() : new CTimerManager();
    if (device != nullptr) device->addListener(timer, kSceneTimerPriority);
    m_sceneTimers.insert(scene, timer);
    scene->setTimerManager(timer);
}

void SceneManager::releaseSceneTimer(SceneNode* scene) {
    CTimerManager* timer = getSceneTimer(scene);
    if (timer == nullptr) return;
    // The map cannot erase single keys: rebuild it without this one.
    map<SceneNode*, CTimerManager*> rest;
    for (auto it = m_sceneTimers.begin(); !it.atEnd(); ++it) {
        if (it.getKey() != scene) rest.insert(it.getKey(), it.getValue());
    }
    m_sceneTimers = std::move(rest);
    // The scene may outlive its timer; it must not keep a pointer to it.
    if (scene->getTimerManager() == timer) scene->setTimerManager(nullptr);
    if (CVYKDevice* device = m_device.get()) device->removeListener(timer);
    // Drops the reference taken when the timer was made in createSceneTimer.
    timer->drop();
}

void SceneManager::setSceneTimerEnabled(SceneNode* scene, bool enabled) {
    if (CTimerManager* timer = getSceneTimer(scene)) timer->setEnabled(enabled);
}

// ---- removals ---------------------------------------------------------------------------------

void SceneManager::addPendingRemoval(BaseNode* node) {
    // A null node or one already listed changes nothing, so each listed node holds exactly one
    // extra reference.
    if (node == nullptr || indexOfNode(m_pendingRemovals, node) >= 0) return;
    node->grab();
    m_pendingRemovals.push_back(node);
}

void SceneManager::cancelPendingRemoval(BaseNode* node) {
    const int32_t index = indexOfNode(m_pendingRemovals, node);
    if (index < 0) return;
    // Order among the remaining removals is kept; the drop balances the grab taken when the node
    // was listed.
    m_pendingRemovals.erase(static_cast<uint32_t>(index));
    node->drop();
}

void SceneManager::flushPendingRemovals() {
    // Detaching may run handlers that list further nodes: those wait for the next drain.
    array<BaseNode*> removals(std::move(m_pendingRemovals));
    m_pendingRemovals.clear();
    for (BaseNode* node : removals) {
        // A scene's timer is released before the scene leaves the tree, so no timer stays among
        // the device's listeners for a detached scene.
        if (SceneNode* scene = kindCast<SceneNode>(node)) releaseSceneTimer(scene);
        forgetNode(node);
        if (BaseNode* parent = node->getParent()) parent->removeChild(node);
        // Drops the grab from addPendingRemoval; the node may be freed here if the parent held the
        // only other reference.
        node->drop();
    }
}

void SceneManager::forgetNode(BaseNode* node) {
    if (m_currentScene == node) m_currentScene = nullptr;
    // i does not advance after a removal: removeTransition moves the last row into slot i, so that
    // row must be checked too.
    for (uint32_t i = 0; i < m_transitions.size();) {
        Transition& transition = m_transitions[i];
        if (transition.toScene == node) {
            removeTransition(i);
            continue;
        }
        // A row whose from side is gone keeps running for its to side.
        if (transition.fromScene == node) transition.fromScene = nullptr;
        ++i;
    }
    for (BaseNode* child : getChildren()) {
        SceneNode* scene = kindCast<SceneNode>(child);
        if (scene != nullptr && scene->getPreviousScene() == node) scene->setPreviousScene(nullptr);
    }
}

// ---- transitions ------------------------------------------------------------------------------

bool SceneManager::isInTransition(const SceneNode* scene) const {
    return scene != nullptr && findTransition(scene) >= 0;
}

// Returns only the first match; a scene named by two rows (both sides of one transition) is found
// at the lower index.
int32_t SceneManager::findTransition(const SceneNode* scene) const {
    if (scene == nullptr) return -1;
    for (uint32_t i = 0; i < m_transitions.size(); ++i) {
        if (m_transitions[i].fromScene == scene || m_transitions[i].toScene == scene)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void SceneManager::removeTransition(uint32_t index) {
    // Swap-with-last removal: removing index 0 of [A, B, C] leaves [C, B]. Callers must not rely
    // on row order after a removal. An empty array must not reach here.
    const uint32_t last = m_transitions.size() - 1;
    if (index != last) m_transitions[index] = m_transitions[last];
    m_transitions.erase(last);
}

void SceneManager::addTransition(const Transition& transition) {
    m_transitions.push_back(transition);
}

void SceneManager::clearTransitions() {
    m_transitions.clear();
}

void SceneManager::deliverTransitionEvents(SceneNode* scene, CEvent* transition,
                                           CEvent* transitionIn) {
    scene->onEvent(transition);
    // The scene's own handler sees both events; only transitionIn moves on to its parents, and
    // only when the scene leaves it unhandled.
    if (!scene->onEvent(transitionIn)) scene->passToParent(kDispatchOwnThenParent, transitionIn);
}

void SceneManager::postSceneChanged(SceneNode* scene) {
    const RefPtr<CEventNodeSceneChanged> changed =
        RefPtr<CEventNodeSceneChanged>::adopt(new CEventNodeSceneChanged(this));
    scene->dispatch(kDispatchOwnThenChildren, changed.get());
}

void SceneManager::prepareScene(SceneNode* scene, BaseNode* parent, BaseNode* sibling, bool append,
                                bool sceneChanged) {
    // A scene shown again while still waiting to leave is taken off the pending list before it is
    // reattached.
    cancelPendingRemoval(scene);
    createSceneTimer(scene);
    if (append)
        parent->addChild(scene);
    else
        parent->insertChildAfter(scene, sibling);
    // The scene is set as its own owner under this manager before its transform is updated.
    scene->setOwner(this, scene);
    scene->updateTransform();
    if (sceneChanged) postSceneChanged(scene);
}

bool SceneManager::showScene(SceneNode* scene, NameId toState) {
    if (isInTransition(scene)) return false;
    toState = orDefault(toState, getNavToState());
    // The caller may hold its scene by the layer's reference only.
    const RefPtr<SceneNode> keep = RefPtr<SceneNode>::share(scene);

    // Children are copied first because old scenes' handlers may change the child list while it is
    // walked.
    const array<BaseNode*> children(getChildren());
    for (BaseNode* child : children) {
        // Every child except scene leaves at the next drain, including children that are not
        // scenes; only scenes hear the leaving events, and only through their own handler.
        if (child == scene) continue;
        if (SceneNode* old = kindCast<SceneNode>(child)) {
            const RefPtr<CEventSceneTransition> transition =
                RefPtr<CEventSceneTransition>::adopt(new CEventSceneTransition(old, nullptr, true));
            const RefPtr<CEventSceneTransitionIn> transitionIn =
                RefPtr<CEventSceneTransitionIn>::adopt(
                    new CEventSceneTransitionIn(old, nullptr, true));
            old->onEvent(transition.get());
            old->onEvent(transitionIn.get());
        }
        addPendingRemoval(child);
    }

    // Every running transition is dropped without finishing, so no TransitionOut is posted for
    // them.
    clearTransitions();
    m_currentScene = nullptr;
    if (scene == nullptr) return true;

    prepareScene(scene, this, nullptr, true, true);
    const RefPtr<CEventSceneTransition> transition =
        RefPtr<CEventSceneTransition>::adopt(new CEventSceneTransition(nullptr, scene, true));
    const RefPtr<CEventSceneTransitionIn> transitionIn =
        RefPtr<CEventSceneTransitionIn>::adopt(new CEventSceneTransitionIn(nullptr, scene, true));
    deliverTransitionEvents(scene, transition.get(), transitionIn.get());

    m_currentScene = scene;
    // One row with no from scene: only scene's "to" side has to finish, and
    // onTemplateStateFinished then focuses it.
    addTransition({nullptr, NameId(), scene, toState, true, false});
    scene->setTreeState(toState, nullptr);
    return true;
}

bool SceneManager::openSceneOver(SceneNode* fromScene, SceneNode* toScene, NameId fromState,
                                 NameId toState, bool keepFromVisible) {
    if (toScene == nullptr || isInTransition(toScene)) return false;
    fromState = orDefault(fromState, getNavFromState());
    toState = orDefault(toState, getNavToState());
    const RefPtr<SceneNode> keepTo = RefPtr<SceneNode>::share(toScene);
    const RefPtr<SceneNode> keepFrom = RefPtr<SceneNode>::share(fromScene);

    // A transition still running on the scene being left jumps to its end.
    const int32_t running = findTransition(fromScene);
    if (running >= 0) {
        // Copied by value, since the row is read while other rows are looked at.
        const Transition record = m_transitions[static_cast<uint32_t>(running)];
        // fromScene may sit on either side of the running row; the state played on its side is
        // stopped so it jumps to its end.
        fromScene->stopTransitionStates(record.fromScene == fromScene ? record.fromState
                                                                      : record.toState);
        // Only the first row that brought fromScene in is looked at; the scene it covered has its
        // leaving state stopped as well.
        for (const Transition& later : m_transitions) {
            if (later.toScene != fromScene) continue;
            if (later.fromScene != nullptr) later.fromScene->stopTransitionStates(later.fromState);
            break;
        }
    }

    const RefPtr<CEventSceneTransition> transition =
        RefPtr<CEventSceneTransition>::adopt(new CEventSceneTransition(fromScene, toScene, true));
    const RefPtr<CEventSceneTransitionIn> transitionIn = RefPtr<CEventSceneTransitionIn>::adopt(
        new CEventSceneTransitionIn(fromScene, toScene, true));
    if (fromScene != nullptr) {
        fromScene->setFocused(false);
        deliverTransitionEvents(fromScene, transition.get(), transitionIn.get());
    }

    toScene->setPreviousScene(fromScene);
    // With a parent, toScene goes right after fromScene among that parent's children; without one
    // it is appended to this manager.
    BaseNode* parent = fromScene != nullptr ? fromScene->getParent() : nullptr;
    if (parent != nullptr)
        prepareScene(toScene, parent, fromScene, false, true);
    else
        prepareScene(toScene, this, nullptr, true, true);
    deliverTransitionEvents(toScene, transition.get(), transitionIn.get());

    // Without a from scene the current scene is left as it was.
    if (fromScene != nullptr) m_currentScene = toScene;

    // Two identical rows for two sides: the first finished state matched by
    // onTemplateStateFinished removes one row and completes that side, and the other row waits for
    // the other scene. Without a from scene only the to side exists, so one row is added.
    const Transition record{fromScene, fromState, toScene, toState, true, keepFromVisible};
    addTransition(record);
    if (fromScene != nullptr) addTransition(record);
    if (fromScene != nullptr) fromScene->setTreeState(fromState, nullptr);
    toScene->setTreeState(toState, nullptr);
    return true;
}

bool SceneManager::closeScene(SceneNode* scene, SceneNode* backTo, NameId fromState,
                              NameId toState) {
    if (scene == nullptr || backTo == nullptr || isInTransition(scene) || isInTransition(backTo))
        return false;
    bool onChain = false;
    // Walks the previous-scene chain from scene; backTo must appear on it, otherwise nothing
    // changes and false is returned.
    for (SceneNode* link = scene->getPreviousScene(); link != nullptr;
         link = link->getPreviousScene()) {
        if (link == backTo) {
            onChain = true;
            break;
        }
        // A chain that loops would never reach backTo.
        if (link == scene) break;
    }
    if (!onChain) return false;
    fromState = orDefault(fromState, getNavBackFromState());
    toState = orDefault(toState, getNavBackToState());
    const RefPtr<SceneNode> keepScene = RefPtr<SceneNode>::share(scene);
    const RefPtr<SceneNode> keepBackTo = RefPtr<SceneNode>::share(backTo);

    // Scenes strictly between scene and backTo leave at the next drain; scene itself leaves when
    // its own state finishes, since the row below has keepFrom false.
    for (SceneNode* link = scene->getPreviousScene(); link != backTo;
         link = link->getPreviousScene())
        addPendingRemoval(link);
    scene->setPreviousScene(backTo);
    scene->setFocused(false);
    backTo->setFocused(false);
    // Undoes the hiding and timer pause that onTemplateStateFinished applies to covered scenes.
    backTo->setVisible(true);
    setSceneTimerEnabled(backTo, true);

    // A closing message box plays only its own leaving state: no transition events, one row for
    // its from side, and backTo gets no state.
    const bool messageBox = isMessageBox(scene);
    if (!messageBox) {
        const RefPtr<CEventSceneTransition> transition =
            RefPtr<CEventSceneTransition>::adopt(new CEventSceneTransition(scene, backTo, false));
        const RefPtr<CEventSceneTransitionIn> transitionIn = RefPtr<CEventSceneTransitionIn>::adopt(
            new CEventSceneTransitionIn(scene, backTo, false));
        deliverTransitionEvents(scene, transition.get(), transitionIn.get());
        deliverTransitionEvents(backTo, transition.get(), transitionIn.get());
    }

    m_currentScene = backTo;
    // keepFrom false: when scene's side finishes it is listed for removal.
    const Transition record{scene, fromState, backTo, toState, false, false};
    addTransition(record);
    if (!messageBox) addTransition(record);
    scene->setTreeState(fromState, nullptr);
    if (!messageBox) backTo->setTreeState(toState, nullptr);
    return true;
}

MessageBoxNode* SceneManager::showMessageBox(SceneNode* parent, NameId templateName,
                                             const array<stringw>& buttonTexts,
                                             const stringw& title, const stringw& body) {
    // Each of these cases returns null before any node is made.
    if (parent == nullptr || isInTransition(parent) || m_templateCollection == nullptr)
        return nullptr;
    BaseNode* boxTemplate = m_templateCollection->findTemplate(templateName);
    if (boxTemplate == nullptr) return nullptr;

    const RefPtr<MessageBoxNode> box =
        RefPtr<MessageBoxNode>::adopt(new MessageBoxNode(NameKey(), nullptr, this));
    box->setBounds(boxTemplate->getBounds());
    box->setTemplateName(templateName);
    box->setButtonTexts(buttonTexts);
    box->setTitle(title);
    box->setBody(body);

    const vector3d parentBounds = parent->getBounds();
    const vector3d boxBounds = box->getBounds();
    const vector3d& parentPosition = parent->getPosition();
    // Centred on the parent in x and y; for example, a parent at x 100 with width 800 and a box
    // 200 wide gives x = 100 + (800 - 200) / 2 = 400. z is the parent's.
    box->setPosition(vector3d(parentPosition.x + (parentBounds.x - boxBounds.x) / 2.0f,
                              parentPosition.y + (parentBounds.y - boxBounds.y) / 2.0f,
                              parentPosition.z));

    parent->setFocused(false);
    box->setPreviousScene(parent);
    BaseNode* layer = parent->getParent();
    if (layer != nullptr)
        prepareScene(box.get(), layer, parent, false, false);
    else
        prepareScene(box.get(), this, nullptr, true, false);
    // prepareScene was told not to post the scene-changed event, so the box is unfocused before
    // that event goes out.
    box->setFocused(false);
    postSceneChanged(box.get());

    m_currentScene = box.get();
    // One row, to side only: parent stays in a transition (no input, no other navigation) until
    // the box's "NavTo" state finishes. keepFromVisible true keeps parent drawn beneath.
    addTransition({parent, NameId(), box.get(), getNavToState(), true, true});
    box->setTreeState(getNavToState(), nullptr);
    // The layer holds the box now.
    return box.get();
}

bool SceneManager::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    SceneNode* scene = kindCast<SceneNode>(event->getNode());
    if (scene == nullptr || scene->getSceneManager() != this) return false;
    const int32_t index = findTransition(scene);
    if (index < 0) return false;
    // A finished state that is not the one recorded for this scene's side leaves the row in place.
    const Transition record = m_transitions[static_cast<uint32_t>(index)];
    const bool fromSide = record.fromScene == scene;
    if (event->getStateName() != (fromSide ? record.fromState : record.toState)) return false;
    removeTransition(static_cast<uint32_t>(index));

    // To side finished: the arriving scene gets TransitionOut through the queue, takes focus, and
    // gets a synthetic mouse move at the cursor.
    if (!fromSide) {
        SceneNode* to = record.toScene;
        const RefPtr<CEventSceneTransitionOut> out =
            RefPtr<CEventSceneTransitionOut>::adopt(new CEventSceneTransitionOut(
                record.fromScene, to, record.keepFrom, record.keepFromVisible));
        postEvent(to, kDispatchOwnThenParent, out.get());
        to->setFocused(true);
        CVYKDevice* device = m_device.get();
        CCursorControl* cursor = device != nullptr ? device->getCursorControl() : nullptr;
        if (cursor != nullptr) {
            // Hover states follow the scene now under the pointer.
            const vector2di position = cursor->getPosition();
            const RefPtr<CEventMouseMove> move =
                RefPtr<CEventMouseMove>::adopt(new CEventMouseMove(position.x, position.y));
            postEvent(to, kDispatchChildrenThenOwn, move.get());
        }
        // Every path of this handler returns false.
        return false;
    }

    SceneNode* from = record.fromScene;
    if (isMessageBox(from)) {
        // A closing message box sends its result to the scene it returns to instead of a
        // TransitionOut.
        if (record.toScene != nullptr) {
            const RefPtr<CEventSceneManagerSignal> signal = RefPtr<CEventSceneManagerSignal>::adopt(
                new CEventSceneManagerSignal(static_cast<MessageBoxNode*>(from)->getResult()));
            postEvent(record.toScene, kDispatchOwn, signal.get());
        }
    } else {
        const RefPtr<CEventSceneTransitionOut> out =
            RefPtr<CEventSceneTransitionOut>::adopt(new CEventSceneTransitionOut(
                from, record.toScene, record.keepFrom, record.keepFromVisible));
        postEvent(from, kDispatchOwnThenParent, out.get());
    }
    if (!record.keepFrom) {
        addPendingRemoval(from);
    } else if (!record.keepFromVisible) {
        // Everything under the new scene stops drawing and its animations pause.
        int32_t guard = static_cast<int32_t>(getChildren().size()) + 1;
        for (SceneNode* hidden = from; hidden != nullptr && guard-- > 0;
             hidden = hidden->getPreviousScene()) {
            hidden->setVisible(false);
            setSceneTimerEnabled(hidden, false);
        }
    }
    return false;
}

// ---- events -----------------------------------------------------------------------------------

void SceneManager::postEvent(CEventListener* listener, int32_t mode, CEvent* event) {
    // A null listener or event queues nothing and grabs nothing.
    if (listener == nullptr || event == nullptr) return;
    event->grab();
    // Held so that a node dropped before the drain is not reached afterwards; the manager does
    // not hold itself, or it could never go away with deliveries pending.
    const bool holdListener = listener != static_cast<CEventListener*>(this);
    if (holdListener) listener->grab();
    const QueuedEvent queued{listener, mode, event, holdListener};
    // OnUpdate pops from the back. Outside a drain, posting e1 then e2 gives [e2, e1], so e1 runs
    // first; during a drain posts go to the back and run next, the last posted first.
    if (m_draining)
        m_eventQueue.push_back(queued);
    else
        m_eventQueue.push_front(queued);
}

void SceneManager::releaseQueuedEvent(const QueuedEvent& queued) {
    queued.event->drop();
    if (queued.listenerHeld) queued.listener->drop();
}

bool SceneManager::OnUpdate(int32_t) {
    // A delivery may let go of the last other reference to this manager.
    const RefPtr<SceneManager> keep = RefPtr<SceneManager>::share(this);
    m_draining = true;
    while (!m_eventQueue.empty()) {
        // The entry is copied and popped before dispatch, so a dispatch that posts more events
        // cannot disturb it.
        const QueuedEvent queued = m_eventQueue.back();
        m_eventQueue.pop_back();
        queued.listener->dispatch(queued.mode, queued.event);
        releaseQueuedEvent(queued);
    }
    m_draining = false;
    // Removals run after the drain, so nodes that deliveries reached are still attached while they
    // handle them.
    flushPendingRemovals();
    return true;
}

const EventHandlerMap& SceneManager::getEventHandlerMap() {
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&SceneManager::onTemplateStateFinished>()});
    return handlers;
}

bool SceneManager::passToParent(int32_t mode, CEvent* event) {
    BaseNode* parent = getParent();
    // No parent, or a parent that does not accept the event's category, counts as handled (true).
    if (parent == nullptr || !parent->acceptsCategoryOf(event)) return true;
    return parent->dispatch(mode, event);
}

bool SceneManager::passToChildren(int32_t mode, CEvent* event) {
    if (event == nullptr) return false;
    if (event->isKindOf(kEventIdInput)) {
        // Input reaches only the current scene, and only while it is a direct child not in a
        // transition; its children get it first, then its own handler.
        SceneNode* scene = m_currentScene;
        if (scene == nullptr || scene->getParent() != this || isInTransition(scene)) return false;
        const RefPtr<SceneNode> keep = RefPtr<SceneNode>::share(scene);
        if (scene->passToChildren(kDispatchChildrenThenOwn, event)) return true;
        return scene->onEvent(event);
    }
    // A manager that itself has a scene manager stops these node events here instead of passing
    // them to its children.
    if (getSceneManager() != nullptr &&
        (event->isKindOf(CEventNodeSceneChanged::kTypeId) ||
         event->isKindOf(CEventNodeTemplateCollectionChanged::kTypeId) ||
         event->isKindOf(kEventIdReserved43)))
        return false;
    const array<BaseNode*> children(getChildren());
    // Every child is grabbed for the whole walk so a dispatch that detaches or drops a sibling
    // cannot free it mid-loop.
    for (BaseNode* child : children)
        child->grab();
    bool handled = false;
    for (BaseNode* child : children) {
        // The walk stops dispatching at the first child that handles the event and skips children
        // moved elsewhere by an earlier dispatch.
        if (handled || child->getParent() != this || !child->acceptsCategoryOf(event)) continue;
        handled = child->dispatch(mode, event);
    }
    for (BaseNode* child : children)
        child->drop();
    return handled;
}

// ---- drawing ----------------------------------------------------------------------------------

void SceneManager::render(IVideoDriver* driver, const recti*) {
    if (driver == nullptr) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();

    // Both lists keep their storage from frame to frame: a warm frame allocates nothing.
    const bool nested = m_renderState == kRenderStateDrawing;
    m_renderList.clearKeepingCapacity();
    for (uint32_t i = 0; i < getChildren().size(); ++i)
        getChildren()[i]->collectRenderables(m_renderList);
    m_renderState = kRenderStateDrawing;
    // Sorting is skipped when depth sort is off, when the list already reports itself sorted, or
    // when it has fewer than two items.
    if (m_depthSort && !m_renderList.isSorted() && m_renderList.size() > 1) m_renderList.sort();

    // Items are drawn from a copy: a node's render may reach back into this manager (a render
    // that comes back here draws from a copy of its own).
    RenderList nestedItems;
    // The outer render copies into m_drawList and a nested one into a local list, so a nested call
    // may clear and refill m_renderList without touching what the outer call is drawing.
    RenderList& items = nested ? nestedItems : m_drawList;
    items.clearKeepingCapacity();
    for (const RenderItem& item : m_renderList)
        items.push_back(item);
    CQuadBatch2D* batch = driver->getQuadBatch2D();
    if (batch != nullptr) {
        // Whatever the batch held is flushed before this layer's items begin.
        batch->flush();
        batch->begin();
    }
    for (const RenderItem& item : items)
        item.node->render(driver, nullptr);
    if (batch != nullptr) batch->end();

    m_renderList.clearKeepingCapacity();
    items.clearKeepingCapacity();
    // A nested call leaves the state at Drawing, since the outer call is still drawing.
    if (!nested) m_renderState = kRenderStateIdle;
}

void SceneManager::collectRenderables(RenderList& list) {
    if (!isVisible()) return;
    if (isTransformDirty()) updateTransform();
    if (isColorDirty()) updateColor();
    // The whole layer enters the other tree's list as one item, with element 14 of its absolute
    // transform as its depth key.
    list.push_back({this, 0, getAbsoluteTransform()[14]});
}

}  // namespace vyk
