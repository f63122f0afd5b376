/*
 * Moves a node in a straight line from startPoint to endPoint at a set speed. It joins the scene's
 * updater the first time it is drawn and adds speed times elapsed time to the distance travelled.
 * It removes itself once that distance exceeds the segment length.
 */
#include "game/widgets/P2PMovableNode.h"

#include <cmath>

#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GP2PMovableNode)

const auto& GP2PMovableNode::properties() {
    static const auto declared = declareNodeProperties(
        nodeProperty<CPropertyDataFloat, &GP2PMovableNode::m_velocity>("Velocity", 0.0f)
            .keptOnWrongType());
    return declared;
}

GP2PMovableNode::GP2PMovableNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GP2PMovableNode::~GP2PMovableNode() {
    GUpdatable::setUpdater(nullptr);
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GP2PMovableNode, BaseNode)

void GP2PMovableNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Registers only once; the destructor unregisters.
    if (getUpdater() == nullptr) {
        if (CTimerManager* updater = sceneUpdater(this)) GUpdatable::setUpdater(updater);
    }
}

bool GP2PMovableNode::OnUpdate(int32_t elapsed) {
    m_travelled += m_velocity * static_cast<float>(elapsed) * 0.001f;
    const vector3d delta = endPoint - startPoint;
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    // Points 300 px apart at 100 px/s end in the update that carries the distance past 300, after
    // about 3 s.
    if (length < m_travelled) {
        // Holds the node alive through its own removal until this call returns.
        const RefPtr<GP2PMovableNode> self = RefPtr<GP2PMovableNode>::share(this);
        removeSelf(this);
        return false;
    }
    vector3d direction = delta;
    normalize3(direction);
    setPosition(startPoint + direction * m_travelled);
    return true;
}

}  // namespace velmora
