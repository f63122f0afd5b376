#pragma once

#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/base/NodeProperties.h"
#include "game/widgets/WidgetMath.h"

namespace vyk {
class SpriteNode;
}  // namespace vyk

namespace velmora {

// One music note rising from the queue box: the sprite child "Note" gets a random blue or green
// note image, drifts, swings on a changing ellipse and fades out during its last moments. A
// copy made at run time then leaves its parent; one from the scene file hides itself and starts
// again when shown.
class GQueueBoxEffectNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdQueueBoxEffectNode);

    static constexpr const char* kNoteImageFolder =
        "levels/common/Locations/QueueBox/MusicParticles/";

    GQueueBoxEffectNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                        vyk::SceneManager* sceneManager);
    ~GQueueBoxEffectNode() override;

    VELMORA_DECLARED_NODE_PROPERTIES();
    bool onLoaded() override;
    void collectRenderables(vyk::RenderList& list) override;
    bool OnUpdate(int32_t elapsed) override;

    vyk::SpriteNode* getNote() const { return m_note; }
    int32_t getRemainingMs() const { return m_remainingMs; }
    const vyk::vector2d& getDrift() const { return m_drift; }
    const vyk::vector2d& getSwingSize() const { return m_swingSize; }
    float getSwingAngle() const { return m_swingAngle; }

    // (min, max) ranges of the note's start values.
    vyk::vector2d VelocityXRange;
    vyk::vector2d VelocityYRange;
    vyk::vector2d AccelXRange;
    vyk::vector2d AccelYRange;
    vyk::vector2d EllipseSizeXRange;
    vyk::vector2d EllipseSizeYRange;
    vyk::vector2d EllipseXVelRange;
    vyk::vector2d EllipseYVelRange;
    vyk::vector2d AngularVelocityRange;
    vyk::vector2d AngularAccelRange;
    int32_t DisappearTime = 1000;
    int32_t LifeTime = 2000;

    // Made at run time: a ghost copy or a spawner's object.
    bool isGenerated() const;

private:
    void startNote();

    // The direct child "Note"; owned by the child list.
    vyk::SpriteNode* m_note = nullptr;
    vyk::vector2d m_drift;
    vyk::vector2d m_driftVelocity;
    vyk::vector2d m_driftAcceleration;
    vyk::vector2d m_swingSize;
    vyk::vector2d m_swingSizeVelocity;
    float m_swingAngle = 0.0f;
    float m_swingAngularVelocity = 5.0f;
    float m_swingAngularAcceleration = 0.0f;
    int32_t m_remainingMs = 0;
};

}  // namespace velmora
