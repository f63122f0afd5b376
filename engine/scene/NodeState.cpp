/*
 * Implements a node state with three animator lists, each animator held by reference: only the
 * Animator list is started and tracked, while the start and end lists are reset as poses. start
 * picks the name the events carry, reports the start to the owner node, resets the start and main
 * poses, records every main animator in m_waiting and starts them. Each animator's first finished
 * report removes it from m_waiting, and the last one applies the end poses (unless looped) and
 * reports the end. stop ends a run early and applies the end poses at most once per run. loadXml
 * and saveXml map the Animator, StartAnimator and EndAnimator elements to the three lists,
 * creating animators through the node factory.
 */
#include "engine/scene/NodeState.h"

#include "engine/content/PropertyCollection.h"
#include "engine/core/Logger.h"
#include "engine/device/TimerManager.h"
#include "engine/io/XMLReader.h"
#include "engine/io/XMLWriter.h"
#include "engine/scene/Animator.h"
#include "engine/scene/NodeFactory.h"

namespace vyk {

namespace {

// States that have ended at once and are still inside their end report. A state without
// animators ends inside start; when its node moves on to NextState from that report, the next
// start runs nested inside it, so a NextState loop would recurse without end.
int32_t g_immediateChainDepth = 0;

// Holds one level of g_immediateChainDepth for its lifetime, so the count drops again on every way
// out of the nested report.
class ImmediateChainScope {
public:
    ImmediateChainScope() { ++g_immediateChainDepth; }
    ~ImmediateChainScope() { --g_immediateChainDepth; }
    ImmediateChainScope(const ImmediateChainScope&) = delete;
    ImmediateChainScope& operator=(const ImmediateChainScope&) = delete;
};

// Compares by identity; -1 means the animator is not waiting, either because its first report
// already counted or because it was never started.
int32_t indexOfPointer(const array<CAnimator*>& list, const CAnimator* animator) {
    for (uint32_t k = 0; k < list.size(); ++k) {
        if (list[k] == animator) return static_cast<int32_t>(k);
    }
    return -1;
}

// Shared by the three index getters: an index at or past the end gives null instead of reading out
// of range.
CAnimator* animatorAt(const array<RefPtr<CAnimator>>& list, uint32_t index) {
    return index < list.size() ? list[index].get() : nullptr;
}

}  // namespace

// Listens only to the categories in kEventMask; the owner and the playing name stay empty until
// setOwner and start.
NodeState::NodeState(NameId name) : CEventListener(kEventMask), m_name(name) {}

NodeState::~NodeState() {
    // Detaching clears each animator's owner and target, so none keeps this destroyed state as its
    // owner.
    clearAnimators();
}

// ---- animators --------------------------------------------------------------------------------

void NodeState::setOwner(BaseNode* node) {
    // The owner is stored first so that animators added later through attach pick up the same
    // node.
    m_owner = node;
    for (const auto* list : {&m_animators, &m_startAnimators, &m_endAnimators}) {
        for (const RefPtr<CAnimator>& animator : *list)
            animator->setTarget(node);
    }
}

void NodeState::attach(CAnimator* animator) {
    // The owner may still be null here; setOwner retargets every list when the node arrives.
    animator->setOwnerState(this);
    animator->setTarget(m_owner);
}

// share takes a reference of its own, so the caller keeps the one it passed in.
void NodeState::addAnimator(CAnimator* animator) {
    if (animator == nullptr) return;
    attach(animator);
    m_animators.push_back(RefPtr<CAnimator>::share(animator));
}

void NodeState::addStartAnimator(CAnimator* animator) {
    if (animator == nullptr) return;
    attach(animator);
    m_startAnimators.push_back(RefPtr<CAnimator>::share(animator));
}

void NodeState::addEndAnimator(CAnimator* animator) {
    if (animator == nullptr) return;
    attach(animator);
    m_endAnimators.push_back(RefPtr<CAnimator>::share(animator));
}

void NodeState::detachAll(array<RefPtr<CAnimator>>& list) {
    // Taken out first: releasing may run code that looks at the lists.
    array<RefPtr<CAnimator>> taken(std::move(list));
    // Cleared explicitly so the list is empty whatever state the move leaves it in.
    list.clear();
    for (const RefPtr<CAnimator>& animator : taken) {
        // Owner and target are cut before taken goes out of scope and drops the references, which
        // may destroy the animators.
        animator->setOwnerState(nullptr);
        animator->setTarget(nullptr);
    }
}

void NodeState::clearAnimators() {
    // Cleared first: it holds unowned pointers into m_animators, which is released below.
    m_waiting.clear();
    for (const RefPtr<CAnimator>& animator : m_animators)
        animator->stop(false, false);
    detachAll(m_animators);
    detachAll(m_startAnimators);
    detachAll(m_endAnimators);
}

CAnimator* NodeState::findAnimator(NameId name) const {
    for (const RefPtr<CAnimator>& animator : m_animators) {
        if (animator->getName() == name) return animator.get();
    }
    return nullptr;
}

CAnimator* NodeState::getAnimator(uint32_t index) const {
    return animatorAt(m_animators, index);
}

CAnimator* NodeState::getStartAnimator(uint32_t index) const {
    return animatorAt(m_startAnimators, index);
}

CAnimator* NodeState::getEndAnimator(uint32_t index) const {
    return animatorAt(m_endAnimators, index);
}

NodeState* NodeState::clone() const {
    // The copy gets Name and NextState only; the playing name, m_waiting and m_endStarted start
    // empty, so it begins idle.
    auto* copy = new NodeState(m_name);
    copy->m_nextState = m_nextState;
    // Pairs each source list with the add method of the same list, so each clone lands in its
    // matching list and gets its owner and target through attach.
    const struct {
        const array<RefPtr<CAnimator>>* from;
        void (NodeState::*add)(CAnimator*);
    } lists[] = {{&m_animators, &NodeState::addAnimator},
                 {&m_startAnimators, &NodeState::addStartAnimator},
                 {&m_endAnimators, &NodeState::addEndAnimator}};
    for (const auto& list : lists) {
        for (const RefPtr<CAnimator>& animator : *list.from) {
            // adopt takes the clone's reference and the add method takes its own, so the list is
            // left holding exactly one; a null clone is skipped, leaving the copy with fewer
            // animators.
            const RefPtr<CAnimator> animatorCopy = RefPtr<CAnimator>::adopt(animator->clone());
            if (animatorCopy) (copy->*list.add)(animatorCopy.get());
        }
    }
    return copy;
}

// ---- playing ----------------------------------------------------------------------------------

void NodeState::resetAll(const array<RefPtr<CAnimator>>& list) {
    // A copy: an animator's pose may start states whose handlers change this list.
    const array<RefPtr<CAnimator>> animators(list);
    for (const RefPtr<CAnimator>& animator : animators)
        animator->reset(0.0f, true);
}

void NodeState::sendStarted() {
    // Nothing is reported without an owner; the adopted event is released once the owner's handler
    // returns.
    if (m_owner == nullptr) return;
    const RefPtr<CEventStateStarted> event =
        RefPtr<CEventStateStarted>::adopt(new CEventStateStarted(this, m_playingName));
    m_owner->onEvent(event.get());
}

void NodeState::sendFinished(bool stopped) {
    if (m_owner == nullptr) return;
    const RefPtr<CEventStateFinished> event =
        RefPtr<CEventStateFinished>::adopt(new CEventStateFinished(this, m_playingName, stopped));
    m_owner->onEvent(event.get());
}

void NodeState::start(CTimerManager* updater, NameId eventName) {
    // The reports may lead the node to release its states.
    const RefPtr<NodeState> self = RefPtr<NodeState>::share(this);
    // For example, a plain start(updater) plays under m_name, while a start that passes a
    // requested name reports that name instead.
    m_playingName = eventName.isEmpty() ? m_name : eventName;
    sendStarted();
    // Cleared for each run, so a later stop applies the end poses again.
    m_endStarted = false;
    resetAll(m_startAnimators);
    resetAll(m_animators);

    // Rebuilt for each run; without an updater it stays empty, so no report can end the state and
    // a later stop sends no finished report.
    m_waiting.clear();
    if (updater == nullptr) return;
    // Every animator enters m_waiting before any is started, so one that reports its end inside
    // its start cannot empty m_waiting while others are still to be added.
    const array<RefPtr<CAnimator>> animators(m_animators);
    for (const RefPtr<CAnimator>& animator : animators)
        m_waiting.push_back(animator.get());
    for (const RefPtr<CAnimator>& animator : animators)
        animator->start(updater);
    // Only a state with no animators goes on to end at once.
    if (!animators.empty()) return;

    // For example, with kMaxImmediateChain at 32, the 33rd nested start finds the depth at 32,
    // logs a warning and returns, with the state still playing and no finished report sent.
    if (g_immediateChainDepth >= kMaxImmediateChain) {
        string message("State chain cut after ");
        message.appendInt(kMaxImmediateChain);
        message.appendChars(" states ended at once; \"");
        message.append(m_playingName.getString());
        message.appendChars("\" is left playing");
        getLogger()->logNarrow(message, kLogWarning);
        return;
    }
    const ImmediateChainScope scope;
    sendFinished(false);
}

void NodeState::stop(bool jumpToEnd) {
    const RefPtr<NodeState> self = RefPtr<NodeState>::share(this);
    // A copy, as in resetAll, so changes to m_animators made while stopping do not disturb the
    // loop.
    const array<RefPtr<CAnimator>> animators(m_animators);
    for (const RefPtr<CAnimator>& animator : animators)
        animator->stop(jumpToEnd, false);
    // Keeps the end poses from being applied twice when a stop follows a natural end or another
    // stop.
    if (!m_endStarted) {
        m_endStarted = true;
        resetAll(m_endAnimators);
    }
    // A stop after the state already ended, or after a start without an updater, finds m_waiting
    // empty and sends no second report.
    if (m_waiting.empty()) return;
    m_waiting.clear();
    sendFinished(true);
}

// ---- events -----------------------------------------------------------------------------------

const EventHandlerMap& NodeState::getEventHandlerMap() {
    // Built once, on the first call, from the base listener's rows with these two rows added.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(),
        {
            eventHandlerRow<&NodeState::onReservedEvent73>(kEventIdReserved73),
            eventHandlerRow<&NodeState::onAnimatorEvent>(),
        });
    return handlers;
}

bool NodeState::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

bool NodeState::passToParent(int32_t mode, CEvent* event) {
    // Without an owner the event goes nowhere and counts as unhandled.
    return m_owner != nullptr && m_owner->dispatch(mode, event);
}

bool NodeState::passToChildren(int32_t, CEvent*) {
    return false;
}

bool NodeState::onReservedEvent73(CEvent* event) {
    return m_owner != nullptr && m_owner->onEvent(event);
}

bool NodeState::onAnimatorEvent(CEventAnimatorFinished* event) {
    // Held because the owner's handler may release this state.
    const RefPtr<NodeState> self = RefPtr<NodeState>::share(this);
    // The owner sees every report, including repeats that no longer count toward the end.
    if (m_owner != nullptr) m_owner->onEvent(event);
    // Only the first report of each animator counts: a looping key-frame animator, or one that
    // game code stops with a report after it ended, must not end the state for the others.
    const int32_t slot = indexOfPointer(m_waiting, event->getAnimator());
    if (slot < 0) return false;
    // For example, with three animators waiting, the first two reports only shrink m_waiting; the
    // third empties it and ends the state.
    m_waiting.erase(static_cast<uint32_t>(slot));
    if (!m_waiting.empty()) return false;
    // A looped end skips the end poses and leaves m_endStarted as it was, so a later stop still
    // applies them.
    if (!event->isLooped()) {
        m_endStarted = true;
        resetAll(m_endAnimators);
    }
    sendFinished(false);
    return false;
}

void NodeState::saveProperties(PropertyCollection* collection) const {
    if (collection != nullptr) collection->setString("Name", m_name.getString());
}

void NodeState::loadProperties(PropertyCollection* collection) {
    // Without a Name key the current name is kept.
    if (collection == nullptr || collection->indexOf("Name") < 0) return;
    m_name = NameId(collection->getString("Name"));
}

// ---- files ------------------------------------------------------------------------------------

array<RefPtr<CAnimator>>* NodeState::listForElement(const stringw& elementName) {
    // Names are compared exactly; any other element gives null and loadXml skips it.
    if (elementName.equalsChars(u"Animator")) return &m_animators;
    if (elementName.equalsChars(u"StartAnimator")) return &m_startAnimators;
    if (elementName.equalsChars(u"EndAnimator")) return &m_endAnimators;
    return nullptr;
}

bool NodeState::loadXml(CXMLReader* reader, SceneManager* sceneManager, BaseNode* node,
                        CContentManager* nameOwner) {
    // Emptied even when reader is null, so a failed load leaves no animators.
    clearAnimators();
    if (reader == nullptr) return false;
    // An empty State element has no end tag: reading on would take in the elements after it.
    if (reader->isEmptyElement()) return true;
    NodeFactory* factory = getNodeFactory();
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        // Ends at the first State end tag; each animator's loadXml is relied on to read its own
        // content, so nested tags do not reach this test.
        if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(u"State")) break;
        if (type != XmlNodeType::Element) continue;
        const stringw elementName = reader->getNodeName();
        array<RefPtr<CAnimator>>* list = listForElement(elementName);
        // Without a factory every animator element is skipped, but the loop still reads to the end
        // tag.
        if (list == nullptr || factory == nullptr) continue;
        const RefPtr<CAnimator> animator =
            RefPtr<CAnimator>::adopt(factory->createAnimator(reader->getAttributeValue(u"Type")));
        // An unknown type: its content is met here as if it stood in the State element.
        if (!animator) continue;
        animator->setName(nameIdFromWide(reader->getAttributeValue(u"Name")));
        // Set directly rather than through attach, which would target m_owner; node becomes the
        // target, and both are known before the animator reads its content.
        animator->setOwnerState(this);
        animator->setTarget(node);
        animator->loadXml(reader, sceneManager, nameOwner, elementName);
        // The list takes its own reference, so the animator outlives the local RefPtr.
        list->push_back(animator);
    }
    return true;
}

bool NodeState::saveXml(CXMLWriter* writer, SceneManager* sceneManager, CContentManager*) const {
    if (writer == nullptr) return false;
    const stringw name = wideFromNameId(m_name);
    if (m_nextState.isEmpty()) {
        writer->writeElement(u"State", false, u"Name", name.c_str());
    } else {
        const stringw next = wideFromNameId(m_nextState);
        writer->writeElement(u"State", false, u"Name", name.c_str(), u"NextState", next.c_str());
    }
    writer->writeLineBreak();
    // Uses the same element names listForElement reads, so a saved state loads back into the same
    // lists.
    const struct {
        const array<RefPtr<CAnimator>>* list;
        const char16_t* elementName;
    } lists[] = {{&m_animators, u"Animator"},
                 {&m_startAnimators, u"StartAnimator"},
                 {&m_endAnimators, u"EndAnimator"}};
    for (const auto& entry : lists) {
        const stringw elementName(entry.elementName);
        for (const RefPtr<CAnimator>& animator : *entry.list)
            animator->saveXml(writer, sceneManager, elementName);
    }
    writer->writeClosingTag(u"State");
    writer->writeLineBreak();
    return true;
}

}  // namespace vyk
