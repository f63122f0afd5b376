#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

// One point of a mover's path, in the mover's parent space.
struct PathPoint {
    vyk::vector2d position;
    // Hermite tangent in pixels, not scaled by the duration.
    vyk::vector2d tangent;
    // A node whose position the point follows; not held.
    vyk::BaseNode* anchor = nullptr;
};

using PathPointArray = vyk::array<PathPoint>;

// Flies along a cubic Hermite curve between the first two points of its path in a fixed time,
// optionally turned along the curve, then plays the tree state "SelfDestruct" and leaves its
// parent once that has finished.
class GSplineMovableNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdSplineMovableNode);

    enum Phase : int32_t { kIdle = 0, kWaiting = 1, kMoving = 2 };

    GSplineMovableNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                       vyk::SceneManager* sceneManager);
    ~GSplineMovableNode() override;

    // Fewer than two points: nothing. Otherwise starts the trip from the first point (after
    // startDelayMs, which must be set before) and registers with the scene's updater.
    void setPath(const PathPointArray& points);
    bool OnUpdate(int32_t elapsed) override;
    bool onTemplateStateFinished(vyk::CEventNodeTreeStateFinished* event) override;

    const PathPointArray& getPath() const { return m_path; }
    PathPointArray& getPath() { return m_path; }
    int32_t getPhase() const { return m_phase; }
    int32_t getElapsedMs() const { return m_elapsedMs; }

    int32_t startDelayMs = 0;
    // Must be positive.
    int32_t durationMs = 1000;
    bool alignToPath = false;

private:
    PathPointArray m_path;
    int32_t m_elapsedMs = 0;
    int32_t m_phase = kIdle;
};

// A spline mover that, when first drawn, flies from where it stands to the point (370, 30) of
// its grandparent's space in two seconds, leaving and arriving horizontally.
class GClientMoneyEffectNode : public GSplineMovableNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdClientMoneyEffectNode);

    static constexpr float kTargetX = 370.0f;
    static constexpr float kTargetY = 30.0f;

    GClientMoneyEffectNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                           vyk::SceneManager* sceneManager);

    void collectRenderables(vyk::RenderList& list) override;
};

}  // namespace velmora
