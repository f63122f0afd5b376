/*
 * Moves pedestrians, planes and scooters along map paths through GPathMovableNode. Each mover
 * stays idle until its first draw. Once a scene timer exists and the node has no updater,
 * collectRenderables sets up its start state (walk timer, engine sound or colour) and registers
 * the node, so the timer calls OnUpdate at kUpdateInterval. OnUpdate advances by the elapsed time.
 * When getPath is null after that, the mover leaves its parent, stops its sound and returns false,
 * while a local RefPtr keeps it alive through the rest of the call. Direction changes pick states:
 * a move animation for pedestrians, a numbered state for planes, a tilt state for scooters.
 */
#include "game/frontend/MapPathMovers.h"

#include <cmath>

#include "engine/audio/SoundManager.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/particles/ParticleMath.h"
#include "engine/scene/SceneManager.h"
#include "game/base/SoundCues.h"
#include "game/frontend/MapPath.h"
#include "game/widgets/WidgetMath.h"

namespace velmora {

using namespace vyk;

VYK_DEFINE_NODE_CLASS(GPedestrianNode, kNodeTypeIdPathMovableNode)
VYK_DEFINE_NODE_CLASS(GPlaneNode, kNodeTypeIdPathMovableNode)
VYK_DEFINE_NODE_CLASS(GScooterNode, kNodeTypeIdPathMovableNode)

namespace {

// Fade length used when a plane's or scooter's engine cue is stopped as it leaves the map.
constexpr int32_t kEngineFadeOutMs = 500;

CSoundManager* soundManagerOf(const BaseNode* node) {
    SceneManager* sceneManager = node->getSceneManager();
    CVYKDevice* device = sceneManager != nullptr ? sceneManager->getDevice() : nullptr;
    return device != nullptr ? device->getSoundManager() : nullptr;
}

// The draw is truncated towards zero: 1499.9 drawn from (1000, 2000) gives 1499 ms.
int32_t drawMs(float low, float high) {
    return static_cast<int32_t>(randMwcFloatRange(low, high));
}

// Registers the hook with the node's scene timer; false when it was registered already or
// there is no scene timer yet.
bool registerOnce(BaseNode* node, GUpdatable* hook) {
    if (hook->getUpdater() != nullptr) return false;
    CTimerManager* updater = sceneUpdater(node);
    if (updater == nullptr) return false;
    hook->setUpdater(updater);
    return true;
}

}  // namespace

// ---- pedestrian ------------------------------------------------------------------------------

GPedestrianNode::GPedestrianNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GPathMovableNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
}

GPedestrianNode::~GPedestrianNode() {
    // Clears the timer registration that registerOnce made, as the destructor of each mover here
    // does.
    GUpdatable::setUpdater(nullptr);
}

bool GPedestrianNode::onLoaded() {
    const bool loaded = GPathMovableNode::onLoaded();
    static const NameId kBody("Body");
    // m_body may stay null when no "Body" is found, so each use checks it.
    m_body = RefPtr<BaseNode>::share(findChild(kBody, 1));
    return loaded;
}

void GPedestrianNode::copyFrom(const BaseNode* source, SceneManager* sceneManager) {
    // A null source or a self-copy does nothing. A source of another node type copies only the
    // base-class state.
    if (source == nullptr || source == this) return;
    GPathMovableNode::copyFrom(source, sceneManager);
    const auto* other = dynamic_cast<const GPedestrianNode*>(source);
    if (other == nullptr) return;
    m_walkTimeMin = other->m_walkTimeMin;
    m_walkTimeMax = other->m_walkTimeMax;
    m_standTimeMin = other->m_standTimeMin;
    m_standTimeMax = other->m_standTimeMax;
    m_poseTimeMin = other->m_poseTimeMin;
    m_poseTimeMax = other->m_poseTimeMax;
}

void GPedestrianNode::collectRenderables(RenderList& list) {
    GPathMovableNode::collectRenderables(list);
    // Setup runs only on the first draw after a scene timer exists. Later draws return here
    // because the updater is already set.
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    m_mode = kWalking;
    m_timer = drawMs(m_walkTimeMin, m_walkTimeMax);
    registerOnce(this, this);
}

bool GPedestrianNode::OnUpdate(int32_t elapsed) {
    // One timer counts both the walking and the standing phase. When it runs out, the mode flips
    // and a new duration is drawn from that phase's range.
    m_timer -= elapsed;
    if (m_mode == kWalking) {
        if (m_timer > 0) {
            advance(static_cast<uint32_t>(elapsed));
            // The path is gone after advancing, so the body's states stop and the node leaves its
            // parent. self keeps it alive until this call returns.
            if (getPath() == nullptr) {
                if (m_body) m_body->stopAllStates(false);
                const RefPtr<GPedestrianNode> self = RefPtr<GPedestrianNode>::share(this);
                setParent(nullptr);
                return false;
            }
        } else {
            m_timer = drawMs(m_standTimeMin, m_standTimeMax);
            m_mode = kStanding;
            // Zero makes the first standing tick with any elapsed time drive the pose timer
            // negative, so a pose is picked at once.
            m_poseTimer = 0;
        }
    } else if (m_mode == kStanding) {
        if (m_timer > 0) {
            m_poseTimer -= elapsed;
            if (m_poseTimer < 0) {
                static const NameId kPoses[] = {NameId("RightStand"), NameId("RightUpStand"),
                                                NameId("UpStand"),    NameId("LeftUpStand"),
                                                NameId("LeftStand"),  NameId("LeftDownStand"),
                                                NameId("DownStand"),  NameId("RightDownStand")};
                m_poseTimer = drawMs(m_poseTimeMin, m_poseTimeMax);
                // The low three bits of the random value index one of the eight facing poses.
                if (m_body) m_body->setState(kPoses[randMwc() & 7u]);
            }
        } else {
            m_timer = drawMs(m_walkTimeMin, m_walkTimeMax);
            m_mode = kWalking;
            // Restores the walking animation for the current segment's direction, which the
            // standing poses replaced.
            if (getPath() != nullptr) applyDirection(getSegmentEnd() - getSegmentStart());
        }
    }
    return true;
}

void GPedestrianNode::applyDirection(const vector2d& direction) {
    setMoveAnimationFor(direction);
}

// ---- plane -----------------------------------------------------------------------------------

GPlaneNode::GPlaneNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GPathMovableNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
    CRandom* random = getSharedRandom();
    // A draw of 0.5 gives a speed of 175; without a shared random every plane flies at 150.
    setSpeed((random != nullptr ? random->randMwcFloat() : 0.0f) * 50.0f + 150.0f);
}

GPlaneNode::~GPlaneNode() {
    GUpdatable::setUpdater(nullptr);
}

void GPlaneNode::collectRenderables(RenderList& list) {
    GPathMovableNode::collectRenderables(list);
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    // Because of the early return above, the engine cue starts only once, together with the
    // registration, and OnUpdate stops it.
    if (CSoundManager* sounds = soundManagerOf(this)) sounds->play(kCueMapPlain, false, 0);
    registerOnce(this, this);
}

bool GPlaneNode::OnUpdate(int32_t elapsed) {
    advance(static_cast<uint32_t>(elapsed));
    if (getPath() != nullptr) return true;
    // self keeps the plane alive through removeSelf and the sound stop that follows.
    const RefPtr<GPlaneNode> self = RefPtr<GPlaneNode>::share(this);
    CSoundManager* sounds = soundManagerOf(this);
    removeSelf(this);
    if (sounds != nullptr) sounds->stop(kCueMapPlain, kEngineFadeOutMs);
    return false;
}

void GPlaneNode::onDirectionChanged(const vector2d&) {
    static const NameId kSegmentStates[] = {NameId("1"), NameId("2"), NameId("3"), NameId("4"),
                                            NameId("5"), NameId("6"), NameId("7"), NameId("8")};
    constexpr int32_t kLast = 7;
    // Each direction change shows the next numbered state, "1" through "8". Once the counter
    // reaches 7 it stops rising, so later changes keep showing "8".
    setTreeState(kSegmentStates[m_stateCounter]);
    if (m_stateCounter < kLast) ++m_stateCounter;
}

// ---- scooter ---------------------------------------------------------------------------------

GScooterNode::GScooterNode(const NameKey& key, BaseNode* parent, SceneManager* sceneManager)
    : GPathMovableNode(key, parent, sceneManager) {
    setUpdateInterval(kUpdateInterval);
    CRandom* random = getSharedRandom();
    // A draw of 0.5 gives a speed of 65; without a shared random every scooter rides at 50.
    setSpeed((random != nullptr ? random->randMwcFloat() : 0.0f) * 30.0f + 50.0f);
}

GScooterNode::~GScooterNode() {
    GUpdatable::setUpdater(nullptr);
}

void GScooterNode::collectRenderables(RenderList& list) {
    GPathMovableNode::collectRenderables(list);
    if (getUpdater() != nullptr || sceneUpdater(this) == nullptr) return;
    static const NameId kColors[] = {NameId("Color1"), NameId("Color2"), NameId("Color3")};
    CRandom* random = getSharedRandom();
    // The random value mod 3 picks one of the three colour states; the first colour is used when
    // no shared random exists.
    setTreeState(kColors[random != nullptr ? random->next() % 3u : 0u]);
    if (CSoundManager* sounds = soundManagerOf(this)) sounds->play(kCueMapSkuter, false, 0);
    registerOnce(this, this);
}

bool GScooterNode::OnUpdate(int32_t elapsed) {
    advance(static_cast<uint32_t>(elapsed));
    // The position is re-expressed relative to the parent's x and y, and z is set to the new y, so
    // a scooter lower on the map gets a larger z.
    if (BaseNode* parent = getParent()) {
        vector3d position = getPosition();
        position.x -= parent->getPosition().x;
        position.y -= parent->getPosition().y;
        position.z = position.y;
        setPosition(position);
    }
    if (getPath() != nullptr) return true;
    const RefPtr<GScooterNode> self = RefPtr<GScooterNode>::share(this);
    CSoundManager* sounds = soundManagerOf(this);
    removeSelf(this);
    if (sounds != nullptr) sounds->stop(kCueMapSkuter, kEngineFadeOutMs);
    return false;
}

NameId GScooterNode::tiltStateFor(const vector2d& direction, bool mirrored) {
    static const NameId kDownMost("-2");
    static const NameId kDown("-1");
    static const NameId kLevel("0");
    static const NameId kUp("1");
    static const NameId kUpMost("2");
    // Negating y makes a direction with negative y a positive angle, and 57.29578 converts radians
    // to degrees. Direction (10, -1) gives about 5.7°, so the state is "1".
    float angle = std::atan2(-direction.y, direction.x) * 57.29578f;
    // Mirroring reflects the angle about the vertical axis: 170° becomes 10° and -170° becomes
    // -10°.
    if (mirrored) {
        if (angle > 0.0f)
            angle = 180.0f - angle;
        else if (angle < 0.0f)
            angle = -(angle + 180.0f);
    }
    // The three middle bands are 5° wide around level; beyond ±7.5° the two extreme states apply.
    if (angle < -7.5f) return kDownMost;
    if (angle < -2.5f) return kDown;
    if (angle < 2.5f) return kLevel;
    if (angle < 7.5f) return kUp;
    return kUpMost;
}

void GScooterNode::onDirectionChanged(const vector2d& direction) {
    static const NameId kMirroredTemplate("MapScooter1");
    // Only a node named "MapScooter1" is treated as mirrored.
    setTreeState(tiltStateFor(direction, getName() == kMirroredTemplate));
}

}  // namespace velmora
