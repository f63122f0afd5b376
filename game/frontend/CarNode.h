#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"
#include "engine/device/Updatable.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class SpriteNode;
}  // namespace vyk

namespace velmora {

class MapPath;

// A point of a car's spline: where it is, the tangents of the segments ending and starting
// there, the arc length of the segment starting there and the car's scale.
struct SplineKey {
    vyk::vector2d position;
    vyk::vector2d incoming;
    vyk::vector2d outgoing;
    float segmentLength = 0.0f;
    float scale = 1.0f;
};

// The cubic Hermite point between keys a and b at u in 0..1.
vyk::vector2d hermitePoint(const SplineKey& a, const SplineKey& b, float u);
// Its derivative with respect to u.
vyk::vector2d hermiteDerivative(const SplineKey& a, const SplineKey& b, float u);
// The body frame (0 to 35) whose drawn heading is nearest to the angle in degrees, ties going
// to the lower frame.
int32_t headingFrame(float degrees);

// A car of the city map: drives a smooth spline through a map path's points at a constant speed
// along the curve, turns its "Body" sprite to the heading by showing one of the 36 key frames of
// its "Rotation" state (10 ms apart) and leaves its parent at the end of the path. The first car
// on a path measures the segments' arc lengths and stores them in the path's points.
class GCarNode : public vyk::BaseNode, public vyk::GUpdatable {
public:
    VYK_NODE_CLASS(kNodeTypeIdCarNode);

    static constexpr int32_t kUpdateInterval = 20;

    GCarNode(const vyk::NameKey& key, vyk::BaseNode* parent, vyk::SceneManager* sceneManager);
    ~GCarNode() override;

    // Builds the spline keys and puts the car on the path's first point; paths with fewer than
    // two points are ignored.
    void startOnPath(MapPath* path);
    void setSpeed(float speed) { m_speed = speed; }
    float getSpeed() const { return m_speed; }

    bool onLoaded() override;
    void collectRenderables(vyk::RenderList& list) override;
    // False once the car has passed its last point and left its parent.
    bool OnUpdate(int32_t elapsed) override;

    // Shows the body frame of the heading in degrees; nothing without a body.
    virtual void setHeading(float degrees);

    const vyk::array<SplineKey>& getKeys() const { return m_keys; }
    int32_t getKeyIndex() const { return m_keyIndex; }
    float getDistance() const { return m_distance; }
    vyk::SpriteNode* getBody() const { return m_body; }

private:
    // A child, so not held.
    vyk::SpriteNode* m_body = nullptr;
    float m_speed = 100.0f;
    vyk::array<SplineKey> m_keys;
    int32_t m_keyIndex = 0;
    float m_distance = 0.0f;
};

}  // namespace velmora
