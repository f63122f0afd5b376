/*
 * Makes a one-shot streak node and a holder node that removes itself. The streak starts on its
 * first draw: collectRenderables picks random angles and a speed, hides the node, turns it to its
 * start angle and registers it with the scene's updater. From then on, OnUpdate runs a phase
 * machine from appearing to moving to disappearing. m_elapsedMs counts time within the current
 * phase and goes back to zero at each change of phase. The holder removes itself when its own
 * "SelfDestruct" tree state finishes.
 */
#include "game/widgets/SpeedUpNode.h"

#include "engine/core/NodeEvents.h"
#include "game/base/NodeProperties.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GSpeedUpNode)
VYK_DEFINE_NODE_CLASS(GSelfDestructNode)

GSpeedUpNode::GSpeedUpNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

// Clears the updater registration made in collectRenderables before the node goes away.
GSpeedUpNode::~GSpeedUpNode() {
    GUpdatable::setUpdater(nullptr);
}

const auto& GSpeedUpNode::properties() {
    using Self = GSpeedUpNode;
    // The table is built once and shared by every instance. Declared index 0 is velocity, 1 is
    // start and 2 is target, so the saved order is velocity, target, start, then the three times.
    static const auto declared =
        declareNodeProperties(
            nodeProperty<CPropertyDataVector2d, &Self::VelocityRange>("VelocityRange",
                                                                      vector2d(100.0f, 200.0f))
                .keptOnWrongType(),
            nodeProperty<CPropertyDataVector2d, &Self::StartAngleRange>("StartAngleRange",
                                                                        vector2d(0.0f, 360.0f))
                .keptOnWrongType(),
            nodeProperty<CPropertyDataVector2d, &Self::TargetAngleRange>("TargetAngleRange",
                                                                         vector2d(0.0f, 360.0f))
                .keptOnWrongType(),
            nodeProperty<CPropertyDataInt, &Self::AppearTime>("AppearTime", 1000).keptOnWrongType(),
            nodeProperty<CPropertyDataInt, &Self::MovingTime>("MovingTime", 1000).keptOnWrongType(),
            nodeProperty<CPropertyDataInt, &Self::DisappearTime>("DisappearTime", 1000)
                .keptOnWrongType())
            // Files carry the target range before the start range.
            .savedInOrder({0, 2, 1, 3, 4, 5});
    return declared;
}

VELMORA_DEFINE_DECLARED_NODE_PROPERTIES(GSpeedUpNode, BaseNode)

void GSpeedUpNode::setAlpha(uint32_t alpha) {
    color tint = getTintColor();
    tint.setAlpha(alpha);
    setTintColor(tint);
}

void GSpeedUpNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // A node that already has an updater has been started, so the random setup runs only on the
    // first draw.
    if (getUpdater() != nullptr) return;
    m_targetAngle = randMtFloatRange(TargetAngleRange.x, TargetAngleRange.y);
    // On a zero bit the target is mirrored across the vertical axis, for example 30 becomes 150.
    if (randMtBit() == 0u) m_targetAngle = 180.0f - m_targetAngle;
    const float offset = randMtFloatRange(StartAngleRange.x, StartAngleRange.y);
    const float sign = randMtBit() == 1u ? 1.0f : -1.0f;
    // The start angle lies the offset away from the target on a random side, for example target
    // 150 with offset 40 and sign -1 gives 110.
    m_startAngle = sign * offset + m_targetAngle;
    const float speed = randMtFloatRange(VelocityRange.x, VelocityRange.y);
    m_velocity = vector2d(speed, 0.0f);
    // The velocity is a horizontal vector of the drawn speed turned by the target angle cut to
    // whole degrees, so 150.7 turns it by 150.
    m_velocity.rotateBy(truncToInt(m_targetAngle));
    // The node begins fully transparent and at the start angle, and the appearing phase then
    // blends both towards their final values.
    setAlpha(0);
    setRotation(vector3d(0.0f, 0.0f, m_startAngle));
    updateTransform();
    if (isColorDirty()) updateColor();
    m_phase = kAppearing;
    m_elapsedMs = 0;
    GUpdatable::setUpdater(sceneUpdater(this));
}

// Returns true to stay registered, and false only on the path where the node removes itself.
bool GSpeedUpNode::OnUpdate(int32_t elapsed) {
    m_elapsedMs += elapsed;
    // Milliseconds become seconds, so 16 ms gives 0.016 and the velocity reads as units per
    // second.
    const float dt = static_cast<float>(elapsed) * 0.001f;
    // The node flies only after appearing, and keeps flying while it fades out.
    if (m_phase == kMoving || m_phase == kDisappearing) {
        vector3d position = getPosition();
        position.x += m_velocity.x * dt;
        position.y += m_velocity.y * dt;
        position.z = (position.x + position.y) * 0.0001f;
        setPosition(position);
    }
    if (m_phase == kAppearing) {
        // An AppearTime of zero or less skips the blend and finishes appearing on the first
        // update.
        if (AppearTime > 0 && m_elapsedMs < AppearTime) {
            // Alpha rises linearly, for example 250 of 1000 ms gives 250*255/1000 = 63. The
            // product is taken in 64 bits, and the rotation blends from start to target in the
            // same ratio.
            setAlpha(static_cast<uint32_t>(static_cast<int64_t>(m_elapsedMs) * 255 / AppearTime));
            setRotation(vector3d(0.0f, 0.0f,
                                 m_startAngle + (m_targetAngle - m_startAngle) *
                                                    static_cast<float>(m_elapsedMs) /
                                                    static_cast<float>(AppearTime)));
        } else {
            setAlpha(255);
            setRotation(vector3d(0.0f, 0.0f, m_targetAngle));
            m_phase = kMoving;
            // Time that runs past the end of appearing is dropped, so MovingTime counts from zero.
            m_elapsedMs = 0;
        }
    } else if (m_phase == kMoving) {
        // A MovingTime of zero or less ends the moving phase on its first update.
        if (m_elapsedMs >= MovingTime) {
            m_elapsedMs = 0;
            m_phase = kDisappearing;
        }
    } else if (m_phase == kDisappearing) {
        if (DisappearTime > 0 && m_elapsedMs < DisappearTime) {
            // Alpha falls linearly, for example 500 of 1000 ms gives 255 - 127 = 128.
            setAlpha(static_cast<uint32_t>(255 - static_cast<int64_t>(m_elapsedMs) * 255 /
                                                     DisappearTime));
        } else {
            // The local reference keeps the node alive through removeSelf until this method
            // returns.
            const RefPtr<GSpeedUpNode> self = RefPtr<GSpeedUpNode>::share(this);
            removeSelf(this);
            return false;
        }
    }
    return true;
}

GSelfDestructNode::GSelfDestructNode(const NameKey& key, BaseNode* parent,
                                     SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

// Only this node's own "SelfDestruct" state counts. Any other event returns false and is left
// unhandled.
bool GSelfDestructNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    if (event->getNode() != this || event->getStateName() != NameId("SelfDestruct")) return false;
    removeSelf(this);
    return true;
}

}  // namespace velmora
