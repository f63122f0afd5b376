#pragma once

#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// A one-shot streak: when first drawn it picks a random direction and speed, fades in while
// turning to its direction, flies on, fades out and leaves its parent.
class GSpeedUpNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdSpeedUpNode);

    enum Phase : int32_t { kIdle = 0, kAppearing = 1, kMoving = 2, kDisappearing = 3 };

    GSpeedUpNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GSpeedUpNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    int32_t getPhase() const { return m_phase; }
    const vyk::vector2d& getVelocity() const { return m_velocity; }
    float getStartAngle() const { return m_startAngle; }
    float getTargetAngle() const { return m_targetAngle; }

    vyk::vector2d VelocityRange{100.0f, 200.0f};
    vyk::vector2d StartAngleRange{0.0f, 360.0f};
    vyk::vector2d TargetAngleRange{0.0f, 360.0f};
    int32_t AppearTime = 1000;
    int32_t MovingTime = 1000;
    int32_t DisappearTime = 1000;

private:
    void setAlpha(uint32_t alpha);

    int32_t m_phase = kIdle;
    int32_t m_elapsedMs = 0;
    vyk::vector2d m_velocity;
    float m_startAngle = 0.0f;
    float m_targetAngle = 0.0f;
};

// A holder that removes itself from its parent once its children have finished the tree state
// "SelfDestruct" (at once when it has none).
class GSelfDestructNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdSelfDestructNode);

    GSelfDestructNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                      vyk::SceneManager* sceneManager);

    bool onTemplateStateFinished(vyk::CEventNodeTreeStateFinished* event) override;
};

}  // namespace velmora
