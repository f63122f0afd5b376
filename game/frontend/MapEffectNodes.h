#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"

namespace vyk {
class CAnimator;
}  // namespace vyk

namespace velmora {

// A balloon that rises, sways between two bounds, fades out over its last DisappearTime ms and
// leaves its parent at the end of its LifeTime. Launched when first drawn.
class GBaloonNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdBaloonNode);

    GBaloonNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GBaloonNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    vyk::vector2d ScaleRange{1.0f, 1.0f};
    vyk::vector2d WidthRange;
    vyk::vector2d XVelocityRange;
    vyk::vector2d YVelocityRange;
    vyk::vector2d YAccelRange;
    vyk::vector2d YAccelTimeRange;
    int32_t DisappearTime = 1000;
    int32_t LifeTime = 0;

    float getXVelocity() const { return m_xVelocity; }
    float getYVelocity() const { return m_yVelocity; }
    int32_t getRemainingLife() const { return m_remainingLife; }

private:
    void launch();

    vyk::vector3d m_startPosition;
    float m_xVelocity = 0.0f;
    float m_yVelocity = 0.0f;
    float m_yAccel = 0.0f;
    float m_swayWidth = 0.0f;
    int32_t m_accelEnd = 0;
    int32_t m_remainingLife = 0;
};

// A piece thrown out of a burst: launched from its parent's origin at a random angle and
// distance, slowed by a factor per tick in one time window and pulled by an acceleration in
// another, fading at the end. A run-time clone leaves its parent then; one placed by a scene file
// hides and launches again when next shown.
class GBurstGravityNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdBurstGravityNode);

    GBurstGravityNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                      vyk::SceneManager* sceneManager);
    ~GBurstGravityNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    vyk::vector2d Accel1StartTimeRange;
    vyk::vector2d Accel1EndTimeRange;
    vyk::vector2d Accel2StartTimeRange;
    vyk::vector2d Accel2EndTimeRange;
    vyk::vector2d VelocityAngleRange;
    vyk::vector2d RadiusRange;
    vyk::vector2d VelocityRange;
    vyk::vector2d Accel1Range;
    vyk::vector2d Accel2XRange;
    vyk::vector2d Accel2YRange;
    int32_t DisappearTime = 1000;
    int32_t LifeTime = 0;

    const vyk::vector2d& getVelocity() const { return m_velocity; }
    int32_t getRemainingLife() const { return m_remainingLife; }
    uint32_t getDrivenAnimatorCount() const { return m_animators.size(); }

private:
    void launch();

    // Key-frame animators of the first child's state, taken off the scene's clock and advanced
    // by the piece at its own speed; the fraction of a millisecond not yet passed on is carried.
    vyk::array<vyk::RefPtr<vyk::CAnimator>> m_animators;
    float m_animationCarry = 0.0f;
    vyk::vector2d m_direction;
    vyk::vector2d m_velocity;
    float m_accel1 = 0.0f;
    vyk::vector2d m_accel2;
    int32_t m_accel1Start = 0;
    int32_t m_accel1End = 0;
    int32_t m_accel2Start = 0;
    int32_t m_accel2End = 0;
    int32_t m_remainingLife = 0;
};

// A wave drifting at a constant velocity, fading in over 1.3 s and out over its last 1.3 s; a
// non-positive LifeTime drifts forever, transparent.
class GWaveNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdWaveNode);

    static constexpr int32_t kUpdateInterval = 15;
    static constexpr int32_t kFadeMs = 1300;

    GWaveNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GWaveNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    bool onLoaded() override;
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    vyk::vector3d Velocity;
    int32_t LifeTime = -1;

    int32_t getRemainingLife() const { return m_remainingLife; }

private:
    // A child, so not held.
    vyk::BaseNode* m_wave = nullptr;
    int32_t m_remainingLife = -1;
};

}  // namespace velmora
