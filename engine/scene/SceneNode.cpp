/*
 * Gives a scene root node helpers that route scene changes through the scene manager. openScene
 * loads a scene file through the content manager that owns the node's key, keeps the result only
 * if it is a SceneNode, and hands it to showScene, which asks the manager to open it over the
 * current scene. closeScenes and closeToSceneOfType walk the m_previousScene links to pick the
 * scene to close back to. stopTransitionStates forces a named state to its end across the template
 * root's children and the node's own children.
 */
#include "engine/scene/SceneNode.h"

#include "engine/content/ContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/PropertyTable.h"
#include "engine/scene/SceneManager.h"

namespace vyk {

namespace {

// Bounds the walks along previous-scene links, which a broken chain could close into a loop.
constexpr int32_t kMaxSceneChain = 1024;

}  // namespace

VYK_DEFINE_NODE_CLASS(SceneNode, kNodeTypeIdControlNode)

SceneNode::SceneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : ControlNode(key, parent, sceneManager) {}

SceneNode::~SceneNode() = default;

const PropertyTable& SceneNode::getPropertyTable() const {
    // Built once, on the first call, from the base table plus an empty list, so a scene node
    // exposes exactly the properties of ControlNode.
    static const PropertyTable table(ControlNode::getPropertyTable(), {});
    return table;
}

bool SceneNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    if (ControlNode::onTemplateStateFinished(event)) return true;
    // The event reaches the parent dispatch only when the control did not take it.
    return passToParent(kDispatchOwnThenParent, event);
}

SceneNode* SceneNode::openScene(const stringw& fileName, bool keepFromVisible, NameId outState,
                                NameId inState) {
    CContentManager* contentManager = getNameKey().getOwner();
    if (fileName.empty() || contentManager == nullptr) return nullptr;
    ContentObject* loaded = contentManager->load(kContentTypeSceneNode, fileName, false);
    if (loaded == nullptr) return nullptr;
    auto* root = dynamic_cast<BaseNode*>(loaded);
    // A file whose root is some other node kind gives null here; that load result is dropped at
    // once, so nothing leaks and openScene returns null.
    SceneNode* scene = kindCast<SceneNode>(root);
    if (scene == nullptr) {
        loaded->drop();
        return nullptr;
    }
    const bool shown = showScene(scene, keepFromVisible, outState, inState);
    // When shown, the scene manager holds the scene now; otherwise this drop destroys it.
    loaded->drop();
    return shown ? scene : nullptr;
}

bool SceneNode::showScene(SceneNode* scene, bool keepFromVisible, NameId outState, NameId inState) {
    SceneManager* manager = getSceneManager();
    if (scene == nullptr || manager == nullptr) return false;
    return manager->openSceneOver(manager->getCurrentScene(), scene, outState, inState,
                                  keepFromVisible);
}

bool SceneNode::closeScenes(int32_t count, NameId outState, NameId inState) {
    SceneManager* manager = getSceneManager();
    if (manager == nullptr) return false;
    // With count 0 the target is the previous scene; with count 2 it is two links further back. A
    // chain shorter than count leaves the target null, and that null is passed to the manager.
    SceneNode* target = m_previousScene;
    for (int32_t i = 0; i < count && target != nullptr; ++i)
        target = target->m_previousScene;
    return manager->closeScene(this, target, outState, inState);
}

bool SceneNode::closeToSceneOfType(int32_t typeId, NameId outState, NameId inState) {
    SceneManager* manager = getSceneManager();
    if (manager == nullptr) return false;
    int32_t steps = 0;
    // The walk starts at the previous scene, so this scene's own type never matches, and the
    // nearest match wins. It returns false without closing anything when nothing matches within
    // kMaxSceneChain links.
    for (SceneNode* scene = m_previousScene; scene != nullptr && steps < kMaxSceneChain;
         scene = scene->m_previousScene, ++steps) {
        if (scene->getTypeId() == typeId)
            return manager->closeScene(this, scene, outState, inState);
    }
    return false;
}

MessageBoxNode* SceneNode::showMessageBox(NameId templateName, const array<stringw>& buttonTexts,
                                          const stringw& title, const stringw& body) {
    SceneManager* manager = getSceneManager();
    if (manager == nullptr) return nullptr;
    return manager->showMessageBox(this, templateName, buttonTexts, title, body);
}

void SceneNode::stopTransitionStates(NameId state) {
    // Stopping runs handlers that may change the lists: walk held copies.
    array<BaseNode*> nodes;
    // The template root's children go first, then the node's own children, and the states are
    // stopped in that order.
    if (ControlNode* root = getTemplateRoot()) {
        for (BaseNode* child : root->getChildren())
            nodes.push_back(child);
    }
    for (BaseNode* child : getChildren())
        nodes.push_back(child);
    // Grabbing every node before any state stops keeps a node alive even if a handler detaches it.
    // The drops come only after all states have stopped.
    for (BaseNode* node : nodes)
        node->grab();
    for (BaseNode* node : nodes)
        node->stopState(state, true);
    for (BaseNode* node : nodes)
        node->drop();
}

}  // namespace vyk
