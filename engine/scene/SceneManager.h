#pragma once

#include <cstdint>
#include <list>

#include "engine/core/Array.h"
#include "engine/core/Map.h"
#include "engine/core/String.h"
#include "engine/device/DeviceLink.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class CTimerManager;
class CVYKDevice;
class MessageBoxNode;
class SceneNode;
class TemplateCollectionNode;

// One layer of scenes: shows, opens over and closes scenes with a named state played on each
// side of the transition, builds message boxes from templates, gives every scene a timer
// manager of its own, queues the events nodes post to one another, hands device input to the
// current scene only, and draws its tree through the driver's 2D quad batch.
//
// Scenes are children of the manager (a message box sits right after the scene it covers).
// The manager drains its queue and detaches scenes that have left on every update of the timer
// manager it is registered with.
class SceneManager : public BaseNode, public GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdSceneManager);

    static constexpr uint32_t kEventMask =
        BaseNode::kEventMask | kEventCategoryKeyboard | kEventCategoryMouse | kEventCategoryNode;
    // The priority of every scene's own timer manager among the device's listeners.
    static constexpr int32_t kSceneTimerPriority = 1000;

    // One side of a transition between two scenes.
    struct Transition {
        SceneNode* fromScene = nullptr;
        NameId fromState;
        SceneNode* toScene = nullptr;
        NameId toState;
        // The from scene stays in the layer when its side ends...
        bool keepFrom = true;
        // ...and stays visible then.
        bool keepFromVisible = false;
    };

    SceneManager(const NameKey& key, BaseNode* parent, SceneManager* sceneManager);
    ~SceneManager() override;

    // ---- setup -------------------------------------------------------------------------------

    // The device that makes the scene timers and lists them (not held; the link clears itself
    // when the device goes first). Without a device the scene timers are made here and driven
    // by nobody but the caller.
    void setDevice(CVYKDevice* device) { m_device.reset(device); }
    CVYKDevice* getDevice() const { return m_device.get(); }
    // Registers the manager with timerManager (null: with none).
    void setTimerManager(CTimerManager* timerManager);
    CTimerManager* getTimerManager() const { return m_timerManager; }
    // Held; scenes hear about a new collection through event 42.
    void setTemplateCollection(TemplateCollectionNode* collection);
    TemplateCollectionNode* getTemplateCollection() const { return m_templateCollection; }
    void setDepthSort(bool depthSort) { m_depthSort = depthSort; }
    bool getDepthSort() const { return m_depthSort; }

    // ---- scenes ------------------------------------------------------------------------------

    // Replaces every scene by scene (null: empties the layer at the next update). An empty
    // state means "NavTo". False while scene is in a transition.
    bool showScene(SceneNode* scene, NameId toState = NameId());
    // Shows toScene over fromScene (or at the top of the layer without one). Empty states mean
    // "NavFrom" and "NavTo".
    bool openSceneOver(SceneNode* fromScene, SceneNode* toScene, NameId fromState = NameId(),
                       NameId toState = NameId(), bool keepFromVisible = false);
    // Closes scene and every scene between backTo and it, returning to backTo, which must be on
    // scene's previous-scene chain. Empty states mean "NavBackFrom" and "NavBackTo".
    bool closeScene(SceneNode* scene, SceneNode* backTo, NameId fromState = NameId(),
                    NameId toState = NameId());
    // A message box built from the named template and shown over parent; the layer holds it
    // (no reference for the caller). Null when parent is null or in a transition, or the
    // template collection has no such template.
    MessageBoxNode* showMessageBox(SceneNode* parent, NameId templateName,
                                   const array<stringw>& buttonTexts, const stringw& title,
                                   const stringw& body);

    SceneNode* getCurrentScene() const { return m_currentScene; }
    bool isInTransition(const SceneNode* scene) const;
    const array<Transition>& getTransitions() const { return m_transitions; }
    // The scene's own timer manager, or null.
    CTimerManager* getSceneTimer(const SceneNode* scene) const;
    uint32_t getSceneTimerCount() const { return m_sceneTimers.size(); }
    // Nodes that leave the layer at the next drain (each listed once, held until then).
    const array<BaseNode*>& getPendingRemovals() const { return m_pendingRemovals; }

    // ---- events ------------------------------------------------------------------------------

    // Queues a delivery of event (held) to listener (held, unless it is this manager) with the
    // dispatch mode. Deliveries posted while the queue drains run right after the current one,
    // the last posted first.
    void postEvent(CEventListener* listener, int32_t mode, CEvent* event);
    uint32_t getQueuedEventCount() const { return static_cast<uint32_t>(m_eventQueue.size()); }
    // Drains the queue, then detaches the scenes that have left. Always keeps running.
    bool OnUpdate(int32_t elapsed) override;

    bool passToParent(int32_t mode, CEvent* event) override;
    bool passToChildren(int32_t mode, CEvent* event) override;
    static const EventHandlerMap& getEventHandlerMap();

    // ---- drawing -----------------------------------------------------------------------------

    // Draws the layer through the driver's quad batch (clipRect is not used).
    void render(IVideoDriver* driver, const recti* clipRect = nullptr) override;
    // Inside another tree the whole layer is one item at the manager's depth.
    void collectRenderables(RenderList& list) override;
    // 4 while idle, 2 while the render list is being drawn.
    int32_t getRenderState() const { return m_renderState; }

    // ---- node overrides ----------------------------------------------------------------------

    // Completes the side of a transition whose state has finished.
    bool onTemplateStateFinished(CEventNodeTreeStateFinished* event) override;
    // The manager keeps no properties of its own.
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    static NameId getNavToState();
    static NameId getNavFromState();
    static NameId getNavBackFromState();
    static NameId getNavBackToState();

private:
    struct QueuedEvent {
        CEventListener* listener;
        int32_t mode;
        CEvent* event;
        bool listenerHeld;
    };

    // Timer, parent, owner, transform; sceneChanged also delivers event 41.
    void prepareScene(SceneNode* scene, BaseNode* parent, BaseNode* sibling, bool append,
                      bool sceneChanged);
    void postSceneChanged(SceneNode* scene);
    void createSceneTimer(SceneNode* scene);
    void releaseSceneTimer(SceneNode* scene);
    void setSceneTimerEnabled(SceneNode* scene, bool enabled);
    void addPendingRemoval(BaseNode* node);
    void cancelPendingRemoval(BaseNode* node);
    void flushPendingRemovals();
    // Forgets a node that has left the layer wherever the manager still points at it.
    void forgetNode(BaseNode* node);
    void clearTransitions();
    // Index of the first record naming scene on either side, or -1.
    int32_t findTransition(const SceneNode* scene) const;
    void removeTransition(uint32_t index);
    void addTransition(const Transition& transition);
    void releaseQueuedEvent(const QueuedEvent& queued);
    // 44 to the scene's own handler; 46 to its own handler, else up to its parent.
    static void deliverTransitionEvents(SceneNode* scene, CEvent* transition, CEvent* transitionIn);

    DeviceLink m_device;
    CTimerManager* m_timerManager = nullptr;
    TemplateCollectionNode* m_templateCollection = nullptr;
    map<SceneNode*, CTimerManager*> m_sceneTimers;
    SceneNode* m_currentScene = nullptr;
    array<Transition> m_transitions;
    bool m_depthSort = false;
    RenderList m_renderList;
    RenderList m_drawList;
    array<BaseNode*> m_pendingRemovals;
    int32_t m_renderState = 4;
    std::list<QueuedEvent> m_eventQueue;
    bool m_draining = false;
};

}  // namespace vyk
