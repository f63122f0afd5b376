#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"

namespace velmora {

// A row of figures (its children) that now and then jump straight up and fall back under a
// constant acceleration, each also playing "Action" every so often.
class GJumpingRowNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdJumpingRowNode);

    struct Figure {
        // A child, so not held.
        vyk::BaseNode* figure = nullptr;
        float ground = 0.0f;
        float yVelocity = 0.0f;
        // In the air exactly while not 0.
        float yAcceleration = 0.0f;
        int32_t jumpTimer = 0;
        int32_t actionTimer = 0;
    };

    GJumpingRowNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                    vyk::SceneManager* sceneManager);
    ~GJumpingRowNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    // One record per child present now; children added later do not jump.
    bool onLoaded() override;
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    const vyk::array<Figure>& getFigures() const { return m_figures; }

    vyk::vector2d VelocityYRange{-100.0f, -150.0f};
    vyk::vector2d AccelYRange{10.0f, 10.0f};
    vyk::vector2d JumpTimeRange{5000.0f, 1000.0f};
    vyk::vector2d ActionTimeRange{10000.0f, 20000.0f};

private:
    vyk::array<Figure> m_figures;
};

}  // namespace velmora
