#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/NameRegistry.h"

namespace vyk {

class BaseNode;
class BaseListNode;
class SceneNode;
class SceneManager;
class TemplateCollectionNode;
class NodeState;
class CAnimator;

// Node pointers in events are not counted: the poster keeps the nodes it names alive until the
// event has been delivered.

// Events between nodes, scenes and their managers (category node, kind of 8).
class CEventNodeBase : public CEvent {
public:
    CEventNodeBase() : CEvent(kEventCategoryNode) {}
    bool isKindOf(int32_t id) const override;
};

// A pair of nodes: the one that loses (from) and the one that gains (to), either may be null.
class CEventNode : public CEventNodeBase {
public:
    CEventNode(BaseNode* from, BaseNode* to) : m_from(from), m_to(to) {}
    BaseNode* getFrom() const { return m_from; }
    BaseNode* getTo() const { return m_to; }

private:
    BaseNode* m_from;
    BaseNode* m_to;
};

// One control that sent the event. Receivers may put another node in its place before passing
// the event on (a press on a part then counts as a press on the whole).
class CEventNodeSender : public CEventNodeBase {
public:
    explicit CEventNodeSender(BaseNode* sender) : m_sender(sender) {}
    BaseNode* getSender() const { return m_sender; }
    void setSender(BaseNode* sender) { m_sender = sender; }

private:
    BaseNode* m_sender;
};

// A list and the index of one of its items.
class CEventNodeList : public CEventNodeBase {
public:
    CEventNodeList(BaseListNode* list, int32_t item) : m_list(list), m_item(item) {}
    BaseListNode* getList() const { return m_list; }
    int32_t getItem() const { return m_item; }

private:
    BaseListNode* m_list;
    int32_t m_item;
};

// A node state that started or finished playing, with the name it was played under.
class CEventState : public CEventNodeBase {
public:
    CEventState(NodeState* state, NameId name) : m_state(state), m_name(name) {}
    NodeState* getState() const { return m_state; }
    NameId getStateName() const { return m_name; }

private:
    NodeState* m_state;
    NameId m_name;
};

// A node and the name of the state (or tree state) it started or finished.
class CEventNodeStateChange : public CEventNodeBase {
public:
    CEventNodeStateChange(BaseNode* node, NameId state) : m_node(node), m_state(state) {}
    BaseNode* getNode() const { return m_node; }
    NameId getStateName() const { return m_state; }

private:
    BaseNode* m_node;
    NameId m_state;
};

class CEventNodeSceneChanged final : public EventType<CEventNodeBase, 41> {
public:
    explicit CEventNodeSceneChanged(SceneManager* sceneManager) : m_sceneManager(sceneManager) {}
    SceneManager* getSceneManager() const { return m_sceneManager; }

private:
    SceneManager* m_sceneManager;
};

class CEventNodeTemplateCollectionChanged final : public EventType<CEventNodeBase, 42> {
public:
    explicit CEventNodeTemplateCollectionChanged(TemplateCollectionNode* collection)
        : m_collection(collection) {}
    TemplateCollectionNode* getTemplateCollection() const { return m_collection; }

private:
    TemplateCollectionNode* m_collection;
};

class CEventSceneTransition : public EventType<CEventNodeBase, 44> {
public:
    CEventSceneTransition(SceneNode* fromScene, SceneNode* toScene, bool flag)
        : m_fromScene(fromScene), m_toScene(toScene), m_flag(flag) {}
    SceneNode* getFromScene() const { return m_fromScene; }
    SceneNode* getToScene() const { return m_toScene; }
    bool getFlag() const { return m_flag; }

private:
    SceneNode* m_fromScene;
    SceneNode* m_toScene;
    bool m_flag;
};

// The flag of the base is the transition record's keep-from byte.
class CEventSceneTransitionOut final : public EventType<CEventSceneTransition, 45> {
public:
    CEventSceneTransitionOut(SceneNode* fromScene, SceneNode* toScene, bool keepFrom,
                             bool keepFromVisible)
        : EventType(fromScene, toScene, keepFrom), m_keepFromVisible(keepFromVisible) {}
    bool getKeepFrom() const { return getFlag(); }
    bool getKeepFromVisible() const { return m_keepFromVisible; }

private:
    bool m_keepFromVisible;
};

class CEventSceneTransitionIn final : public EventType<CEventSceneTransition, 46> {
public:
    using EventType::EventType;
};

// The result of a message box that has left, for the scene below it.
class CEventSceneManagerSignal final : public EventType<CEventNodeBase, 47> {
public:
    explicit CEventSceneManagerSignal(int32_t result) : m_result(result) {}
    int32_t getResult() const { return m_result; }

private:
    int32_t m_result;
};

class CEventNodeTabChange : public EventType<CEventNodeBase, 48> {
public:
    CEventNodeTabChange(BaseNode* previousTab, BaseNode* newTab)
        : m_previousTab(previousTab), m_newTab(newTab) {}
    BaseNode* getPreviousTab() const { return m_previousTab; }
    BaseNode* getNewTab() const { return m_newTab; }

private:
    BaseNode* m_previousTab;
    BaseNode* m_newTab;
};

class CEventNodeTabChanged final : public EventType<CEventNodeTabChange, 49> {
public:
    using EventType::EventType;
};

class CEventNodeTabChangeNotify final : public EventType<CEventNodeTabChange, 50> {
public:
    using EventType::EventType;
};

class CEventNodePressDownNotify final : public EventType<CEventNode, 52, kEventIdPressed> {
public:
    using EventType::EventType;
};

class CEventNodePressUpNotify final : public EventType<CEventNode, 54, kEventIdReleased> {
public:
    using EventType::EventType;
};

class CEventNodeHoverEnter : public EventType<CEventNode, 55> {
public:
    using EventType::EventType;
};

class CEventNodeHoverEnterNotify final : public EventType<CEventNodeHoverEnter, 56> {
public:
    using EventType::EventType;
};

class CEventNodeHoverLeave : public EventType<CEventNode, 57> {
public:
    using EventType::EventType;
};

class CEventNodeHoverLeaveNotify final : public EventType<CEventNodeHoverLeave, 58> {
public:
    using EventType::EventType;
};

class CEventNodeFocusGained : public EventType<CEventNode, 59> {
public:
    using EventType::EventType;
};

class CEventNodeFocusGainedNotify final : public EventType<CEventNodeFocusGained, 60> {
public:
    using EventType::EventType;
};

class CEventNodeFocusLost : public EventType<CEventNode, 61> {
public:
    using EventType::EventType;
};

class CEventNodeFocusLostNotify final : public EventType<CEventNodeFocusLost, 62> {
public:
    using EventType::EventType;
};

class CEventNodeClickNotify final : public EventType<CEventNodeSender, 64, kEventIdPressAccepted> {
public:
    using EventType::EventType;
};

class CEventNodeActivated : public EventType<CEventNodeSender, 65> {
public:
    using EventType::EventType;
};

// What game code takes as the press of a button.
class CEventNodeControlSignal final : public EventType<CEventNodeActivated, 66> {
public:
    using EventType::EventType;
};

class CEventNodeValueChanged final : public EventType<CEventNodeSender, 67> {
public:
    using EventType::EventType;
};

class CEventNodeListSelectionChanged final : public EventType<CEventNodeList, 68> {
public:
    using EventType::EventType;
};

class CEventNodeListItemPressed final : public EventType<CEventNodeList, 69> {
public:
    using EventType::EventType;
};

class CEventNodeListItemCheckChanged final : public EventType<CEventNodeList, 70> {
public:
    CEventNodeListItemCheckChanged(BaseListNode* list, int32_t item, bool checked)
        : EventType(list, item), m_checked(checked) {}
    bool isChecked() const { return m_checked; }

private:
    bool m_checked;
};

class CEventNodeListItemHovered final : public EventType<CEventNodeList, 71> {
public:
    using EventType::EventType;
};

class CEventNodeListItemUnhovered final : public EventType<CEventNodeList, 72> {
public:
    using EventType::EventType;
};

class CEventAnimatorFinished final : public EventType<CEventNodeBase, 74> {
public:
    CEventAnimatorFinished(CAnimator* animator, int32_t time, bool looped)
        : m_animator(animator), m_time(time), m_looped(looped) {}
    CAnimator* getAnimator() const { return m_animator; }
    // Milliseconds.
    int32_t getTime() const { return m_time; }
    bool isLooped() const { return m_looped; }

private:
    CAnimator* m_animator;
    int32_t m_time;
    bool m_looped;
};

class CEventStateStarted final : public EventType<CEventState, 75> {
public:
    using EventType::EventType;
};

class CEventStateFinished final : public EventType<CEventState, 76> {
public:
    // stopped: ended by a stop while animators still ran, not by running out.
    CEventStateFinished(NodeState* state, NameId name, bool stopped)
        : EventType(state, name), m_stopped(stopped) {}
    bool isStopped() const { return m_stopped; }

private:
    bool m_stopped;
};

class CEventNodeStateStarted final : public EventType<CEventNodeStateChange, 77> {
public:
    using EventType::EventType;
};

class CEventNodeStateFinished final : public EventType<CEventNodeStateChange, 79> {
public:
    using EventType::EventType;
};

class CEventNodeTreeStateStarted final : public EventType<CEventNodeStateChange, 81> {
public:
    using EventType::EventType;
};

class CEventNodeTreeStateFinished final : public EventType<CEventNodeStateChange, 83> {
public:
    using EventType::EventType;
};

}  // namespace vyk
