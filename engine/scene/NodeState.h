#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/RefCounted.h"
#include "engine/scene/BaseNode.h"

namespace vyk {

class CAnimator;
class CContentManager;
class CTimerManager;
class CXMLReader;
class CXMLWriter;
class SceneManager;

// One named state of a node: animators that run when the node enters the state (the Animator
// list), and poses applied once when it starts (StartAnimator) and when it ends (EndAnimator).
// The state reports its start (75) and its end (76) to its owner node's own handlers; the node
// decides what follows (NextState, tree states).
//
// Every animator of the lists is held by one reference and knows this state as its owner and
// the owner node as its target. The owner node is not held.
class NodeState : public CEventListener, public IPropertyHolder {
public:
    static constexpr uint32_t kEventMask = kEventCategoryNode | kEventCategoryGameMessage;
    // How many states may end at once, one starting the next from inside the previous one's end
    // report, before the chain is cut (a NextState loop of states without animators).
    static constexpr int32_t kMaxImmediateChain = 32;

    explicit NodeState(NameId name);
    // Stops and releases the animators.
    ~NodeState() override;
    NodeState(const NodeState&) = delete;
    NodeState& operator=(const NodeState&) = delete;

    // ---- playing -----------------------------------------------------------------------------

    // Makes node the target of every animator.
    void setOwner(BaseNode* node);
    BaseNode* getOwner() const { return m_owner; }

    // Reports 75, applies the start poses and starts the animators on updater. Without an
    // updater the state shows its poses but never ends by itself; without animators it ends
    // at once (76). eventName is the name the events carry (empty: Name).
    void start(CTimerManager* updater, NameId eventName = NameId());
    // Stops the animators (with jumpToEnd each shows its last frame), applies the end poses when
    // not yet applied, and reports 76 (stopped) when animators were still running.
    void stop(bool jumpToEnd);

    // ---- animators ---------------------------------------------------------------------------

    // The first animator of the Animator list with that name, or null. The other two lists are
    // not searched.
    CAnimator* findAnimator(NameId name) const;
    // The animator at that position of the Animator list, or null.
    CAnimator* getAnimator(uint32_t index) const;
    uint32_t getAnimatorCount() const { return m_animators.size(); }
    uint32_t getStartAnimatorCount() const { return m_startAnimators.size(); }
    uint32_t getEndAnimatorCount() const { return m_endAnimators.size(); }
    CAnimator* getStartAnimator(uint32_t index) const;
    CAnimator* getEndAnimator(uint32_t index) const;

    // Each takes a reference and makes this state the animator's owner and the owner node its
    // target; null is ignored.
    void addAnimator(CAnimator* animator);
    void addStartAnimator(CAnimator* animator);
    void addEndAnimator(CAnimator* animator);
    // Stops the Animator list (no jump, no report), detaches and releases every animator.
    void clearAnimators();

    // Same Name, NextState and a clone of every animator; no owner yet (one reference for the
    // caller).
    NodeState* clone() const;

    // ---- scene files -------------------------------------------------------------------------

    // The reader stands on the State start tag, whose Name and NextState the caller has read.
    // Reads the animator elements up to the State end tag (nothing more for an empty element);
    // animator types the node factory does not know and other elements are skipped. node
    // becomes the animators' target; nameOwner resolves content names in property values.
    bool loadXml(CXMLReader* reader, SceneManager* sceneManager, BaseNode* node,
                 CContentManager* nameOwner);
    // A State element with Name, NextState when set, and the three lists. The scene manager and
    // content manager are accepted for symmetry with loading and not used.
    bool saveXml(CXMLWriter* writer, SceneManager* sceneManager = nullptr,
                 CContentManager* contentManager = nullptr) const;

    // ---- events ------------------------------------------------------------------------------

    bool onEvent(CEvent* event) override;
    // To the owner node, with the same mode.
    bool passToParent(int32_t mode, CEvent* event) override;
    // A state has no children.
    bool passToChildren(int32_t mode, CEvent* event) override;
    // An animator of the Animator list reported its end: the first report of each animator
    // counts; the last one ends the state.
    bool onAnimatorEvent(CEventAnimatorFinished* event);
    // Handed on to the owner node's own handlers.
    bool onReservedEvent73(CEvent* event);
    static const EventHandlerMap& getEventHandlerMap();

    // The one property is "Name".
    void saveProperties(PropertyCollection* collection) const override;
    void loadProperties(PropertyCollection* collection) override;

    // ---- plain fields ------------------------------------------------------------------------

    NameId getName() const { return m_name; }
    // The node keys its state map by the name: rename only states that are in no map.
    void setName(NameId name) { m_name = name; }
    NameId getNextState() const { return m_nextState; }
    void setNextState(NameId next) { m_nextState = next; }
    // The name the state plays under (the requested one, when reached as a fallback).
    NameId getPlayingName() const { return m_playingName; }
    // Animators of the Animator list that have not yet reported since the last start.
    uint32_t getRunningCount() const { return m_waiting.size(); }
    bool isEndStarted() const { return m_endStarted; }

private:
    void attach(CAnimator* animator);
    static void detachAll(array<RefPtr<CAnimator>>& list);
    static void resetAll(const array<RefPtr<CAnimator>>& list);
    void sendStarted();
    void sendFinished(bool stopped);
    array<RefPtr<CAnimator>>* listForElement(const stringw& elementName);

    BaseNode* m_owner = nullptr;
    NameId m_name;
    NameId m_nextState;
    NameId m_playingName;
    // The animators of the Animator list started with the last start that have not reported
    // yet; the running count. Not held (the list holds them).
    array<CAnimator*> m_waiting;
    bool m_endStarted = false;
    array<RefPtr<CAnimator>> m_animators;
    array<RefPtr<CAnimator>> m_startAnimators;
    array<RefPtr<CAnimator>> m_endAnimators;
};

}  // namespace vyk
