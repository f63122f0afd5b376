/*
 * Tests for the event system, checked through logs of which handlers ran. Each event class is
 * checked for its type id, category, kind relations and payload getters. CEventListener dispatch
 * modes are driven through a small tree whose listeners override passToParent and passToChildren.
 * Per-class static handler tables and the before- and after-handler lists are checked for the
 * order in which they are asked. CListenerList is checked for priority order, mask filtering, and
 * changes made while a dispatch is running. The last tests check that a listener and a list may
 * each be destroyed first without leaving a dangling link.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/Events.h"
#include "engine/core/ListenerList.h"
#include "tests/support/LogFileCapture.h"

namespace vyk {
namespace {

// Events are reference counted; tests hold them like posters do.
template <class E, class... Args>
RefPtr<CEvent> make(Args... args) {
    // The arguments are taken by value and copied into the constructor. adopt takes over the
    // event's initial reference, which is why the class test expects a reference count of exactly
    // one.
    return RefPtr<CEvent>::adopt(new E(args...));
}

// --- event classes ---------------------------------------------------------------------------

struct EventRow {
    const char* name;
    // Builds a fresh event on each call, so every test works on its own instance and never shares
    // one.
    std::function<RefPtr<CEvent>()> create;
    int32_t classTypeId;  // the class's kTypeId
    int32_t id;
    // Compared bit for bit with getCategory, so each row must use exactly one of the
    // kEventCategory constants below.
    uint32_t category;
    std::set<int32_t> kinds;  // besides the own id and 0
};

// Two distinct non-null addresses. The tests only pass them to constructors and compare what the
// getters return.
BaseNode* const kNodeA = reinterpret_cast<BaseNode*>(0x10);
BaseNode* const kNodeB = reinterpret_cast<BaseNode*>(0x20);

// The lambda captures the constructor arguments by copy ([=]), so the row stays usable after this
// call returns. kTypeId is read from the class itself, so a row whose id disagrees with its class
// is caught.
template <class E, class... Args>
EventRow row(const char* name, int32_t id, uint32_t category, std::set<int32_t> kinds,
             Args... args) {
    return {name, [=] { return make<E>(args...); }, E::kTypeId, id, category, std::move(kinds)};
}

// One row per event class: its expected id, category and extra kinds. For example, MouseMove is id
// 25 in the mouse category and is also a kind of 3 and 5.
std::vector<EventRow> allEventRows() {
    const uint32_t dev = kEventCategoryDevice;
    const uint32_t sys = kEventCategorySystem;
    const uint32_t key = kEventCategoryKeyboard;
    const uint32_t mouse = kEventCategoryMouse;
    const uint32_t node = kEventCategoryNode;
    const uint32_t sound = kEventCategorySound;
    // Typed null pointers, so the constructor overloads that take a list or a scene pointer are
    // selected.
    BaseListNode* list = nullptr;
    SceneNode* scene = nullptr;
    return {
        row<CEventVideoDriverReleasing>("VideoDriverReleasing", 10, dev, {1}),
        row<CEventVideoDriverCreated>("VideoDriverCreated", 11, dev, {1}, (IVideoDriver*)nullptr),
        row<CEventAudioDriverReleasing>("AudioDriverReleasing", 12, dev, {1}),
        row<CEventAudioDriverCreated>("AudioDriverCreated", 13, dev, {1}, (IAudioDriver*)nullptr),
        row<CEventDisplayChanged>("DisplayChanged", 14, dev, {1}, 32, 800, 600),
        row<CEventWindowResized>("WindowResized", 15, dev, {1}, 800, 600),
        row<CEventUpdate>("Update", 18, sys, {2}, 16u),
        row<CEventRender>("Render", 19, sys, {2}),
        row<CEventWindowActivated>("WindowActivated", 21, sys, {2}, true),
        row<CEventApplicationActivated>("ApplicationActivated", 22, sys, {2}, true),
        row<CEventCloseRequested>("CloseRequested", 23, sys, {2}),
        row<CEventWindowDestroyed>("WindowDestroyed", 24, sys, {2}),
        row<CEventMouseMove>("MouseMove", 25, mouse, {3, 5}, 1, 2),
        row<CEventMouseLeftDown>("MouseLeftDown", 26, mouse, {3, 5}, 1, 2),
        row<CEventMouseRightDown>("MouseRightDown", 27, mouse, {3, 5}, 1, 2),
        row<CEventMouseMiddleDown>("MouseMiddleDown", 28, mouse, {3, 5}, 1, 2),
        row<CEventMouseLeftUp>("MouseLeftUp", 29, mouse, {3, 5}, 1, 2),
        row<CEventMouseRightUp>("MouseRightUp", 30, mouse, {3, 5}, 1, 2),
        row<CEventMouseMiddleUp>("MouseMiddleUp", 31, mouse, {3, 5}, 1, 2),
        row<CEventMouseWheel>("MouseWheel", 35, mouse, {3, 5}, 1, 2, 1.0f),
        row<CEventKeyDown>("KeyDown", 36, key, {3, 4}, u'a', 65, false, false, false),
        row<CEventKeyUp>("KeyUp", 37, key, {3, 4}, u'a', 65, false, false, false),
        row<CEventNodeSceneChanged>("NodeSceneChanged", 41, node, {8}, (SceneManager*)nullptr),
        row<CEventNodeTemplateCollectionChanged>("NodeTemplateCollectionChanged", 42, node, {8},
                                                 (TemplateCollectionNode*)nullptr),
        row<CEventSceneTransition>("SceneTransition", 44, node, {8}, scene, scene, true),
        row<CEventSceneTransitionOut>("SceneTransitionOut", 45, node, {8, 44}, scene, scene, true,
                                      false),
        row<CEventSceneTransitionIn>("SceneTransitionIn", 46, node, {8, 44}, scene, scene, true),
        row<CEventSceneManagerSignal>("SceneManagerSignal", 47, node, {8}, 1),
        row<CEventNodeTabChange>("NodeTabChange", 48, node, {8}, kNodeA, kNodeB),
        row<CEventNodeTabChanged>("NodeTabChanged", 49, node, {8, 48}, kNodeA, kNodeB),
        row<CEventNodeTabChangeNotify>("NodeTabChangeNotify", 50, node, {8, 48}, kNodeA, kNodeB),
        row<CEventNodePressDownNotify>("NodePressDownNotify", 52, node, {8, 51}, kNodeA, kNodeB),
        row<CEventNodePressUpNotify>("NodePressUpNotify", 54, node, {8, 53}, kNodeA, kNodeB),
        row<CEventNodeHoverEnter>("NodeHoverEnter", 55, node, {8}, kNodeA, kNodeB),
        row<CEventNodeHoverEnterNotify>("NodeHoverEnterNotify", 56, node, {8, 55}, kNodeA, kNodeB),
        row<CEventNodeHoverLeave>("NodeHoverLeave", 57, node, {8}, kNodeA, kNodeB),
        row<CEventNodeHoverLeaveNotify>("NodeHoverLeaveNotify", 58, node, {8, 57}, kNodeA, kNodeB),
        row<CEventNodeFocusGained>("NodeFocusGained", 59, node, {8}, kNodeA, kNodeB),
        row<CEventNodeFocusGainedNotify>("NodeFocusGainedNotify", 60, node, {8, 59}, kNodeA,
                                         kNodeB),
        row<CEventNodeFocusLost>("NodeFocusLost", 61, node, {8}, kNodeA, kNodeB),
        row<CEventNodeFocusLostNotify>("NodeFocusLostNotify", 62, node, {8, 61}, kNodeA, kNodeB),
        row<CEventNodeClickNotify>("NodeClickNotify", 64, node, {8, 63}, kNodeA),
        row<CEventNodeActivated>("NodeActivated", 65, node, {8}, kNodeA),
        row<CEventNodeControlSignal>("NodeControlSignal", 66, node, {8, 65}, kNodeA),
        row<CEventNodeValueChanged>("NodeValueChanged", 67, node, {8}, kNodeA),
        row<CEventNodeListSelectionChanged>("NodeListSelectionChanged", 68, node, {8}, list, 1),
        row<CEventNodeListItemPressed>("NodeListItemPressed", 69, node, {8}, list, 1),
        row<CEventNodeListItemCheckChanged>("NodeListItemCheckChanged", 70, node, {8}, list, 1,
                                            true),
        row<CEventNodeListItemHovered>("NodeListItemHovered", 71, node, {8}, list, 1),
        row<CEventNodeListItemUnhovered>("NodeListItemUnhovered", 72, node, {8}, list, 1),
        row<CEventAnimatorFinished>("AnimatorFinished", 74, node, {8}, (CAnimator*)nullptr, 5,
                                    false),
        row<CEventStateStarted>("StateStarted", 75, node, {8}, (NodeState*)nullptr, NameId()),
        row<CEventStateFinished>("StateFinished", 76, node, {8}, (NodeState*)nullptr, NameId(),
                                 true),
        row<CEventNodeStateStarted>("NodeStateStarted", 77, node, {8}, kNodeA, NameId()),
        row<CEventNodeStateFinished>("NodeStateFinished", 79, node, {8}, kNodeA, NameId()),
        row<CEventNodeTreeStateStarted>("NodeTreeStateStarted", 81, node, {8}, kNodeA, NameId()),
        row<CEventNodeTreeStateFinished>("NodeTreeStateFinished", 83, node, {8}, kNodeA, NameId()),
        row<CEventSoundFinished>("SoundFinished", 87, sound, {9}, (Sound*)nullptr),
    };
}

// For every row, checks that the instance id, the class constant, the category, the class name and
// the starting reference count all match.
TEST(EventTest, EveryClassAnswersItsIdCategoryKindsAndName) {
    // Every id of the engine's table, the base ids, and a few beyond.
    std::vector<int32_t> probeIds;
    // Probes from -1 through 90, which covers every id in the table plus ids just outside it.
    for (int32_t id = -1; id <= 90; ++id)
        probeIds.push_back(id);
    // 4096 and 4115 are the game-message ids used below, and 0x7FFFFFFF is the largest int32_t.
    // Each must answer false for every row.
    for (int32_t id : {4096, 4115, 0x7FFFFFFF})
        probeIds.push_back(id);

    for (const EventRow& r : allEventRows()) {
        SCOPED_TRACE(r.name);
        RefPtr<CEvent> event = r.create();
        EXPECT_EQ(event->getTypeId(), r.id);
        // Ties the static kTypeId of the class to the value that getTypeId returns at run time.
        EXPECT_EQ(r.classTypeId, r.id);
        EXPECT_EQ(event->getCategory(), r.category);
        EXPECT_EQ(std::u16string(event->getClassName().c_str()), u"#thisClassName");
        // One reference: the adopt in make, with no extra reference taken by construction.
        EXPECT_EQ(event->getReferenceCount(), 1);
        for (int32_t id : probeIds) {
            // Every event is a kind of 0, of its own id and of its listed kinds, and of nothing
            // else. For MouseMove, only 0, 3, 5 and 25 give true.
            const bool expected = id == 0 || id == r.id || r.kinds.count(id) != 0;
            EXPECT_EQ(event->isKindOf(id), expected) << "id " << id;
        }
    }
}

// set::insert returns second == false for an id already present, which names the row that
// duplicates it.
TEST(EventTest, EventIdsAreUnique) {
    std::set<int32_t> seen;
    for (const EventRow& r : allEventRows())
        EXPECT_TRUE(seen.insert(r.id).second) << r.name;
}

// A game message and one that is a kind of it, as the gameplay simulation declares them.
class TestMessageBase : public EventType<CEventGameMessage, 4096> {};
// Declared on TestMessageBase rather than directly on the game-message class, so the test can
// check that kind relations span two levels.
class TestMessageDerived final : public EventType<TestMessageBase, 4115> {};

// The derived message takes its category from the game-message base and its id from its own
// declaration.
TEST(EventTest, GameMessagesDeclareOnTheGameMessageBase) {
    RefPtr<CEvent> derived = make<TestMessageDerived>();
    EXPECT_EQ(derived->getCategory(), kEventCategoryGameMessage);
    EXPECT_EQ(derived->getTypeId(), 4115);
    // A kind of its parent's id (4096) and of the root id (0).
    EXPECT_TRUE(derived->isKindOf(4096));
    EXPECT_TRUE(derived->isKindOf(0));
    // 8 belongs to the node kinds, which a game message is not.
    EXPECT_FALSE(derived->isKindOf(8));

    RefPtr<CEvent> base = make<TestMessageBase>();
    // The kind relation only goes upward: a base is never a kind of its derived id.
    EXPECT_FALSE(base->isKindOf(4115));
}

// Each event is built directly and read back through its getters, including negative, non-ASCII
// and mixed boolean values, so a swapped or dropped argument shows up.
TEST(EventTest, PayloadsReachTheirGettersThroughInheritedConstructors) {
    CEventMouseWheel wheel(-3, 7, -1.5f);
    EXPECT_EQ(wheel.getX(), -3);
    EXPECT_EQ(wheel.getY(), 7);
    EXPECT_EQ(wheel.getDelta(), -1.5f);

    CEventKeyUp keyUp(u'\u00E9', 222, true, false, true);
    EXPECT_EQ(keyUp.getCharacter(), u'\u00E9');
    EXPECT_EQ(keyUp.getVirtualKey(), 222);
    EXPECT_TRUE(keyUp.isShift());
    EXPECT_FALSE(keyUp.isControl());
    EXPECT_TRUE(keyUp.isAlt());

    SceneNode* from = reinterpret_cast<SceneNode*>(0x30);
    SceneNode* to = reinterpret_cast<SceneNode*>(0x40);
    CEventSceneTransitionOut out(from, to, false, true);
    EXPECT_EQ(out.getFromScene(), from);
    EXPECT_EQ(out.getToScene(), to);
    EXPECT_FALSE(out.getKeepFrom());
    EXPECT_TRUE(out.getKeepFromVisible());

    CEventNodeFocusLostNotify lost(kNodeA, kNodeB);
    EXPECT_EQ(lost.getFrom(), kNodeA);
    EXPECT_EQ(lost.getTo(), kNodeB);

    CEventNodeListItemCheckChanged check(nullptr, 4, true);
    EXPECT_EQ(check.getItem(), 4);
    EXPECT_TRUE(check.isChecked());

    CEventStateFinished finished(nullptr, NameId("Press"), true);
    EXPECT_EQ(finished.getStateName(), NameId("Press"));
    EXPECT_TRUE(finished.isStopped());

    // A receiver may name another node as the sender before passing the event on.
    CEventNodeControlSignal signal(kNodeA);
    // The sender is set through a reference to the base class, and must still be what the derived
    // event reports afterwards.
    CEventNodeActivated& asActivated = signal;
    asActivated.setSender(kNodeB);
    EXPECT_EQ(signal.getSender(), kNodeB);
}

// --- dispatch modes --------------------------------------------------------------------------

// A listener in a small tree; it logs every own-handler call and handles only when told to.
class TreeListener : public CEventListener {
public:
    // Every mask bit is set, so the category filter never hides an event from this listener.
    TreeListener(std::string name, std::vector<std::string>* log)
        : CEventListener(0xFFFFFFFF), m_name(std::move(name)), m_log(log) {}

    // Links both ways: the child's parent pointer is used by passToParent, and the children vector
    // by passToChildren.
    void addChild(TreeListener* child) {
        m_children.push_back(child);
        child->m_parent = this;
    }
    void setHandles(bool handles) { m_handles = handles; }

    bool onEvent(CEvent*) override {
        m_log->push_back(m_name);
        return m_handles;
    }
    // Returns false at the root, so a mode that climbs the tree ends there.
    bool passToParent(int32_t mode, CEvent* event) override {
        return m_parent != nullptr && m_parent->dispatch(mode, event);
    }
    // Children are asked in insertion order with the same mode. The first one that handles stops
    // the loop, so later siblings are never visited.
    bool passToChildren(int32_t mode, CEvent* event) override {
        for (TreeListener* child : m_children) {
            if (child->dispatch(mode, event)) return true;
        }
        return false;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    TreeListener* m_parent = nullptr;
    std::vector<TreeListener*> m_children;
    bool m_handles = false;
};

// root -> (a -> (a1), b)
class DispatchTreeTest : public ::testing::Test {
protected:
    // Builds the tree root -> (a -> (a1), b). The member listeners outlive the raw links between
    // them because they share this fixture's lifetime.
    DispatchTreeTest() {
        m_root.addChild(&m_a);
        m_root.addChild(&m_b);
        m_a.addChild(&m_a1);
    }
    // Any name that is not root, a or b maps to a1.
    TreeListener* find(const std::string& name) {
        if (name == "root") return &m_root;
        if (name == "a") return &m_a;
        if (name == "b") return &m_b;
        return &m_a1;
    }

    std::vector<std::string> m_log;
    TreeListener m_root{"root", &m_log};
    TreeListener m_a{"a", &m_log};
    TreeListener m_b{"b", &m_log};
    TreeListener m_a1{"a1", &m_log};
};

TEST_F(DispatchTreeTest, ModesVisitTheTreeInTheirOrderAndStopAtTheFirstHandler) {
    // Each case starts at one node with at most one handler. Worked example, mode 4 from a1 with
    // root handling: a1 passes to a, a passes to root, root's own handler runs and returns true,
    // and that true comes back without a or a1 running theirs.
    const struct {
        int32_t mode;
        const char* start;
        const char* handler;  // "" when nobody handles
        std::vector<std::string> visited;
        bool handled;
    } cases[] = {
        {0, "a", "", {"a"}, false},
        {0, "a", "a", {"a"}, true},
        {1, "root", "", {"root", "a", "a1", "b"}, false},
        {1, "root", "a", {"root", "a"}, true},
        {1, "root", "a1", {"root", "a", "a1"}, true},
        {1, "a", "", {"a", "a1"}, false},  // passToChildren never goes up
        {2, "root", "", {"a1", "a", "b", "root"}, false},
        {2, "root", "a1", {"a1"}, true},
        {2, "root", "b", {"a1", "a", "b"}, true},
        {3, "a1", "", {"a1", "a", "root"}, false},
        {3, "a1", "a", {"a1", "a"}, true},
        {3, "a", "", {"a", "root"}, false},  // passToParent never goes down
        {4, "a1", "", {"root", "a", "a1"}, false},
        {4, "a1", "root", {"root"}, true},
        {4, "a1", "a1", {"root", "a", "a1"}, true},
        {5, "root", "root", {}, false},
        {-1, "a", "a", {}, false},
    };
    // The same tree is reused for every case, so the log and the handler flags are reset before
    // each one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.start
                                        << " handled by '" << c.handler << "'");
        m_log.clear();
        // No node name equals "", so that case leaves every listener not handling.
        for (const char* name : {"root", "a", "b", "a1"}) {
            find(name)->setHandles(std::string(name) == c.handler);
        }
        // A fresh Render event per case. The listeners here ignore the event's type and only log
        // their own name.
        RefPtr<CEvent> event = make<CEventRender>();
        EXPECT_EQ(find(c.start)->dispatch(c.mode, event.get()), c.handled);
        EXPECT_EQ(m_log, c.visited);
    }
}

// Even a listener that would handle must not see a null event, and the dispatch must report false.
TEST_F(DispatchTreeTest, NullEventIsNotDelivered) {
    m_root.setHandles(true);
    EXPECT_FALSE(m_root.dispatch(kDispatchOwn, nullptr));
    EXPECT_TRUE(m_log.empty());
}

// A plain CEventListener has no table rows and no parent or children, so every mode from 0 to 4
// returns false. Its mask alone decides acceptsCategoryOf.
TEST(EventListenerTest, DefaultOperationsHandleNothing) {
    CEventListener listener(kEventCategorySystem);
    RefPtr<CEvent> event = make<CEventUpdate>(16u);
    for (int32_t mode = 0; mode <= 4; ++mode)
        EXPECT_FALSE(listener.dispatch(mode, event.get()));
    // An Update event is in the system category, which the constructor's mask includes.
    EXPECT_TRUE(listener.acceptsCategoryOf(event.get()));
    listener.setEventMask(kEventCategoryMouse);
    EXPECT_FALSE(listener.acceptsCategoryOf(event.get()));
}

// --- handler tables --------------------------------------------------------------------------

// Base class of a small listener hierarchy with a table of its own: update and render.
class BaseTableListener : public CEventListener {
public:
    // Every mask bit is set. m_log is borrowed: it belongs to the test and must outlive this
    // listener.
    explicit BaseTableListener(std::vector<std::string>* log)
        : CEventListener(0xFFFFFFFF), m_log(log) {}

    // Looks up this class's own table. A derived class that has a table must override onEvent too,
    // or its rows are never consulted.
    bool onEvent(CEvent* event) override { return handleOwnEvent(getEventHandlerMap(), event); }
    static const EventHandlerMap& getEventHandlerMap();

    bool m_answer = true;

protected:
    virtual bool onUpdate(CEventUpdate* event) {
        m_log->push_back("base update " + std::to_string(event->getDt()));
        return m_answer;
    }
    virtual bool onRender(CEventRender*) {
        m_log->push_back("base render");
        return m_answer;
    }
    virtual bool onActivated(CEventNodeActivated*) {
        m_log->push_back("base activated");
        return m_answer;
    }

    std::vector<std::string>* m_log;
};

// A function-local static, so the table is built on the first call and the same object is returned
// afterwards. It copies the base CEventListener table, which is empty, and adds three rows.
const EventHandlerMap& BaseTableListener::getEventHandlerMap() {
    // The rows hold pointers to virtual members, so calling a row reaches the override of the most
    // derived class.
    static const EventHandlerMap handlers = extendEventHandlerMap(
        CEventListener::getEventHandlerMap(), {eventHandlerRow<&BaseTableListener::onUpdate>(),
                                               eventHandlerRow<&BaseTableListener::onRender>(),
                                               eventHandlerRow<&BaseTableListener::onActivated>()});
    return handlers;
}

// Replaces the render row, adds a key row and a row for an id without a class.
class DerivedTableListener : public BaseTableListener {
public:
    using BaseTableListener::BaseTableListener;

    bool onEvent(CEvent* event) override { return handleOwnEvent(getEventHandlerMap(), event); }
    static const EventHandlerMap& getEventHandlerMap();

protected:
    bool onOwnRender(CEventRender*) {
        m_log->push_back("derived render");
        return m_answer;
    }
    bool onKeyDown(CEventKeyDown* event) {
        m_log->push_back("derived key " + std::to_string(event->getVirtualKey()));
        return m_answer;
    }
    bool onReserved(CEvent* event) {
        m_log->push_back("derived reserved " + std::to_string(event->getTypeId()));
        return m_answer;
    }
};

// Starts from a copy of the base table. The render row has the same id as the base's render row
// and replaces it, while the key-down and reserved rows are added, giving five rows.
const EventHandlerMap& DerivedTableListener::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        BaseTableListener::getEventHandlerMap(),
        {eventHandlerRow<&DerivedTableListener::onOwnRender>(),
         eventHandlerRow<&DerivedTableListener::onKeyDown>(),
         eventHandlerRow<&DerivedTableListener::onReserved>(kEventIdReserved43)});
    return handlers;
}

// No table of its own: overriding a hook changes what the inherited row does.
class HookOverrideListener : public DerivedTableListener {
public:
    using DerivedTableListener::DerivedTableListener;

protected:
    // Reached through the inherited update row, because that row calls onUpdate virtually.
    bool onUpdate(CEventUpdate*) override {
        m_log->push_back("override update");
        return m_answer;
    }
};

// Any event class with a chosen id, for ids that have no class of their own.
class ReservedEvent final : public EventType<CEventNodeBase, kEventIdReserved43> {};

// Sizes 0, 3 and 5 show that a row with an id already present replaces the old row instead of
// being added alongside it.
TEST(EventHandlerTableTest, TablesCopyTheBaseAndReplaceRowsWithTheSameId) {
    EXPECT_EQ(CEventListener::getEventHandlerMap().size(), 0u);
    EXPECT_EQ(BaseTableListener::getEventHandlerMap().size(), 3u);
    // Of the five, 18 and 65 come from the base, 19 is the replaced render row, and 36 and 43 are
    // new.
    EXPECT_EQ(DerivedTableListener::getEventHandlerMap().size(), 5u);  // 18, 19, 36, 43, 65
    // Built once: the same table on every call.
    EXPECT_EQ(&DerivedTableListener::getEventHandlerMap(),
              &DerivedTableListener::getEventHandlerMap());
}

// Sends the same six events to each listener with mode 0 and compares which hooks ran.
TEST(EventHandlerTableTest, EachClassRoutesThroughItsTableAndVirtualHooks) {
    std::vector<std::string> log;
    BaseTableListener base(&log);
    DerivedTableListener derived(&log);
    HookOverrideListener overriding(&log);

    // The last event is a kind of 65 but has id 66. No class logs anything for it, so rows match
    // on the exact type id and not on kinds.
    const std::function<RefPtr<CEvent>()> events[] = {
        [] { return make<CEventUpdate>(7u); },
        [] { return make<CEventRender>(); },
        [] { return make<CEventKeyDown>(u'x', 88, false, false, false); },
        [] { return make<ReservedEvent>(); },
        [] { return make<CEventNodeActivated>(kNodeA); },
        [] { return make<CEventNodeControlSignal>(kNodeA); },  // kind of 65, but id 66
    };
    // The base has no rows for key down or id 43, so only three events reach it. The overriding
    // class keeps the derived table but logs its own update text.
    const struct {
        CEventListener* listener;
        std::vector<std::string> expected;
    } cases[] = {
        {&base, {"base update 7", "base render", "base activated"}},
        {&derived,
         {"base update 7", "derived render", "derived key 88", "derived reserved 43",
          "base activated"}},
        {&overriding,
         {"override update", "derived render", "derived key 88", "derived reserved 43",
          "base activated"}},
    };
    // The log is shared by all three listeners, so it is cleared before each case.
    for (const auto& c : cases) {
        log.clear();
        int handled = 0;
        for (const auto& create : events)
            handled += c.listener->dispatch(0, create().get());
        EXPECT_EQ(log, c.expected);
        // Every hook returns m_answer, which defaults to true. The handled count therefore equals
        // the number of hooks that logged.
        EXPECT_EQ(handled, static_cast<int>(c.expected.size()));
    }
}

// --- before- and after-handlers --------------------------------------------------------------

class LoggingHandler : public IEventHandler {
public:
    // The answer is fixed at construction but public, so a test can change it between dispatches.
    LoggingHandler(std::string name, bool answer, std::vector<std::string>* log)
        : m_answer(answer), m_name(std::move(name)), m_log(log) {}

    // m_action runs before the answer is returned. This lets a handler change the listener's
    // handler lists in the middle of a dispatch.
    bool handle(CEvent*) override {
        m_log->push_back(m_name);
        if (m_action) m_action();
        return m_answer;
    }

    bool m_answer;
    std::function<void()> m_action;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// The listener is a BaseTableListener, so a Render dispatch logs "base render" from its table
// between the before and after handlers. All four handlers start out answering false.
class HandlerListTest : public ::testing::Test {
protected:
    // A new Render event per call, released when the statement ends.
    bool dispatchRender() { return m_listener.dispatch(0, make<CEventRender>().get()); }

    std::vector<std::string> m_log;
    BaseTableListener m_listener{&m_log};
    LoggingHandler m_before1{"before1", false, &m_log};
    LoggingHandler m_before2{"before2", false, &m_log};
    LoggingHandler m_after1{"after1", false, &m_log};
    LoggingHandler m_after2{"after2", false, &m_log};
};

// The expected order is before-handlers in the order added, then the table, then after-handlers in
// the order added, stopping at the first true.
TEST_F(HandlerListTest, BeforeHandlersTableAndAfterHandlersRunInTurnUntilOneHandles) {
    m_listener.addHandlerBefore(&m_before1);
    m_listener.addHandlerBefore(&m_before2);
    m_listener.addHandlerAfter(&m_after1);
    m_listener.addHandlerAfter(&m_after2);

    // after2 always answers false and has no column. It appears only in the last case, where
    // nothing earlier handled.
    const struct {
        bool before1, before2, table, after1;
        std::vector<std::string> visited;
        bool handled;
    } cases[] = {
        {true, false, false, false, {"before1"}, true},
        {false, true, false, false, {"before1", "before2"}, true},
        {false, false, true, false, {"before1", "before2", "base render"}, true},
        {false, false, false, true, {"before1", "before2", "base render", "after1"}, true},
        {false,
         false,
         false,
         false,
         {"before1", "before2", "base render", "after1", "after2"},
         false},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_before1.m_answer = c.before1;
        m_before2.m_answer = c.before2;
        // Sets the table's answer, since the render hook returns m_answer.
        m_listener.m_answer = c.table;
        m_after1.m_answer = c.after1;
        EXPECT_EQ(dispatchRender(), c.handled);
        EXPECT_EQ(m_log, c.visited);
    }
}

// A handler added to the after-list during the dispatch is not asked in that same dispatch, even
// though it would handle.
TEST_F(HandlerListTest, AfterHandlersAreAskedOnlyWhenPresentOnEntry) {
    m_listener.m_answer = false;
    m_after1.m_answer = true;
    // Adds after1 while before1 runs, so the after-list was empty when the dispatch began.
    m_before1.m_action = [this] { m_listener.addHandlerAfter(&m_after1); };
    m_listener.addHandlerBefore(&m_before1);

    // false: before1 and the table both answer false, and after1 is skipped in this dispatch.
    EXPECT_FALSE(dispatchRender());
    EXPECT_EQ(m_log, (std::vector<std::string>{"before1", "base render"}));

    // Present on entry now: asked.
    m_log.clear();
    // Stops re-adding, so the after-list keeps the single after1 entry from the first dispatch.
    m_before1.m_action = nullptr;
    EXPECT_TRUE(dispatchRender());
    EXPECT_EQ(m_log, (std::vector<std::string>{"before1", "base render", "after1"}));
}

// A before-handler removed by an earlier one in the same dispatch is skipped, not asked.
TEST_F(HandlerListTest, HandlerRemovedByAnEarlierOneIsNotAsked) {
    m_listener.m_answer = false;
    // Runs inside before1's handle, after before1 has logged and before before2 would be asked.
    m_before1.m_action = [this] { m_listener.removeHandlerBefore(&m_before2); };
    m_listener.addHandlerBefore(&m_before1);
    m_listener.addHandlerBefore(&m_before2);

    EXPECT_FALSE(dispatchRender());
    EXPECT_EQ(m_log, (std::vector<std::string>{"before1", "base render"}));
}

// The same handler may be listed twice. Removal takes the earliest equal entry and keeps the order
// of the rest.
TEST_F(HandlerListTest, RemoveTakesOnlyTheFirstEqualEntry) {
    m_listener.m_answer = false;
    m_listener.addHandlerAfter(&m_after1);
    m_listener.addHandlerAfter(&m_after2);
    m_listener.addHandlerAfter(&m_after1);
    m_listener.addHandlerAfter(nullptr);  // ignored
    // Of after1, after2, after1, the first entry is removed, leaving after2 then after1.
    m_listener.removeHandlerAfter(&m_after1);
    m_listener.removeHandlerAfter(&m_before1);  // absent: nothing changes

    // askHandlersAfter asks only the after-list, with no table and no before-list, and both
    // remaining handlers answer false.
    EXPECT_FALSE(m_listener.askHandlersAfter(make<CEventRender>().get()));
    EXPECT_EQ(m_log, (std::vector<std::string>{"after2", "after1"}));
    // With an empty before-list nothing is asked and nothing is logged, so the result is false.
    EXPECT_FALSE(m_listener.askHandlersBefore(make<CEventRender>().get()));
}

// --- the device's listener list --------------------------------------------------------------

// Logs its own handler calls; an optional action runs inside the handler.
class ListListener : public CEventListener {
public:
    // The mask is passed to CEventListener and decides whether the list asks this listener at all.
    ListListener(std::string name, uint32_t mask, std::vector<std::string>* log)
        : CEventListener(mask), m_name(std::move(name)), m_log(log) {}

    // The name is logged before m_action runs. An action that removes or destroys other listeners
    // therefore still leaves this call in the log.
    bool onEvent(CEvent*) override {
        m_log->push_back(m_name);
        if (m_action) m_action();
        return m_handles;
    }

    bool m_handles = false;
    std::function<void()> m_action;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Each test builds its listeners through listener(), posts events, and compares the names that
// were logged.
class ListenerListTest : public ::testing::Test {
protected:
    // Stored through unique_ptr, so the listener's address stays the same when the vector grows.
    // The list keeps only that address.
    ListListener& listener(const std::string& name, uint32_t mask = 0xFFFFFFFF) {
        m_listeners.push_back(std::make_unique<ListListener>(name, mask, &m_log));
        return *m_listeners.back();
    }
    // Clears the log first, so m_log shows only this dispatch.
    bool post(CEvent* event, int32_t mode = kDispatchOwnThenChildren) {
        m_log.clear();
        return m_list.dispatchEvent(mode, event);
    }
    bool postUpdate() {
        // adopt keeps the single reference, and the event is released when postUpdate returns.
        // Update is in the system category.
        RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventUpdate(10));
        return post(event.get());
    }

    // Members are destroyed in reverse order of declaration, which is why m_list is declared after
    // the listeners.
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<ListListener>> m_listeners;
    // Goes first, so the listeners are unlisted when they go.
    CListenerList m_list;
};

// Added out of order: 2, -1, 1, 0. The list keeps itself sorted and asks -1, 0, 1, 2. None of them
// handles, so the result is false.
TEST_F(ListenerListTest, ListenersAreAskedInAscendingPriority) {
    ListListener& p2 = listener("2");
    ListListener& m1 = listener("-1");
    ListListener& p1 = listener("1");
    ListListener& p0 = listener("0");
    EXPECT_TRUE(m_list.addListener(&p2, 2));
    EXPECT_TRUE(m_list.addListener(&m1, -1));
    EXPECT_TRUE(m_list.addListener(&p1, 1));
    EXPECT_TRUE(m_list.addListener(&p0, 0));
    // Sorted straight after the adds, with no separate sort call.
    EXPECT_TRUE(m_list.isSorted());

    EXPECT_FALSE(postUpdate());
    EXPECT_EQ(m_log, (std::vector<std::string>{"-1", "0", "1", "2"}));
}

// If the comparison were unsigned, 0x80000000 would come after 0x7FFFFFFF. Taken as signed, it is
// the most negative int32_t and goes first.
TEST_F(ListenerListTest, PrioritiesCompareAsSignedIntegers) {
    ListListener& high = listener("high");
    ListListener& low = listener("low");
    m_list.addListener(&high, 0x7FFFFFFF);
    // The cast turns the bit pattern into the smallest int32_t value.
    m_list.addListener(&low, static_cast<int32_t>(0x80000000));
    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"low", "high"}));
}

// Adding returns false for null and for any listener already listed. The list then holds exactly a
// at 5 and b at 6.
TEST_F(ListenerListTest, AddRefusesNullAndListenersAlreadyPresent) {
    ListListener& a = listener("a");
    ListListener& b = listener("b");
    EXPECT_FALSE(m_list.addListener(nullptr, 0));
    EXPECT_TRUE(m_list.addListener(&a, 5));
    EXPECT_TRUE(m_list.addListener(&b, 6));
    EXPECT_FALSE(m_list.addListener(&a, 5));
    // The refused add leaves the first entry's priority at 5, as the getEntry check shows.
    EXPECT_FALSE(m_list.addListener(&a, 7));  // another priority does not make it new
    ASSERT_EQ(m_list.size(), 2u);
    // Entry 0 is the lowest priority, so a comes before b.
    EXPECT_EQ(m_list.getEntry(0).listener, &a);
    EXPECT_EQ(m_list.getEntry(0).priority, 5);

    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "b"}));
}

// Removing returns true only when the listener was listed. Removing b a second time, or a listener
// never added, returns false.
TEST_F(ListenerListTest, RemoveTakesTheListenerOutAndKeepsTheOrder) {
    ListListener& a = listener("a");
    ListListener& b = listener("b");
    ListListener& c = listener("c");
    ListListener& absent = listener("absent");
    m_list.addListener(&a, 1);
    m_list.addListener(&b, 2);
    m_list.addListener(&c, 3);

    // absent was created by the fixture but never added to the list.
    EXPECT_FALSE(m_list.removeListener(&absent));
    EXPECT_TRUE(m_list.removeListener(&b));
    // The first removal already took b out, so there is nothing left to remove.
    EXPECT_FALSE(m_list.removeListener(&b));
    EXPECT_FALSE(m_list.contains(&b));
    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "c"}));
}

// A listener removed, and then destroyed, by an earlier listener in the same dispatch must not be
// called. The list must not touch its memory either.
TEST_F(ListenerListTest, ListenerRemovedDuringTheDispatchDoesNotReceiveIt) {
    ListListener& first = listener("first");
    ListListener& victim = listener("victim");
    ListListener& last = listener("last");
    m_list.addListener(&first, 0);
    m_list.addListener(&victim, 1);
    m_list.addListener(&last, 2);
    // The victim is destroyed too, as an owner would do after removing it.
    first.m_action = [&] {
        // Removes victim while first's handler is still running.
        m_list.removeListener(&victim);
        // m_listeners[1] is victim, the second listener created. After this reset only the list's
        // knowledge that it was removed keeps it from being called.
        m_listeners[1].reset();
    };

    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"first", "last"}));
}

// A listener added while a dispatch runs is not asked for that event, even though its priority 1
// comes after the running listener.
TEST_F(ListenerListTest, ListenerAddedDuringTheDispatchWaitsForTheNextEvent) {
    ListListener& first = listener("first");
    ListListener& added = listener("added");
    m_list.addListener(&first, 0);
    first.m_action = [&] { m_list.addListener(&added, 1); };

    // added is already in the list here, but was not asked for this update.
    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"first"}));
    first.m_action = nullptr;
    // The second update reaches both, in priority order.
    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"first", "added"}));
}

// Removing the listener that is currently running must not make the list skip the next entry.
TEST_F(ListenerListTest, ListenerRemovingItselfLetsTheOthersRun) {
    ListListener& self = listener("self");
    ListListener& other = listener("other");
    m_list.addListener(&self, 0);
    m_list.addListener(&other, 1);
    // Each call removes self. After the first removal the list no longer holds it, so the removal
    // only takes effect once.
    self.m_action = [&] { m_list.removeListener(&self); };

    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"self", "other"}));
    // self is gone from the list, so only other is asked.
    postUpdate();
    EXPECT_EQ(m_log, (std::vector<std::string>{"other"}));
}

// A listener is asked only when its mask includes the event's category. A handling listener with
// the wrong mask cannot end the dispatch.
TEST_F(ListenerListTest, MaskWithoutTheCategoryNeverSeesTheEvent) {
    ListListener& keyboardOnly =
        listener("keyboard", kEventCategoryKeyboard | kEventCategorySystem);
    ListListener& mouse = listener("mouse", kEventCategoryMouse);
    // keyboardOnly has the lower priority, so it is asked first whenever its mask accepts the
    // event.
    m_list.addListener(&keyboardOnly, -100);
    m_list.addListener(&mouse, 100);
    keyboardOnly.m_handles = true;

    RefPtr<CEvent> move = RefPtr<CEvent>::adopt(new CEventMouseMove(1, 2));
    // MouseMove is in the mouse category. keyboardOnly is skipped, and mouse is asked but does not
    // handle, so the result is false.
    EXPECT_FALSE(post(move.get()));
    EXPECT_EQ(m_log, (std::vector<std::string>{"mouse"}));

    // Update is in the system category. keyboardOnly accepts and handles it, and mouse is never
    // reached.
    EXPECT_TRUE(postUpdate());
    EXPECT_EQ(m_log, (std::vector<std::string>{"keyboard"}));
}

// Priorities 0, 1 and 2 are asked in order. b handles, so c is never asked.
TEST_F(ListenerListTest, FirstListenerThatHandlesEndsTheDispatch) {
    ListListener& a = listener("a");
    ListListener& b = listener("b");
    ListListener& c = listener("c");
    m_list.addListener(&a, 0);
    m_list.addListener(&b, 1);
    m_list.addListener(&c, 2);
    b.m_handles = true;

    EXPECT_TRUE(postUpdate());
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "b"}));
}

// When no listener's mask matches, nothing is called and the result is false. The list must not
// keep a reference to the event.
TEST_F(ListenerListTest, EventNobodyAcceptsIsNotHandledAndDropsCleanly) {
    ListListener& system = listener("system", kEventCategorySystem);
    m_list.addListener(&system, 0);
    auto* event = new CEventSoundFinished(nullptr);
    EXPECT_FALSE(post(event));
    EXPECT_TRUE(m_log.empty());
    // Still only the reference that new gave it, since the dispatch took none.
    EXPECT_EQ(event->getReferenceCount(), 1);  // nothing kept a reference
    // The test releases the event itself, and drop is expected to return true.
    EXPECT_TRUE(event->drop());
    // A null event with a listed listener returns false.
    EXPECT_FALSE(post(nullptr));
}

// The list passes its mode argument to each listener's dispatch. Here the mode decides whether the
// child runs before the parent or is skipped.
TEST_F(ListenerListTest, DispatchModeIsPassedToEachListener) {
    std::vector<std::string> treeLog;
    TreeListener parent("parent", &treeLog);
    TreeListener child("child", &treeLog);
    parent.addChild(&child);
    m_list.addListener(&parent, 0);

    RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventRender());
    // child is reached through parent's passToChildren. It is not itself in the list.
    m_list.dispatchEvent(kDispatchChildrenThenOwn, event.get());
    EXPECT_EQ(treeLog, (std::vector<std::string>{"child", "parent"}));
    treeLog.clear();
    // With the own mode, the parent's children are not visited.
    m_list.dispatchEvent(kDispatchOwn, event.get());
    EXPECT_EQ(treeLog, (std::vector<std::string>{"parent"}));
}

// Either side of a listing may go first: nothing dangles and nothing is touched after it is gone.
TEST(ListenerLifetimeTest, ListenerDestroyedWhileListedTakesItsEntryAlongAndIsReported) {
    // Collects the text the engine logs during this test, so the destroyed-while-registered report
    // can be looked up.
    test::LogFileCapture log;
    std::vector<std::string> seen;
    CListenerList list;
    auto stays = std::make_unique<ListListener>("stays", 0xFFFFFFFFu, &seen);
    auto goes = std::make_unique<ListListener>("goes", 0xFFFFFFFFu, &seen);
    ASSERT_TRUE(list.addListener(goes.get(), 0));
    ASSERT_TRUE(list.addListener(stays.get(), 1));
    // The listener counts the lists that hold it, and that count drops back when it is removed.
    EXPECT_EQ(goes->getListenerListCount(), 1u);
    // Destroying a listed listener must take its entry out of the list. The list then holds only
    // stays, and no null entry is left behind.
    goes.reset();
    EXPECT_EQ(list.size(), 1u);
    // A null check as well, so the destroyed entry was removed rather than cleared to null.
    EXPECT_FALSE(list.contains(nullptr));
    const RefPtr<CEvent> event = RefPtr<CEvent>::adopt(new CEventUpdate(10));
    // Dispatches after the destruction. Only stays logs, and nothing touches the freed listener.
    list.dispatchEvent(kDispatchOwn, event.get());
    EXPECT_EQ(seen, (std::vector<std::string>{"stays"}));
#ifndef NDEBUG
    EXPECT_TRUE(log.contains("Event listener destroyed while still registered"));
#endif
    // Removed properly: no report.
    const std::string before = log.text();
    // Removing first brings the count to zero, so destroying the listener afterwards reports
    // nothing.
    list.removeListener(stays.get());
    EXPECT_EQ(stays->getListenerListCount(), 0u);
    stays.reset();
    // The log text is unchanged by the removal and destruction, so no report was written.
    EXPECT_EQ(log.text(), before);
}

// One listener in two lists. Destroying a list, or clearing it, must lower the listener's count,
// so no list pointer is left inside the listener.
TEST(ListenerLifetimeTest, ListGoingFirstUnlinksItsListeners) {
    std::vector<std::string> seen;
    ListListener listener("l", 0xFFFFFFFFu, &seen);
    auto first = std::make_unique<CListenerList>();
    CListenerList second;
    ASSERT_TRUE(first->addListener(&listener, 0));
    ASSERT_TRUE(second.addListener(&listener, 0));
    EXPECT_EQ(listener.getListenerListCount(), 2u);
    // Only the first list's link goes away. The second list still holds the listener.
    first.reset();
    EXPECT_EQ(listener.getListenerListCount(), 1u);
    // clear unlinks like destruction does, leaving the listener in no list before it is destroyed
    // at the end of scope.
    second.clear();
    EXPECT_EQ(listener.getListenerListCount(), 0u);
}

}  // namespace
}  // namespace vyk
