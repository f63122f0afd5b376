/*
 * Moves a node along a MapPath's points at a constant speed. startOnPath stores the path, measures
 * the loop when wrapping, and sets the first segment from two points drawn through pointAt.
 * advance then walks m_distance along the current segment. Each time it passes the segment's end,
 * it makes that end the new start and draws the next point, so each point's random deviation is
 * drawn once and shared by the two segments that meet at it. Each corner sets a move animation by
 * angle sector; leaving the path without wrap calls finishPath, and stop lets the path go.
 */
#include "game/frontend/PathMovableNode.h"

#include <cmath>

#include "engine/core/NodeEvents.h"
#include "game/frontend/MapPath.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GPathMovableNode)

namespace {

float lengthOf(const vector2d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

const NameId& startStateName() {
    static const NameId name("Start");
    return name;
}

const NameId& stopStateName() {
    static const NameId name("Stop");
    return name;
}

}  // namespace

// Measures the angle counterclockwise on screen by negating y, because y grows downwards, then
// shifts negative results up by a full turn and picks the first sector whose bound exceeds it. For
// example (1, -1) gives 45 degrees, below 75, so "RightUp"; (0, 1) gives -90, shifted to 270,
// below 285, so "Down". The last sector repeats "Right" so that angles from 345 upwards map to it.
NameId animationForDirection(const vector2d& v) {
    static const NameId kRight("Right");
    static const NameId kRightUp("RightUp");
    static const NameId kUp("Up");
    static const NameId kLeftUp("LeftUp");
    static const NameId kLeft("Left");
    static const NameId kLeftDown("LeftDown");
    static const NameId kDown("Down");
    static const NameId kRightDown("RightDown");
    struct Sector {
        float bound;
        const NameId* name;
    };
    static const Sector kSectors[] = {
        {15.0f, &kRight},   {75.0f, &kRightUp},    {105.0f, &kUp},
        {165.0f, &kLeftUp}, {195.0f, &kLeft},      {255.0f, &kLeftDown},
        {285.0f, &kDown},   {345.0f, &kRightDown}, {360.0f, &kRight}};
    float angle = std::atan2(-v.y, v.x);
    if (angle < 0.0f) angle += 6.2831855f;
    float degrees = angle * 57.29578f;
    // The clamps keep rounding inside 0..360; an angle of exactly 360 passes every bound and
    // yields the empty name.
    if (degrees < 0.0f) degrees = 0.0f;
    if (degrees > 360.0f) degrees = 360.0f;
    for (const Sector& sector : kSectors) {
        if (degrees < sector.bound) return *sector.name;
    }
    return NameId();
}

GPathMovableNode::GPathMovableNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GPathMovableNode::~GPathMovableNode() = default;

// Without wrap the result may leave the path (-1 or count), which isTargetInRange treats as the
// end of travel. With wrap on 5 points, forward index 4 steps to 0, and in reverse index 0 steps
// to 4.
int32_t GPathMovableNode::nextIndex(int32_t i) const {
    if (!m_path) return i;
    const int32_t next = m_reverse ? i - 1 : i + 1;
    const auto count = static_cast<int32_t>(m_path->points.size());
    if (!m_wrap || (next >= 0 && next < count)) return next;
    return m_reverse ? count - 1 : 0;
}

int32_t GPathMovableNode::previousIndex(int32_t i) const {
    if (!m_path) return i;
    const int32_t previous = m_reverse ? i + 1 : i - 1;
    const auto count = static_cast<int32_t>(m_path->points.size());
    if (!m_wrap || (previous >= 0 && previous < count)) return previous;
    return m_reverse ? 0 : count - 1;
}

vector2d GPathMovableNode::pointAt(int32_t i) const {
    if (!m_path || m_path->points.size() < 2) return {};
    const auto count = static_cast<int32_t>(m_path->points.size());
    if (i < 0 || i >= count) return {};
    const MapPathPoint& point = m_path->points[static_cast<uint32_t>(i)];
    const vector2d position(point.x, point.y);
    // A point whose two deviation bounds are both zero is returned as it is, without a random
    // draw.
    if (point.d1 == 0.0f && point.d2 == 0.0f) return position;

    const int32_t n = nextIndex(i);
    const int32_t p = previousIndex(i);
    const bool nextIn = n >= 0 && n < count;
    const bool previousIn = p >= 0 && p < count;
    auto at = [&](int32_t index) {
        const MapPathPoint& other = m_path->points[static_cast<uint32_t>(index)];
        return vector2d(other.x, other.y);
    };
    // The travel direction at the point comes from both neighbours when both are in range,
    // otherwise from the one segment touching it, as at a path end without wrap.
    vector2d direction;
    if (nextIn && previousIn)
        direction = at(n) - at(p);
    else if (previousIn)
        direction = position - at(p);
    else if (nextIn)
        direction = at(n) - position;
    // With y downwards this quarter turn points to the right-hand side of the travel.
    vector2d sideways(-direction.y, direction.x);
    // The offset is drawn between -d1 and d2 along the unit sideways vector, so d1 bounds the move
    // to one side and d2 to the other; every call draws again.
    const float r = randMwcFloatRange(-point.d1, point.d2);
    sideways.normalize();
    return position + sideways * r;
}

bool GPathMovableNode::isTargetInRange() const {
    return m_path && m_targetIndex >= 0 &&
           m_targetIndex < static_cast<int32_t>(m_path->points.size());
}

void GPathMovableNode::startOnPath(MapPath* path, NameId finishId, bool reverse, bool wrap) {
    if (path == nullptr || path->points.size() < 2) return;
    m_path = RefPtr<MapPath>::share(path);
    m_finishId = finishId;
    m_reverse = reverse;
    m_wrap = wrap;
    m_loopLength = 0.0f;
    // The loop length sums every segment, including the closing one from the last point back to
    // the first: a square of side 100 gives 400. A zero or non-finite total turns wrapping off
    // instead.
    if (m_wrap) {
        // A loop of zero length would never leave advance's loop.
        float total = 0.0f;
        const uint32_t count = path->points.size();
        for (uint32_t i = 0; i < count; ++i) {
            const MapPathPoint& a = path->points[i];
            const MapPathPoint& b = path->points[(i + 1) % count];
            total += lengthOf(vector2d(b.x - a.x, b.y - a.y));
        }
        if (total > 0.0f && std::isfinite(total))
            m_loopLength = total;
        else
            m_wrap = false;
    }

    // The start point and its successor are drawn once here and kept; advance never redraws them.
    int32_t index = m_reverse ? static_cast<int32_t>(path->points.size()) - 1 : 0;
    m_distance = 0.0f;
    m_segmentStart = pointAt(index);
    m_startScale = path->points[static_cast<uint32_t>(index)].s;
    index = nextIndex(index);
    m_targetIndex = index;
    m_segmentEnd = pointAt(index);
    m_endScale = path->points[static_cast<uint32_t>(index)].s;

    // z stays 0 here, while advance and finishPath copy y into z.
    setPosition(vector3d(m_segmentStart.x, m_segmentStart.y, 0.0f));
    setScale(vector3d(m_startScale, m_startScale, 1.0f));
    updateTransform();

    setTreeState(startStateName());
    onStart();
    onDirectionChanged(m_segmentEnd - m_segmentStart);
}

void GPathMovableNode::advance(uint32_t elapsedMs) {
    if (!m_path || m_path->points.size() < 2 || !isTargetInRange()) {
        stop();
        return;
    }
    // Speed is per second: 250 ms at speed 100 adds 25 to the distance into the current segment.
    m_distance += static_cast<float>(elapsedMs) * 0.001f * m_speed;
    // Whole laps of a loop end where they began: only the rest is walked. On a loop far shorter
    // than the step, subtracting one segment at a time would leave the distance unchanged.
    if (m_wrap && m_distance >= m_loopLength) m_distance = std::fmod(m_distance, m_loopLength);
    float length = lengthOf(m_segmentEnd - m_segmentStart);
    // Deviations redrawn at every corner may make a lap shorter than the loop's own length:
    // the corners one call passes are bounded all the same.
    const uint32_t maxCorners = 4u * (m_path->points.size() + 1u);
    uint32_t corners = 0;
    while (length <= m_distance) {
        if (++corners > maxCorners) {
            m_distance = length;
            break;
        }
        // Stepping past the last point without wrap ends the travel here. m_path stays set, so a
        // later advance finds the target out of range and goes through stop.
        m_targetIndex = nextIndex(m_targetIndex);
        if (!isTargetInRange()) {
            finishPath();
            return;
        }
        m_distance -= length;
        // The new start reuses the old end as already drawn, so the corner stays where the mover
        // actually turned.
        m_segmentStart = m_segmentEnd;
        m_startScale = m_endScale;
        m_segmentEnd = pointAt(m_targetIndex);
        m_endScale = m_path->points[static_cast<uint32_t>(m_targetIndex)].s;
        length = lengthOf(m_segmentEnd - m_segmentStart);
        onDirectionChanged(m_segmentEnd - m_segmentStart);
    }

    vector2d offset = m_segmentEnd - m_segmentStart;
    offset.normalize();
    const vector2d position = m_segmentStart + offset * m_distance;
    setPosition(vector3d(position.x, position.y, position.y));
    // Scale changes linearly along the segment: from 1 to 2 over a length of 100, a distance of 25
    // gives 1.25. A zero-length segment takes the end scale instead of dividing by zero.
    const float scale = length > 0.0f
                            ? m_startScale + (m_endScale - m_startScale) * m_distance / length
                            : m_endScale;
    setScale(vector3d(scale, scale, 1.0f));
}

// Snaps to the last drawn point and its scale, plays "Stop", then passes the finished event, with
// the id given to startOnPath, to its own onEvent.
void GPathMovableNode::finishPath() {
    setPosition(vector3d(m_segmentEnd.x, m_segmentEnd.y, m_segmentEnd.y));
    setScale(vector3d(m_endScale, m_endScale, 1.0f));
    setTreeState(stopStateName());
    onStop();
    const RefPtr<CEventNodeStateFinished> finished =
        RefPtr<CEventNodeStateFinished>::adopt(new CEventNodeStateFinished(this, m_finishId));
    onEvent(finished.get());
}

// Acts only while a path is held, so a second call neither plays "Stop" nor calls onStop again.
void GPathMovableNode::stop() {
    if (!m_path) return;
    m_path = RefPtr<MapPath>();
    setTreeState(stopStateName());
    onStop();
}

void GPathMovableNode::onStart() {}

void GPathMovableNode::onStop() {}

void GPathMovableNode::onDirectionChanged(const vector2d& direction) {
    setMoveAnimationFor(direction);
}

// The name is stored even when it is empty, but only a non-empty name becomes the tree state, so
// the previous animation keeps playing.
void GPathMovableNode::setMoveAnimationFor(const vector2d& direction) {
    m_moveAnimation = animationForDirection(direction);
    if (!m_moveAnimation.isEmpty()) setTreeState(m_moveAnimation);
}

}  // namespace velmora
