/*
 * Tests the scene layer: how showing, opening over and closing scenes runs state transitions,
 * queues events, gives each shown scene a timer of its own listed with the device, holds left
 * scenes until the next update, and renders scenes in child order or sorted by depth. The fixture
 * builds a device on the null driver whose clock stands still and lists the manager and its timer
 * as device listeners. Every event that reaches a scene's handler goes into one shared log in
 * arrival order. Tests move time only through update(), which dispatches an update event through
 * the device, and then inspect the log, the layer's children, its pending removals and the
 * listener list.
 */
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/DeviceEvents.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/device/Device.h"
#include "engine/device/TimerManager.h"
#include "engine/io/XMLReader.h"
#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/support/InlineDocument.h"
#include "tests/support/RecordingVideoDriver.h"

namespace vyk {
namespace {

// What reached a scene's own handler.
struct Seen {
    std::string at;
    int32_t id = 0;
    std::string state;    // tree-state events
    int32_t result = -1;  // event 47

    bool operator==(const Seen& other) const = default;
};

// Prints an entry as at:id(state,result), so a gtest failure shows which entry did not match.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.at << ":" << seen.id << "(" << seen.state << "," << seen.result << ")";
}

// Sits ahead of a node's own handling and appends every event it sees to the shared log. handle
// always returns false, so the node still handles each event as if the recorder were absent.
class ManagerRecorder : public IEventHandler {
public:
    ManagerRecorder(std::vector<Seen>& log, std::string at) : m_log(log), m_at(std::move(at)) {}

    bool handle(CEvent* event) override {
        // The empty state and -1 result match the fields' defaults, so expected entries written
        // with "" and -1 equal entries for events that carry neither.
        Seen seen{m_at, event->getTypeId(), "", -1};
        // Only ids 81 and 83 are cast to CEventNodeStateChange, and only id 47 to
        // CEventSceneManagerSignal; any other id is logged by its type alone.
        if (event->getTypeId() == 81 || event->getTypeId() == 83)
            seen.state =
                static_cast<CEventNodeStateChange*>(event)->getStateName().getString().c_str();
        if (event->getTypeId() == 47)
            seen.result = static_cast<CEventSceneManagerSignal*>(event)->getResult();
        m_log.push_back(seen);
        // Runs after the entry is logged, so a hook can act during delivery, for example by
        // posting more events while the queue drains.
        if (onSeen) onSeen(event);
        return false;
    }

    // Optional and empty by default; set through the reference that record returns.
    std::function<void(CEvent*)> onSeen;

private:
    // Refers to the fixture's log, so a recorder must not outlive the log it writes to.
    std::vector<Seen>& m_log;
    std::string m_at;
};

// A child whose every state takes durationMs on its scene's clock before it reports the end,
// so transitions stay open until update events have moved that clock on.
class SlowNode : public BaseNode, public GUpdatable {
public:
    SlowNode(BaseNode* parent, int32_t durationMs)
        : BaseNode(NameKey(), parent, nullptr), m_duration(durationMs) {}

    // Remembers the state, sets the update interval to the duration and puts the node on the
    // scene's timer. With no scene or no timer the call returns early and no end is ever reported.
    // The fallback and the last argument are ignored.
    void setState(NameId state, StateFallback, NameId) override {
        CTimerManager* timer = getScene() != nullptr ? getScene()->getTimerManager() : nullptr;
        if (timer == nullptr) return;
        m_playing = state;
        setUpdateInterval(m_duration);
        timer->addTimer(this);
    }

    // Runs once the scene's timer has moved the interval on and reports to the parent that the
    // remembered state finished.
    bool OnUpdate(int32_t) override {
        // adopt takes the new event's only reference, so the event is released when the pointer
        // leaves scope after the dispatch.
        const RefPtr<CEventNodeStateFinished> finished =
            RefPtr<CEventNodeStateFinished>::adopt(new CEventNodeStateFinished(this, m_playing));
        passToParent(kDispatchOwn, finished.get());
        return false;
    }

private:
    int32_t m_duration;
    NameId m_playing;
};

// Draws one rectangle whose left edge is its id, so the recorded order shows the draw order.
class DrawNode : public BaseNode {
public:
    // z becomes the node's depth: the depth-sort cases order items by it.
    DrawNode(BaseNode* parent, int32_t id, float z)
        : BaseNode(NameKey(), parent, nullptr), m_id(id) {
        setPosition(vector3d(0.0f, 0.0f, z));
    }

    // Adds one item with the id as sort key and element 14 of the absolute transform as depth;
    // that element carries the z set in the constructor. An invisible node adds nothing. A dirty
    // transform is refreshed first, so the depth matches the current position.
    void collectRenderables(RenderList& list) override {
        if (!isVisible()) return;
        if (isTransformDirty()) updateTransform();
        list.push_back({this, static_cast<uintptr_t>(m_id), getAbsoluteTransform()[14]});
    }

    // The rectangle is one unit wide with x1 equal to the id, so the recording driver's x1 values
    // list the draw order.
    void render(IVideoDriver* driver, const recti*) override {
        driver->draw2DRectangle(recti(m_id, 0, m_id + 1, 1), color(0xFFFFFFFFu), color(0xFFFFFFFFu),
                                color(0xFFFFFFFFu), color(0xFFFFFFFFu));
    }

private:
    int32_t m_id;
};

// Notes its own destruction.
class TrackedScene : public SceneNode {
public:
    // The flag is set only in the destructor, so a test sees exactly when the last reference went.
    explicit TrackedScene(bool& destroyed)
        : SceneNode(NameKey(), nullptr, nullptr), m_destroyed(destroyed) {}
    ~TrackedScene() override { m_destroyed = true; }

private:
    // Refers to a flag owned by the test, which must outlive the scene.
    bool& m_destroyed;
};

// A device on the null driver and the fake window system whose clock stands still.
RefPtr<CVYKDevice> makeNullDevice() {
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverNull;
    DevicePlatform platform;
    platform.backend = RefPtr<IPlatformBackend>::adopt(new FakePlatformBackend());
    // The device's real time is always 0 and sleeping does nothing, so only the dt the tests
    // dispatch moves timers on.
    platform.realTime = [] { return 0u; };
    platform.sleep = [](uint32_t) {};
    // adopt takes the reference that createDevice returns.
    return RefPtr<CVYKDevice>::adopt(createDevice(parameters, platform));
}

class SceneManagerTest : public testing::Test {
protected:
    // The manager has no parent. It is given the device and a timer made by the device, and both
    // are listed with the device: the manager at priority 2 and its timer at 5.
    SceneManagerTest() {
        m_device = makeNullDevice();
        m_manager = RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        m_managerTimer = RefPtr<CTimerManager>::adopt(m_device->createTimerManager());
        m_manager->setDevice(m_device.get());
        m_manager->setTimerManager(m_managerTimer.get());
        m_device->addListener(m_manager.get(), 2);
        m_device->addListener(m_managerTimer.get(), 5);
    }

    // Unlists both from the device before any reference drops, so the device never keeps a
    // listener that is being destroyed. Then the manager's reference is released and the recorders
    // are freed.
    ~SceneManagerTest() override {
        m_device->removeListener(m_manager.get());
        m_device->removeListener(m_managerTimer.get());
        m_manager->setTimerManager(nullptr);
        m_manager.release();
        m_recorders.clear();
    }

    // A scene the layer will hold; slowMs > 0 gives it a child whose states take that long.
    SceneNode* makeScene(const std::string& name, int32_t slowMs = 0) {
        // The scene starts with its creation reference, which m_scenes adopts below.
        auto* scene = new SceneNode(NameKey(), nullptr, nullptr);
        scene->setName(NameId(name.c_str()));
        // The SlowNode attaches itself to the scene as a child. The loop then drops each child's
        // creation reference, so the scene is left as its holder.
        if (slowMs > 0) new SlowNode(scene, slowMs);
        for (BaseNode* child : scene->getChildren())
            child->drop();
        // Recording starts before the scene is shown, so the log catches the first events of its
        // transition.
        record(scene, name);
        m_scenes.push_back(RefPtr<SceneNode>::adopt(scene));
        return scene;
    }

    // The fixture owns each recorder, so it lives until teardown. The returned reference lets a
    // test set onSeen.
    ManagerRecorder& record(BaseNode* node, const std::string& name) {
        m_recorders.push_back(std::make_unique<ManagerRecorder>(m_log, name));
        node->addHandlerBefore(m_recorders.back().get());
        return *m_recorders.back();
    }

    // Dispatched own-then-children through the device, so the update reaches the manager, its
    // timer and every scene timer listed with the device.
    void update(uint32_t dt) {
        const RefPtr<CEventUpdate> event = RefPtr<CEventUpdate>::adopt(new CEventUpdate(dt));
        m_device->dispatch(kDispatchOwnThenChildren, event.get());
    }

    // Dispatches a left mouse press at (10, 10) and returns whether the dispatch reports it
    // handled.
    bool click() {
        const RefPtr<CEventMouseLeftDown> event =
            RefPtr<CEventMouseLeftDown>::adopt(new CEventMouseLeftDown(10, 10));
        return m_device->dispatch(kDispatchOwnThenChildren, event.get());
    }

    // Type ids that one recorder saw, in arrival order.
    std::vector<int32_t> idsAt(const std::string& at) const {
        std::vector<int32_t> ids;
        for (const Seen& seen : m_log) {
            // Device events reach every scene of the layer; they are not what these tests ask.
            if (seen.at == at && seen.id != CEventUpdate::kTypeId) ids.push_back(seen.id);
        }
        return ids;
    }

    bool saw(const Seen& expected) const { return indexOf(expected) >= 0; }

    // Index of the first entry equal to expected, or -1. Tests compare these indices to assert
    // which event came first.
    int32_t indexOf(const Seen& expected) const {
        const auto found = std::find(m_log.begin(), m_log.end(), expected);
        return found == m_log.end() ? -1 : static_cast<int32_t>(found - m_log.begin());
    }

    // Listeners at the scene-timer priority.
    uint32_t sceneTimerListeners() const {
        uint32_t count = 0;
        const CListenerList& list = m_device->getListenerList();
        for (uint32_t i = 0; i < list.size(); ++i) {
            // Entries are counted by priority alone, so the scene timers of any manager on this
            // device are counted, including those of a manager the device made.
            if (list.getEntry(i).priority == SceneManager::kSceneTimerPriority) ++count;
        }
        return count;
    }

    RefPtr<CVYKDevice> m_device;
    RefPtr<SceneManager> m_manager;
    RefPtr<CTimerManager> m_managerTimer;
    // Owns every scene made by makeScene, so a scene outlives its removal from the layer. A
    // reference count of 1 then means only this list holds it.
    std::vector<RefPtr<SceneNode>> m_scenes;
    std::vector<Seen> m_log;
    // Owns the recorders that scenes hold as handlers.
    std::vector<std::unique_ptr<ManagerRecorder>> m_recorders;
};

// The menu gets a 100 ms child. showScene makes it the current scene, gives it a timer listed with
// the device and sets NavTo (id 81) at once. The transition stays open until the child's 100 ms
// have passed on that timer.
TEST_F(SceneManagerTest, ShowSceneWaitsForItsStateAndRefusesInputMeanwhile) {
    SceneNode* menu = makeScene("menu", 100);
    ASSERT_TRUE(m_manager->showScene(menu));
    EXPECT_EQ(menu->getParent(), m_manager.get());
    EXPECT_EQ(menu->getSceneManager(), m_manager.get());
    EXPECT_EQ(m_manager->getCurrentScene(), menu);
    EXPECT_TRUE(m_manager->isInTransition(menu));
    ASSERT_NE(menu->getTimerManager(), nullptr);
    EXPECT_EQ(menu->getTimerManager(), m_manager->getSceneTimer(menu));
    EXPECT_TRUE(m_device->getListenerList().contains(menu->getTimerManager()));
    EXPECT_TRUE(saw({"menu", 81, "NavTo", -1}));
    // A scene in a transition can be neither shown again nor closed.
    EXPECT_FALSE(m_manager->showScene(menu));

    // Clicks are not reported handled while the scene's transition is open.
    EXPECT_FALSE(click());
    update(50);
    EXPECT_FALSE(click());
    // After 50 of the child's 100 ms, no id 83 has arrived, because the child's state has not yet
    // ended.
    EXPECT_EQ(idsAt("menu"), (std::vector<int32_t>{41, 44, 46, 81}));

    update(60);  // the state ends on the scene's clock; 45 waits in the queue
    EXPECT_FALSE(m_manager->isInTransition(menu));
    EXPECT_TRUE(menu->isFocused());
    // Event 45 is queued at this point but not yet delivered.
    EXPECT_GE(m_manager->getQueuedEventCount(), 1u);
    EXPECT_EQ(indexOf({"menu", 45, "", -1}), -1);
    // This update delivers the queued 45, and the click follows. The asserts require the end of
    // NavTo (83), then 45, then the 26 entry, in that order.
    update(10);
    click();
    const int32_t finished = indexOf({"menu", 83, "NavTo", -1});
    const int32_t out = indexOf({"menu", 45, "", -1});
    const int32_t clicked = indexOf({"menu", 26, "", -1});
    EXPECT_GE(finished, 0);
    EXPECT_GT(out, finished);
    EXPECT_GT(clicked, out);
}

// The menu has no child, so its NavFrom ends at once: it is hidden and its timer disabled. The
// options scene's 100 ms child keeps options in transition, and options is added after the menu
// among the layer's children.
TEST_F(SceneManagerTest, OpenOverHidesTheSceneLeftAndPausesItsClock) {
    SceneNode* menu = makeScene("menu");
    SceneNode* options = makeScene("options", 100);
    ASSERT_TRUE(m_manager->showScene(menu));
    ASSERT_TRUE(m_manager->openSceneOver(menu, options));
    EXPECT_EQ(options->getPreviousScene(), menu);
    EXPECT_EQ(m_manager->getCurrentScene(), options);
    ASSERT_EQ(m_manager->getChildren().size(), 2u);
    EXPECT_EQ(m_manager->getChildren()[1], options);
    // The menu has no children, so its side ended at once and hid it.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(m_manager->getSceneTimer(menu)->isEnabled());
    EXPECT_TRUE(m_manager->isInTransition(options));
    EXPECT_TRUE(saw({"menu", 81, "NavFrom", -1}));

    // 100 ms ends the options scene's NavTo, so it takes the focus from the menu.
    update(100);
    EXPECT_FALSE(m_manager->isInTransition(options));
    EXPECT_TRUE(options->isFocused());
    EXPECT_FALSE(menu->isFocused());

    // Back to the menu: it shows again with its clock running, the options scene leaves.
    ASSERT_TRUE(options->closeScenes(0));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(m_manager->getSceneTimer(menu)->isEnabled());
    EXPECT_EQ(m_manager->getCurrentScene(), menu);
    update(100);
    // The extra update runs the removal, which detaches options and takes its timer. Only the
    // menu's timer is left, and one listener.
    update(10);
    EXPECT_EQ(options->getParent(), nullptr);
    EXPECT_EQ(options->getTimerManager(), nullptr);
    EXPECT_TRUE(saw({"options", 81, "NavBackFrom", -1}));
    EXPECT_TRUE(saw({"menu", 81, "NavBackTo", -1}));
    EXPECT_EQ(m_manager->getSceneTimerCount(), 1u);
    EXPECT_EQ(sceneTimerListeners(), 1u);
}

// onEvent is called directly. A tree-state end naming NavFrom does not match the NavTo the menu is
// waiting for, so the transition stays open; the matching end closes it.
TEST_F(SceneManagerTest, ATreeStateOtherThanTheExpectedOneChangesNothing) {
    SceneNode* menu = makeScene("menu", 100);
    ASSERT_TRUE(m_manager->showScene(menu));
    const RefPtr<CEventNodeTreeStateFinished> other = RefPtr<CEventNodeTreeStateFinished>::adopt(
        new CEventNodeTreeStateFinished(menu, NameId("NavFrom")));
    m_manager->onEvent(other.get());
    EXPECT_TRUE(m_manager->isInTransition(menu));
    const RefPtr<CEventNodeTreeStateFinished> expected = RefPtr<CEventNodeTreeStateFinished>::adopt(
        new CEventNodeTreeStateFinished(menu, NameId("NavTo")));
    m_manager->onEvent(expected.get());
    EXPECT_FALSE(m_manager->isInTransition(menu));
}

// Opening over a scene whose own transition still plays ends that transition's state at once, so
// the scene can leave with the new state instead of staying in the old transition.
TEST_F(SceneManagerTest, OpeningOverASceneStillEnteringEndsItsEntryStateAtOnce) {
    // The menu's child gets a NavTo state whose key frames move its x from 0 to 100 over 300 ms.
    SceneNode* menu = makeScene("menu");
    auto* slide = new BaseNode(NameKey(), menu, nullptr);
    slide->drop();
    const test::InlineDocument document(
        R"(<State Name="NavTo"><Animator Type="KeyFrame">
            <Properties><vector3d Name="Position" Value="0;0;0"/></Properties>
            <KeyFrame t="0" Value0="0;0;0"/>
            <KeyFrame t="300" i="0" Value0="100;0;0"/>
        </Animator></State>)");
    // The state is named NavTo, so showing the menu plays it on the child.
    const RefPtr<NodeState> state = RefPtr<NodeState>::adopt(new NodeState(NameId("NavTo")));
    state->loadXml(document.reader(), nullptr, slide, nullptr);
    ASSERT_TRUE(slide->addState(state.get()));

    ASSERT_TRUE(m_manager->showScene(menu));
    // 100 of 300 ms have passed, so x is still short of 100 and the transition is open.
    update(100);
    ASSERT_TRUE(m_manager->isInTransition(menu));
    EXPECT_LT(slide->getPosition().x, 100.0f);

    SceneNode* options = makeScene("options");
    // Opening over the menu jumps the child to its final x of 100 and logs the end of NavTo (83)
    // before the end of NavFrom. The menu is then hidden and out of transition, and options is
    // current.
    ASSERT_TRUE(m_manager->openSceneOver(menu, options));
    EXPECT_FLOAT_EQ(slide->getPosition().x, 100.0f);
    const int32_t entered = indexOf({"menu", 83, "NavTo", -1});
    const int32_t left = indexOf({"menu", 83, "NavFrom", -1});
    EXPECT_GE(entered, 0);
    EXPECT_GT(left, entered);
    EXPECT_FALSE(m_manager->isInTransition(menu));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(m_manager->getCurrentScene(), options);
}

TEST_F(SceneManagerTest, EventsPostedDuringADrainRunNextTheLastPostedFirst) {
    SceneNode* scene = makeScene("scene");
    ASSERT_TRUE(m_manager->showScene(scene));
    // One update lets the transition end and empties the queue, so the log starts clean.
    update(10);
    m_log.clear();

    std::vector<std::string> order;
    auto post = [&](int32_t result) {
        const RefPtr<CEventSceneManagerSignal> event =
            RefPtr<CEventSceneManagerSignal>::adopt(new CEventSceneManagerSignal(result));
        m_manager->postEvent(scene, kDispatchOwn, event.get());
    };
    // The front recorder is the scene's, because makeScene attached it.
    m_recorders.front()->onSeen = [&](CEvent* event) {
        if (event->getTypeId() != 47) return;
        const int32_t result = static_cast<CEventSceneManagerSignal*>(event)->getResult();
        order.push_back(std::to_string(result));
        if (result == 1) {
            post(3);
            post(4);
        }
    };
    // Trace: 1 and 2 are queued, and the update starts the drain with 1. While 1 is handled, 3 and
    // 4 are posted and run next, last posted first, so 4 then 3. Only then does 2 run, which gives
    // 1, 4, 3, 2 and an empty queue.
    post(1);
    post(2);
    update(10);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "4", "3", "2"}));
    EXPECT_EQ(m_manager->getQueuedEventCount(), 0u);
}

TEST_F(SceneManagerTest, QueuedDeliveryKeepsItsListenerAlive) {
    // The node gets no parent; after its creation reference is dropped, only the queued entry
    // keeps it.
    auto* node = new BaseNode(NameKey(), nullptr, nullptr);
    std::vector<Seen> log;
    // The recorder lives on the stack, so its log is read after delivery.
    ManagerRecorder recorder(log, "node");
    node->addHandlerBefore(&recorder);
    const RefPtr<CEventSceneManagerSignal> event =
        RefPtr<CEventSceneManagerSignal>::adopt(new CEventSceneManagerSignal(7));
    m_manager->postEvent(node, kDispatchOwn, event.get());
    node->drop();  // only the queue holds it now
    update(10);
    // The node was still alive at delivery, so its handler logged result 7.
    EXPECT_EQ(log, (std::vector<Seen>{{"node", 47, "", 7}}));
}

TEST_F(SceneManagerTest, ShowingNullEmptiesTheLayerAtTheNextUpdate) {
    SceneNode* first = makeScene("first");
    ASSERT_TRUE(m_manager->showScene(first));
    update(10);
    m_log.clear();
    // Showing null leaves no current scene, but the old scene stays a child until the next update.
    ASSERT_TRUE(m_manager->showScene(nullptr));
    EXPECT_EQ(first->getParent(), m_manager.get());
    EXPECT_EQ(m_manager->getCurrentScene(), nullptr);
    update(10);
    EXPECT_TRUE(m_manager->getChildren().empty());
    // The old scene hears it is left but plays no state.
    EXPECT_EQ(idsAt("first"), (std::vector<int32_t>{44, 46}));
    // After the drain the layer has no scene timers and none is listed with the device.
    EXPECT_EQ(m_manager->getSceneTimerCount(), 0u);
    EXPECT_EQ(sceneTimerListeners(), 0u);
}

// Either way of setting up the scene layer lets the device make a manager of its own that
// drives scenes through the device's listener list.
TEST_F(SceneManagerTest, TheDeviceMakesAWorkingManagerOnceTheLayerIsRegistered) {
    // The current creator is saved and cleared. Each route then registers from nothing, and the
    // saved creator is restored at the end for the other tests.
    const SceneManagerCreator previous = CVYKDevice::registerSceneManagerCreator(nullptr);
    const struct {
        const char* name;
        void (*registerLayer)();
    } routes[] = {
        {"registerSceneLayer", &registerSceneLayer},
        {"registerSceneContentProcessors", [] { registerSceneContentProcessors(nullptr); }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        CVYKDevice::registerSceneManagerCreator(nullptr);
        route.registerLayer();
        const RefPtr<SceneManager> made =
            RefPtr<SceneManager>::adopt(m_device->createSceneManager());
        ASSERT_NE(made.get(), nullptr);
        // The made manager is owned by the caller alone and linked to the device. It has no name,
        // parent, scene manager or timer, and it is not a device listener.
        EXPECT_EQ(made->getReferenceCount(), 1) << "the caller owns the only reference";
        EXPECT_EQ(made->getDevice(), m_device.get());
        EXPECT_TRUE(made->getName().isEmpty());
        EXPECT_EQ(made->getParent(), nullptr);
        EXPECT_EQ(made->getSceneManager(), nullptr);
        EXPECT_EQ(made->getTimerManager(), nullptr);
        EXPECT_FALSE(m_device->getListenerList().contains(made.get()));

        // Through the device link the scene's clock becomes a device listener.
        SceneNode* scene = makeScene(route.name);
        ASSERT_TRUE(made->showScene(scene));
        EXPECT_EQ(made->getCurrentScene(), scene);
        ASSERT_NE(made->getSceneTimer(scene), nullptr);
        // The made manager is not a listener, yet its scene's timer is listed with the device
        // through the device link.
        EXPECT_EQ(sceneTimerListeners(), 1u);
        made->showScene(nullptr);
        // The made manager is not a device listener, so its drain is run by calling OnUpdate
        // directly.
        made->OnUpdate(0);
        EXPECT_TRUE(made->getChildren().empty());
        EXPECT_EQ(sceneTimerListeners(), 0u);
    }
    CVYKDevice::registerSceneManagerCreator(previous);
}

// The removal list holds its nodes: a scene detached by someone else before the drain is still
// alive when the drain reaches it.
TEST_F(SceneManagerTest, RemovalListHoldsItsNodes) {
    bool destroyed = false;
    // showScene takes a reference, and the drop below leaves the layer as the scene's only holder.
    auto* old = new TrackedScene(destroyed);
    ASSERT_TRUE(m_manager->showScene(old));
    old->drop();  // the layer holds it alone
    // Showing the next scene puts the old one on the pending-removal list.
    ASSERT_TRUE(m_manager->showScene(makeScene("next")));
    ASSERT_EQ(m_manager->getPendingRemovals().size(), 1u);
    // Detached by someone other than the drain, the scene stays alive because the removal list
    // still holds it; the drain at the next update then destroys it.
    m_manager->removeChild(old);
    EXPECT_FALSE(destroyed);
    update(10);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(m_manager->getPendingRemovals().empty());
}

TEST_F(SceneManagerTest, RemovalListNamesEachNodeOnceAndNeverTheSceneShown) {
    SceneNode* a = makeScene("a");
    SceneNode* b = makeScene("b");
    SceneNode* c = makeScene("c");
    ASSERT_TRUE(m_manager->showScene(a));
    ASSERT_TRUE(m_manager->showScene(b));
    // After c is shown, the list holds a and b.
    ASSERT_TRUE(m_manager->showScene(c));  // a is still a child: it must not be listed twice
    EXPECT_EQ(m_manager->getPendingRemovals().size(), 2u);
    // Showing a again takes a off the list and puts c on it, so the list still holds two.
    ASSERT_TRUE(m_manager->showScene(a));  // a leaves the list again, c joins it
    const array<BaseNode*>& removals = m_manager->getPendingRemovals();
    EXPECT_EQ(removals.size(), 2u);
    for (BaseNode* node : removals)
        EXPECT_NE(node, a);
    // The drain leaves a as the only child. b and c are detached and held only by m_scenes.
    update(10);
    ASSERT_EQ(m_manager->getChildren().size(), 1u);
    EXPECT_EQ(m_manager->getChildren()[0], a);
    EXPECT_EQ(m_manager->getCurrentScene(), a);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1);  // only the test's reference is left
    EXPECT_EQ(c->getReferenceCount(), 1);
}

TEST_F(SceneManagerTest, ShowingASceneAgainReplacesItsTimer) {
    SceneNode* menu = makeScene("menu");
    // The first update ends the transition; showing the same scene again swaps its timer for a new
    // one.
    ASSERT_TRUE(m_manager->showScene(menu));
    update(10);
    ASSERT_TRUE(m_manager->showScene(menu));
    // The replaced timer is unlisted: one scene timer and one listener remain, and the new one is
    // the scene's.
    EXPECT_EQ(m_manager->getSceneTimerCount(), 1u);
    EXPECT_EQ(sceneTimerListeners(), 1u);
    EXPECT_TRUE(m_device->getListenerList().contains(menu->getTimerManager()));
    update(10);
    EXPECT_EQ(menu->getParent(), m_manager.get());

    // Showing null and draining takes the scene's timer and its listener away.
    ASSERT_TRUE(m_manager->showScene(nullptr));
    update(10);
    EXPECT_EQ(sceneTimerListeners(), 0u);
    EXPECT_EQ(menu->getTimerManager(), nullptr);
}

TEST_F(SceneManagerTest, MessageBoxReportsItsResultToTheSceneBelow) {
    // The collection holds one template named Box with bounds 200 by 100, and it is given to the
    // manager before the test's reference drops.
    auto* collection = new TemplateCollectionNode(NameKey(), nullptr, nullptr);
    auto* boxTemplate = new BaseNode(NameKey(), collection, nullptr);
    boxTemplate->setName(NameId("Box"));
    boxTemplate->setBounds(vector3d(200.0f, 100.0f, 0.0f));
    boxTemplate->drop();
    collection->onLoaded();
    m_manager->setTemplateCollection(collection);
    collection->drop();

    SceneNode* game = makeScene("game");
    game->setBounds(vector3d(1000.0f, 700.0f, 0.0f));
    game->setPosition(vector3d(10.0f, 20.0f, 3.0f));
    ASSERT_TRUE(m_manager->showScene(game));
    update(10);
    // A template name not in the collection gives no box.
    EXPECT_EQ(m_manager->showMessageBox(game, NameId("NoSuchBox"), {}, stringw(), stringw()),
              nullptr);

    array<stringw> buttons;
    buttons.push_back(stringw(u"Yes"));
    buttons.push_back(stringw(u"No"));
    // Two button texts, a title and a message are passed to the new box.
    MessageBoxNode* box = m_manager->showMessageBox(game, NameId("Box"), buttons, stringw(u"Quit"),
                                                    stringw(u"Sure?"));
    ASSERT_NE(box, nullptr);
    record(box, "box");
    EXPECT_EQ(box->getTypeId(), kNodeTypeIdMessageBoxNode);
    EXPECT_EQ(box->getPreviousScene(), game);
    EXPECT_EQ(box->getParent(), m_manager.get());
    EXPECT_EQ(box->getButtonTexts().size(), 2u);
    EXPECT_EQ(box->getTitle(), stringw(u"Quit"));
    // The box is centred on the scene below: x = 10 + (1000 - 200) / 2 = 410, y = 20 + (700 - 100)
    // / 2 = 320, and z copies the scene's 3.
    EXPECT_FLOAT_EQ(box->getPosition().x, 10.0f + (1000.0f - 200.0f) / 2.0f);
    EXPECT_FLOAT_EQ(box->getPosition().y, 20.0f + (700.0f - 100.0f) / 2.0f);
    EXPECT_FLOAT_EQ(box->getPosition().z, 3.0f);
    EXPECT_EQ(m_manager->getCurrentScene(), box);
    EXPECT_FALSE(game->isFocused());
    EXPECT_TRUE(game->isVisible());  // the box keeps the scene below visible
    update(10);
    m_log.clear();

    // The test keeps a reference, so the box can still be inspected after the layer lets it go.
    const RefPtr<MessageBoxNode> keepBox = RefPtr<MessageBoxNode>::share(box);
    // The result set here reaches the scene below as event 47 with result 1 when the box closes.
    box->setResult(1);
    ASSERT_TRUE(box->closeScenes(0));
    EXPECT_EQ(m_manager->getCurrentScene(), game);
    update(10);
    EXPECT_EQ(box->getParent(), nullptr);
    // After the drain, the test's reference is the only one left.
    EXPECT_EQ(box->getReferenceCount(), 1);
    EXPECT_TRUE(saw({"game", 47, "", 1}));
    // The scene below does not play its way back in.
    for (const Seen& seen : m_log)
        EXPECT_NE(seen.state, "NavBackTo") << seen;
    // Only the game scene's timer remains.
    EXPECT_EQ(m_manager->getSceneTimerCount(), 1u);
}

TEST_F(SceneManagerTest, RenderDrawsTheListThroughTheBatch) {
    struct Case {
        bool depthSort;
        std::vector<int32_t> expected;
    };
    // Without depth sort, items draw in child order, 1 to 4. With it, they draw by ascending
    // depth: 3 at 1, then 1 and 4 at 5, ordered by id, then 2 at 9.
    const Case cases[] = {{false, {1, 2, 3, 4}}, {true, {3, 1, 4, 2}}};
    for (const Case& testCase : cases) {
        const RefPtr<SceneManager> manager =
            RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
        auto* scene = new SceneNode(NameKey(), nullptr, nullptr);
        // Same depth for 1 and 4: the sort key (the id here) orders them.
        const std::pair<int32_t, float> items[] = {{1, 5.0f}, {2, 9.0f}, {3, 1.0f}, {4, 5.0f}};
        for (const auto& [id, z] : items)
            (new DrawNode(scene, id, z))->drop();
        ASSERT_TRUE(manager->showScene(scene));
        scene->drop();
        manager->setDepthSort(testCase.depthSort);

        test::CRecordingVideoDriver driver;
        // The 2D mode count must grow during render, which shows that the batch began.
        const uint32_t modesBefore = driver.get2DModeCount();
        manager->render(&driver, nullptr);
        std::vector<int32_t> drawn;
        for (const auto& rectangle : driver.getRectangles())
            drawn.push_back(rectangle.area.x1);
        EXPECT_EQ(drawn, testCase.expected) << "depth sort " << testCase.depthSort;
        EXPECT_GT(driver.get2DModeCount(), modesBefore);  // the batch began
        EXPECT_EQ(manager->getRenderState(), 4);
        // Emptying and draining the layer frees the scene before the manager goes.
        manager->showScene(nullptr);
        manager->OnUpdate(0);
    }
}

TEST_F(SceneManagerTest, ANestedLayerIsOneItemAtItsDepth) {
    auto* outer = new SceneManager(NameKey(), nullptr, nullptr);
    auto* scene = new SceneNode(NameKey(), nullptr, nullptr);
    (new DrawNode(scene, 1, 2.0f))->drop();
    // The overlay is a layer attached to the scene between items 1 (z 2) and 3 (z 4), and placed
    // at z 7.
    auto* overlay = new SceneManager(NameKey(), scene, nullptr);
    overlay->setPosition(vector3d(0.0f, 0.0f, 7.0f));
    auto* popup = new SceneNode(NameKey(), nullptr, nullptr);
    (new DrawNode(popup, 2, 0.0f))->drop();
    ASSERT_TRUE(overlay->showScene(popup));
    popup->drop();
    overlay->drop();
    (new DrawNode(scene, 3, 4.0f))->drop();
    ASSERT_TRUE(outer->showScene(scene));
    scene->drop();
    outer->setDepthSort(true);

    test::CRecordingVideoDriver driver;
    outer->render(&driver, nullptr);
    std::vector<int32_t> drawn;
    for (const auto& rectangle : driver.getRectangles())
        drawn.push_back(rectangle.area.x1);
    // Sorted by depth, the overlay's popup item draws after 1 and 3, although the overlay was
    // added between them.
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 3, 2}));
    // The outer manager's reference goes last; it holds the scene, which holds the overlay.
    outer->drop();
}

// The device may go before a scene manager that still has scene timers listed with it.
TEST(SceneManagerTeardownTest, TheDeviceMayGoBeforeItsSceneManager) {
    RefPtr<CVYKDevice> device = makeNullDevice();
    const RefPtr<SceneManager> manager =
        RefPtr<SceneManager>::adopt(new SceneManager(NameKey(), nullptr, nullptr));
    manager->setDevice(device.get());
    auto* scene = new SceneNode(NameKey(), nullptr, nullptr);
    ASSERT_TRUE(manager->showScene(scene));
    scene->drop();
    ASSERT_EQ(manager->getSceneTimerCount(), 1u);
    // setDevice is the one link the device counts.
    EXPECT_EQ(device->getLinkCount(), 1u);

    // Once the device goes, the manager's device link is cleared, and the scene's timer is in no
    // listener list.
    device.release();
    EXPECT_EQ(manager->getDevice(), nullptr);
    EXPECT_EQ(manager->getSceneTimer(scene)->getListenerListCount(), 0u);
    // Showing another scene without a device makes a timer of its own.
    auto* next = new SceneNode(NameKey(), nullptr, nullptr);
    // Without a device, showing another scene still succeeds.
    EXPECT_TRUE(manager->showScene(next));
    next->drop();
}

}  // namespace
}  // namespace vyk
