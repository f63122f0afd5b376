#pragma once

#include <cstdint>

#include "engine/core/RefCounted.h"
#include "engine/core/Vector.h"
#include "engine/scene/BaseNode.h"
#include "game/base/GameNodeTypes.h"

namespace velmora {

class MapPath;

// The direction state of a move along v: "Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown",
// "Down" or "RightDown" (straight directions own 30-degree sectors, diagonals 60), or the empty
// name for an angle that comes out as exactly 360 degrees.
vyk::NameId animationForDirection(const vyk::vector2d& v);

// A node that travels along the straight segments of a map path at a constant speed, scaling
// with the points' s values and taking each point with its own random sideways deviation. Its
// owner or subclass drives it through advance; at the last point it plays "Stop" and sends
// itself a node-state-finished event carrying the finish id.
class GPathMovableNode : public vyk::BaseNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdPathMovableNode);

    GPathMovableNode(const vyk::NameKey& key, vyk::BaseNode* parent,
                     vyk::SceneManager* sceneManager);
    ~GPathMovableNode() override;

    // Puts the mover on the first point of its travel (the last one when reverse) and plays
    // "Start" and the direction state of the first segment. Paths with fewer than two points
    // are ignored.
    void startOnPath(MapPath* path, vyk::NameId finishId, bool reverse, bool wrap);
    // Moves on by elapsedMs at the current speed, through as many points as that reaches.
    void advance(uint32_t elapsedMs);
    // Lets the path go and plays "Stop"; nothing without a path.
    void stop();

    void setSpeed(float speed) { m_speed = speed; }
    float getSpeed() const { return m_speed; }

    // Index stepping in travel direction; outside the path only without wrap.
    int32_t nextIndex(int32_t i) const;
    int32_t previousIndex(int32_t i) const;
    // Point i moved sideways by a fresh draw from its deviation bounds; (0, 0) out of range.
    vyk::vector2d pointAt(int32_t i) const;

    MapPath* getPath() const { return m_path.get(); }
    bool isReverse() const { return m_reverse; }
    int32_t getTargetIndex() const { return m_targetIndex; }
    float getDistance() const { return m_distance; }
    vyk::NameId getMoveAnimation() const { return m_moveAnimation; }
    const vyk::vector2d& getSegmentStart() const { return m_segmentStart; }
    const vyk::vector2d& getSegmentEnd() const { return m_segmentEnd; }

protected:
    virtual void onStart();
    virtual void onStop();
    // Sets the move animation for the direction as the tree state (unless it is the empty name).
    virtual void onDirectionChanged(const vyk::vector2d& direction);

    // The shared body of onDirectionChanged, for subclasses that restore the walking state.
    void setMoveAnimationFor(const vyk::vector2d& direction);
    bool isTargetInRange() const;

private:
    void finishPath();

    vyk::RefPtr<MapPath> m_path;
    bool m_reverse = false;
    bool m_wrap = false;
    vyk::NameId m_finishId;
    float m_speed = 100.0f;
    vyk::NameId m_moveAnimation;
    int32_t m_targetIndex = -1;
    vyk::vector2d m_segmentStart;
    vyk::vector2d m_segmentEnd;
    float m_startScale = 1.0f;
    float m_endScale = 1.0f;
    float m_distance = 0.0f;
    // The length of one lap without deviations, while wrapping.
    float m_loopLength = 0.0f;
};

}  // namespace velmora
