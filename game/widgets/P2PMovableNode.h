#pragma once

#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// Flies in a straight line from startPoint to endPoint at Velocity pixels per second, starting
// when first drawn, and leaves its parent on arrival.
class GP2PMovableNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdP2PMovableNode);

    GP2PMovableNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                    vyk::SceneManager* sceneManager);
    ~GP2PMovableNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    float getVelocity() const { return m_velocity; }
    void setVelocity(float velocity) { m_velocity = velocity; }
    float getTravelled() const { return m_travelled; }

    vyk::vector3d startPoint;
    vyk::vector3d endPoint;

private:
    float m_travelled = 0.0f;
    float m_velocity = 0.0f;
};

}  // namespace velmora
