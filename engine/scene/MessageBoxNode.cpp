#include "engine/scene/MessageBoxNode.h"

namespace vyk {

VYK_DEFINE_NODE_IDENTITY(MessageBoxNode, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

MessageBoxNode::MessageBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {}

MessageBoxNode::~MessageBoxNode() = default;

BaseNode* MessageBoxNode::clone(BaseNode* parent, SceneManager* sceneManager) const {
    return finishClone(new MessageBoxNode(getNameKey(), parent, cloneSceneManager(sceneManager)),
                       parent, sceneManager);
}

}  // namespace vyk
