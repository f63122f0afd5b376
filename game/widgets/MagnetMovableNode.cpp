/*
 * Moves a heart-carrying magnet each frame. setTarget registers it with the scene updater.
 * OnUpdate slows the free velocity, grows the pull and moves the node until it passes the target's
 * x, then snaps it there and plays "SelfDestruct". When that state ends, the target is dropped, so
 * the next update notifies the receiver and removes the node. A mapping shared by every magnet
 * converts the target's absolute position into design space.
 */
#include "game/widgets/MagnetMovableNode.h"

#include <cmath>

#include "engine/core/NodeEvents.h"

namespace velmora {

using namespace vyk;

namespace {

vector2d identityMapping(const vector2d& screen) {
    return screen;
}

// setScreenToDesign replaces this for every magnet, and passing null restores the identity
// mapping.
GMagnetMovableNode::ScreenToDesign g_screenToDesign = &identityMapping;

}  // namespace

VYK_DEFINE_NODE_CLASS(GMagnetMovableNode)

void GMagnetMovableNode::setScreenToDesign(ScreenToDesign mapping) {
    g_screenToDesign = mapping != nullptr ? mapping : &identityMapping;
}

GMagnetMovableNode::GMagnetMovableNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GMagnetMovableNode::~GMagnetMovableNode() {
    m_target.release();
    m_receiver.release();
    GUpdatable::setUpdater(nullptr);
}

void GMagnetMovableNode::setTarget(BaseNode* target, IHeartsReceiver* receiver) {
    m_target = RefPtr<BaseNode>::share(target);
    m_receiver = RefPtr<IHeartsReceiver>::share(receiver);
    m_startPosition = getPosition();
    m_attractionSpeed = 0.0f;
    GUpdatable::setUpdater(sceneUpdater(this));
}

bool GMagnetMovableNode::OnUpdate(int32_t elapsed) {
    // Keeps the node alive through removeSelf below until this call returns.
    const RefPtr<GMagnetMovableNode> self = RefPtr<GMagnetMovableNode>::share(this);
    if (!m_target) {
        // The local copy holds the receiver while the member is cleared, so it is notified only
        // once.
        if (const RefPtr<IHeartsReceiver> receiver = m_receiver) {
            m_receiver.release();
            receiver->onHeartDelivered();
        }
        removeSelf(this);
        return false;
    }
    if (m_arrived) return true;

    // Milliseconds to seconds: 16 ms gives 0.016 s.
    const float dt = static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f;
    if (!(m_velocity == vector2d())) {
        const float speed = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
        // Friction never reverses the velocity: at speed 1 px/s with dt 0.016 it would remove 1.28
        // px/s, so the velocity is set to zero instead.
        if (speed < kFreeDeceleration * dt) {
            m_velocity = vector2d();
        } else {
            vector2d direction = m_velocity;
            direction.normalize();
            m_velocity = direction * (speed - kFreeDeceleration * dt);
        }
    }
    m_attractionSpeed += attractionAcceleration * dt;

    const vector3d absolute = m_target->getAbsoluteTransform().getTranslation();
    vector2d target = g_screenToDesign(vector2d(absolute.x, absolute.y));
    // The aim point is offset from the target's origin: by the node's bounds x when there is a
    // receiver, otherwise by a fixed (23, 22).
    target += m_receiver ? vector2d(getBounds().x, 0.0f) : vector2d(23.0f, 22.0f);

    const vector3d position = getPosition();
    // sign is the direction of travel from the start, so arrival is detected when target.x -
    // position.x changes sign. For example, with start x 100 and target x 400, sign is 1 and a
    // position of 410 gives -10 < 0.
    const float sign = target.x - m_startPosition.x < 0.0f ? -1.0f : 1.0f;
    if (sign * (target.x - position.x) < 0.0f) {
        if (m_receiver) m_receiver->setHeartsHidden(false);
        m_arrived = true;
        setPosition(vector3d(target.x, target.y, 10.0f));
        setTreeState(NameId("SelfDestruct"));
        return true;
    }
    vector3d pull(target.x - position.x, target.y - position.y, 0.0f);
    normalize3(pull);
    pull *= m_attractionSpeed;
    setPosition(position + vector3d(m_velocity.x + pull.x, m_velocity.y + pull.y, 0.0f) * dt);
    return true;
}

bool GMagnetMovableNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    // Only the end of this node's own SelfDestruct after arrival clears the target; the next
    // OnUpdate then notifies the receiver and removes the node.
    if (m_arrived && event->getNode() == this && event->getStateName() == NameId("SelfDestruct"))
        m_target.release();
    return false;
}

}  // namespace velmora
