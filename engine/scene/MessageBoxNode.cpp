#include "engine/scene/MessageBoxNode.h"

namespace vyk {

VYK_DEFINE_NODE_CLASS(MessageBoxNode, kNodeTypeIdSceneNode, kNodeTypeIdControlNode)

MessageBoxNode::MessageBoxNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : SceneNode(key, parent, sceneManager) {}

MessageBoxNode::~MessageBoxNode() = default;

}  // namespace vyk
