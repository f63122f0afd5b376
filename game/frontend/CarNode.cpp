/*
 * Drives a city-map car along a cubic Hermite spline built from a path's points. startOnPath makes
 * the tangents and arc lengths. OnUpdate moves a distance forward at constant speed and places,
 * turns and scales the car. setHeading picks one of 36 key frames of the body sprite. The car
 * joins the scene's timer on its first render collection and removes itself after the last
 * segment.
 */
#include "game/frontend/CarNode.h"

#include <cmath>

#include "engine/scene/Animator.h"
#include "engine/scene/NodeState.h"
#include "engine/scene/SpriteNode.h"
#include "game/frontend/MapPath.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GCarNode)

namespace {

float lengthOf(const vector2d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

vector2d unitOf(vector2d v) {
    return v.normalize();
}

// The headings the body's frames 0 to 17 show; frames 18 to 35 show the same plus 180.
constexpr float kHalfTurnHeadings[] = {0.0f,   5.0f,   20.0f,  25.0f,  27.0f,  33.0f,  50.0f,
                                       56.0f,  65.0f,  84.2f,  100.7f, 116.6f, 130.1f, 143.3f,
                                       153.6f, 161.8f, 170.9f, 176.6f, 180.0f};
constexpr int32_t kHalfTurnFrames = 18;

}  // namespace

// The Hermite basis: u 0 gives a.position, u 1 gives b.position, and a.outgoing and b.incoming are
// the end tangents.
vector2d hermitePoint(const SplineKey& a, const SplineKey& b, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    return a.position * h00 + b.position * h01 + a.outgoing * h10 + b.incoming * h11;
}

vector2d hermiteDerivative(const SplineKey& a, const SplineKey& b, float u) {
    const float u2 = u * u;
    const float d00 = 6.0f * u2 - 6.0f * u;
    const float d01 = 6.0f * u - 6.0f * u2;
    const float d10 = 3.0f * u2 - 4.0f * u + 1.0f;
    const float d11 = 3.0f * u2 - 2.0f * u;
    return a.position * d00 + b.position * d01 + a.outgoing * d10 + b.incoming * d11;
}

// Example: 10 degrees lies in (5, 20] and is below the midpoint 12.5, so frame 1; 190 degrees
// folds to 10 in the lower half and gives frame 19.
int32_t headingFrame(float degrees) {
    if (!std::isfinite(degrees)) return 0;
    float angle = std::fmod(degrees, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    // A positive multiple of 360 is kept as 360 rather than 0, so it folds to 180 and maps to
    // frame 36, which wraps to 0. Exactly 0 matches no interval and stays frame 0.
    if (degrees > 0.0f && angle == 0.0f) angle = 360.0f;
    const bool lowerHalf = angle > 180.0f;
    const float a = lowerHalf ? angle - 180.0f : angle;
    int32_t frame = 0;
    for (int32_t i = 0; i < kHalfTurnFrames; ++i) {
        const float low = kHalfTurnHeadings[i];
        const float high = kHalfTurnHeadings[i + 1];
        if (a > low && a <= high) {
            frame = a <= (low + high) * 0.5f ? i : i + 1;
            break;
        }
    }
    if (lowerHalf) frame += kHalfTurnFrames;
    return frame == 2 * kHalfTurnFrames ? 0 : frame;
}

GCarNode::GCarNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
}

GCarNode::~GCarNode() {
    GUpdatable::setUpdater(nullptr);
}

bool GCarNode::onLoaded() {
    const bool loaded = BaseNode::onLoaded();
    static const NameId kBody("Body");
    BaseNode* body = findChild(kBody, 1);
    m_body = body != nullptr && body->isKindOf(kNodeTypeIdSpriteNode)
                 ? static_cast<SpriteNode*>(body)
                 : nullptr;
    return loaded;
}

void GCarNode::startOnPath(MapPath* path) {
    if (path == nullptr || path->points.size() < 2) return;
    m_keys.clear();
    const uint32_t count = path->points.size();
    auto positionOf = [&](uint32_t i) { return vector2d(path->points[i].x, path->points[i].y); };
    for (uint32_t i = 0; i < count; ++i) {
        SplineKey key;
        key.position = positionOf(i);
        key.scale = path->points[i].s;
        key.segmentLength = path->points[i].segmentLength;
        // End keys take the chord to their neighbour, and inner keys half the chord between both
        // neighbours (a Catmull-Rom tangent). The first key's incoming tangent stays zero.
        if (i == 0) {
            key.outgoing = positionOf(1) - positionOf(0);
        } else if (i + 1 == count) {
            key.incoming = positionOf(i) - positionOf(i - 1);
            key.outgoing = key.incoming;
        } else {
            key.incoming = (positionOf(i + 1) - positionOf(i - 1)) * 0.5f;
            key.outgoing = key.incoming;
        }
        m_keys.push_back(key);
    }

    // A negative first length marks an unmeasured path. Each segment's arc length is summed from
    // chords at steps of 0.03 in u and written back to the path, so later cars on it skip the
    // measuring.
    if (path->points[0].segmentLength < 0.0f) {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            float length = 0.0f;
            vector2d previous = hermitePoint(m_keys[i], m_keys[i + 1], 0.0f);
            for (float t = 0.03f; t <= 1.0001f; t += 0.03f) {
                const vector2d point = hermitePoint(m_keys[i], m_keys[i + 1], t);
                length += lengthOf(point - previous);
                previous = point;
            }
            // A near-zero length becomes 1, so dividing by it in OnUpdate never divides by zero.
            m_keys[i].segmentLength = length <= 0.001f ? 1.0f : length;
        }
        m_keys[count - 1].segmentLength = 1.0f;
        for (uint32_t i = 0; i < count; ++i)
            path->points[i].segmentLength = m_keys[i].segmentLength;
    }

    // Tangents are scaled to the arc length of their segment, so u, taken as distance over length,
    // moves at a roughly even speed; incoming uses the previous segment, which ends here.
    for (uint32_t i = 0; i < count; ++i) {
        SplineKey& key = m_keys[i];
        if (i > 0) key.incoming = unitOf(key.incoming) * m_keys[i - 1].segmentLength;
        key.outgoing = unitOf(key.outgoing) * key.segmentLength;
    }

    m_keyIndex = 0;
    m_distance = 0.0f;
    setPosition(vector3d(m_keys[0].position.x, m_keys[0].position.y, 0.0f));
    static const NameId kStart("Start");
    setTreeState(kStart);
}

void GCarNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Joins the scene's timer manager the first time the car is collected while it has no updater,
    // so the car starts moving once it is in a rendered scene.
    if (getUpdater() == nullptr) {
        if (CTimerManager* updater = sceneUpdater(this)) GUpdatable::setUpdater(updater);
    }
}

bool GCarNode::OnUpdate(int32_t elapsed) {
    const auto count = static_cast<int32_t>(m_keys.size());
    if (m_keyIndex + 1 >= count) {
        removeSelf(this);
        return false;
    }
    // Example: 20 ms at speed 100 adds 2 units of distance.
    m_distance += static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.001f * m_speed;
    // The surplus distance carries into the following segments, so a long frame can pass several
    // keys; reaching the last key stops the loop, and the next update removes the car.
    while (m_keys[static_cast<uint32_t>(m_keyIndex)].segmentLength <= m_distance) {
        m_distance -= m_keys[static_cast<uint32_t>(m_keyIndex)].segmentLength;
        ++m_keyIndex;
        if (m_keyIndex + 1 >= count) break;
    }
    if (m_keyIndex + 1 < count) {
        const SplineKey& a = m_keys[static_cast<uint32_t>(m_keyIndex)];
        const SplineKey& b = m_keys[static_cast<uint32_t>(m_keyIndex + 1)];
        const float u = m_distance / a.segmentLength;
        const vector2d point = hermitePoint(a, b, u);
        setPosition(vector3d(point.x, point.y, getPosition().z));
        const vector2d direction = hermiteDerivative(a, b, u);
        // Y is negated before atan2, and the angle is moved into 0 to 2π before conversion to
        // degrees.
        float heading = std::atan2(-direction.y, direction.x);
        if (heading < 0.0f) heading += 6.2831855f;
        setHeading(heading * 57.29578f);
        // The car's scale is interpolated linearly between the two keys' scales by u.
        const float scale = a.scale + (b.scale - a.scale) * u;
        setScale(vector3d(scale, scale, 1.0f));
    }
    return true;
}

void GCarNode::setHeading(float degrees) {
    if (m_body == nullptr) return;
    const int32_t frame = headingFrame(degrees);
    static const NameId kRotation("Rotation");
    m_body->setState(kRotation);
    NodeState* state = m_body->getCurrentState();
    if (state == nullptr || state->getAnimatorCount() == 0) return;
    CAnimator* animator = state->getAnimator(0);
    if (animator == nullptr || !animator->isKindOf(kAnimatorTypeIdKeyFrame)) return;
    // Frames are 10 apart, so frame 5 is shown by resetting the animator to 50 and stopping it
    // there.
    animator->reset(static_cast<float>(frame * 10), true);
    animator->stop(false, false);
}

}  // namespace velmora
