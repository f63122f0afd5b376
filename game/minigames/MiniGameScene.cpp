/*
 * Holds the behaviour the mini-game scenes share. OnTransitionIn gives the scene its manager's
 * timer manager as updater while it is the entered scene. passToChildren sends each left-button
 * press to the game's OnMouseLeftDown before the controls see it. closeGame moves the scene from
 * Open through Pending to Done, OnUpdate retries a pending close on every tick, and the destructor
 * drops the updater.
 */
#include "game/minigames/MiniGameScene.h"

#include "engine/core/Logger.h"
#include "engine/scene/NodeTypes.h"
#include "engine/scene/SceneManager.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS_OWN_CLONE(GMiniGameScene, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

GMiniGameScene::GMiniGameScene(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
}

GMiniGameScene::~GMiniGameScene() {
    setUpdater(nullptr);
}

// The base is no game of its own: only the four games can be cloned.
BaseNode* GMiniGameScene::clone(BaseNode*, SceneManager*) const {
    return nullptr;
}

void GMiniGameScene::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    SceneNode::copyFrom(source, sceneManager);
}

bool GMiniGameScene::onLoaded() {
    return SceneNode::onLoaded();
}

const EventHandlerMap& GMiniGameScene::getEventHandlerMap() {
    static const EventHandlerMap handlers = extendEventHandlerMap(
        ControlNode::getEventHandlerMap(), {eventHandlerRow<&GMiniGameScene::OnTransitionIn>(),
                                            eventHandlerRow<&GMiniGameScene::OnButtonPressed>()});
    return handlers;
}

bool GMiniGameScene::passToChildren(int32_t mode, CEvent* event) {
    if (event != nullptr && event->isKindOf(CEventMouseLeftDown::kTypeId)) {
        // The handler may close the scene; keep it alive until the press is delivered.
        const RefPtr<GMiniGameScene> keep = RefPtr<GMiniGameScene>::share(this);
        // True stops the press here; false lets it go on to the controls through the engine's
        // scene.
        if (OnMouseLeftDown(static_cast<CEventMouseLeftDown*>(event))) return true;
    }
    return SceneNode::passToChildren(mode, event);
}

void GMiniGameScene::setUp(const MiniGameLaunchRecord& launch) {
    m_client = launch.client;
}

bool GMiniGameScene::OnTransitionIn(CEventSceneTransitionIn* event) {
    // Entering the scene attaches its manager's timer manager, or null without a manager, and
    // setUpdater is called only when that changes. Leaving the scene drops the updater, and
    // transitions between two other scenes change nothing.
    if (event->getToScene() == this) {
        SceneManager* manager = getSceneManager();
        CTimerManager* updater = manager != nullptr ? manager->getTimerManager() : nullptr;
        if (updater != getUpdater()) setUpdater(updater);
    } else if (event->getFromScene() == this && getUpdater() != nullptr) {
        setUpdater(nullptr);
    }
    return false;
}

bool GMiniGameScene::OnButtonPressed(CEventNodeControlSignal*) {
    return false;
}

bool GMiniGameScene::OnUpdate(int32_t) {
    // A request the scene manager refused is repeated here on each tick until it is taken.
    if (m_closing == Closing::Pending) closeGame();
    return true;
}

bool GMiniGameScene::closeGame() {
    if (m_closing == Closing::Done) return false;
    // Pending is set before asking, so a refused request stays pending for OnUpdate. Only an
    // accepted request moves to Done, and after that every call returns false.
    m_closing = Closing::Pending;
    static const NameId backFrom("NavBackFrom");
    static const NameId backTo("NavBackTo");
    if (!closeScenes(0, backFrom, backTo)) return false;
    m_closing = Closing::Done;
    return true;
}

bool GMiniGameScene::Forwarder::handle(CEvent* event) {
    // Input reaches the scene through its own filter already; passing it again from a child
    // would press the scene a second time.
    if (event == nullptr || event->isKindOf(kEventIdInput)) return false;
    return m_scene.onEvent(event);
}

}  // namespace velmora
