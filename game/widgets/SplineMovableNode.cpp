/*
 * Moves a node along a cubic Hermite segment between the first two points of its path. setPath
 * stores the path, picks the waiting or moving phase and registers with the scene's updater.
 * OnUpdate counts out startDelayMs, then places the node at elapsed/durationMs along the curve
 * each tick, optionally turning it along the curve. On arrival it sets the tree state
 * "SelfDestruct", and onTemplateStateFinished then unregisters the node and removes it.
 * GClientMoneyEffectNode builds its own two-point path on its first draw.
 */
#include "game/widgets/SplineMovableNode.h"

#include "engine/core/NodeEvents.h"

namespace velmora {

using namespace vyk;

namespace {

// A function-local static, so the name is built once on first use and shared by every caller.
const NameId& selfDestructState() {
    static const NameId name("SelfDestruct");
    return name;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GSplineMovableNode)
VYK_DEFINE_NODE_CLASS(GClientMoneyEffectNode, kNodeTypeIdSplineMovableNode)

GSplineMovableNode::GSplineMovableNode(const NameKey& key, BaseNode* parent,
                                       SceneManager* sceneManager)
    : BaseNode(key, parent, sceneManager) {}

GSplineMovableNode::~GSplineMovableNode() {
    GUpdatable::setUpdater(nullptr);
}

void GSplineMovableNode::setPath(const PathPointArray& points) {
    // With fewer than two points, the path, phase and position all stay as they were.
    if (points.size() < 2) return;
    m_path = points;
    m_elapsedMs = 0;
    // A startDelayMs of zero or less starts moving at once, so startDelayMs must be set before
    // this call.
    m_phase = startDelayMs <= 0 ? kMoving : kWaiting;
    setPosition(vector3d(m_path[0].position.x, m_path[0].position.y, 0.0f));
    GUpdatable::setUpdater(sceneUpdater(this));
}

bool GSplineMovableNode::OnUpdate(int32_t elapsed) {
    // Arrival may end this node's life through its tree state.
    const RefPtr<GSplineMovableNode> self = RefPtr<GSplineMovableNode>::share(this);
    m_elapsedMs += elapsed;
    if (m_phase == kWaiting) {
        // Once the delay has passed, the elapsed time goes back to zero, so the curve starts from
        // t = 0 on the next update.
        if (m_elapsedMs >= startDelayMs) {
            m_elapsedMs = 0;
            m_phase = kMoving;
        }
        return true;
    }
    // After arrival the phase is kIdle, so later ticks return here without moving the node.
    if (m_phase != kMoving || m_path.size() < 2) return true;

    PathPoint& second = m_path[1];
    // An anchored end point is recomputed every tick from the anchor's absolute translation plus
    // its pivot, so the curve's end follows the anchor while it moves.
    if (second.anchor != nullptr) {
        second.anchor->updateTransform();
        const vector3d at = second.anchor->getAbsoluteTransform().getTranslation();
        second.position = vector2d(at.x, at.y) + second.anchor->getPivot();
    }
    const vector2d p0 = m_path[0].position;
    const vector2d t0 = m_path[0].tangent;
    const vector2d p1 = second.position;
    const vector2d t1 = second.tangent;
    // For example, 500 of 2000 ms gives t = 0.25.
    const auto t = static_cast<float>(static_cast<double>(m_elapsedMs) / durationMs);
    // On arrival the node snaps exactly to the end point and turns to the end tangent.
    if (t >= 1.0f) {
        m_phase = kIdle;
        setTreeState(selfDestructState());
        setPosition(vector3d(p1.x, p1.y, 0.0f));
        if (alignToPath) setRotation(vector3d(0.0f, 0.0f, getAngle(t1) + 90.0f));
        return true;
    }
    const float t2 = t * t;
    const float t3 = t2 * t;
    // These are the Hermite basis weights. At t = 0.5 they give h = 0.5*p0 + 0.125*t0 + 0.5*p1 -
    // 0.125*t1.
    const vector2d h = p0 * (2 * t3 - 3 * t2 + 1) + t0 * (t3 - 2 * t2 + t) +
                       p1 * (3 * t2 - 2 * t3) + t1 * (t3 - t2);
    setPosition(vector3d(h.x, h.y, 0.0f));
    if (alignToPath) {
        // This is the curve's derivative, whose direction plus 90 degrees gives the rotation.
        const vector2d d = p0 * (6 * t2 - 6 * t) + t0 * (3 * t2 - 4 * t + 1) +
                           p1 * (6 * t - 6 * t2) + t1 * (3 * t2 - 2 * t);
        setRotation(vector3d(0.0f, 0.0f, getAngle(d) + 90.0f));
    }
    return true;
}

bool GSplineMovableNode::onTemplateStateFinished(CEventNodeTreeStateFinished* event) {
    if (event->getNode() != this || event->getStateName() != selfDestructState()) return false;
    const RefPtr<GSplineMovableNode> self = RefPtr<GSplineMovableNode>::share(this);
    // The updater holds a reference too: a finished mover must let it go, or it would live on
    // unseen for as long as the scene.
    GUpdatable::setUpdater(nullptr);
    removeSelf(this);
    return true;
}

GClientMoneyEffectNode::GClientMoneyEffectNode(const NameKey& key, BaseNode* parent,
                                               SceneManager* sceneManager)
    : GSplineMovableNode(key, parent, sceneManager) {}

void GClientMoneyEffectNode::collectRenderables(RenderList& list) {
    BaseNode::collectRenderables(list);
    // Only the first draw builds a path, because setPath registers the updater.
    if (getUpdater() != nullptr) return;
    vector2d end;
    const BaseNode* parent = getParent();
    if (parent != nullptr && parent->getParent() != nullptr) {
        const vector3d g = parent->getParent()->getPosition();
        // The end is (370, 30) in the grandparent's space, taken relative to the grandparent's
        // position. For example, a grandparent at (100, 50) gives (270, -20).
        end = vector2d(kTargetX - g.x, kTargetY - g.y);
    }
    // Both tangent lengths fall between 300 and 500.
    const float a = 300.0f + 200.0f * randMwcFloatRange(0.0f, 1.0f);
    const float b = 300.0f + 200.0f * randMwcFloatRange(0.0f, 1.0f);
    // Both tangents point horizontally towards the end's side, for example an end.x of 270 gives
    // +1.
    const float sign = end.x > 0.0f ? 1.0f : -1.0f;
    PathPointArray path;
    path.push_back(PathPoint{vector2d(), vector2d(sign * a, 0.0f), nullptr});
    path.push_back(PathPoint{end, vector2d(sign * b, 0.0f), nullptr});
    setPath(path);
    // setPath does not read durationMs, so setting it after the path still applies from the first
    // tick.
    durationMs = 2000;
    alignToPath = true;
}

}  // namespace velmora
